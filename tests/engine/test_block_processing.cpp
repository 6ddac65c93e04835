// Block processing through the framework's render path, as a host drives it:
// bypass, latency, the block design, the meter and the processor reset.

#include "../dsp/ReferenceFilters.h"
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace ref = velm_reference;

constexpr size_t kBlock = 512;

Channels StereoNoise(size_t n, uint32_t seed, float amplitude = 0.3f)
{
  return {Noise(n, amplitude, seed), Noise(n, amplitude, seed + 1000)};
}

Channels FirstChannels(const Channels& in, int n) { return Channels(in.begin(), in.begin() + n); }

// Index of the largest magnitude.
size_t PeakIndex(const std::vector<float>& v)
{
  size_t best = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (std::fabs(v[i]) > std::fabs(v[best]))
      best = i;
  return best;
}

} // namespace

TEST(Bypass, CopiesExactlyFreezesStateAndTakesLatencyToZeroAndBack)
{
  for (int channels : {1, 2})
  {
    SCOPED_TRACE(channels);
    HostHarness h(channels);
    HostHarness ref(channels); // never bypassed
    const Channels before = FirstChannels(StereoNoise(kBlock, 1), channels);
    const Channels during = FirstChannels(StereoNoise(kBlock, 2), channels);
    const Channels after = FirstChannels(StereoNoise(kBlock, 3), channels);

    h.Render(before);
    ref.Render(before);
    EXPECT_EQ(h.LatencyReports(), (std::vector<int32_t>{16}));
    const double envelope = h.Plug().mMeterEnvelope;
    const double meter = h.Plug().mMeterValue;
    EXPECT_NE(h.Plug().mMeterSlot.Load(), 0.0);

    h.Set(kParamBypass, 0.0);
    for (int block = 0; block < 2; ++block)
    {
      EXPECT_EQ(h.Render(during), during); // bit-exact copy of every connected channel
      EXPECT_EQ(h.LatencyReports(), (std::vector<int32_t>{16, 0})); // once
      EXPECT_EQ(h.Plug().GetLatency(), 0);
      EXPECT_EQ(h.Plug().mMeterSlot.Load(), 0.0); // needle at rest
      EXPECT_EQ(h.Plug().mMeterEnvelope, envelope);
      EXPECT_EQ(h.Plug().mMeterValue, meter);
    }

    // Back on: every filter and the meter continue as if the bypassed blocks
    // never happened.
    h.Set(kParamBypass, 1.0);
    EXPECT_EQ(h.Render(after), ref.Render(after));
    EXPECT_EQ(h.Plug().mMeterValue, ref.Plug().mMeterValue);
    EXPECT_EQ(h.LatencyReports(), (std::vector<int32_t>{16, 0, 16}));
  }
}

// Unity settings: every gain 0 dB, high-pass at 2 Hz. The delay is the
// linear-phase filters' alone and equals the latency the host was told.
TEST(Latency, ImpulseAndSineAreDelayedByTheReportedFrames)
{
  struct Case
  {
    int oversampling;
    size_t delay;
  };
  for (const Case c : {Case{0, 16}, Case{1, 80}})
  {
    SCOPED_TRACE(c.oversampling);
    HostHarness h(2);
    h.Set(kParamOversampling, c.oversampling);
    const size_t n = 4 * kBlock;
    const size_t at = 700;
    const Channels in{Impulse(n, at, 0.1f), Sine(n, 1000.0, 0.25)};
    const Channels out = h.RenderInBlocks(in, kBlock);

    EXPECT_EQ(PeakIndex(out[0]), at + c.delay);
    EXPECT_NEAR(out[0][at + c.delay], 0.1, 0.002);
    // One frame off would leave errors of about 0.03 at this frequency.
    double worst = 0.0;
    for (size_t i = 1000; i < n; ++i)
      worst = std::max(worst, static_cast<double>(std::fabs(out[1][i] - in[1][i - c.delay])));
    EXPECT_LT(worst, 0.005);
    EXPECT_EQ(static_cast<size_t>(h.Plug().GetLatency()), c.delay);
  }
}

TEST(Latency, EachChangeIsReportedOnceInTheFirstBlockThatSeesIt)
{
  HostHarness h(2);
  const Channels block = StereoNoise(64, 4);
  struct Step
  {
    int param;      // -1: none
    double value;
    std::vector<int32_t> reports; // after the block that follows
  };
  const Step steps[] = {
    {-1, 0, {16}},
    {-1, 0, {16}},
    {kParamOversampling, 1, {16, 80}},
    {-1, 0, {16, 80}},
    {kParamOversampling, 0, {16, 80, 16}},
    {kParamBypass, 0, {16, 80, 16, 0}},
    {kParamOversampling, 1, {16, 80, 16, 0}}, // bypassed: still 0
    {kParamBypass, 1, {16, 80, 16, 0, 80}},
    {-1, 0, {16, 80, 16, 0, 80}},
  };
  int index = 0;
  for (const Step& s : steps)
  {
    SCOPED_TRACE(index++);
    if (s.param >= 0)
      h.Set(s.param, s.value);
    h.Render(block);
    EXPECT_EQ(h.LatencyReports(), s.reports);
    EXPECT_EQ(h.Plug().GetLatency(), s.reports.back());
  }
}

TEST(BlockProcessing, EmptyBlockWritesNothingKeepsMeterAndBringsLatencyInStep)
{
  HostHarness h(2);
  h.Render(Channels{{}, {}});
  EXPECT_EQ(h.LatencyReports(), (std::vector<int32_t>{16}));
  EXPECT_EQ(h.Plug().mMeterValue, 0.0);

  h.Render(StereoNoise(kBlock, 5));
  const double meter = h.Plug().mMeterValue;
  h.Set(kParamOversampling, 1);

  // Straight into the block processing, with output buffers that must stay untouched.
  double in0[4] = {0.5, 0.5, 0.5, 0.5}, in1[4] = {0.5, 0.5, 0.5, 0.5};
  double out0[4] = {7, 7, 7, 7}, out1[4] = {7, 7, 7, 7};
  double* ins[2] = {in0, in1};
  double* outs[2] = {out0, out1};
  for (int nFrames : {0, -3})
  {
    SCOPED_TRACE(nFrames);
    h.Plug().ProcessAudioBlock(ins, outs, nFrames);
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(out0[i] == 7.0 && out1[i] == 7.0);
    EXPECT_EQ(h.Plug().mMeterValue, meter);
    EXPECT_EQ(h.Plug().mMeterSlot.Load(), meter);
  }
  EXPECT_EQ(h.LatencyReports(), (std::vector<int32_t>{16, 80}));
}

// Gains to the band Q, the pot positions and the shelf designs they give.
TEST(BlockDesign, GainsSetQAndPotPositions)
{
  struct Case
  {
    double gainDb;
    double q;       // both peak bands
    double highPot; // map result; the shelf runs at 1 - it
    double lowPot;
  };
  const Case cases[] = {
    {-15.0, 1.8, 0.0, 0.08}, {-7.5, 1.05, 0.25, 0.29}, {0.0, 0.3, 0.5, 0.5},
    {7.5, 1.05, 0.75, 0.71}, {15.0, 1.8, 1.0, 0.92},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.gainDb);
    HostHarness h(2);
    for (int p : {kParamLowGain, kParamLowMidGain, kParamHighMidGain, kParamHighGain})
      h.Set(p, c.gainDb);
    h.Set(kParamHighFrequency, 1);
    h.Set(kParamLowFrequency, 1);
    h.Render(StereoNoise(32, 6));
    VELM& v = h.Plug();
    EXPECT_DOUBLE_EQ(v.mHighPotMap.mResult, c.highPot);
    EXPECT_DOUBLE_EQ(v.mLowPotMap.mResult, c.lowPot);

    HighShelfSection high;
    high.UpdateCoefficients(96000.0, 1.0 - v.mHighPotMap.mResult, 1);
    LowShelfSection low;
    low.UpdateCoefficients(48000.0, v.mLowPotMap.mResult, 0.6);
    for (int ch = 0; ch < 2; ++ch)
    {
      EXPECT_NEAR(v.mLowMidPeak[ch].mQ, c.q, 1e-12);
      EXPECT_NEAR(v.mHighMidPeak[ch].mQ, c.q, 1e-12);
      EXPECT_EQ(v.mLowMidPeak[ch].mGainDb, c.gainDb);
      EXPECT_EQ(v.mHighMidPeak[ch].mGainDb, c.gainDb);
      EXPECT_EQ(v.mLowMidPeak[ch].mType, kBiquadPeak);
      EXPECT_TRUE(v.mHighShelf[ch].mB0 == high.mB0 && v.mHighShelf[ch].mA0 == high.mA0 &&
                  v.mHighShelf[ch].mB1 == high.mB1 && v.mHighShelf[ch].mA1 == high.mA1);
      EXPECT_TRUE(v.mLowShelf[ch].mA0 == low.mA0 && v.mLowShelf[ch].mB0 == low.mB0 &&
                  v.mLowShelf[ch].mA2 == low.mA2 && v.mLowShelf[ch].mB2 == low.mB2);
    }
  }
}

// The high-mid band's cutoff stops below its Nyquist frequency, 0.5, where
// "High Mid Frequency" is at or above the host rate.
constexpr double kHighMidCutoffLimit = 0.5 - 0x1p-20;

TEST(BlockDesign, CutoffsAreOverTheRateEachSectionRunsAt)
{
  struct Case
  {
    double sampleRate;
    int highpassFilter;
    double highMidKHz;
    double highMid, lowMid, highpass, highpassQ;
  };
  const Case cases[] = {
    {48000.0, 0, 5.0, 0.052083333333333336, 500.0 / 48000.0, 2.0 / 48000.0, 0.5},
    {48000.0, 1, 5.0, 0.052083333333333336, 500.0 / 48000.0, 12.0 / 48000.0, 0.3},
    {96000.0, 0, 5.0, 5000.0 / 96000.0 * 0.5, 500.0 / 96000.0, 2.0 / 96000.0, 0.5},
    {15000.0, 0, 14.99, (14.99 * 1000.0 / 15000.0) * 0.5, 500.0 / 15000.0, 2.0 / 15000.0, 0.5},
    {12000.0, 0, 11.99, (11.99 * 1000.0 / 12000.0) * 0.5, 500.0 / 12000.0, 2.0 / 12000.0, 0.5},
    {12000.0, 0, 12.0, kHighMidCutoffLimit, 500.0 / 12000.0, 2.0 / 12000.0, 0.5},
    {8000.0, 1, 9.0, kHighMidCutoffLimit, 500.0 / 8000.0, 12.0 / 8000.0, 0.3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.highMidKHz << " kHz");
    HostHarness h(2, c.sampleRate);
    h.Set(kParamHighpassFilter, c.highpassFilter);
    h.Set(kParamHighMidFrequency, c.highMidKHz);
    h.Render(StereoNoise(16, 7));
    for (int ch = 0; ch < 2; ++ch)
    {
      EXPECT_EQ(h.Plug().mHighMidPeak[ch].mCutoff, c.highMid);
      EXPECT_EQ(h.Plug().mLowMidPeak[ch].mCutoff, c.lowMid);
      EXPECT_EQ(h.Plug().mHighpass[ch].mCutoff, c.highpass);
      EXPECT_EQ(h.Plug().mHighpass[ch].mQ, c.highpassQ);
      EXPECT_EQ(h.Plug().mHighpass[ch].mType, kBiquadHighpass);
    }
  }
}

// At host rates up to 15 kHz "High Mid Frequency" reaches the host rate,
// where the band's cutoff reaches its Nyquist frequency. Every design there,
// at it and just below it, keeps its poles strictly inside the unit circle
// (checked exactly on the stored coefficients), and noise comes out finite.
TEST(BlockDesign, HighMidBandStaysStableUpToAndAboveTheHostRate)
{
  for (const double fs : {8000.0, 11025.0, 12000.0, 15000.0})
    for (const double kHz : {fs / 1000.0, std::nextafter(fs / 1000.0, 0.0), fs / 1000.0 * (1.0 - 0x1p-40), 15.0})
    {
      SCOPED_TRACE(testing::Message() << fs << " Hz, " << kHz << " kHz");
      HostHarness h(2, fs);
      h.Set(kParamHighMidFrequency, kHz);
      for (double gainDb = -15.0; gainDb <= 15.0; gainDb += 0.5)
      {
        h.Set(kParamHighMidGain, gainDb);
        h.Render(StereoNoise(4, 3));
        const long double b1 = h.Plug().mHighMidPeak[0].mB1, b2 = h.Plug().mHighMidPeak[0].mB2;
        ASSERT_TRUE(b2 < 1.0L && 1.0L - b1 + b2 > 0.0L && 1.0L + b1 + b2 > 0.0L) << gainDb << " dB";
      }
    }

  for (const int oversampling : {0, 1})
  {
    SCOPED_TRACE(oversampling);
    HostHarness h(1, 8000.0);
    h.Set(kParamOversampling, oversampling);
    h.Set(kParamHighMidFrequency, 15.0);
    h.Set(kParamHighMidGain, 15.0);
    const Channels out = h.RenderInBlocks({Noise(40000, 0.5f, 21)}, kBlock);
    for (size_t i = 0; i < out[0].size(); ++i)
      ASSERT_TRUE(std::isfinite(out[0][i])) << "frame " << i;
  }
}

TEST(Meter, StartsAtFullScaleAndFallsInSilence)
{
  for (double fs : {44100.0, 48000.0, 96000.0})
  {
    SCOPED_TRACE(fs);
    HostHarness h(2, fs);
    const size_t total = static_cast<size_t>(fs * 0.3);
    const Channels silence{std::vector<float>(total / 30), std::vector<float>(total / 30)};
    h.Render(silence);
    EXPECT_GT(h.Plug().mMeterSlot.Load(), 0.85); // first block: near full scale
    for (int block = 1; block < 30; ++block)
      h.Render(silence);
    EXPECT_NEAR(h.Plug().mMeterSlot.Load(), 0.01, 1e-9);
  }
}

// A mono insert runs channel 1 on zeros: it matches a stereo insert fed the
// same channel 0 and silence, output and meter, bit for bit; identical stereo
// channels read twice as loud.
TEST(Meter, MonoFollowsChannelZeroAndIdenticalStereoReadsDouble)
{
  const std::vector<float> x = Sine(48000, 440.0, 0.2);
  const std::vector<float> zeros(x.size(), 0.0f);
  HostHarness mono(1), stereoSilentRight(2), stereoSame(2);
  const Channels monoOut = mono.RenderInBlocks({x}, kBlock);
  const Channels silentRightOut = stereoSilentRight.RenderInBlocks({x, zeros}, kBlock);
  stereoSame.RenderInBlocks({x, x}, kBlock);

  EXPECT_EQ(monoOut[0], silentRightOut[0]);
  EXPECT_EQ(silentRightOut[1], zeros);
  EXPECT_EQ(mono.Plug().mMeterValue, stereoSilentRight.Plug().mMeterValue);
  // A sine reads about its mean magnitude, 2 / pi of its peak.
  EXPECT_NEAR(mono.Plug().mMeterValue, 0.2 * 2.0 / 3.141592653589793, 0.005);
  EXPECT_NEAR(stereoSame.Plug().mMeterValue, 2.0 * mono.Plug().mMeterValue, 1e-6);
}

namespace {

// Sees what the UI tick hands the controls; the editor stays closed until a test opens it.
class ProbePlug : public VELM
{
public:
  using VELM::VELM;
  void PushParamValueToControls(int paramIdx, double value, bool normalized) override
  {
    mPushes.push_back({paramIdx, value, normalized});
  }
  bool EditorIsOpen() const override { return mOpen; }
  void SetEditorOpen(bool open) { mOpen = open; }
  bool mOpen = false;

  struct Push
  {
    int paramIdx;
    double value;
    bool normalized;
  };
  std::vector<Push> mPushes;
};

} // namespace

TEST(Meter, UiTickPushesTheNewestValueOnlyWhileAnEditorIsOpen)
{
  iplug::HostInstanceInfo info;
  std::unique_ptr<ProbePlug, ReleasePlugin> plug(new ProbePlug(&info));
  std::vector<double> in(256, 0.25), out0(256), out1(256);
  double* ins[2] = {in.data(), in.data()};
  double* outs[2] = {out0.data(), out1.data()};

  plug->ProcessAudioBlock(ins, outs, 256);
  plug->OnTimer();
  EXPECT_TRUE(plug->mPushes.empty()); // no editor

  plug->SetEditorOpen(true);
  plug->ProcessAudioBlock(ins, outs, 128);
  const double newest = plug->mMeterValue;
  plug->OnTimer();
  ASSERT_EQ(plug->mPushes.size(), 1u);
  EXPECT_EQ(plug->mPushes[0].paramIdx, kParamMeter);
  EXPECT_EQ(plug->mPushes[0].value, newest);
  EXPECT_FALSE(plug->mPushes[0].normalized);
  EXPECT_EQ(plug->ParamAt(kParamMeter)->CurrentValue(), 0.0); // stored value untouched

  plug->mBypassSwitch = 0;
  plug->ProcessAudioBlock(ins, outs, 128);
  plug->OnTimer();
  ASSERT_EQ(plug->mPushes.size(), 2u);
  EXPECT_EQ(plug->mPushes[1].value, 0.0);
}

// A host block longer than any before clears the six half-band filters first;
// the recursive sections and the meter run on.
TEST(ProcessorReset, LongHostBlockClearsOnlyTheHalfbandFilters)
{
  const Channels history = StereoNoise(3 * kBlock, 8);
  const Channels longBlock = StereoNoise(2 * kBlock, 9);
  HostHarness grown(2), resetByHand(2), notReset(2);
  for (HostHarness* h : {&grown, &resetByHand, &notReset})
  {
    h->Set(kParamOversampling, 1);
    h->RenderInBlocks(history, kBlock);
  }

  VELM& v = resetByHand.Plug();
  const double z1 = v.mHighpass[1].mZ1, y1 = v.mLowShelf[0].mY1, shelf = v.mHighShelf[1].mX1;
  const double envelope = v.mMeterEnvelope, offset = v.mUpsampleFir[0].mDenormalOffset;
  v.OnProcessorReset();
  for (int c = 0; c < 2; ++c)
  {
    for (const HalfbandFir* fir : {&v.mUpsampleFir[c], &v.mDownsampleFir[c]})
      for (double s : fir->mDelay)
        ASSERT_EQ(s, 0.0);
    for (double s : v.mHighBandDecimator[c].mDelay)
      ASSERT_EQ(s, 0.0);
  }
  EXPECT_EQ(v.mUpsampleFir[0].mDenormalOffset, offset);
  EXPECT_TRUE(v.mHighpass[1].mZ1 == z1 && v.mLowShelf[0].mY1 == y1 && v.mHighShelf[1].mX1 == shelf);
  EXPECT_EQ(v.mMeterEnvelope, envelope);

  const Channels grownOut = grown.Render(longBlock);
  EXPECT_EQ(grown.Plug().GetBlockSize(), static_cast<int>(2 * kBlock));
  EXPECT_EQ(grownOut, resetByHand.RenderInBlocks(longBlock, kBlock));
  EXPECT_NE(grownOut, notReset.RenderInBlocks(longBlock, kBlock));
}

// The framework's master bypass: the input delayed by the current latency,
// without the plug-in's block processing.
TEST(MasterBypass, DelaysTheCopyByTheCurrentLatency)
{
  struct Case
  {
    int bypass, oversampling;
    size_t delay;
  };
  for (const Case c : {Case{1, 0, 16}, Case{1, 1, 80}, Case{0, 0, 0}})
  {
    SCOPED_TRACE(c.delay);
    HostHarness h(2);
    h.Set(kParamBypass, c.bypass);
    h.Set(kParamOversampling, c.oversampling);
    h.Render(StereoNoise(kBlock, 12));
    const double meter = h.Plug().mMeterValue;
    const size_t reports = h.LatencyReports().size();

    h.SetMasterBypass(true);
    const Channels in = StereoNoise(1000, 13);
    const Channels out = h.RenderInBlocks(in, 100);
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < in[ch].size(); ++i)
        ASSERT_EQ(out[ch][i], i < c.delay ? 0.0f : in[ch][i - c.delay]) << ch << " " << i;
    EXPECT_EQ(h.Plug().mMeterValue, meter);
    EXPECT_EQ(h.LatencyReports().size(), reports);
  }
}

namespace {

// The chain of one channel written out step by step from the reference
// arithmetic (not the engine's classes), for bit-exact comparison: 32-bit
// rounding where the signal enters the high-pass and after each recursive
// stage, 64-bit elsewhere.
struct ChannelModel
{
  ref::BiquadCoefficients highpass, lowMid, highMid;
  ref::LowShelfCoefficients lowShelf;
  ref::HighShelfCoefficients highShelf;
  ref::BiquadState highpassState, lowMidState, highMidState;
  ref::LowShelfState lowShelfState;
  ref::HighShelfState highShelfState;
  ref::HalfbandFir129 up, down;
  ref::HalfbandDecimator65 decimator;

  static double F(double v) { return static_cast<double>(static_cast<float>(v)); }

  double Frame(double p, double g, double outputGain, int steps)
  {
    double s = 0.0;
    if (steps > 0)
      for (int j = 0; j < steps; ++j)
      {
        const double d = down.Process(ref::Saturate(2.0 * g * up.Process(j == 0 ? p : 0.0)));
        if (j == 0)
          s = d;
      }
    else
      s = ref::Saturate(g * p);
    const double h = F(highpassState.Process(highpass, F(s)));
    const double l = F(lowShelfState.Process(lowShelf, h));
    const double m = F(lowMidState.Process(lowMid, l));
    const double a = F(highMidState.Process(highMid, F(highShelfState.Process(highShelf, m))));
    const double b = F(highMidState.Process(highMid, F(highShelfState.Process(highShelf, 0.0))));
    return decimator.Process(a, b) / g * outputGain;
  }
};

} // namespace

TEST(Chain, MatchesTheStepByStepModelBitForBit)
{
  struct Setting
  {
    int param;
    double value;
  };
  const Setting settings[] = {
    {kParamInput, 9.0}, {kParamOutput, -4.5}, {kParamLowGain, 6.0}, {kParamLowMidFrequency, 320.0},
    {kParamLowMidGain, -8.0}, {kParamHighMidFrequency, 3.2}, {kParamHighMidGain, 11.0},
    {kParamHighGain, -5.0}, {kParamHighpassFilter, 1}, {kParamLowFrequency, 1}, {kParamHighFrequency, 1},
  };
  const double fs = 44100.0;
  for (int oversampling : {0, 1})
  {
    SCOPED_TRACE(oversampling);
    HostHarness h(2, fs);
    for (const Setting& s : settings)
      h.Set(s.param, s.value);
    h.Set(kParamOversampling, oversampling);
    const Channels in = StereoNoise(3 * 256, 14, 0.9f);
    const Channels out = h.RenderInBlocks(in, 256);

    const double g = std::pow(10.0, 9.0 / 20.0), outputGain = std::pow(10.0, -4.5 / 20.0);
    ChannelModel model[2];
    double lowPot = (6.0 - -15.0) / (15.0 - -15.0) * (0.92 - 0.08) + 0.08;
    double highPot = (-5.0 - -15.0) / (15.0 - -15.0) * (1.0 - 0.0) + 0.0;
    const double lowMidQ = (-8.0 - 0.0) / (-15.0 - 0.0) * (1.2 - 0.2) + 0.2;
    const double highMidQ = (11.0 - 0.0) / (15.0 - 0.0) * (1.2 - 0.2) + 0.2;
    for (ChannelModel& m : model)
    {
      m.highShelf = ref::DesignHighShelf(fs + fs, 1.0 - highPot, 1);
      m.lowShelf = ref::DesignLowShelf(fs, lowPot, 0.6);
      m.lowMid = ref::DesignBiquad({}, ref::kPeak, 320.0 / fs, lowMidQ * 1.5, -8.0);
      m.highMid = ref::DesignBiquad({}, ref::kPeak, (3.2 * 1000.0 / fs) * 0.5, highMidQ * 1.5, 11.0);
      m.highpass = ref::DesignBiquad({}, ref::kHighpass, 12.0 / fs, 0.3, 0.0);
    }
    double envelope = 1.0, meter = 0.0;
    for (size_t i = 0; i < in[0].size(); ++i)
    {
      double y[2];
      for (int c = 0; c < 2; ++c)
        y[c] = model[c].Frame(in[static_cast<size_t>(c)][i], g, outputGain, 2 * oversampling);
      ASSERT_EQ(out[0][i], static_cast<float>(y[0])) << i;
      ASSERT_EQ(out[1][i], static_cast<float>(y[1])) << i;
      meter = ref::MeterEnvelope(envelope, y[1] + y[0], fs);
    }
    EXPECT_EQ(h.Plug().mMeterValue, meter);
  }
}
