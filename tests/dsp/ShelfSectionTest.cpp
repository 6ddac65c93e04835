// Fitted shelf sections: coefficient values, magnitude tables, flat setting,
// mirror symmetry, polarity, stability over the plug-in's input ranges, and
// that a redesign never touches the history.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HighShelfSection.h"
#include "LowShelfSection.h"
#include "Response.h"

using velm_test_support::Complex;
using velm_test_support::Db;
using velm_test_support::MagnitudeDb;
using velm_test_support::Response;

namespace
{
// Pot positions for full boost and full cut. The low pot boosts towards 0.92 and cuts towards
// 0.08, while the high pot runs the other way, so 0.0 is its full boost and 1.0 its full cut; the
// magnitude tables below check both ends.
constexpr double kLowBoost = 0.92;
constexpr double kLowCut = 0.08;
constexpr double kHighBoost = 0.0;
constexpr double kHighCut = 1.0;

// Only the coefficients are set; the history keeps its zero start (see NewSectionIsAllZero), so
// each made section starts from silence.
LowShelfSection MakeLow(double rate, double pot, double sw)
{
  LowShelfSection s;
  s.UpdateCoefficients(rate, pot, sw);
  return s;
}

// rate is the section's own rate, and the tests pass twice the host rate. selection 0 picks one
// coefficient set and any other value the second.
HighShelfSection MakeHigh(double rate, double pot, std::int32_t selection)
{
  HighShelfSection s;
  s.UpdateCoefficients(rate, pot, selection);
  return s;
}

// Half a unit in the tenth significant digit of the expected value.
double TenDigitTolerance(double expected)
{
  // Example: expected -0.8063125819 gives floor(log10 0.806) = -1, so 0.5e-10 times 1.0001 is
  // about 5.0005e-11, half a unit in the tenth digit. The factor 1.0001 lets a value lying exactly
  // on that half unit pass. An expected zero gives log10 = -inf and so a tolerance of 0, which
  // demands an exact match.
  return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 9.0) * 1.0001;
}

// Frequency (Hz) where the magnitude falls through the given level, by
// bisection between lo and hi.
template <typename Section>
double CrossingHz(const Section& s, double rate, double levelDb, double lo, double hi)
{
  // lo must lie on one side of levelDb and hi on the other. Each step moves whichever end lies on
  // the same side as lo started, so the crossing stays bracketed. Sixty halvings of a 990 Hz span
  // leave under 1e-15 Hz.
  const bool risingAtLo = MagnitudeDb(s, lo / rate) > levelDb;
  for (int i = 0; i < 60; ++i)
  {
    const double mid = 0.5 * (lo + hi);
    if ((MagnitudeDb(s, mid / rate) > levelDb) == risingAtLo)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ShelfDesign, CoefficientCheckValues)
{
  struct LowCase
  {
    double F, P, S;
    double b0, b1, b2, a0, a1, a2;
  };
  // Columns are rate F, pot P and switch S, then the six expected coefficients given to ten
  // significant digits.
  const LowCase lowCases[] = {
    {48000, 0.92, 0.6, -0.8063125819, 0.5232355275, 0.2248841583, 0.7943476980, -0.5472080126, -0.2368696661},
    {96000, 0.08, 0.0, -4.937943937, 5.121696407, -0.1940218053, 4.950023706, -5.097836821, 0.2060066959},
  };
  for (const auto& c : lowCases)
  {
    const auto s = MakeLow(c.F, c.P, c.S);
    const std::string name = "low F " + std::to_string(c.F) + " P " + std::to_string(c.P);
    EXPECT_NEAR(s.mB0, c.b0, TenDigitTolerance(c.b0)) << name;
    EXPECT_NEAR(s.mB1, c.b1, TenDigitTolerance(c.b1)) << name;
    EXPECT_NEAR(s.mB2, c.b2, TenDigitTolerance(c.b2)) << name;
    EXPECT_NEAR(s.mA0, c.a0, TenDigitTolerance(c.a0)) << name;
    EXPECT_NEAR(s.mA1, c.a1, TenDigitTolerance(c.a1)) << name;
    EXPECT_NEAR(s.mA2, c.a2, TenDigitTolerance(c.a2)) << name;
  }

  struct HighCase
  {
    double T, p;
    std::int32_t selection;
    double b0, b1, a0, a1;
  };
  // T = 96000 is the section rate for a 48 kHz host.
  const HighCase highCases[] = {
    {96000, 0.25, 0, -2.451157692, 2.188833453, 1.254996222, -0.9926667364},
    {96000, 0.75, 1, -1.222104856, 0.7358846133, 2.264206944, -1.777976976},
  };
  for (const auto& c : highCases)
  {
    const auto s = MakeHigh(c.T, c.p, c.selection);
    const std::string name = "high p " + std::to_string(c.p) + " set " + std::to_string(c.selection);
    EXPECT_NEAR(s.mB0, c.b0, TenDigitTolerance(c.b0)) << name;
    EXPECT_NEAR(s.mB1, c.b1, TenDigitTolerance(c.b1)) << name;
    EXPECT_NEAR(s.mA0, c.a0, TenDigitTolerance(c.a0)) << name;
    EXPECT_NEAR(s.mA1, c.a1, TenDigitTolerance(c.a1)) << name;
  }
}

// Mid pot: -0.99998 at every frequency (polarity inverted, -0.0002 dB).
// The polynomials give it to far better than the five stated digits.
TEST(ShelfDesign, FlatAtMidPotForEverySettingAndRate)
{
  const Complex flat(-0.99998, 0.0);
  // Each host rate is tried with both switch values of the low section and both sets of the high
  // section. The high section runs at twice the rate.
  for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
  {
    for (const double sw : {0.0, 0.6})
    {
      const auto low = MakeLow(rate, 0.5, sw);
      for (double f = 0.0; f <= 0.5; f += 0.005)
        EXPECT_LT(std::abs(Response(low, f) - flat), 1e-8) << "low rate " << rate << " S " << sw << " f " << f;
    }
    for (const std::int32_t sel : {0, 1})
    {
      const auto high = MakeHigh(2.0 * rate, 0.5, sel);
      for (double f = 0.0; f <= 0.5; f += 0.005)
        EXPECT_LT(std::abs(Response(high, f) - flat), 1e-8) << "high T " << 2.0 * rate << " set " << sel << " f " << f;
    }
  }
}

// Pot p and pot 1 - p must give negated dB at every frequency to within 0.001 dB. Only pots below
// 0.5 are listed, because each partner covers the other half; 0.08 pairs with 0.92, the two ends
// of the low range.
TEST(ShelfDesign, OppositePotPositionsMirrorInDb)
{
  for (const double rate : {44100.0, 48000.0, 96000.0})
  {
    for (const double sw : {0.0, 0.6})
      for (const double pot : {0.08, 0.2, 0.35, 0.45})
      {
        const auto a = MakeLow(rate, pot, sw);
        const auto b = MakeLow(rate, 1.0 - pot, sw);
        for (double f = 0.0; f <= 0.5; f += 0.0025)
          EXPECT_NEAR(MagnitudeDb(a, f), -MagnitudeDb(b, f), 0.001) << "low P " << pot << " S " << sw << " f " << f;
      }
    for (const std::int32_t sel : {0, 1})
      for (const double pot : {0.0, 0.1, 0.25, 0.4})
      {
        const auto a = MakeHigh(2.0 * rate, pot, sel);
        const auto b = MakeHigh(2.0 * rate, 1.0 - pot, sel);
        for (double f = 0.0; f <= 0.5; f += 0.0025)
          EXPECT_NEAR(MagnitudeDb(a, f), -MagnitudeDb(b, f), 0.001) << "high p " << pot << " set " << sel << " f " << f;
      }
  }
}

// setting is a double for both sections; the high test casts it to the selection integer.
struct TableCase
{
  double setting;  // S for the low section, selection for the high one
  double freqHz;
  double boostDb;  // full cut gives the negated value
};

TEST(ShelfDesign, LowSectionMagnitudesAt48k)
{
  const TableCase cases[] = {
    {0.0, 0.0, 15.1}, {0.0, 20.0, 13.8}, {0.0, 50.0, 10.2}, {0.0, 100.0, 6.1},
    {0.0, 200.0, 2.6}, {0.0, 500.0, 0.5}, {0.0, 1000.0, 0.1},
    {0.6, 0.0, 15.1}, {0.6, 20.0, 14.8}, {0.6, 50.0, 13.6}, {0.6, 100.0, 10.9},
    {0.6, 200.0, 6.9}, {0.6, 500.0, 2.3}, {0.6, 1000.0, 0.6},
  };
  for (const auto& c : cases)
  {
    const double f = c.freqHz / 48000.0;
    // The cut end must give exactly the negated boost table, so one column serves both.
    EXPECT_NEAR(MagnitudeDb(MakeLow(48000.0, kLowBoost, c.setting), f), c.boostDb, 0.05)
      << "boost S " << c.setting << " " << c.freqHz << " Hz";
    EXPECT_NEAR(MagnitudeDb(MakeLow(48000.0, kLowCut, c.setting), f), -c.boostDb, 0.05)
      << "cut S " << c.setting << " " << c.freqHz << " Hz";
    // Other host rates agree with 48 kHz to within 0.1 dB.
    for (const double rate : {44100.0, 96000.0, 192000.0})
      EXPECT_NEAR(MagnitudeDb(MakeLow(rate, kLowBoost, c.setting), c.freqHz / rate),
                  MagnitudeDb(MakeLow(48000.0, kLowBoost, c.setting), f), 0.1)
        << "rate " << rate << " S " << c.setting << " " << c.freqHz << " Hz";
  }

  for (const double sw : {0.0, 0.6})
  {
    // At DC the gain is real and negative: 20 log10(5.666) is about 15.07 dB, the 15.1 dB row,
    // with the polarity inverted.
    const Complex dc = Response(MakeLow(48000.0, kLowBoost, sw), 0.0);
    EXPECT_NEAR(dc.real(), -5.666, 5e-4) << "S " << sw;
    EXPECT_NEAR(dc.imag(), 0.0, 1e-12) << "S " << sw;
  }
  // 7.5 dB is about half the 15.1 dB shelf. The 10 Hz end lies above it and the 1000 Hz end below
  // it at both switch settings, so the crossing is bracketed; the 0.6 setting moves it from 79 Hz
  // to 182 Hz.
  EXPECT_NEAR(CrossingHz(MakeLow(48000.0, kLowBoost, 0.0), 48000.0, 7.5, 10.0, 1000.0), 79.0, 1.0);
  EXPECT_NEAR(CrossingHz(MakeLow(48000.0, kLowBoost, 0.6), 48000.0, 7.5, 10.0, 1000.0), 182.0, 1.0);
}

TEST(ShelfDesign, HighSectionMagnitudesAt96k)
{
  // Section rate for a 48 kHz host.
  constexpr double T = 96000.0;
  const TableCase cases[] = {
    {0, 1000.0, 1.7}, {0, 2000.0, 4.6}, {0, 5000.0, 10.1}, {0, 10000.0, 13.5}, {0, 20000.0, 15.1}, {0, 24000.0, 15.3},
    {1, 1000.0, 0.5}, {1, 2000.0, 1.6}, {1, 5000.0, 5.6}, {1, 10000.0, 9.9}, {1, 20000.0, 13.7}, {1, 24000.0, 14.3},
    {0, 10.0, 0.0}, {0, 50.0, 0.0}, {0, 100.0, 0.0}, {1, 10.0, 0.0}, {1, 50.0, 0.0}, {1, 100.0, 0.0},
  };
  for (const auto& c : cases)
  {
    const auto sel = static_cast<std::int32_t>(c.setting);
    EXPECT_NEAR(MagnitudeDb(MakeHigh(T, kHighBoost, sel), c.freqHz / T), c.boostDb, 0.05)
      << "boost set " << sel << " " << c.freqHz << " Hz";
    EXPECT_NEAR(MagnitudeDb(MakeHigh(T, kHighCut, sel), c.freqHz / T), -c.boostDb, 0.05)
      << "cut set " << sel << " " << c.freqHz << " Hz";
    // Up to 5 kHz other host rates agree to within 0.1 dB.
    if (c.freqHz <= 5000.0)
    {
      for (const double hostRate : {44100.0, 96000.0, 192000.0})
        EXPECT_NEAR(MagnitudeDb(MakeHigh(2.0 * hostRate, kHighBoost, sel), c.freqHz / (2.0 * hostRate)),
                    MagnitudeDb(MakeHigh(T, kHighBoost, sel), c.freqHz / T), 0.1)
          << "host rate " << hostRate << " set " << sel << " " << c.freqHz << " Hz";
    }
  }

  for (const std::int32_t sel : {0, 1})
  {
    // f = 0.5 is 48 kHz, half the section rate. -5.9996 is about 15.56 dB, and the cut's -0.1667,
    // near 1/6, is its mirror at about -15.56 dB.
    const Complex boost = Response(MakeHigh(T, kHighBoost, sel), 0.5);
    const Complex cut = Response(MakeHigh(T, kHighCut, sel), 0.5);
    EXPECT_NEAR(boost.real(), -5.9996, 5e-5) << sel;
    EXPECT_NEAR(Db(std::abs(boost)), 15.56, 0.005) << sel;
    EXPECT_NEAR(cut.real(), -0.1667, 5e-5) << sel;
  }
  EXPECT_NEAR(CrossingHz(MakeHigh(T, kHighBoost, 0), T, 7.5, 100.0, 20000.0), 3260.0, 5.0);
  EXPECT_NEAR(CrossingHz(MakeHigh(T, kHighBoost, 1), T, 7.5, 100.0, 20000.0), 6840.0, 5.0);

  // At a 96 kHz host rate the warping moves the top of the curve.
  const auto at192 = MakeHigh(192000.0, kHighBoost, 0);
  EXPECT_NEAR(MagnitudeDb(at192, 10000.0 / 192000.0), 13.4, 0.05);
  EXPECT_NEAR(MagnitudeDb(at192, 20000.0 / 192000.0), 14.9, 0.05);
}

// Polarity is inverted at every setting: the real gain at DC and at half the
// rate is negative.
TEST(ShelfDesign, PolarityInvertedAtDcAndNyquist)
{
  // The bound 1.0001 keeps pot = 1.0 in the loop despite rounding drift in the repeated += 0.05.
  for (const double rate : {44100.0, 48000.0, 96000.0})
    for (double pot = 0.0; pot <= 1.0001; pot += 0.05)
    {
      for (const std::int32_t sel : {0, 1})
      {
        const auto s = MakeHigh(2.0 * rate, pot, sel);
        EXPECT_LT(Response(s, 0.0).real(), 0.0) << "high p " << pot;
        EXPECT_LT(Response(s, 0.5).real(), 0.0) << "high p " << pot;
      }
      // Maps the 0..1 sweep onto the low pot range 0.08..0.92, so pot 0.5 stays 0.5.
      const double lowPot = 0.08 + 0.84 * pot;
      for (const double sw : {0.0, 0.6})
      {
        const auto s = MakeLow(rate, lowPot, sw);
        EXPECT_LT(Response(s, 0.0).real(), 0.0) << "low P " << lowPot;
        EXPECT_LT(Response(s, 0.5).real(), 0.0) << "low P " << lowPot;
      }
    }
}

// Over the plug-in's inputs (host rates 8 kHz to 384 kHz, the high section at
// twice the rate) mA0 stays above 0.09 and every pole lies inside the unit
// circle.
TEST(ShelfDesign, StableOverPluginInputRanges)
{
  // Rates run 8000, 10000, 12500 and on by a factor of 1.25. That gives 18 rates, the last about
  // 355 kHz.
  for (double rate = 8000.0; rate <= 384000.0; rate *= 1.25)
    for (double pot = 0.0; pot <= 1.0001; pot += 0.05)
    {
      for (const std::int32_t sel : {0, 1})
      {
        const auto s = MakeHigh(2.0 * rate, pot, sel);
        EXPECT_GT(s.mA0, 0.09) << "high rate " << rate << " p " << pot;
        // The single pole is at -a1/a0, so it lies inside the unit circle exactly when this ratio
        // is below 1 in size.
        EXPECT_LT(std::fabs(s.mA1 / s.mA0), 1.0) << "high rate " << rate << " p " << pot;
      }
      const double lowPot = 0.08 + 0.84 * pot;
      for (const double sw : {0.0, 0.6})
      {
        const auto s = MakeLow(rate, lowPot, sw);
        const double c1 = s.mA1 / s.mA0;
        const double c2 = s.mA2 / s.mA0;
        EXPECT_GT(s.mA0, 0.09) << "low rate " << rate << " P " << lowPot;
        // For a denominator 1 + c1 z^-1 + c2 z^-2, both poles lie inside the unit circle exactly
        // when |c2| < 1 and |c1| < 1 + c2.
        EXPECT_LT(std::fabs(c2), 1.0) << "low rate " << rate << " P " << lowPot;
        EXPECT_LT(std::fabs(c1), 1.0 + c2) << "low rate " << rate << " P " << lowPot;
      }
    }
}

TEST(ShelfDesign, AnyNonZeroSelectionChoosesSetB)
{
  const auto setB = MakeHigh(96000.0, 0.3, 1);
  const auto setA = MakeHigh(96000.0, 0.3, 0);
  // Sets A and B must differ at this setting, or the equalities below would prove nothing.
  EXPECT_NE(setA.mB0, setB.mB0);
  // Every non-zero value, negative ones included, must give exactly set B's coefficients.
  for (const std::int32_t sel : {5, -1, 2})
  {
    const auto s = MakeHigh(96000.0, 0.3, sel);
    EXPECT_EQ(s.mB0, setB.mB0) << sel;
    EXPECT_EQ(s.mB1, setB.mB1) << sel;
    EXPECT_EQ(s.mA0, setB.mA0) << sel;
    EXPECT_EQ(s.mA1, setB.mA1) << sel;
  }
}

// Process realises the transfer function: the steady state of a constant
// input is the DC gain, of an alternating input the gain at half the rate.
TEST(ShelfProcess, SteadyStatesMatchResponse)
{
  {
    auto s = MakeLow(48000.0, kLowBoost, 0.0);
    // 48000 samples, one second at this rate, are taken to let the transient die away well below
    // the 1e-9 tolerance.
    const double expected = Response(s, 0.0).real();
    double y = 0.0;
    for (int i = 0; i < 48000; ++i)
      y = s.Process(1.0);
    EXPECT_NEAR(y, expected, 1e-9);
    EXPECT_NEAR(y, -5.666, 5e-4);
  }
  {
    auto s = MakeLow(48000.0, kLowCut, 0.6);
    // Gain at half the rate, to be compared with the last output of an alternating input.
    const double expected = Response(s, 0.5).real();
    double y = 0.0;
    for (int i = 0; i < 48000; ++i)
      y = s.Process(i % 2 == 0 ? 1.0 : -1.0);
    EXPECT_NEAR(y, -expected, 1e-9);  // last input was -1
  }
  {
    // The last of 20000 inputs (i = 19999) is -1, so -y is the Nyquist gain, the same -5.9996 that
    // HighSectionMagnitudesAt96k expects.
    auto s = MakeHigh(96000.0, kHighBoost, 0);
    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
      y = s.Process(i % 2 == 0 ? 1.0 : -1.0);
    EXPECT_NEAR(-y, -5.9996, 5e-5);
  }
  {
    auto s = MakeHigh(96000.0, kHighCut, 1);
    const double expected = Response(s, 0.0).real();
    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
      y = s.Process(1.0);
    EXPECT_NEAR(y, expected, 1e-9);
  }
}

TEST(ShelfState, RedesignKeepsHistory)
{
  LowShelfSection low = MakeLow(48000.0, 0.7, 0.0);
  HighShelfSection high = MakeHigh(96000.0, 0.2, 0);
  for (int i = 0; i < 50; ++i)
  {
    // Fifty samples of input make the histories non-zero, so keeping them is a real check.
    low.Process(std::sin(0.01 * i));
    high.Process(std::sin(0.3 * i));
  }
  // Copies taken as snapshots of the history before the redesign.
  const LowShelfSection lowBefore = low;
  const HighShelfSection highBefore = high;
  low.UpdateCoefficients(96000.0, 0.2, 0.6);
  high.UpdateCoefficients(192000.0, 0.9, 1);

  // Shows that the redesign changed the coefficients while the four history values stayed the
  // same.
  EXPECT_NE(low.mA0, lowBefore.mA0);
  EXPECT_EQ(low.mX1, lowBefore.mX1);
  EXPECT_EQ(low.mX2, lowBefore.mX2);
  EXPECT_EQ(low.mY1, lowBefore.mY1);
  EXPECT_EQ(low.mY2, lowBefore.mY2);
  EXPECT_NE(high.mA0, highBefore.mA0);
  EXPECT_EQ(high.mX1, highBefore.mX1);
  EXPECT_EQ(high.mY1, highBefore.mY1);

  // Next output: old history, new coefficients.
  const double x = 0.5;
  // Exact equality holds only because this expression keeps the section's own order of operations:
  // (b1 x1 + b0 x) - a1 y1, then divided by a0.
  EXPECT_EQ(high.Process(x), ((high.mB1 * highBefore.mX1 + high.mB0 * x) - high.mA1 * highBefore.mY1) / high.mA0);
  // A fresh section with the same coefficients but zero history gives another output, so the old
  // history takes part in this output.
  EXPECT_NE(low.Process(x), MakeLow(96000.0, 0.2, 0.6).Process(x));
}

TEST(ShelfState, NewSectionIsAllZero)
{
  // Default construction without UpdateCoefficients leaves every coefficient and history value at
  // zero.
  const LowShelfSection low;
  const HighShelfSection high;
  for (const double v : {low.mX1, low.mX2, low.mY1, low.mY2, low.mA0, low.mA1, low.mA2, low.mB0, low.mB1, low.mB2})
    EXPECT_EQ(v, 0.0);
  for (const double v : {high.mX1, high.mY1, high.mA0, high.mA1, high.mB0, high.mB1})
    EXPECT_EQ(v, 0.0);
}

}  // namespace
