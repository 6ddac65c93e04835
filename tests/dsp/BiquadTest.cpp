// Biquad: design magnitudes from the coefficients, the processing form, and
// that designs never touch the running state.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Biquad.h"
#include "Response.h"

using velm_test_support::MagnitudeDb;
using velm_test_support::Response;

namespace
{
// Tests of Biquad, in three groups. Design tests check magnitudes against exact bilinear values
// and tabulated shelf bumps, that a cut cancels its boost, and that 0 dB takes the boost form.
// Process tests check that the transposed form reproduces the difference equation. State tests
// check that Configure and every setter change only the design fields and coefficients, leaving
// mZ1 and mZ2 as they were. Frequencies go to Response and MagnitudeDb divided by kRate, so 24000
// Hz becomes 0.5, the Nyquist point.
constexpr double kRate = 48000.0;
// The cutoff is a fraction of the sample rate: 1000 / 48000 is about 0.0208, so every 1000 Hz
// probe below sits exactly on the corner.
constexpr double kCutoff = 1000.0 / 48000.0;

// One design plus one probe frequency; expected is a linear magnitude in the first table and a
// level in dB in the shelf table.
struct MagnitudeCase
{
  const char* name;
  std::int32_t type;
  double q;
  double gainDb;
  double freqHz;
  double expected;
};

std::string Describe(const MagnitudeCase& c)
{
  return std::string(c.name) + " at " + std::to_string(c.freqHz) + " Hz";
}

// Values that follow exactly from the bilinear designs: linear magnitude.
TEST(BiquadDesign, MagnitudesAtCornerDcAndNyquist)
{
  // 10^(12/20), about 3.98: the linear gain of +12 dB, reached exactly at a peak's centre and at
  // the boosted end of a shelf; a -12 dB cut gives its inverse.
  const double v12 = std::pow(10.0, 12.0 / 20.0);
  // At the cutoff a lowpass or highpass magnitude equals Q, so Q 0.707 expects 0.707 and Q 2
  // expects 2.0; a bandpass is 1 at its centre and a notch 0.
  const MagnitudeCase cases[] = {
    {"peak +12 centre", kBiquadPeak, 0.707, 12.0, 1000.0, v12},
    {"peak +12 DC", kBiquadPeak, 0.707, 12.0, 0.0, 1.0},
    {"peak +12 Nyquist", kBiquadPeak, 0.707, 12.0, 24000.0, 1.0},
    {"peak -12 centre", kBiquadPeak, 0.707, -12.0, 1000.0, 1.0 / v12},
    {"peak +12 Q 3 centre", kBiquadPeak, 3.0, 12.0, 1000.0, v12},
    {"lowpass Q 0.707 cutoff", kBiquadLowpass, 0.707, 0.0, 1000.0, 0.707},
    {"lowpass Q 2 cutoff", kBiquadLowpass, 2.0, 0.0, 1000.0, 2.0},
    {"lowpass DC", kBiquadLowpass, 0.707, 0.0, 0.0, 1.0},
    {"lowpass Nyquist", kBiquadLowpass, 0.707, 0.0, 24000.0, 0.0},
    {"highpass Q 0.707 cutoff", kBiquadHighpass, 0.707, 0.0, 1000.0, 0.707},
    {"highpass Q 3 cutoff", kBiquadHighpass, 3.0, 0.0, 1000.0, 3.0},
    {"highpass DC", kBiquadHighpass, 0.707, 0.0, 0.0, 0.0},
    {"highpass Nyquist", kBiquadHighpass, 0.707, 0.0, 24000.0, 1.0},
    {"bandpass centre", kBiquadBandpass, 0.707, 0.0, 1000.0, 1.0},
    {"bandpass DC", kBiquadBandpass, 0.707, 0.0, 0.0, 0.0},
    {"bandpass Nyquist", kBiquadBandpass, 0.707, 0.0, 24000.0, 0.0},
    {"notch centre", kBiquadNotch, 0.707, 0.0, 1000.0, 0.0},
    {"notch DC", kBiquadNotch, 0.707, 0.0, 0.0, 1.0},
    {"notch Nyquist", kBiquadNotch, 0.707, 0.0, 24000.0, 1.0},
    {"low shelf +12 DC", kBiquadLowShelf, 0.707, 12.0, 0.0, v12},
    {"low shelf +12 Nyquist", kBiquadLowShelf, 0.707, 12.0, 24000.0, 1.0},
    {"low shelf -12 DC", kBiquadLowShelf, 0.707, -12.0, 0.0, 1.0 / v12},
    {"high shelf +12 DC", kBiquadHighShelf, 0.707, 12.0, 0.0, 1.0},
    {"high shelf +12 Nyquist", kBiquadHighShelf, 0.707, 12.0, 24000.0, v12},
    {"high shelf -12 Nyquist", kBiquadHighShelf, 0.707, -12.0, 24000.0, 1.0 / v12},
  };
  for (const auto& c : cases)
  {
    const Biquad s(c.type, kCutoff, c.q, c.gainDb);
    // A fresh section per case; 1e-9 on a linear magnitude leaves room only for rounding.
    EXPECT_NEAR(std::abs(Response(s, c.freqHz / kRate)), c.expected, 1e-9) << Describe(c);
  }
}

// The shelves' slope terms give a bump above the plateau near the cutoff.
// Values are given to 0.1 dB; a cut mirrors them.
TEST(BiquadDesign, ShelfMagnitudesWithBump)
{
  const MagnitudeCase cases[] = {
    {"low shelf DC", kBiquadLowShelf, 0.707, 12.0, 0.0, 12.0},
    {"low shelf 100 Hz", kBiquadLowShelf, 0.707, 12.0, 100.0, 12.1},
    {"low shelf cutoff", kBiquadLowShelf, 0.707, 12.0, 1000.0, 13.1},
    {"low shelf 10 kHz", kBiquadLowShelf, 0.707, 12.0, 10000.0, 0.7},
    {"low shelf Nyquist", kBiquadLowShelf, 0.707, 12.0, 24000.0, 0.0},
    {"high shelf DC", kBiquadHighShelf, 0.707, 12.0, 0.0, 0.0},
    {"high shelf 100 Hz", kBiquadHighShelf, 0.707, 12.0, 100.0, 0.9},
    {"high shelf cutoff", kBiquadHighShelf, 0.707, 12.0, 1000.0, 13.1},
    {"high shelf 10 kHz", kBiquadHighShelf, 0.707, 12.0, 10000.0, 12.0},
    {"high shelf Nyquist", kBiquadHighShelf, 0.707, 12.0, 24000.0, 12.0},
  };
  for (const auto& c : cases)
  {
    // Each row is checked as a boost and, with the gain negated, as a cut expecting the negated
    // dB; 0.05 dB is half the 0.1 dB rounding of the table.
    for (const double sign : {1.0, -1.0})
    {
      const Biquad s(c.type, kCutoff, c.q, sign * c.gainDb);
      EXPECT_NEAR(MagnitudeDb(s, c.freqHz / kRate), sign * c.expected, 0.05)
        << Describe(c) << (sign < 0 ? " (cut)" : " (boost)");
    }
  }
}

TEST(BiquadDesign, CutIsExactInverseOfBoost)
{
  // A grid of 3 types, 3 Q values and 4 gains: at every probe from DC upward in steps of 0.01, the
  // product of the boost and cut responses must be 1 within 1e-12.
  for (const std::int32_t type : {kBiquadPeak, kBiquadLowShelf, kBiquadHighShelf})
    for (const double q : {0.3, 0.707, 1.8})
      for (const double gainDb : {0.5, 6.0, 12.0, 15.0})
      {
        const Biquad boost(type, kCutoff, q, gainDb);
        const Biquad cut(type, kCutoff, q, -gainDb);
        for (double f = 0.0; f <= 0.5; f += 0.01)
          EXPECT_NEAR(std::abs(Response(boost, f) * Response(cut, f)), 1.0, 1e-12)
            << "type " << type << " Q " << q << " gain " << gainDb << " f " << f;
      }
}

TEST(BiquadDesign, PeakWidthFollowsQ)
{
  const Biquad wide(kBiquadPeak, kCutoff, 0.707, 12.0);
  const Biquad narrow(kBiquadPeak, kCutoff, 3.0, 12.0);
  // Probes one and two octaves either side of 1000 Hz: the Q 3 peak must still boost there, yet
  // stay at least 1 dB below the Q 0.707 peak.
  for (const double freqHz : {250.0, 500.0, 2000.0, 4000.0})
  {
    const double w = MagnitudeDb(wide, freqHz / kRate);
    const double n = MagnitudeDb(narrow, freqHz / kRate);
    EXPECT_GT(n, 0.0) << freqHz;
    EXPECT_LT(n, w - 1.0) << freqHz;
  }
}

TEST(BiquadDesign, ZeroGainPeakIsTransparent)
{
  // With 0 dB the numerator equals the denominator (mA0 1, mA1 equal to mB1, mA2 to mB2), so H(z)
  // = 1 and 200 samples of a mixed signal come out within 1e-13.
  Biquad s(kBiquadPeak, kCutoff, 0.707, 0.0);
  EXPECT_NEAR(s.mA0, 1.0, 1e-15);
  EXPECT_EQ(s.mA1, s.mB1);
  EXPECT_NEAR(s.mA2, s.mB2, 1e-15);
  for (int i = 0; i < 200; ++i)
  {
    const double x = std::sin(0.37 * i) + 0.25 * std::cos(2.1 * i);
    EXPECT_NEAR(s.Process(x), x, 1e-13) << i;
  }
}

// 0 dB takes the boost form. A gain of +-1e-300 dB gives V = 1 exactly, the
// same as 0 dB, so only the choice of form can tell the designs apart; with
// V = 1 the two forms still differ in the last bits wherever (V/Q)*K and K/Q
// round differently.
TEST(BiquadDesign, ZeroGainTakesBoostForm)
{
  // Counts grid points where the -1e-300 design differs from the +1e-300 one; without at least
  // one, the exact zero-versus-boost equalities would not show which form 0 dB took.
  int formsDiffer = 0;
  for (const std::int32_t type : {kBiquadPeak, kBiquadLowShelf, kBiquadHighShelf})
    for (const double cutoff : {kCutoff, 0.2, 0.4, 0.45, 0.49})
      for (double q = 0.1; q < 2.0; q += 0.07)
      {
        const Biquad zero(type, cutoff, q, 0.0);
        const Biquad boost(type, cutoff, q, 1e-300);
        const Biquad cut(type, cutoff, q, -1e-300);
        EXPECT_EQ(zero.mA0, boost.mA0) << type << " cutoff " << cutoff << " Q " << q;
        EXPECT_EQ(zero.mA1, boost.mA1) << type << " cutoff " << cutoff << " Q " << q;
        EXPECT_EQ(zero.mA2, boost.mA2) << type << " cutoff " << cutoff << " Q " << q;
        EXPECT_EQ(zero.mB1, boost.mB1) << type << " cutoff " << cutoff << " Q " << q;
        EXPECT_EQ(zero.mB2, boost.mB2) << type << " cutoff " << cutoff << " Q " << q;
        formsDiffer += (cut.mA0 != boost.mA0 || cut.mA1 != boost.mA1 || cut.mA2 != boost.mA2 ||
                        cut.mB1 != boost.mB1 || cut.mB2 != boost.mB2)
                         ? 1
                         : 0;
      }
  EXPECT_GT(formsDiffer, 0) << "no case separates the two forms";
}

TEST(BiquadProcess, DefaultSectionPassesThrough)
{
  // A default section passes every value through bit-exactly, including 1e-300 and 3.5e12.
  Biquad s;
  for (const double x : {0.0, 1.0, -0.5, 1e-300, 3.5e12, -7.25})
    EXPECT_EQ(s.Process(x), x);
}

// The transposed form must realise H(z): its impulse response equals the one
// of the difference equation with the same coefficients.
TEST(BiquadProcess, ImpulseResponseMatchesTransferFunction)
{
  // Peak boost and cut, a 12 Hz highpass and a high shelf, so both shapes of numerator are
  // covered.
  const Biquad designs[] = {
    Biquad(kBiquadPeak, kCutoff, 1.05, 9.0),
    Biquad(kBiquadPeak, 0.3, 1.8, -15.0),
    Biquad(kBiquadHighpass, 12.0 / 48000.0, 0.707, 0.0),
    Biquad(kBiquadHighShelf, 0.1, 0.707, 6.0),
  };
  // Taken by value because Process changes the state and the array is const.
  for (Biquad s : designs)
  {
    std::vector<double> h;
    for (int n = 0; n < 300; ++n)
    {
      // Impulse input: x1 and x2 are 1 only at n = 1 and n = 2; y1 and y2 are the section's own
      // earlier outputs, so each sample is checked against one step of y = a0 x + a1 x1 + a2 x2 -
      // b1 y1 - b2 y2, and ASSERT stops at the first divergence.
      const double x = n == 0 ? 1.0 : 0.0;
      const double y1 = n >= 1 ? h[n - 1] : 0.0;
      const double y2 = n >= 2 ? h[n - 2] : 0.0;
      const double x1 = n == 1 ? 1.0 : 0.0;
      const double x2 = n == 2 ? 1.0 : 0.0;
      const double expected = s.mA0 * x + s.mA1 * x1 + s.mA2 * x2 - s.mB1 * y1 - s.mB2 * y2;
      h.push_back(s.Process(x));
      ASSERT_NEAR(h.back(), expected, 1e-12) << "type " << s.mType << " sample " << n;
    }
  }
}

TEST(BiquadState, ConfigureKeepsRunningState)
{
  Biquad s(kBiquadPeak, kCutoff, 0.707, 12.0);
  for (int i = 0; i < 37; ++i)
    s.Process(std::sin(0.2 * i));
  const double z1 = s.mZ1;
  const double z2 = s.mZ2;
  const double oldA0 = s.mA0;
  // 37 samples of a sine leave both states nonzero; the asserts keep the later equality checks
  // from passing on zeros.
  ASSERT_NE(z1, 0.0);
  ASSERT_NE(z2, 0.0);

  s.Configure(kBiquadHighpass, 0.01, 2.0, 0.0);
  EXPECT_NE(s.mA0, oldA0);
  EXPECT_EQ(s.mZ1, z1);
  EXPECT_EQ(s.mZ2, z2);
  EXPECT_EQ(s.mType, kBiquadHighpass);
  EXPECT_EQ(s.mCutoff, 0.01);
  EXPECT_EQ(s.mQ, 2.0);
  EXPECT_EQ(s.mGainDb, 0.0);

  // Old state, new coefficients.
  const double x = 0.3;
  // In the transposed form the output is mA0 * x + mZ1, so this mixes the kept state with the new
  // highpass coefficients.
  EXPECT_EQ(s.Process(x), s.mA0 * x + z1);
}

// Each setter stores its value and redesigns like a fresh section with the
// same four inputs, without touching the state.
TEST(BiquadState, SettersRedesignAndKeepState)
{
  struct SetterCase
  {
    const char* name;
    std::function<void(Biquad&)> set;
    // A fresh section built from the four inputs the setter should leave behind; the setter's
    // result must match it bit for bit.
    Biquad reference;
  };
  const SetterCase cases[] = {
    {"SetCutoff", [](Biquad& b) { b.SetCutoff(0.1); }, Biquad(kBiquadLowShelf, 0.1, 0.9, 6.0)},
    {"SetQ", [](Biquad& b) { b.SetQ(2.5); }, Biquad(kBiquadLowShelf, kCutoff, 2.5, 6.0)},
    {"SetGainDb", [](Biquad& b) { b.SetGainDb(-4.0); }, Biquad(kBiquadLowShelf, kCutoff, 0.9, -4.0)},
    {"SetType", [](Biquad& b) { b.SetType(kBiquadNotch); }, Biquad(kBiquadNotch, kCutoff, 0.9, 6.0)},
  };
  for (const auto& c : cases)
  {
    Biquad s(kBiquadLowShelf, kCutoff, 0.9, 6.0);
    // Eleven samples falling from 1.0 to 0.0 load the state before the setter runs.
    for (int i = 0; i < 11; ++i)
      s.Process(1.0 - 0.1 * i);
    const double z1 = s.mZ1;
    const double z2 = s.mZ2;
    c.set(s);
    EXPECT_EQ(s.mType, c.reference.mType) << c.name;
    EXPECT_EQ(s.mCutoff, c.reference.mCutoff) << c.name;
    EXPECT_EQ(s.mQ, c.reference.mQ) << c.name;
    EXPECT_EQ(s.mGainDb, c.reference.mGainDb) << c.name;
    EXPECT_EQ(s.mA0, c.reference.mA0) << c.name;
    EXPECT_EQ(s.mA1, c.reference.mA1) << c.name;
    EXPECT_EQ(s.mA2, c.reference.mA2) << c.name;
    EXPECT_EQ(s.mB1, c.reference.mB1) << c.name;
    EXPECT_EQ(s.mB2, c.reference.mB2) << c.name;
    EXPECT_EQ(s.mZ1, z1) << c.name;
    EXPECT_EQ(s.mZ2, z2) << c.name;
  }
}

TEST(BiquadState, UnknownTypeKeepsCoefficients)
{
  for (const std::int32_t badType : {7, -1, 1000})
  {
    Biquad s(kBiquadPeak, kCutoff, 1.2, 7.0);
    const Biquad before = s;
    // The unknown type is stored, yet the coefficients stay those of the last valid design through
    // SetCutoff, SetGainDb and Configure alike.
    s.SetType(badType);
    EXPECT_EQ(s.mType, badType);
    // Later redesigns under the unknown type compute nothing either.
    s.SetCutoff(0.2);
    s.SetGainDb(-3.0);
    s.Configure(badType, 0.05, 0.5, 1.0);
    EXPECT_EQ(s.mA0, before.mA0) << badType;
    EXPECT_EQ(s.mA1, before.mA1) << badType;
    EXPECT_EQ(s.mA2, before.mA2) << badType;
    EXPECT_EQ(s.mB1, before.mB1) << badType;
    EXPECT_EQ(s.mB2, before.mB2) << badType;
  }
}

// With no previous design to keep, a section built with an unknown type is a
// plain pass-through rather than holding undefined coefficients.
TEST(BiquadState, ConstructedWithUnknownTypePassesThrough)
{
  // With no earlier design, type -1 gives a section that returns each input exactly.
  Biquad s(-1, kCutoff, 0.707, 0.0);
  for (const double x : {1.0, -0.25, 0.5})
    EXPECT_EQ(s.Process(x), x);
}

}  // namespace
