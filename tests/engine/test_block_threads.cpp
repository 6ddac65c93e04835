// Block processing while another thread changes a parameter, as a host's
// parameter thread does during the audio thread's block.

#include "HostHarness.h"
#include "MeterEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// "Bypass" turned to 0 while a block runs (from another thread, as a host
// does): the rest of the block copies its input, every filter still runs all
// frames, the meter is fed zeros, and the latency goes to 0.
TEST(Bypass, TurnedOffInMidBlock)
{
  const int n = 1 << 19;
  std::vector<double> in0(static_cast<size_t>(n)), in1(static_cast<size_t>(n));
  {
    const std::vector<float> a = Noise(in0.size(), 0.3f, 10), b = Noise(in1.size(), 0.3f, 11);
    std::copy(a.begin(), a.end(), in0.begin());
    std::copy(b.begin(), b.end(), in1.begin());
  }
  std::vector<double> out0(in0.size()), out1(in0.size()), ref0(in0.size()), ref1(in0.size());
  double* ins[2] = {in0.data(), in1.data()};
  double* outs[2] = {out0.data(), out1.data()};
  double* refs[2] = {ref0.data(), ref1.data()};

  for (int attempt = 0; attempt < 5; ++attempt)
  {
    PluginPtr plug = MakePlugin(), ref = MakePlugin();
    plug->ProcessAudioBlock(ins, outs, 100);
    ref->ProcessAudioBlock(ins, refs, 100);
    ref->ProcessAudioBlock(ins, refs, n);
    double envelope = plug->mMeterEnvelope;

    std::atomic<bool> started{false};
    std::thread audio([&] {
      started = true;
      plug->ProcessAudioBlock(ins, outs, n);
    });
    while (!started)
      std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    plug->ParamAt(kParamBypass)->Set(0.0);
    plug->OnParamChange(kParamBypass, iplug::kSourceHost);
    audio.join();

    size_t k = 0;
    while (k < in0.size() && out0[k] == ref0[k] && out1[k] == ref1[k])
      ++k;
    if (k == 0 || k == in0.size())
      continue; // the change missed the block; try again

    for (size_t i = k; i < in0.size(); ++i)
      ASSERT_TRUE(out0[i] == in0[i] && out1[i] == in1[i]) << i;
    for (int c = 0; c < 2; ++c)
    {
      EXPECT_EQ(plug->mHighpass[c].mZ1, ref->mHighpass[c].mZ1);
      EXPECT_EQ(plug->mHighMidPeak[c].mZ2, ref->mHighMidPeak[c].mZ2);
      EXPECT_EQ(plug->mLowShelf[c].mY1, ref->mLowShelf[c].mY1);
      EXPECT_EQ(plug->mHighBandDecimator[c].mDelay, ref->mHighBandDecimator[c].mDelay);
    }
    double expected = 0.0;
    for (size_t i = 0; i < in0.size(); ++i)
      expected = MeterEnvelope(envelope, i < k ? out1[i] + out0[i] : 0.0, 48000.0);
    EXPECT_EQ(plug->mMeterValue, expected);
    EXPECT_EQ(plug->mMeterSlot.Load(), expected);
    EXPECT_EQ(plug->GetLatency(), 0);

    // The next block takes the pass-through path: nothing moves.
    const double z1 = plug->mHighpass[0].mZ1;
    plug->ProcessAudioBlock(refs, outs, 64);
    EXPECT_EQ(plug->mHighpass[0].mZ1, z1);
    for (size_t i = 0; i < 64; ++i)
      EXPECT_EQ(out0[i], ref0[i]);
    return;
  }
  GTEST_SKIP() << "the change never landed inside the block";
}
