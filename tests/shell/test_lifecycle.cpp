// The plug-in object from creation to its host initialisation: what the
// constructor leaves, what the framework keeps of the configuration, the
// master bypass of the render path and the 20 ms timer.

#include "FakeController.h"
#include "Probe.h"
#include "WatchedPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

using iplug::IParam;

namespace {

// Pumps this thread's message loop until pred holds or two seconds pass.
template <typename Pred>
bool PumpUntil(Pred pred)
{
  // Two seconds from now bound the wait, so a timer that never fires fails the test rather than
  // hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!pred() && std::chrono::steady_clock::now() < deadline)
    PumpMessages(50);
  // Asks once more, so the result reflects the state even when the deadline passed just as the
  // last pump ended.
  return pred();
}

// Every derived processing value, for comparing before and after.
std::array<double, 15> DerivedValues(const VELM& p)
{
  // Integer members are cast to double so that all fifteen fit one array, which compares element
  // by element with ==.
  return {p.mInputGain, p.mOutputGain, p.mLowGainDb, p.mLowMidFreqHz, p.mLowMidGainDb,
          p.mHighMidFreqKHz, p.mHighMidGainDb, p.mHighGainDb, double(p.mBypassSwitch),
          p.mHighpassFreqHz, p.mHighpassQ, p.mLowFreqSwitch, double(p.mHighFreqSelect),
          double(p.mOversamplingSteps), double(p.mLatencySamples)};
}

} // namespace

TEST(Construction, StateRightAfterCreation)
{
  // Counts are taken as differences from before, so other tests' plug-ins don't affect them.
  const int begunBefore = Probe().begun;
  PluginPtr plug = MakePlugin();
  ASSERT_NE(plug, nullptr);
  // Construction raises the probe's begun count by exactly one and leaves inside at zero once the
  // constructor has returned.
  EXPECT_EQ(Probe().begun - begunBefore, 1);
  EXPECT_EQ(Probe().inside, 0);

  ASSERT_EQ(plug->NParams(), kParamCount);
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plug->ParamAt(i)->Kind() == IParam::kKindNone, i == kParamMeter) << i;
  EXPECT_EQ(plug->ParamAt(kParamMeter)->CurrentValue(), 0.0);

  EXPECT_EQ(plug->GetSampleRate(), 48000.0);
  EXPECT_EQ(plug->GetLatency(), 0);
  EXPECT_EQ(plug->GetBlockSize(), 512);
  EXPECT_FALSE(plug->MasterBypass());
  // A new object holds exactly one reference, the one its owner releases.
  EXPECT_EQ(plug->RefCount(), 1u);

  // Host parameters exist only once the host initialises the instance.
  int32_t nHostParams = -1;
  EXPECT_EQ(plug->GetNumberOfParameters(&nHostParams), AAX_SUCCESS);
  EXPECT_EQ(nHostParams, 0);
}

TEST(Construction, EngineMembersStartClear)
{
  PluginPtr plug = MakePlugin();
  EXPECT_EQ(plug->mMeterValue, 0.0);
  // The meter envelope starts at 1, unlike the meter value and slot, which start at 0.
  EXPECT_EQ(plug->mMeterEnvelope, 1.0);
  EXPECT_EQ(plug->mMeterSlot, 0.0);
  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(c);
    for (const HalfbandFir* fir : {&plug->mUpsampleFir[c], &plug->mDownsampleFir[c]})
    {
      // Both halfband filters of each channel start with an offset of 1e-15 and an all-zero delay
      // line.
      EXPECT_EQ(fir->mDenormalOffset, 1e-15);
      for (double v : fir->mDelay)
        ASSERT_EQ(v, 0.0);
    }
    for (double v : plug->mHighBandDecimator[c].mDelay)
      ASSERT_EQ(v, 0.0);
  }
}

TEST(Construction, FrameworkKeepsTheConfiguration)
{
  PluginPtr plug = MakePlugin();
  EXPECT_STREQ(plug->GetPluginName(), "VELM");
  EXPECT_STREQ(plug->GetProductName(), "VELM");
  EXPECT_STREQ(plug->GetMfrName(), "MarrowTonefield");
  EXPECT_EQ(plug->GetPluginVersion(), 0x60000);
  EXPECT_EQ(plug->GetUniqueID(), 0x56656C31); // 'Vel1'
  EXPECT_EQ(plug->GetMfrID(), 0x4D727774);    // 'Mrwt'

  ASSERT_EQ(plug->NPresets(), 1);
  EXPECT_STREQ(plug->GetPresetName(0), "empty");
  // An index past the only preset gives a null name.
  EXPECT_EQ(plug->GetPresetName(1), nullptr);

  // "1-1 2-2": one bus each way, one channel, then two.
  ASSERT_EQ(plug->NChannelConfigs(), 2);
  for (int c = 0; c < 2; ++c)
  {
    const iplug::ChannelConfig* config = plug->GetChannelConfig(c);
    ASSERT_NE(config, nullptr);
    for (iplug::ERoute dir : {iplug::kChannelsIn, iplug::kChannelsOut})
    {
      EXPECT_EQ(config->NBuses(dir), 1);
      // Configuration c has c + 1 channels on its single bus in each direction.
      EXPECT_EQ(config->NChansOnBusSAFE(dir, 0), c + 1);
    }
  }

  EXPECT_TRUE(plug->HasEditor());
  EXPECT_FALSE(plug->HostCanResize());
  EXPECT_EQ(plug->GetInitialEditorWidth(), 362);
  EXPECT_EQ(plug->GetInitialEditorHeight(), 506);
  // The bounds are half and twice the initial size: 181 and 724 for width 362, 253 and 1012 for
  // height 506.
  EXPECT_EQ(plug->GetMinWidth(), 181);
  EXPECT_EQ(plug->GetMaxWidth(), 724);
  EXPECT_EQ(plug->GetMinHeight(), 253);
  EXPECT_EQ(plug->GetMaxHeight(), 1012);
}

TEST(Construction, EditorBoundsKeepTheSmallerAndLargerOfEachPair)
{
  iplug::IConfigRecord config{};
  config.mNumParams = 1;
  config.mNumPresets = 0;
  config.mChannelConfigText = "1-1";
  config.mInitialEditorWidth = 100;
  config.mInitialEditorHeight = 50;
  // Each minimum is given above its maximum; the base must keep the smaller value as the minimum
  // and the larger as the maximum.
  config.mEditorMinWidth = 400; // the pairs given the wrong way round
  config.mEditorMaxWidth = 20;
  config.mEditorMinHeight = 300;
  config.mEditorMaxHeight = 10;
  auto* base = new iplug::IPlugAAX(nullptr, config);
  EXPECT_EQ(base->GetMinWidth(), 20);
  EXPECT_EQ(base->GetMaxWidth(), 400);
  EXPECT_EQ(base->GetMinHeight(), 10);
  EXPECT_EQ(base->GetMaxHeight(), 300);
  EXPECT_EQ(base->GetInitialEditorWidth(), 100);
  EXPECT_EQ(base->GetInitialEditorHeight(), 50);
  EXPECT_EQ(base->NPresets(), 0);
  // Given up through Release, as the reference-counted objects here are, rather than deleted.
  base->Release();
}

TEST(Initialisation, StoresTheHostsRateThenResetsOnce)
{
  // A host rate other than the 48000 the constructor sets, so the test can tell which rate the
  // reset saw.
  FakeController host(96000.0);
  WatchedPtr plug = MakeWatchedPlugin();
  const auto before = DerivedValues(*plug);
  ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);
  EXPECT_EQ(plug->GetSampleRate(), 96000.0);
  ASSERT_EQ(plug->mResets.size(), 1u);
  EXPECT_EQ(plug->mResets[0], 96000.0); // stored before the reset runs
  EXPECT_EQ(DerivedValues(*plug), before); // initialisation calls no handler
  // The instance holds a reference to the controller while it lives.
  EXPECT_GT(host.Refs(), 0u);
  plug.reset();
  EXPECT_EQ(host.Refs(), 0u); // the controller is given back with the object
}

class MasterBypass : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS); }

  // One stereo block of a ramp; returns the left output.
  std::vector<float> Render(int nFrames)
  {
    std::vector<float> inL(nFrames), inR(nFrames), outL(nFrames), outR(nFrames);
    for (int i = 0; i < nFrames; ++i)
    {
      inL[i] = float(mNext + i);
      inR[i] = -float(mNext + i);
    }
    mNext += nFrames;
    const float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    plug->RenderAudio(in, 2, out, 2, nFrames);
    return outL;
  }

  FakeController host; // outlives the plug-in, which gives it back when destroyed
  WatchedPtr plug = MakeWatchedPlugin();
  int mNext = 1;
};

TEST_F(MasterBypass, CopiesInputDelayedByTheLatencyWithoutProcessing)
{
  // A latency of 3 samples, read back through the controller.
  plug->ReportLatency(3);
  int32_t told = 0;
  host.GetSignalLatency(&told);
  EXPECT_EQ(told, 3);

  const auto params = [&] {
    std::array<double, kParamCount> v{};
    for (int i = 0; i < kParamCount; ++i)
      v[size_t(i)] = plug->ParamAt(i)->CurrentValue();
    return v;
  };
  const auto derivedBefore = DerivedValues(*plug);
  const auto paramsBefore = params();

  // Switching the master bypass on changes neither a parameter nor a derived value.
  ASSERT_EQ(plug->SetParameterNormalizedValue(iplug::IPlugAAX::kMasterBypassID, 1.0), AAX_SUCCESS);
  EXPECT_TRUE(plug->MasterBypass());
  EXPECT_EQ(DerivedValues(*plug), derivedBefore);
  EXPECT_EQ(params(), paramsBefore);

  const std::vector<float> first = Render(4);
  // Input 1, 2, 3, 4 delayed by three samples gives 0, 0, 0, 1; the next block, 5..8, gives 2, 3,
  // 4, 5, so the delay carries across blocks.
  EXPECT_EQ(first, (std::vector<float>{0, 0, 0, 1}));
  const std::vector<float> second = Render(4);
  EXPECT_EQ(second, (std::vector<float>{2, 3, 4, 5}));
  // No block was processed while the master bypass was on.
  EXPECT_EQ(plug->mBlocks, 0);

  ASSERT_EQ(plug->SetParameterNormalizedValue(iplug::IPlugAAX::kMasterBypassID, 0.0), AAX_SUCCESS);
  EXPECT_FALSE(plug->MasterBypass());
  Render(4);
  // With the master bypass off again, each block is processed.
  EXPECT_EQ(plug->mBlocks, 1);
}

TEST_F(MasterBypass, IsNotTheBypassParameter)
{
  // Host identifier "9" is the plug-in's own "Bypass"; it reaches the handler but leaves the
  // master bypass off and the block processed.
  ASSERT_EQ(plug->SetParameterNormalizedValue("9", 0.0), AAX_SUCCESS); // "Bypass"
  EXPECT_EQ(plug->mBypassSwitch, 0);
  EXPECT_FALSE(plug->MasterBypass());
  Render(8);
  EXPECT_EQ(plug->mBlocks, 1);
}

TEST(Timer, HostChangesReachTheControlsOnTheCreatingThreadsTick)
{
  FakeController host;
  WatchedPtr plug = MakeWatchedPlugin();
  ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);
  // 0.75 would store 7.5 and 0.25 stores -7.5; only the second reaches the controls.
  ASSERT_EQ(plug->SetParameterNormalizedValue("1", 0.75), AAX_SUCCESS);
  ASSERT_EQ(plug->SetParameterNormalizedValue("1", 0.25), AAX_SUCCESS); // the newest value wins
  EXPECT_TRUE(plug->mPushes.empty()); // nothing before a tick

  // Another thread's message loop does not run this object's timer.
  std::thread other([] { PumpMessages(60); });
  other.join();
  EXPECT_TRUE(plug->mPushes.empty());

  ASSERT_TRUE(PumpUntil([&] { return !plug->mPushes.empty(); }));
  ASSERT_EQ(plug->mPushes.size(), 1u);
  EXPECT_EQ(plug->mPushes[0].paramIdx, kParamInput);
  EXPECT_EQ(plug->mPushes[0].value, -7.5);
  // The push carries the plain value -7.5, not the normalised 0.25.
  EXPECT_FALSE(plug->mPushes[0].normalized);

  PumpMessages(60); // drained: later ticks push nothing new
  EXPECT_EQ(plug->mPushes.size(), 1u);
}
