#pragma once
// The framework's audio processor: sample rate, latency, channel
// configurations and the render path around a plug-in's block processing.

#include "IPlugConfig.h"

#include <memory>
#include <vector>

namespace iplug {

using sample = double;

enum ERoute
{
  kChannelsIn = 0,
  kChannelsOut = 1
};

// One bus of a channel configuration; a "*" count is stored as -64.
struct ChannelBus
{
  int32_t mDirection; // ERoute
  int32_t mNChans;
};

struct ChannelConfig
{
  std::vector<ChannelBus> mBuses[2]; // [kChannelsIn], [kChannelsOut], in string order

  int NBuses(ERoute direction) const { return static_cast<int>(mBuses[direction].size()); }
  const ChannelBus* GetBusInfo(ERoute direction, int index) const
  {
    return index >= 0 && index < NBuses(direction) ? &mBuses[direction][static_cast<size_t>(index)] : nullptr;
  }
  int NChansOnBusSAFE(ERoute direction, int index) const
  {
    const ChannelBus* bus = GetBusInfo(direction, index);
    return bus ? bus->mNChans : 0;
  }
  int TotalChannels(ERoute direction) const;
};

class IPlugProcessor
{
public:
  // The render path's channel arrays hold this many channels each.
  static constexpr int kMaxChannels = 2;
  static constexpr int kDefaultBlockSize = 512;
  // Frames the channel buffers hold from construction on, so that a host
  // block up to this long grows the block size without allocating on the
  // audio thread (256 KB per instance). A longer block still grows the
  // buffers there, allocating.
  static constexpr int kReservedBlockFrames = 8192;

  explicit IPlugProcessor(const IConfigRecord& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Audio thread: the plug-in's block processing; the default passes audio through.
  virtual void ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames);
  // Host thread at initialisation, or audio thread before a block longer than any before.
  virtual void OnProcessorReset() {}

  double GetSampleRate() const { return mSampleRate; }
  int GetLatency() const { return mLatency; }
  int GetBlockSize() const { return mBlockSize; }
  // Makes latency the current one and resizes and clears the delay line that
  // the master bypass uses. Allocates only for a latency beyond the one
  // reserved; called only when the latency changes.
  virtual void ReportLatency(int latency);
  // Host thread, before audio runs: room in the delay line for every latency
  // up to maxLatency samples, so that reporting one of them on the audio
  // thread neither allocates nor frees. Changes neither the current latency
  // nor what the line holds.
  void ReserveLatency(int maxLatency);
  int CountConnectedChannels(ERoute direction) const { return mConnected[direction]; }

  // Parses "1-1 2-2": configurations separated by spaces, buses by '.',
  // "*" for any channel count (-64). Appends to list; returns the number of
  // configurations; the four totals receive the largest values over all.
  static int ParseChannelConfigs(const char* text, std::vector<std::unique_ptr<ChannelConfig>>& list,
                                 int& maxNInChans, int& maxNOutChans, int& maxNInBuses, int& maxNOutBuses);
  int NChannelConfigs() const { return static_cast<int>(mChannelConfigs.size()); }
  const ChannelConfig* GetChannelConfig(int index) const;

  // Audio thread: one host block of 32-bit buffers through the plug-in.
  // nIn/nOut are the connected channels (the first ones); while masterBypass
  // is on the input is copied to the output delayed by the current latency.
  // The whole block runs with flush-to-zero and denormals-are-zero set; the
  // calling thread's floating-point mode is restored on return.
  void RenderHostBlock(const float* const* inputs, int nIn, float* const* outputs, int nOut, int nFrames,
                       bool masterBypass);

protected:
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetChannelConnections(int nIn, int nOut);
  // Makes nFrames the block size and clears every channel buffer for that
  // many frames; allocates only beyond kReservedBlockFrames.
  void GrowBlockBuffers(int nFrames);
  void RunProcessOnBuffers(int nFrames);
  void PassThroughBuffers(int nFrames);

private:
  double mSampleRate = 48000.0;
  int mLatency = 0;
  int mBlockSize = 0;
  int mConnected[2] = {kMaxChannels, kMaxChannels};
  std::vector<std::unique_ptr<ChannelConfig>> mChannelConfigs;
  // At least mBlockSize frames each; only the first mBlockSize are used.
  std::vector<sample> mInData[kMaxChannels];
  std::vector<sample> mOutData[kMaxChannels];
  sample* mInPtrs[kMaxChannels] = {};
  sample* mOutPtrs[kMaxChannels] = {};
  // Master bypass: one ring of the current latency per channel, its first
  // mDelayLength entries; the rest is room reserved for longer latencies.
  std::vector<sample> mDelayLine[kMaxChannels];
  size_t mDelayLength = 0;
  size_t mDelayPos = 0;
};

} // namespace iplug
