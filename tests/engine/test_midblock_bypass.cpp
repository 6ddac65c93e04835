// "Bypass" turned off in the middle of a block, at a frame the test chooses.
//
// Block processing calls no framework code inside its frame loop, but it
// calls the standard function tanh a fixed number of times per frame (the
// saturator). This program is linked with tanh wrapped (-Wl,--wrap=tanh), so a
// test can run the host's parameter change from inside the block, at a given
// call: the change lands between two frames on every run, without racing a
// thread.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <tuple>

extern "C" double __real_tanh(double x);

namespace {

// Audio thread only (the test's own thread here).
long gTanhCalls = 0;
long gRunAt = -1;
std::function<void()> gAction;

} // namespace

extern "C" double __wrap_tanh(double x)
{
  if (gTanhCalls++ == gRunAt)
  {
    gRunAt = -1;
    gAction();
  }
  return __real_tanh(x);
}

namespace {

// The meter envelope as the engine's documentation states it, for the expected value.
double Envelope(double& state, double input, double fs)
{
  const double k = std::exp(-4.60517018599 / (fs * 0.3));
  double a = std::fabs(input);
  a = a > state ? a * 1.0125 : a * 0.9875;
  state = (state - a) * k + a;
  return state;
}

template <typename T>
bool SameBytes(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Two channels of test noise as the 64-bit arrays the engine takes.
void FillNoise(std::vector<double>& left, std::vector<double>& right, size_t n, float level, uint32_t seed)
{
  const std::vector<float> a = Noise(n, level, seed), b = Noise(n, level, seed + 1);
  left.assign(a.begin(), a.end());
  right.assign(b.begin(), b.end());
}

// Two instances at 48 kHz with "Oversampling" set alike, the one under test
// and its reference, and a block of stereo noise with output buffers for each.
struct TwoInstances
{
  static constexpr int n = 2048;

  TwoInstances(float level, uint32_t seed, double oversampling)
  {
    FillNoise(in0, in1, n, level, seed);
    ins[0] = in0.data(), ins[1] = in1.data();
    plug->Initialize(&host);
    ref->Initialize(&refHost);
    plug->SetParameterNormalizedValue("13", oversampling);
    ref->SetParameterNormalizedValue("13", oversampling);
  }

  std::vector<double> in0, in1, out0 = std::vector<double>(n), out1 = std::vector<double>(n),
                                ref0 = std::vector<double>(n), ref1 = std::vector<double>(n);
  double* ins[2] = {}; // set once the noise is in
  double* outs[2] = {out0.data(), out1.data()};
  double* refs[2] = {ref0.data(), ref1.data()};
  FakeController host{48000.0}, refHost{48000.0};
  PluginPtr plug = MakePlugin(), ref = MakePlugin();
};

struct MidBlockCase
{
  bool oversampling;
  int switchFrame; // first frame that sees "Bypass" at 0
};

void PrintTo(const MidBlockCase& c, std::ostream* os)
{
  *os << "oversampling " << (c.oversampling ? "on" : "off") << ", frame " << c.switchFrame;
}

class BypassInMidBlock : public ::testing::TestWithParam<MidBlockCase>
{
};

// The rest of the block copies its input to both outputs while every filter
// still runs all frames, the meter is fed zeros from that frame on and handed
// over after the last frame, the latency goes to 0, and the next block takes
// the pass-through path.
TEST_P(BypassInMidBlock, RestOfTheBlockIsCopiedWhileTheFiltersRunOn)
{
  const MidBlockCase param = GetParam();
  TwoInstances t(0.3f, 10, param.oversampling ? 1.0 : 0.0);
  constexpr int n = TwoInstances::n;
  auto [in0, in1, out0, out1, ref0, ref1] = std::tie(t.in0, t.in1, t.out0, t.out1, t.ref0, t.ref1);
  double** ins = t.ins;
  double** outs = t.outs;
  double** refs = t.refs;
  FakeController& host = t.host;
  PluginPtr& plug = t.plug;
  PluginPtr& ref = t.ref;

  // A one-frame block counts the calls per frame; a block of 100 gives the
  // filters some history. The reference runs the same blocks and is never bypassed.
  gTanhCalls = 0;
  plug->ProcessAudioBlock(ins, outs, 1);
  const long callsPerFrame = gTanhCalls;
  ASSERT_GT(callsPerFrame, 0) << "the saturator no longer calls tanh: this test cannot place the change";
  plug->ProcessAudioBlock(ins, outs, 100);
  ref->ProcessAudioBlock(ins, refs, 1);
  ref->ProcessAudioBlock(ins, refs, 100);
  ref->ProcessAudioBlock(ins, refs, n);
  double envelope = plug->mMeterEnvelope;

  // The host's change, made during the frame before the switch frame: after
  // that frame has read "Bypass", before the switch frame reads it.
  bool ran = false;
  gAction = [&] {
    ran = true;
    EXPECT_EQ(plug->SetParameterNormalizedValue("9", 0.0), AAX_SUCCESS);
  };
  gTanhCalls = 0;
  gRunAt = callsPerFrame * (param.switchFrame - 1);
  plug->ProcessAudioBlock(ins, outs, n);
  gRunAt = -1;
  ASSERT_TRUE(ran);
  EXPECT_EQ(gTanhCalls, callsPerFrame * n) << "every frame still runs the saturator";

  const int k = param.switchFrame;
  for (int i = 0; i < k; ++i)
    ASSERT_TRUE(out0[i] == ref0[i] && out1[i] == ref1[i]) << "frame " << i << " before the change";
  for (int i = k; i < n; ++i)
    ASSERT_TRUE(out0[i] == in0[i] && out1[i] == in1[i]) << "frame " << i << " after the change";

  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(c);
    EXPECT_EQ(plug->mHighpass[c].mZ1, ref->mHighpass[c].mZ1);
    EXPECT_EQ(plug->mHighpass[c].mZ2, ref->mHighpass[c].mZ2);
    EXPECT_EQ(plug->mLowMidPeak[c].mZ1, ref->mLowMidPeak[c].mZ1);
    EXPECT_EQ(plug->mHighMidPeak[c].mZ2, ref->mHighMidPeak[c].mZ2);
    EXPECT_TRUE(SameBytes(plug->mLowShelf[c], ref->mLowShelf[c]));
    EXPECT_TRUE(SameBytes(plug->mHighShelf[c], ref->mHighShelf[c]));
    EXPECT_TRUE(SameBytes(plug->mUpsampleFir[c], ref->mUpsampleFir[c]));
    EXPECT_TRUE(SameBytes(plug->mDownsampleFir[c], ref->mDownsampleFir[c]));
    EXPECT_TRUE(SameBytes(plug->mHighBandDecimator[c], ref->mHighBandDecimator[c]));
  }
  double expected = 0.0;
  for (int i = 0; i < n; ++i)
    expected = Envelope(envelope, i < k ? out1[i] + out0[i] : 0.0, 48000.0);
  EXPECT_EQ(plug->mMeterValue, expected);
  EXPECT_EQ(plug->mMeterSlot.Load(), expected);
  EXPECT_EQ(plug->GetLatency(), 0);
  EXPECT_EQ(host.LatencyReports().back(), 0);

  // The next block takes the pass-through path: nothing moves.
  const double z1 = plug->mHighpass[0].mZ1;
  gTanhCalls = 0;
  plug->ProcessAudioBlock(refs, outs, 64);
  EXPECT_EQ(gTanhCalls, 0);
  EXPECT_EQ(plug->mHighpass[0].mZ1, z1);
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(out0[i] == ref0[i] && out1[i] == ref1[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Frames, BypassInMidBlock,
                         ::testing::Values(MidBlockCase{false, 1}, MidBlockCase{false, 777}, MidBlockCase{false, 2047},
                                           MidBlockCase{true, 1}, MidBlockCase{true, 1500}));

} // namespace

namespace {

struct ChangeCase
{
  const char* param;  // host identifier: "13" "Oversampling", "1" "Input", "2" "Output"
  double from, to;    // normalised values before and after the change
  bool oversampling;  // "Oversampling" throughout, where another parameter changes
  int switchFrame;    // first frame that sees the new value
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
  *os << "parameter " << c.param << " from " << c.from << " to " << c.to << ", oversampling "
      << (c.oversampling ? "on" : "off") << ", frame " << c.switchFrame;
}

class ChangeInMidBlock : public ::testing::TestWithParam<ChangeCase>
{
};

// "Oversampling", "Input" and "Output" are read at every frame: a change made
// during a frame takes effect from the next frame, in every pass of the block
// (frame 300 lies in the second pass of 256 frames). The block equals the
// same frames split into two blocks at the switch frame with the change made
// between them (sample for sample, and every filter's state after it).
TEST_P(ChangeInMidBlock, TakesEffectFromTheNextFrame)
{
  const ChangeCase param = GetParam();
  const bool changesOversampling = std::strcmp(param.param, "13") == 0;
  TwoInstances t(0.5f, 12, changesOversampling ? param.from : (param.oversampling ? 1.0 : 0.0));
  if (!changesOversampling)
  {
    t.plug->SetParameterNormalizedValue(param.param, param.from);
    t.ref->SetParameterNormalizedValue(param.param, param.from);
  }
  constexpr int n = TwoInstances::n;
  auto [in0, in1, out0, out1, ref0, ref1] = std::tie(t.in0, t.in1, t.out0, t.out1, t.ref0, t.ref1);
  double** ins = t.ins;
  double** outs = t.outs;
  PluginPtr& plug = t.plug;
  PluginPtr& ref = t.ref;
  gTanhCalls = 0;
  plug->ProcessAudioBlock(ins, outs, 1);
  const long callsPerFrame = gTanhCalls;
  ASSERT_GT(callsPerFrame, 0) << "the saturator no longer calls tanh: this test cannot place the change";
  double* refIns[2] = {in0.data(), in1.data()};
  double* refOuts[2] = {ref0.data(), ref1.data()};
  ref->ProcessAudioBlock(refIns, refOuts, 1);

  const int k = param.switchFrame;
  bool ran = false;
  gAction = [&] {
    ran = true;
    EXPECT_EQ(plug->SetParameterNormalizedValue(param.param, param.to), AAX_SUCCESS);
  };
  gTanhCalls = 0;
  gRunAt = callsPerFrame * (k - 1);
  plug->ProcessAudioBlock(ins, outs, n);
  gRunAt = -1;
  ASSERT_TRUE(ran);

  ref->ProcessAudioBlock(refIns, refOuts, k);
  ref->SetParameterNormalizedValue(param.param, param.to);
  double* refIns2[2] = {in0.data() + k, in1.data() + k};
  double* refOuts2[2] = {ref0.data() + k, ref1.data() + k};
  ref->ProcessAudioBlock(refIns2, refOuts2, n - k);

  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(SameBytes(out0[i], ref0[i]) && SameBytes(out1[i], ref1[i])) << "frame " << i;
  for (int c = 0; c < 2; ++c)
  {
    SCOPED_TRACE(c);
    EXPECT_EQ(plug->mHighpass[c].mZ1, ref->mHighpass[c].mZ1);
    EXPECT_EQ(plug->mHighMidPeak[c].mZ2, ref->mHighMidPeak[c].mZ2);
    EXPECT_TRUE(SameBytes(plug->mLowShelf[c], ref->mLowShelf[c]));
    EXPECT_TRUE(SameBytes(plug->mHighShelf[c], ref->mHighShelf[c]));
    EXPECT_TRUE(SameBytes(plug->mUpsampleFir[c], ref->mUpsampleFir[c]));
    EXPECT_TRUE(SameBytes(plug->mDownsampleFir[c], ref->mDownsampleFir[c]));
    EXPECT_TRUE(SameBytes(plug->mHighBandDecimator[c], ref->mHighBandDecimator[c]));
  }
  EXPECT_EQ(plug->mMeterValue, ref->mMeterValue);
  EXPECT_EQ(plug->GetLatency(), ref->GetLatency());
}

INSTANTIATE_TEST_SUITE_P(Frames, ChangeInMidBlock,
                         ::testing::Values(ChangeCase{"13", 0.0, 1.0, false, 1}, ChangeCase{"13", 0.0, 1.0, false, 300},
                                           ChangeCase{"13", 0.0, 1.0, false, 2047}, ChangeCase{"13", 1.0, 0.0, true, 1},
                                           ChangeCase{"13", 1.0, 0.0, true, 256}, ChangeCase{"13", 1.0, 0.0, true, 1500},
                                           ChangeCase{"1", 0.5, 0.8, false, 300}, ChangeCase{"1", 0.5, 0.2, true, 300},
                                           ChangeCase{"2", 0.5, 0.9, false, 300}, ChangeCase{"2", 0.5, 0.1, true, 300}));

} // namespace
