// Bad samples and the floating-point mode on the render path: a channel that
// a NaN, an infinity or an overflow has reached recovers at the next block,
// the other channel never notices, the host thread keeps its own mode, and no
// subnormal float reaches the host.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFloatMax = std::numeric_limits<float>::max();

// Frames over which one input sample can still reach the output once the
// recursive states are cleared: the decimator's window (65 sub-samples), and
// with oversampling also the two 129-tap filters at twice the rate.
constexpr size_t kReachOff = 33;
constexpr size_t kReachOn = 33 + 65 + 65;

bool SameBits(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
  return a.size() == b.size() &&
         (from >= a.size() || std::memcmp(a.data() + from, b.data() + from, (a.size() - from) * sizeof(float)) == 0);
}

Channels Tail(const Channels& in, size_t from)
{
  Channels out;
  for (const auto& c : in)
    out.emplace_back(c.begin() + static_cast<std::ptrdiff_t>(from), c.end());
  return out;
}

void Configure(HostHarness& h, int oversampling, double inputDb)
{
  h.Set(kParamOversampling, oversampling);
  h.Set(kParamInput, inputDb);
  h.Set(kParamHighMidGain, 6.0);
  h.Set(kParamLowGain, -4.0);
}

} // namespace

TEST(NonFiniteRecovery, OnlyTheStruckChannelIsCleared_AndMatchesAFreshInstanceFromTheNextBlockOn)
{
  struct Case
  {
    const char* name;
    float value;
    size_t count; // consecutive bad samples
    int oversampling;
    double inputDb;
    int channel; // the struck one
    size_t block;
    size_t at; // first bad frame
  };
  const Case cases[] = {
    {"NaN, oversampling off", kNaN, 1, 0, 0.0, 0, 64, 3000},
    {"NaN, oversampling on", kNaN, 1, 1, 0.0, 1, 64, 3000},
    {"NaN in a block's last frame, oversampling on", kNaN, 1, 1, 0.0, 0, 64, 3007},
    {"NaN, blocks of one frame, oversampling on", kNaN, 1, 1, 0.0, 1, 1, 3000},
    {"+Inf, oversampling off", kInf, 1, 0, 0.0, 1, 37, 3000},
    {"-Inf, oversampling on", -kInf, 1, 1, 0.0, 0, 512, 3000},
    {"1e38 at +15 dB Input, oversampling off", 1e38f, 1, 0, 15.0, 0, 64, 3000},
    {"1e38 at +15 dB Input, oversampling on", 1e38f, 1, 1, 15.0, 1, 100, 3000},
    {"1000 samples at the float maximum, oversampling on", kFloatMax, 1000, 1, 0.0, 0, 64, 3000},
  };
  constexpr size_t kFrames = 8192;

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Channels clean = {Noise(kFrames, 0.3f, 1), Noise(kFrames, 0.3f, 2)};
    Channels bad = clean;
    const size_t badAt = c.at;
    for (size_t i = 0; i < c.count; ++i)
      bad[static_cast<size_t>(c.channel)][badAt + i] = c.value;
    const size_t lastBad = badAt + c.count - 1;
    const size_t other = static_cast<size_t>(1 - c.channel);
    const size_t struck = static_cast<size_t>(c.channel);

    HostHarness hit(2), ref(2);
    Configure(hit, c.oversampling, c.inputDb);
    Configure(ref, c.oversampling, c.inputDb);
    const Channels out = hit.RenderInBlocks(bad, c.block);
    const Channels refOut = ref.RenderInBlocks(clean, c.block);

    EXPECT_TRUE(SameBits(out[other], refOut[other])) << "the other channel changed";
    const std::vector<float> before(out[struck].begin(), out[struck].begin() + static_cast<std::ptrdiff_t>(badAt));
    const std::vector<float> refBefore(refOut[struck].begin(),
                                       refOut[struck].begin() + static_cast<std::ptrdiff_t>(badAt));
    EXPECT_TRUE(SameBits(before, refBefore)) << "output before the bad sample changed";

    // Non-finite output only in blocks that the bad samples can reach.
    const size_t reach = c.oversampling ? kReachOn : kReachOff;
    const size_t lastReachable = (lastBad + reach) / c.block * c.block + c.block - 1;
    size_t lastNonFinite = 0;
    bool any = false;
    for (size_t i = 0; i < kFrames; ++i)
      if (!std::isfinite(out[struck][i]))
      {
        any = true;
        lastNonFinite = i;
        ASSERT_GE(i, badAt);
        ASSERT_LE(i, lastReachable) << "still non-finite at frame " << i;
      }
    ASSERT_TRUE(any) << "the case does not reach a non-finite output";

    // From the block after the last non-finite one the struck channel is, bit
    // for bit, what a new instance gives for the rest of the input.
    const size_t resume = (lastNonFinite / c.block + 1) * c.block;
    HostHarness fresh(2);
    Configure(fresh, c.oversampling, c.inputDb);
    const Channels freshOut = fresh.RenderInBlocks(Tail(bad, resume), c.block);
    EXPECT_TRUE(SameBits(Tail(out, resume)[struck], freshOut[struck]))
      << "differs from a new instance after frame " << resume;

    // The meter, fed the non-finite output, restarts as at construction.
    HostHarness upToResume(2);
    Configure(upToResume, c.oversampling, c.inputDb);
    Channels head(2);
    for (int ch = 0; ch < 2; ++ch)
      head[static_cast<size_t>(ch)].assign(bad[static_cast<size_t>(ch)].begin(),
                                           bad[static_cast<size_t>(ch)].begin() + static_cast<std::ptrdiff_t>(resume));
    upToResume.RenderInBlocks(head, c.block);
    EXPECT_EQ(upToResume.Plug().mMeterEnvelope, 1.0);
    EXPECT_EQ(upToResume.Plug().mMeterValue, 0.0);
    EXPECT_TRUE(std::isfinite(hit.Plug().mMeterEnvelope));
    EXPECT_TRUE(std::isfinite(hit.Plug().mMeterSlot.Load()));
  }
}

// A finite signal that only the last rounding to float, after the high-mid
// band, takes past the float range: the infinity enters the decimator alone,
// no recursive state. The line is checked too, so the output is finite from
// the next block on.
// Blocks shorter than the decimator's window (33 frames) leave entries of
// earlier blocks in its line: after every block, long or short, no
// non-finite value is left in it. In blocks of 8 the 2 kHz sine overflows at
// frames 1 to 3 of a block and not after, so at the block's end the
// infinities sit among the older half of the 16 entries the block wrote.
TEST(NonFiniteRecovery, AnOverflowIntoTheDecimatorEndsWithItsBlock)
{
  struct Case
  {
    size_t block;
    double kHz;       // "High Mid Frequency" and the sine's frequency
    double amplitude;
  };
  for (const Case c : {Case{64, 4.0, 1.2e38}, Case{16, 4.0, 1.2e38}, Case{8, 2.0, 1.2e38}})
  {
    SCOPED_TRACE(testing::Message() << "blocks of " << c.block);
    HostHarness h(2);
    h.Set(kParamHighMidFrequency, c.kHz);
    h.Set(kParamHighMidGain, 15.0);
    const std::vector<float> sine = Sine(4096, c.kHz * 1000.0, c.amplitude), zeros(c.block, 0.0f);
    bool overflowed = false;
    for (size_t start = 0; start < sine.size(); start += c.block)
    {
      const std::vector<float> part(sine.begin() + static_cast<std::ptrdiff_t>(start),
                                    sine.begin() + static_cast<std::ptrdiff_t>(start + c.block));
      const Channels out = h.Render({part, zeros});
      for (float v : out[0])
        overflowed = overflowed || !std::isfinite(v);
      for (const double v : h.Plug().mHighBandDecimator[0].mDelay)
        ASSERT_TRUE(std::isfinite(v)) << "after the block at frame " << start;
    }
    ASSERT_TRUE(overflowed);
    EXPECT_TRUE(std::isfinite(h.Plug().mHighMidPeak[0].mZ1)) << "the overflow is meant to miss the recursive states";

    // Silence: once the band's ringing has fallen below the float range
    // (within 64 frames), the output is finite.
    Channels after;
    for (size_t frames = 0; frames < 64; frames += c.block)
      after = h.Render({zeros, zeros});
    for (float v : after[0])
      ASSERT_TRUE(std::isfinite(v));
  }
}

// A value in the newest entries of a half-band filter's line, with
// oversampling off, moves nowhere and touches no recursive state; the check at
// the end of the block finds it all the same, so turning oversampling on
// brings back no NaN.
TEST(NonFiniteRecovery, AValueLeftInAHalfbandLineIsClearedToo)
{
  for (const bool upsampler : {true, false})
  {
    SCOPED_TRACE(upsampler ? "interpolator" : "anti-alias filter");
    HostHarness h(2);
    const Channels in = {Noise(16, 0.3f, 7), Noise(16, 0.3f, 8)};
    h.Render(in);
    HalfbandFir& fir = upsampler ? h.Plug().mUpsampleFir[1] : h.Plug().mDownsampleFir[1];
    fir.mDelay[1] = std::numeric_limits<double>::quiet_NaN();
    const Channels off = h.Render(in);
    h.Set(kParamOversampling, 1.0);
    const Channels on = h.Render(in);
    for (const auto* block : {&off, &on})
      for (const auto& channel : *block)
        for (const float v : channel)
          ASSERT_TRUE(std::isfinite(v));
  }
}

#if defined(__SSE2__)
TEST(FloatMode, TheCallersModeIsBackAfterEveryBlock)
{
  constexpr unsigned kFtzDaz = _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;
  // Default masks with FTZ and DAZ off; one with them on, rounding towards
  // zero and a sticky flag raised.
  const unsigned modes[] = {0x1F80u, 0x1F80u | kFtzDaz | _MM_ROUND_TOWARD_ZERO | _MM_EXCEPT_INVALID};
  const unsigned saved = _mm_getcsr();
  for (const bool masterBypass : {false, true})
    for (const unsigned mode : modes)
    {
      SCOPED_TRACE(testing::Message() << "mode " << std::hex << mode << " master bypass " << masterBypass);
      HostHarness h(2);
      h.SetMasterBypass(masterBypass);
      const Channels in = {Noise(700, 0.5f, 3), Noise(700, 0.5f, 4)}; // longer than 512: grows the buffers
      _mm_setcsr(mode);
      h.Render(in);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(saved);
      EXPECT_EQ(after, mode);
    }
}
#endif

// Silence after a burst: with oversampling off the high-pass and low-shelf
// states decay for seconds through the subnormal range, with it on the
// half-band filters' offsets keep them above it. No output sample may be a
// subnormal float, and the output does come down past the smallest normal
// float, so the check bites.
TEST(FloatMode, SilenceAfterABurstGivesNoSubnormalOutput)
{
  for (const int oversampling : {0, 1})
  {
    SCOPED_TRACE(oversampling);
    HostHarness h(2, kRate);
    h.Set(kParamOversampling, oversampling);
    h.Render({Noise(4800, 0.9f, 5), Noise(4800, 0.9f, 6)});
    const std::vector<float> silence(4096, 0.0f);
    size_t subnormal = 0;
    float smallest = 1.0f;
    for (int block = 0; block < 150; ++block) // 12.8 s
      for (const auto& channel : h.Render({silence, silence}))
        for (const float v : channel)
        {
          subnormal += std::fpclassify(v) == FP_SUBNORMAL;
          if (v != 0.0f)
            smallest = std::fmin(smallest, std::fabs(v));
        }
    EXPECT_EQ(subnormal, 0u);
    if (oversampling == 0)
    {
      EXPECT_LT(smallest, 1e-36f) << "the decay never got near the subnormal range";
    }
  }
}

// A subnormal input sample counts as 0: just below the smallest normal float,
// at +15 dB "Input" and "Output" it would otherwise come out as normal floats.
TEST(FloatMode, SubnormalInputSamplesCountAsZero)
{
  const float subnormal = std::nextafter(std::numeric_limits<float>::min(), 0.0f);
  ASSERT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL);
  for (const int oversampling : {0, 1})
  {
    SCOPED_TRACE(oversampling);
    HostHarness h(1), silent(1);
    for (HostHarness* x : {&h, &silent})
    {
      x->Set(kParamOversampling, oversampling);
      x->Set(kParamInput, 15.0);
      x->Set(kParamOutput, 15.0);
    }
    const Channels out = h.Render({Impulse(256, 10, subnormal)});
    EXPECT_TRUE(SameBits(out[0], silent.Render({std::vector<float>(256, 0.0f)})[0]));
    if (oversampling == 0)
    {
      for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], 0.0f) << "frame " << i;
    }
  }
}

// The output stage works in 64 bits after the last rounding to float: a tone
// just above the smallest normal float, at -15 dB Output, leaves the engine as
// 64-bit values that only the conversion to the host's buffers could make
// subnormal floats. The mode must span that conversion.
TEST(FloatMode, TheConversionToTheHostsBuffersFlushesToo)
{
  constexpr size_t kFrames = 2048;
  const std::vector<float> tone = Sine(kFrames, 1000.0, 4e-38);
  HostHarness h(1);
  h.Set(kParamOutput, -15.0);
  const Channels out = h.Render({tone});

  // The same block through the engine alone, in this thread's default mode:
  // the 64-bit output would become subnormal floats.
  HostHarness direct(1);
  direct.Set(kParamOutput, -15.0);
  std::vector<double> in64(tone.begin(), tone.end()), zeros(kFrames, 0.0), out64[2];
  out64[0].assign(kFrames, 0.0);
  out64[1].assign(kFrames, 0.0);
  double* ins[2] = {in64.data(), zeros.data()};
  double* outs[2] = {out64[0].data(), out64[1].data()};
  direct.Plug().ProcessAudioBlock(ins, outs, static_cast<int>(kFrames));
  size_t wouldBeSubnormal = 0;
  for (const double v : out64[0])
    wouldBeSubnormal += std::fpclassify(static_cast<float>(v)) == FP_SUBNORMAL;
  ASSERT_GT(wouldBeSubnormal, kFrames / 2);

  size_t subnormal = 0;
  for (const float v : out[0])
    subnormal += std::fpclassify(v) == FP_SUBNORMAL;
  EXPECT_EQ(subnormal, 0u);
}
