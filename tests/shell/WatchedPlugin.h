#pragma once
// The plug-in with the framework calls a test wants to see recorded: block
// processing, processor resets and values handed to the editor's controls.
// Each override passes the call on, so the plug-in behaves as it does in a host.

#include "PluginFixture.h"

#include <atomic>
#include <vector>

class WatchedPlugin : public VELM
{
public:
  struct Push
  {
    int paramIdx;
    double value;
    bool normalized;
  };

  explicit WatchedPlugin(const iplug::HostInstanceInfo* info) : VELM(info) {}

  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    mBlocks.fetch_add(1, std::memory_order_relaxed);
    VELM::ProcessAudioBlock(inputs, outputs, nFrames);
  }
  void OnProcessorReset() override
  {
    mResets.push_back(GetSampleRate());
    VELM::OnProcessorReset();
  }
  void PushParamValueToControls(int paramIdx, double value, bool normalized) override
  {
    mPushes.push_back({paramIdx, value, normalized});
    VELM::PushParamValueToControls(paramIdx, value, normalized);
  }

  std::atomic<int> mBlocks{0};
  std::vector<double> mResets;   // the sample rate at each reset
  std::vector<Push> mPushes;     // UI thread only
};

struct ReleaseWatched
{
  void operator()(WatchedPlugin* plug) const { plug->Release(); }
};
using WatchedPtr = std::unique_ptr<WatchedPlugin, ReleaseWatched>;

inline WatchedPtr MakeWatchedPlugin()
{
  iplug::HostInstanceInfo info;
  return WatchedPtr(new WatchedPlugin(&info));
}
