// Creation on several host threads at once, parameter changes from the host
// and the editor while the audio thread renders blocks, and a release from a
// host thread while the UI thread's timer ticks. Also built and run under
// ThreadSanitizer.

#include "FakeController.h"
#include "Probe.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <latch>
#include <string>
#include <thread>
#include <vector>

TEST(ConcurrentCreation, ConstructionsNeverOverlapAndEveryObjectIsComplete)
{
  // Each test runs in a process of its own, so this also races the threads
  // through the first call, which makes the creation lock.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 3;
  Probe().Reset();
  Probe().holdMicros = 2000;

  std::latch start(kThreads);
  std::vector<std::vector<PluginPtr>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i)
        made[size_t(t)].push_back(MakePlugin());
    });
  for (std::thread& t : threads)
    t.join();
  Probe().holdMicros = 0;

  EXPECT_EQ(Probe().maxInside, 1);
  EXPECT_EQ(Probe().begun, kThreads * kPerThread);
  EXPECT_EQ(Probe().ended, kThreads * kPerThread);
  for (const auto& list : made)
    for (const PluginPtr& plug : list)
    {
      ASSERT_NE(plug, nullptr);
      ASSERT_EQ(plug->NParams(), kParamCount);
      EXPECT_STREQ(plug->ParamAt(kParamOversampling)->Name(), "Oversampling");
      EXPECT_EQ(plug->ParamAt(kParamOversampling)->NumDisplayTexts(), 2);
      EXPECT_EQ(plug->ParamAt(kParamBypass)->CurrentValue(), 1.0);
      EXPECT_EQ(plug->mLatencySamples, 16);
      EXPECT_EQ(plug->RefCount(), 1u);
    }
}

TEST(ParameterChanges, FromHostAndEditorWhileBlocksRun)
{
  // This thread plays the UI thread: it creates the object (so the timer is
  // its own), edits from the editor and runs the timer.
  FakeController host;
  PluginPtr plug = MakePlugin();
  ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);

  constexpr int kBlocks = 3000;
  constexpr int kFrames = 64;
  std::atomic<bool> audioDone{false};
  std::atomic<int> hostChanges{0};
  std::atomic<bool> outputFinite{true};

  std::thread audio([&] {
    std::vector<float> inL(kFrames, 0.25f), inR(kFrames, -0.25f), outL(kFrames), outR(kFrames);
    const float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    double sink = 0.0;
    for (int b = 0; b < kBlocks; ++b)
    {
      plug->RenderAudio(in, 2, out, 2, kFrames);
      // What block processing reads at the start of a block.
      sink += plug->mInputGain + plug->mOutputGain + plug->mLowGainDb + plug->mLowMidFreqHz +
              plug->mLowMidGainDb + plug->mHighMidFreqKHz + plug->mHighMidGainDb + plug->mHighGainDb +
              plug->mBypassSwitch + plug->mHighpassFreqHz + plug->mHighpassQ + plug->mLowFreqSwitch +
              plug->mHighFreqSelect + plug->mOversamplingSteps + plug->mLatencySamples;
      for (int i = 0; i < kFrames; ++i)
        if (!std::isfinite(outL[size_t(i)]) || !std::isfinite(outR[size_t(i)]))
          outputFinite = false;
    }
    if (!std::isfinite(sink))
      outputFinite = false;
    audioDone = true;
  });

  std::thread hostThread([&] {
    char text[64];
    for (int n = 0; !audioDone || n < 200; ++n)
    {
      const std::string id = std::to_string(1 + n % 13);
      plug->SetParameterNormalizedValue(id.c_str(), (n % 7) / 6.0);
      plug->GetParameterValueString(id.c_str(), text, sizeof text);
      if (n % 50 == 0)
        plug->SetParameterNormalizedValue(iplug::IPlugAAX::kMasterBypassID, (n / 50) % 2);
      hostChanges.fetch_add(1);
    }
  });

  for (int n = 0; !audioDone || n < 200; ++n)
  {
    plug->SetParamFromEditor(n % kParamCount, (n % 5) / 4.0);
    if (n % 10 == 0)
      PumpMessages(0);
    plug->OnTimer();
  }
  audio.join();
  hostThread.join();

  EXPECT_TRUE(outputFinite);
  EXPECT_GE(hostChanges, 200);
  for (int i = 0; i < kParamCount; ++i)
  {
    const iplug::IParam* p = plug->ParamAt(i);
    EXPECT_GE(p->CurrentValue(), p->Min()) << i;
    EXPECT_LE(p->CurrentValue(), p->Max()) << i;
  }
  EXPECT_GE(plug->mInputGain, std::pow(10.0, -0.75));
  EXPECT_LE(plug->mInputGain, std::pow(10.0, 0.75));
  EXPECT_TRUE(plug->mLatencySamples == 16 || plug->mLatencySamples == 80);
}

// A plug-in whose timer ticks take a while and note whether one of them ever
// ran on while the object was being destroyed. What it notes lives outside
// the object, which is gone when the test looks.
struct TickWatch
{
  std::atomic<int> ticks{0};
  std::atomic<bool> inTick{false};
  std::atomic<bool> destroying{false};
  std::atomic<bool> tickSawDestruction{false};
};

class SlowTickPlugin : public VELM
{
public:
  SlowTickPlugin(const iplug::HostInstanceInfo* info, TickWatch& watch) : VELM(info), mWatch(watch) {}
  // The first destructor to run: from here on no tick may be in progress.
  ~SlowTickPlugin() override
  {
    mWatch.destroying = true;
    if (mWatch.inTick)
      mWatch.tickSawDestruction = true;
  }

protected:
  void OnIdle() override
  {
    mWatch.inTick = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mTickCount = mWatch.ticks.fetch_add(1) + 1; // a member of the derived object
    VELM::OnIdle();
    if (mWatch.destroying)
      mWatch.tickSawDestruction = true;
    mWatch.inTick = false;
  }

private:
  TickWatch& mWatch;
  int mTickCount = 0;
};

// A host may release an instance from another thread than the one that made
// it, whose message loop runs the 20 ms timer: the release waits for a tick in
// progress, and no tick runs once destruction has begun.
TEST(Teardown, ReleaseFromAnotherThreadWhileTicksRun)
{
  constexpr int kInstances = 4;
  for (int round = 0; round < kInstances; ++round)
  {
    SCOPED_TRACE(round);
    FakeController host;
    TickWatch watch;
    iplug::HostInstanceInfo info;
    // This thread is the UI thread: it makes the object, so the timer is its own.
    auto* plug = new SlowTickPlugin(&info, watch);
    ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);

    std::atomic<bool> released{false};
    std::thread hostThread([&] {
      // Parameter changes queued for the ticks meanwhile.
      for (int n = 0; watch.ticks < 2 || !watch.inTick; ++n)
      {
        const std::string id = std::to_string(1 + n % 13);
        plug->SetParameterNormalizedValue(id.c_str(), (n % 7) / 6.0);
        std::this_thread::yield();
      }
      // A tick is running now, on the UI thread.
      EXPECT_EQ(plug->Release(), 0u);
      released = true;
    });
    while (!released)
      PumpMessages(2);
    hostThread.join();
    const int ticks = watch.ticks;
    for (int i = 0; i < 3; ++i)
      PumpMessages(25);

    EXPECT_TRUE(watch.destroying);
    EXPECT_FALSE(watch.tickSawDestruction);
    EXPECT_FALSE(watch.inTick);
    EXPECT_EQ(watch.ticks, ticks) << "a tick ran after the release";
    EXPECT_EQ(host.Refs(), 0u);
  }
}
