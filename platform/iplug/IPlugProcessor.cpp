/*
 * Carries each host block of 32-bit samples into 64-bit channel buffers and runs the plug-in's
 * block processing on them. While bypassed it runs a delay matching the current latency instead,
 * then converts the result back to 32-bit. The channel buffers and delay lines are given room at
 * construction, so a normal block on the audio thread does not allocate. The channel configuration
 * text is parsed once, in the constructor.
 */
#include "IPlugProcessor.h"

#include "ScopedFlushToZero.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iplug {

namespace {

// The block's conversions, two samples per instruction: the packed
// conversions round like the scalar ones (to nearest under the current mode,
// flush-to-zero and denormals-are-zero applying alike), so the samples are
// the same either way.
void WidenSamples(const float* in, sample* out, int n)
{
  // Groups of four samples go through SSE and the rest go through the scalar loop. For example, n
  // = 10 converts 8 samples packed and 2 scalar.
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
  {
    const __m128 v = _mm_loadu_ps(in + i);
    _mm_storeu_pd(out + i, _mm_cvtps_pd(v));
    // movehl moves floats 2 and 3 into the low half, so the second conversion widens them.
    _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
#endif
  for (; i < n; ++i)
    out[i] = in[i];
}

void NarrowSamples(const sample* in, float* out, int n)
{
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
  {
    const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
    const __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
    // movelh joins the two floats of low with the two of high into one vector of four.
    _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
  }
#endif
  for (; i < n; ++i)
    out[i] = static_cast<float>(in[i]);
}

} // namespace

int ChannelConfig::TotalChannels(ERoute direction) const
{
  int total = 0;
  for (const ChannelBus& bus : mBuses[direction])
    total += bus.mNChans > 0 ? bus.mNChans : 0;
  return total;
}

IPlugProcessor::IPlugProcessor(const IConfigRecord& config)
  : mLatency(config.mInitialLatency)
{
  int maxIn = 0, maxOut = 0, maxInBuses = 0, maxOutBuses = 0;
  ParseChannelConfigs(config.mChannelConfigText, mChannelConfigs, maxIn, maxOut, maxInBuses, maxOutBuses);
  for (int c = 0; c < kMaxChannels; ++c)
  {
    // Filling to kReservedBlockFrames here keeps a later GrowBlockBuffers up to that size from
    // allocating.
    mInData[c].assign(kReservedBlockFrames, 0.0);
    mOutData[c].assign(kReservedBlockFrames, 0.0);
  }
  GrowBlockBuffers(kDefaultBlockSize);
  // Sizes and clears the bypass delay line for the initial latency.
  ReportLatency(mLatency);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames)
{
  // Channel buffers exist for all kMaxChannels, so inputs[c] is in range even when more outputs
  // than inputs are connected.
  for (int c = 0; c < CountConnectedChannels(kChannelsOut); ++c)
    std::copy(inputs[c], inputs[c] + std::max(0, nFrames), outputs[c]);
}

void IPlugProcessor::ReportLatency(int latency)
{
  mLatency = latency;
  // A negative latency counts as 0, so bypass copies straight through.
  const size_t length = static_cast<size_t>(std::max(0, latency));
  for (auto& line : mDelayLine)
  {
    if (line.size() < length)
      line.resize(length); // beyond the reserve: allocates
    // Only the first length entries are cleared; entries beyond them stay as reserve.
    std::fill_n(line.begin(), length, 0.0);
  }
  mDelayLength = length;
  // The ring restarts at entry 0.
  mDelayPos = 0;
}

void IPlugProcessor::ReserveLatency(int maxLatency)
{
  const size_t length = static_cast<size_t>(std::max(0, maxLatency));
  // resize only grows, so existing entries and the current latency are unchanged.
  for (auto& line : mDelayLine)
    if (line.size() < length)
      line.resize(length, 0.0);
}

int IPlugProcessor::ParseChannelConfigs(const char* text, std::vector<std::unique_ptr<ChannelConfig>>& list,
                                        int& maxNInChans, int& maxNOutChans, int& maxNInBuses, int& maxNOutBuses)
{
  int count = 0;
  // Null or empty text yields no configurations and a return of 0.
  const char* p = text ? text : "";
  while (*p)
  {
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
      ++p;
    if (!*p)
      break;
    // For example, "2.2-2" gives two input buses of 2 and one output bus of 2, so in-channel total
    // 4 and in-bus count 2.
    auto config = std::make_unique<ChannelConfig>();
    int direction = kChannelsIn;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
    {
      if (*p == '-')
      {
        // After a '-', every later count in the token is an output bus; a second '-' changes
        // nothing.
        direction = kChannelsOut;
        ++p;
        continue;
      }
      if (*p == '.')
      {
        ++p;
        continue;
      }
      int nChans = 0;
      if (*p == '*')
      {
        nChans = -64;
        ++p;
      }
      else if (std::isdigit(static_cast<unsigned char>(*p)))
      {
        char* end = nullptr;
        // strtol consumes every leading digit, and p moves past them.
        nChans = static_cast<int>(std::strtol(p, &end, 10));
        p = end;
      }
      else
      {
        ++p; // not part of the grammar: skipped
        continue;
      }
      config->mBuses[direction].push_back({direction, nChans});
    }
    // Only raises the caller's totals, so a caller must start them at 0 or lower.
    maxNInChans = std::max(maxNInChans, config->TotalChannels(kChannelsIn));
    maxNOutChans = std::max(maxNOutChans, config->TotalChannels(kChannelsOut));
    maxNInBuses = std::max(maxNInBuses, config->NBuses(kChannelsIn));
    maxNOutBuses = std::max(maxNOutBuses, config->NBuses(kChannelsOut));
    list.push_back(std::move(config));
    ++count;
  }
  return count;
}

const ChannelConfig* IPlugProcessor::GetChannelConfig(int index) const
{
  return index >= 0 && index < NChannelConfigs() ? mChannelConfigs[static_cast<size_t>(index)].get() : nullptr;
}

void IPlugProcessor::SetChannelConnections(int nIn, int nOut)
{
  // Counts are clamped to 0..kMaxChannels, so nIn = 5 connects 2.
  const int in = std::clamp(nIn, 0, kMaxChannels);
  // An input that is no longer connected reads zeros again, not the last
  // samples it was given. No allocation: the buffers keep their size.
  for (int c = in; c < mConnected[kChannelsIn]; ++c)
    std::fill_n(mInData[c].begin(), mBlockSize, 0.0);
  mConnected[kChannelsIn] = in;
  mConnected[kChannelsOut] = std::clamp(nOut, 0, kMaxChannels);
}

void IPlugProcessor::GrowBlockBuffers(int nFrames)
{
  // A negative frame count gives a block size of 0.
  mBlockSize = std::max(0, nFrames);
  const size_t frames = static_cast<size_t>(mBlockSize);
  for (int c = 0; c < kMaxChannels; ++c)
  {
    for (std::vector<sample>* buffer : {&mInData[c], &mOutData[c]})
    {
      if (buffer->size() < frames)
        buffer->assign(frames, 0.0); // beyond the reserve: allocates
      else
        std::fill_n(buffer->begin(), frames, 0.0);
    }
    // Pointers are reloaded because assign may have moved the storage.
    mInPtrs[c] = mInData[c].data();
    mOutPtrs[c] = mOutData[c].data();
  }
}

void IPlugProcessor::RenderHostBlock(const float* const* inputs, int nIn, float* const* outputs, int nOut,
                                     int nFrames, bool masterBypass)
{
  // From the input conversion to the output conversion: a tiny 64-bit output
  // sample would otherwise become a subnormal float in the host's buffer.
  const ScopedFlushToZero flushToZero;
  // Connections are set first so every loop below uses this block's counts.
  SetChannelConnections(nIn, nOut);
  // Buffers only grow, so OnProcessorReset runs only for a block longer than any before it.
  if (nFrames > mBlockSize)
  {
    GrowBlockBuffers(nFrames);
    OnProcessorReset();
  }
  const int frames = std::max(0, nFrames);
  for (int c = 0; c < CountConnectedChannels(kChannelsIn); ++c)
    WidenSamples(inputs[c], mInPtrs[c], frames);

  // Bypass carries only the first min(in, out) channels.
  if (masterBypass)
    PassThroughBuffers(frames);
  else
    RunProcessOnBuffers(nFrames);

  for (int c = 0; c < CountConnectedChannels(kChannelsOut); ++c)
    NarrowSamples(mOutPtrs[c], outputs[c], frames);
}

void IPlugProcessor::RunProcessOnBuffers(int nFrames)
{
  ProcessAudioBlock(mInPtrs, mOutPtrs, nFrames);
}

void IPlugProcessor::PassThroughBuffers(int nFrames)
{
  // A latency of 0 copies input straight to output.
  const size_t length = mDelayLength;
  const int nChans = std::min(CountConnectedChannels(kChannelsIn), CountConnectedChannels(kChannelsOut));
  size_t pos = mDelayPos;
  for (int i = 0; i < nFrames; ++i)
  {
    for (int c = 0; c < nChans; ++c)
    {
      if (length == 0)
      {
        mOutPtrs[c][i] = mInPtrs[c][i];
        continue;
      }
      // Reading before writing gives output the input from length frames earlier. For length 3,
      // input frame 0 comes out at frame 3, and the first 3 frames after ReportLatency are zeros.
      mOutPtrs[c][i] = mDelayLine[c][pos];
      mDelayLine[c][pos] = mInPtrs[c][i];
    }
    if (length)
      pos = (pos + 1) % length;
  }
  // Saved so the next block continues the ring where this one ended.
  mDelayPos = pos;
}

} // namespace iplug
