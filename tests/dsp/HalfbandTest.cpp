// Half-band FIRs: impulse responses, steady states, the denormal offset,
// the zero-insertion and decimation identities, frequency response points,
// Reset and the reach of a non-finite sample.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "HalfbandDecimator.h"
#include "HalfbandFir.h"
#include "Response.h"

using velm_test_support::Db;
using velm_test_support::Response;

namespace
{
// ---------------------------------------------------------------- HalfbandFir

// Taps h[0]..h[128] as designed.
std::vector<double> FirTaps()
{
  // The class keeps only taps 0 to 64, and the filter is symmetric about tap 64, so place n past
  // the centre reads its mirror 128 - n. For example, h[100] reads kTaps[28], the same value as
  // h[28].
  std::vector<double> h(HalfbandFir::kNumTaps);
  for (int n = 0; n < HalfbandFir::kNumTaps; ++n)
    h[n] = HalfbandFir::kTaps[n <= 64 ? n : 128 - n];
  return h;
}

// Impulse response measured through Process: call n + 1 gives h[n].
std::vector<double> FirImpulseResponse()
{
  HalfbandFir fir;
  std::vector<double> h;
  fir.Process(1.0);  // h[0] = c[0] = 0 comes out of this call
  h.push_back(0.0);
  // Each zero call moves the impulse one place along the line, so call n + 1 returns h[n]. With
  // the pushed h[0], the vector ends with kNumTaps entries.
  for (int n = 1; n < HalfbandFir::kNumTaps; ++n)
    h.push_back(fir.Process(0.0));
  return h;
}

TEST(HalfbandFir, TapsSumAndSymmetry)
{
  const auto h = FirTaps();
  double sum = 0.0;
  for (const double v : h)
    sum += v;
  // The taps' sum is the filter's gain at DC, so a constant input settles to 0.999994 times
  // itself, as SteadyStates checks.
  EXPECT_NEAR(sum, 0.999994, 1e-14);
  // Exact equality holds because the taps are stored as these decimal constants. Places 63 and 65
  // read the same stored tap, which is what shows the symmetry.
  EXPECT_EQ(h[63], 0.317956);
  EXPECT_EQ(h[64], 0.5);
  EXPECT_EQ(h[65], 0.317956);
  // Place 127 mirrors place 1, since 128 - 127 = 1.
  EXPECT_EQ(h[127], -0.000005);
}

TEST(HalfbandFir, SilenceGivesAlternatingOffsetNeverZero)
{
  HalfbandFir fir;
  // A fresh line holds only zeros, so the first output is the denormal offset alone.
  EXPECT_EQ(fir.Process(0.0), 1e-15);
  double previous = 1e-15;
  for (int call = 2; call <= 400; ++call)
  {
    const double y = fir.Process(0.0);
    EXPECT_NE(y, 0.0) << call;
    // A negative product of two consecutive outputs means the sign flipped. Together with the
    // bounds below, this proves the output never reaches zero.
    EXPECT_LT(y * previous, 0.0) << "sign must alternate at call " << call;
    EXPECT_GE(std::fabs(y), 0.7e-15) << call;
    EXPECT_LE(std::fabs(y), 1.3e-15) << call;
    // After 129 calls the line is full. From then on the offset's magnitude holds at 0.999994e-15,
    // the same factor as the taps' sum.
    if (call >= 129)
    {
      EXPECT_NEAR(std::fabs(y), 0.999994e-15, 1e-24) << call;
    }
    previous = y;
  }
}

TEST(HalfbandFir, ImpulseGivesTheTaps)
{
  const auto taps = FirTaps();
  HalfbandFir fir;
  for (int call = 1; call <= 300; ++call)
  {
    const double y = fir.Process(call == 1 ? 1.0 : 0.0);
    // The 2e-15 tolerance covers the denormal offset riding on each output. Past call 129 the
    // impulse has left the line, and only the offset remains.
    if (call <= 129)
      EXPECT_NEAR(y, taps[call - 1], 2e-15) << "call " << call;
    else
      EXPECT_LT(std::fabs(y), 2e-15) << "call " << call;
  }
}

// input maps the 1-based call number to a sample. magnitude is the expected |y| once the line has
// filled.
struct SteadyCase
{
  const char* name;
  double (*input)(int call);
  double magnitude;
  double tolerance;
};

TEST(HalfbandFir, SteadyStates)
{
  const SteadyCase cases[] = {
    {"constant 1", [](int) { return 1.0; }, 0.999994, 1e-14},
    {"alternating +-1", [](int call) { return call % 2 ? 1.0 : -1.0; }, 0.000006, 1e-14},
  };
  for (const auto& c : cases)
  {
    HalfbandFir fir;
    for (int call = 1; call <= 400; ++call)
    {
      const double y = fir.Process(c.input(call));
      // fabs is needed because the alternating input's output also alternates in sign. 0.000006 is
      // the gain at half the rate, and 0.999994 is the gain at DC.
      if (call >= 128)
      {
        EXPECT_NEAR(std::fabs(y), c.magnitude, c.tolerance) << c.name << " call " << call;
      }
    }
  }
}

TEST(HalfbandFir, QuarterRateSineHalvedAfter64Calls)
{
  HalfbandFir fir;
  std::vector<double> x;
  for (int n = 0; n < 600; ++n)
  {
    x.push_back(std::sin(std::numbers::pi / 2.0 * n + 0.3));
    const double y = fir.Process(x.back());
    // At a quarter of the rate the gain is 0.5, and the delay is the centre tap's 64 calls. From n
    // = 128 on the whole line holds the sine, so y equals 0.5 x[n - 64] to 1e-12.
    if (n >= 128)
    {
      EXPECT_NEAR(y, 0.5 * x[n - 64], 1e-12) << n;
    }
  }
}

TEST(HalfbandFir, ZeroInsertionGivesHalfTheInput64CallsEarlier)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  HalfbandFir fir;
  std::vector<double> x;
  for (int n = 0; n < 1000; ++n)
  {
    x.push_back(n % 2 == 0 ? dist(rng) : 0.0);
    const double y = fir.Process(x.back());
    // At even n the inserted zeros meet every tap at an odd distance from the centre. The
    // even-distance taps are zero except the centre, so only 0.5 x[n - 64] remains. Before n = 64
    // only the offset, below 2e-15, comes out.
    if (n % 2 == 0)
    {
      EXPECT_NEAR(y, n >= 64 ? 0.5 * x[n - 64] : 0.0, 2e-15) << n;
    }
  }
}

// fNorm is the frequency as a fraction of the filter's running rate. db is the expected gain in
// decibels, within tolerance.
struct ResponseCase
{
  double fNorm;
  double db;
  double tolerance;
};

TEST(HalfbandFir, ResponsePoints)
{
  const auto h = FirImpulseResponse();
  const ResponseCase cases[] = {
    {0.2335, -0.1, 0.01},
    {0.2457, -3.0, 0.05},
    // At a running rate of 96 kHz.
    {22000.0 / 96000.0, -0.009, 0.0005},
    {23000.0 / 96000.0, -0.78, 0.005},
    {24000.0 / 96000.0, -6.02, 0.005},
    {25000.0 / 96000.0, -21.3, 0.05},
    {26000.0 / 96000.0, -59.6, 0.05},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Db(std::abs(Response(h, c.fNorm))), c.db, c.tolerance) << "f " << c.fNorm;

  // 0.5 in magnitude is -6.02 dB, the half-band filter's gain at a quarter of the rate.
  EXPECT_NEAR(std::abs(Response(h, 0.25)), 0.5, 1e-12);
  for (double f = 0.0; f <= 0.22; f += 0.001)
    EXPECT_LT(std::fabs(Db(std::abs(Response(h, f)))), 0.0002) << "pass band f " << f;
  for (double f = 0.28; f <= 0.5; f += 0.0005)
    EXPECT_LT(Db(std::abs(Response(h, f))), -96.0) << "stop band f " << f;
  // These frequencies repeat the stop-band check in hertz: 27 kHz to 48 kHz at 96 kHz is 0.28125
  // to 0.5 of the rate.
  for (double f = 27000.0; f <= 48000.0; f += 50.0)
    EXPECT_LT(Db(std::abs(Response(h, f / 96000.0))), -96.0) << "stop band " << f << " Hz at 96 kHz";
}

TEST(HalfbandFir, ResetEqualsNewObjectAndKeepsOffset)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  HalfbandFir used;
  for (int i = 0; i < 301; ++i)  // odd count: the offset's sign now differs from a new object's
    used.Process(dist(rng));
  const double offset = used.mDenormalOffset;
  used.Reset();
  // Reset clears the line and coefficients but not the offset, so the offset's alternation goes on
  // from where it stood.
  EXPECT_EQ(used.mDenormalOffset, offset);
  for (const double v : used.mDelay)
    EXPECT_EQ(v, 0.0);
  for (const double v : used.mCoeffs)
    EXPECT_EQ(v, 0.0);

  HalfbandFir fresh;
  for (int i = 0; i < 400; ++i)
  {
    const double x = dist(rng);
    // Only NEAR and not EQ: after 301 calls the offset's sign is opposite to the fresh object's.
    // The outputs therefore differ by offset-sized amounts, which 5e-15 allows.
    EXPECT_NEAR(used.Process(x), fresh.Process(x), 5e-15) << i;
  }
}

// Every tap multiplies its samples, zero taps included: a NaN stays in the
// output for exactly the 129 calls it spends in the line, and Reset clears it.
TEST(HalfbandFir, NonFiniteSampleLastsOneLineLengthOrUntilReset)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  HalfbandFir fir;
  // Ten calls fill the first places, so the output before the NaN is finite.
  for (int i = 0; i < 10; ++i)
    fir.Process(0.1);
  for (int call = 1; call <= 140; ++call)
  {
    const double y = fir.Process(call == 1 ? nan : 0.1);
    EXPECT_EQ(std::isnan(y), call <= 129) << call;
  }
  // A NaN is fed and cleared at once, which shows Reset alone removes it rather than the 129
  // calls.
  fir.Process(nan);
  fir.Reset();
  EXPECT_FALSE(std::isnan(fir.Process(0.1)));
}

// ---------------------------------------------------------- HalfbandDecimator

double DecimatorTap(int k) { return HalfbandDecimator::kTaps[k <= 32 ? k : 64 - k]; }

TEST(HalfbandDecimator, ImpulseInFirstSubSampleComesOutOn17thCall)
{
  HalfbandDecimator dec;
  for (int call = 1; call <= 100; ++call)
  {
    // Exact equality with 0.0 on every other call shows this class adds no offset. The first
    // sub-sample reaches the output through the centre alone, exactly 1.0 on call 17.
    const double y = dec.Process(call == 1 ? 1.0 : 0.0, 0.0);
    EXPECT_EQ(y, call == 17 ? 1.0 : 0.0) << call;
  }
}

TEST(HalfbandDecimator, ImpulseInSecondSubSampleGivesOddTapsDoubled)
{
  HalfbandDecimator dec;
  for (int call = 1; call <= 100; ++call)
  {
    const double y = dec.Process(0.0, call == 1 ? 1.0 : 0.0);
    // Call m + 1 sees the sub-sample at window place 2m - 1.
    const int place = 2 * (call - 1) - 1;
    const double expected = (call >= 2 && call <= 33) ? 2.0 * DecimatorTap(place) : 0.0;
    EXPECT_EQ(y, expected) << call;
  }

  struct Point
  {
    int call;
    double value;
  };
  // Each value is a doubled tap: -0.000032 is 2 kTaps[1] at places 1 and 63, and 0.633794 is 2
  // kTaps[31].
  const Point points[] = {{2, -0.000032}, {16, -0.203866}, {17, 0.633794}, {18, 0.633794}, {19, -0.203866}, {33, -0.000032}};
  HalfbandDecimator again;
  std::vector<double> out;
  for (int call = 1; call <= 40; ++call)
    out.push_back(again.Process(0.0, call == 1 ? 1.0 : 0.0));
  for (const auto& p : points)
    EXPECT_NEAR(out[p.call - 1], p.value, 1e-15) << "call " << p.call;
}

TEST(HalfbandDecimator, ZeroSecondSubSamplesGiveFirstSubSample16CallsEarlier)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist(-2.0, 2.0);
  HalfbandDecimator dec;
  std::vector<double> a;
  for (int n = 0; n < 500; ++n)
  {
    a.push_back(dist(rng));
    // With zero second sub-samples only the centre contributes, so the output is the first
    // sub-sample delayed 16 calls, bit for bit.
    EXPECT_EQ(dec.Process(a.back(), 0.0), n >= 16 ? a[n - 16] : 0.0) << n;
  }
}

TEST(HalfbandDecimator, ConstantPairs)
{
  struct Case
  {
    double a, b;
    int fromCall;
    double expected;
    double tolerance;
  };
  // (1, 1) is the sum of the other two cases. (1, 0) is exact from call 17. (0, 1) needs the
  // second sub-samples to fill all 32 odd places, so it holds only from call 33.
  const Case cases[] = {
    {1.0, 1.0, 33, 1.999988, 1e-14},
    {1.0, 0.0, 17, 1.0, 0.0},
    {0.0, 1.0, 33, 0.999988, 1e-14},
  };
  for (const auto& c : cases)
  {
    HalfbandDecimator dec;
    for (int call = 1; call <= 200; ++call)
    {
      const double y = dec.Process(c.a, c.b);
      if (call >= c.fromCall)
      {
        EXPECT_NEAR(y, c.expected, c.tolerance) << "(" << c.a << ", " << c.b << ") call " << call;
      }
    }
  }
}

TEST(HalfbandDecimator, ResponsePointsBeforeDoubling)
{
  std::vector<double> h;
  for (int n = 0; n < HalfbandDecimator::kNumTaps; ++n)
    h.push_back(DecimatorTap(n));

  const ResponseCase cases[] = {
    {0.217, -0.1, 0.01},
    {0.2415, -3.0, 0.05},
    // At a doubled rate of 96 kHz.
    {20000.0 / 96000.0, -0.009, 0.0005},
    {21000.0 / 96000.0, -0.15, 0.005},
    {22000.0 / 96000.0, -0.78, 0.005},
    {23000.0 / 96000.0, -2.5, 0.05},
    {24000.0 / 96000.0, -6.02, 0.005},
    {26000.0 / 96000.0, -21.3, 0.05},
    {28000.0 / 96000.0, -59.6, 0.05},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Db(std::abs(Response(h, c.fNorm))), c.db, c.tolerance) << "f " << c.fNorm;

  EXPECT_NEAR(std::abs(Response(h, 0.25)), 0.5, 1e-12);
  // At half the doubled rate the gain is 0.000006, the same figure as HalfbandFir's alternating
  // steady state.
  EXPECT_NEAR(std::abs(Response(h, 0.5)), 0.000006, 1e-14);
  for (double f = 0.0; f <= 0.20; f += 0.001)
    EXPECT_LT(std::fabs(Db(std::abs(Response(h, f)))), 0.0002) << "pass band f " << f;
  for (double f = 0.30; f <= 0.5; f += 0.0005)
    EXPECT_LT(Db(std::abs(Response(h, f))), -95.5) << "stop band f " << f;
}

TEST(HalfbandDecimator, ResetEqualsNewObject)
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  HalfbandDecimator used;
  for (int i = 0; i < 77; ++i)
    used.Process(dist(rng), dist(rng));
  used.Reset();
  for (const double v : used.mDelay)
    EXPECT_EQ(v, 0.0);
  for (const double v : used.mCoeffs)
    EXPECT_EQ(v, 0.0);

  HalfbandDecimator fresh;
  for (int i = 0; i < 200; ++i)
  {
    const double a = dist(rng);
    const double b = dist(rng);
    // Unlike HalfbandFir, with no offset to carry over, the reset object matches a new one bit for
    // bit.
    EXPECT_EQ(used.Process(a, b), fresh.Process(a, b)) << i;
  }
}

// A NaN as first sub-sample stays for 33 calls, as second sub-sample for the
// 32 calls after the one that takes it.
TEST(HalfbandDecimator, NonFiniteSampleReach)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  {
    HalfbandDecimator dec;
    for (int call = 1; call <= 50; ++call)
      EXPECT_EQ(std::isnan(dec.Process(call == 1 ? nan : 0.5, 0.5)), call <= 33) << "first, call " << call;
  }
  {
    HalfbandDecimator dec;
    for (int call = 1; call <= 50; ++call)
      EXPECT_EQ(std::isnan(dec.Process(0.5, call == 1 ? nan : 0.5)), call >= 2 && call <= 33)
        << "second, call " << call;
  }
  HalfbandDecimator dec;
  dec.Process(nan, nan);
  dec.Reset();
  EXPECT_FALSE(std::isnan(dec.Process(0.5, 0.5)));
}

}  // namespace
