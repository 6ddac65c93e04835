// Every filter class, the saturator and the meter envelope against the
// reference arithmetic of ReferenceFilters.h, bit for bit: the coefficients of
// each design over a sweep of settings, and the outputs of a run that is
// redesigned while it goes (the state carries over).

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Biquad.h"
#include "HalfbandDecimator.h"
#include "HalfbandFir.h"
#include "HighShelfSection.h"
#include "LowShelfSection.h"
#include "MeterEnvelope.h"
#include "ReferenceFilters.h"
#include "Saturate.h"

namespace ref = velm_reference;

namespace
{

// Equal bits, with both values in the message when not.
testing::AssertionResult Same(double got, double want)
{
  // Comparing the bit patterns tells +0 from -0, and treats NaNs with the same bits as equal,
  // unlike ==.
  if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want))
    return testing::AssertionSuccess();
  char text[160];
  // %.17g prints enough digits to tell any two doubles apart, and the hex gives the exact bits.
  std::snprintf(text, sizeof text, "class %.17g (0x%016" PRIx64 "), reference %.17g (0x%016" PRIx64 ")", got,
                std::bit_cast<uint64_t>(got), want, std::bit_cast<uint64_t>(want));
  return testing::AssertionFailure() << text;
}

// Test signal: white noise with level jumps over many decades, and a few
// exact zeros, so every term of every recursion takes part at some sample.
std::vector<double> Signal(size_t n, uint32_t seed)
{
  std::vector<double> v(n);
  // The seed must not be zero: xorshift from 0 stays 0, and every sample would be silent. The
  // seeds here run from 11 to 16.
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i)
  {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // x >> 11 keeps 21 bits. Dividing by 2^21 gives [0, 2), and subtracting 1 gives [-1, 1).
    const double u = static_cast<double>(x >> 11) / 2097152.0 - 1.0; // [-1, 1)
    // Blocks of 16 samples cycle through the levels 1, 1, 8, 1e-6. For example, samples 32 to 47
    // are scaled by 8 and samples 48 to 63 by 1e-6.
    const double level = (i / 16) % 4 == 3 ? 1e-6 : ((i / 16) % 4 == 2 ? 8.0 : 1.0);
    // Samples 5, 34, 63 and so on are exact zeros.
    v[i] = i % 29 == 5 ? 0.0 : u * level;
  }
  return v;
}

// --------------------------------------------------------------- Biquad

TEST(ReferenceArithmetic, BiquadEveryDesignCoefficientsAndOutput)
{
  const double cutoffs[] = {1e-5, 2.0 / 192000.0, 12.0 / 44100.0, 100.0 / 48000.0, 0.052083333333333336,
                            0.1234567, 0.25, 0.3, 0.4499, 0.4999};
  const double qs[] = {0.05, 0.3, 0.5, 0.707, 1.05, 1.8, 7.5};
  // -0.0 and 0.0 are listed apart because Same compares bits, so a design step that keeps the sign
  // of zero must match too.
  const double gains[] = {-15.0, -7.77, -1e-9, -0.0, 0.0, 1e-9, 0.1, 6.0, 15.0};
  const std::vector<double> x = Signal(48, 11);

  for (int type = 0; type <= 6; ++type)
    for (double cutoff : cutoffs)
      for (double q : qs)
        for (double gain : gains)
        {
          SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << cutoff << " Q " << q << " gain "
                                          << gain);
          Biquad section;
          section.Configure(type, cutoff, q, gain);
          // The first argument is the previous coefficients, here empty. The redesign below passes
          // c, so both sides start each design from the same prior values.
          const ref::BiquadCoefficients c = ref::DesignBiquad({}, type, cutoff, q, gain);
          ASSERT_TRUE(Same(section.mA0, c.a0)) << "a0";
          ASSERT_TRUE(Same(section.mA1, c.a1)) << "a1";
          ASSERT_TRUE(Same(section.mA2, c.a2)) << "a2";
          ASSERT_TRUE(Same(section.mB1, c.b1)) << "b1";
          ASSERT_TRUE(Same(section.mB2, c.b2)) << "b2";

          // Run, redesign in mid-run to the next type's design, run on.
          ref::BiquadState state;
          for (size_t i = 0; i < x.size() / 2; ++i)
            ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c, x[i]))) << "sample " << i;
          // The type wraps from 6 back to 0. The filter state is not reset, so the second half
          // checks that both sides carry their state across the redesign.
          const int next = (type + 1) % 7;
          section.Configure(next, cutoff * 0.5, q, -gain);
          const ref::BiquadCoefficients c2 = ref::DesignBiquad(c, next, cutoff * 0.5, q, -gain);
          for (size_t i = x.size() / 2; i < x.size(); ++i)
            ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c2, x[i]))) << "sample " << i;
        }
}

TEST(ReferenceArithmetic, BiquadUnknownTypeKeepsCoefficientsAndArgumentConstructorDesigns)
{
  for (int type : {7, -1, 100})
  {
    Biquad section;
    section.Configure(kBiquadPeak, 0.1, 0.9, 4.0);
    section.SetType(type);
    // The reference first designs type 4 with the same settings as the section's Configure with
    // kBiquadPeak, then applies the unknown type to that. Matching it means an unknown type leaves
    // the coefficients as they were.
    const ref::BiquadCoefficients c = ref::DesignBiquad(ref::DesignBiquad({}, 4, 0.1, 0.9, 4.0), type, 0.1, 0.9, 4.0);
    EXPECT_TRUE(Same(section.mA0, c.a0) && Same(section.mA1, c.a1) && Same(section.mA2, c.a2) &&
                Same(section.mB1, c.b1) && Same(section.mB2, c.b2))
      << type;
  }
  for (int type = 0; type <= 6; ++type)
  {
    // The constructor taking arguments must give the same coefficients as a default section
    // followed by Configure.
    const Biquad section(type, 0.02, 0.8, -3.0);
    const ref::BiquadCoefficients c = ref::DesignBiquad({}, type, 0.02, 0.8, -3.0);
    EXPECT_TRUE(Same(section.mA0, c.a0) && Same(section.mA1, c.a1) && Same(section.mA2, c.a2) &&
                Same(section.mB1, c.b1) && Same(section.mB2, c.b2))
      << type;
  }
}

// ---------------------------------------------------------------- shelves

TEST(ReferenceArithmetic, HighShelfCoefficientsAndOutput)
{
  const double rates[] = {16000.0, 88200.0, 96000.0, 192000.0, 352800.0, 384000.0, 768000.0};
  // -0.5 and 1.5 lie outside the pot's 0 to 1 travel, so the design is compared there as well.
  const double pots[] = {0.0, 1e-3, 0.25, 1.0 / 3.0, 0.5, 0.75, 0.999, 1.0, -0.5, 1.5};
  const std::vector<double> x = Signal(48, 12);

  for (int selection : {0, 1, 5, -1})
    for (double T : rates)
      for (double p : pots)
      {
        SCOPED_TRACE(testing::Message() << "selection " << selection << " T " << T << " p " << p);
        HighShelfSection section;
        section.UpdateCoefficients(T, p, selection);
        const ref::HighShelfCoefficients c = ref::DesignHighShelf(T, p, selection);
        ASSERT_TRUE(Same(section.mB0, c.b0)) << "b0";
        ASSERT_TRUE(Same(section.mB1, c.b1)) << "b1";
        ASSERT_TRUE(Same(section.mA0, c.a0)) << "a0";
        ASSERT_TRUE(Same(section.mA1, c.a1)) << "a1";

        ref::HighShelfState state;
        for (size_t i = 0; i < x.size() / 2; ++i)
          ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c, x[i]))) << "sample " << i;
        // The redesign mirrors the pot and swaps the selection: 0 becomes 1, and any other becomes
        // 0.
        section.UpdateCoefficients(T, 1.0 - p, selection == 0 ? 1 : 0);
        const ref::HighShelfCoefficients c2 = ref::DesignHighShelf(T, 1.0 - p, selection == 0 ? 1 : 0);
        for (size_t i = x.size() / 2; i < x.size(); ++i)
          ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c2, x[i]))) << "sample " << i;
      }
}

TEST(ReferenceArithmetic, LowShelfCoefficientsAndOutput)
{
  struct Inputs
  {
    double F, P, S;
  };
  std::vector<Inputs> inputs;
  for (double F : {8000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0})
    for (double P : {0.08, 0.1, 0.29, 0.5, 0.71, 0.92, 0.123456789})
      for (double S : {0.0, 0.6, 0.3})
        inputs.push_back({F, P, S});
  // Far outside the plug-in's range, where the small terms reach the
  // coefficients' bits.
  for (double F : {0.0, 1e3, 1e9})
    for (double P : {0.0, 1.0, -2.5, 1e12})
      for (double S : {0.0, 1.0, 1e18})
        inputs.push_back({F, P, S});
  const std::vector<double> x = Signal(48, 13);

  for (const Inputs& in : inputs)
  {
    SCOPED_TRACE(testing::Message() << "F " << in.F << " P " << in.P << " S " << in.S);
    LowShelfSection section;
    section.UpdateCoefficients(in.F, in.P, in.S);
    const ref::LowShelfCoefficients c = ref::DesignLowShelf(in.F, in.P, in.S);
    ASSERT_TRUE(Same(section.mB0, c.b0)) << "b0";
    ASSERT_TRUE(Same(section.mB1, c.b1)) << "b1";
    ASSERT_TRUE(Same(section.mB2, c.b2)) << "b2";
    ASSERT_TRUE(Same(section.mA0, c.a0)) << "a0";
    ASSERT_TRUE(Same(section.mA1, c.a1)) << "a1";
    ASSERT_TRUE(Same(section.mA2, c.a2)) << "a2";
    // Past these bounds the test compares coefficients but runs no samples.
    if (in.F < 8000.0 || in.P < 0.0 || in.P > 1.0 || in.S > 1.0)
      continue; // coefficients only: no stable filter there

    ref::LowShelfState state;
    for (size_t i = 0; i < x.size() / 2; ++i)
      ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c, x[i]))) << "sample " << i;
    // The redesign mirrors P and moves S within 0 to 0.6, keeping the run inside the range where
    // the filter runs.
    section.UpdateCoefficients(in.F, 1.0 - in.P, 0.6 - in.S);
    const ref::LowShelfCoefficients c2 = ref::DesignLowShelf(in.F, 1.0 - in.P, 0.6 - in.S);
    for (size_t i = x.size() / 2; i < x.size(); ++i)
      ASSERT_TRUE(Same(section.Process(x[i]), state.Process(c2, x[i]))) << "sample " << i;
  }
}

// Every constant enters with exactly its published value, the very small
// ones included; some of those cannot reach a coefficient's bits at any input
// (3.3e-36 P S beside 8.5e-22 S and 3.3e-36 P^2 S), so the tables themselves
// are compared too.
TEST(ReferenceArithmetic, ShelfConstantTablesAreThePublishedOnes)
{
  // The high shelf has two sets of 4 by 6 constants. The low shelf has 18 monomials of 6
  // coefficients each.
  for (int r = 0; r < 4; ++r)
    for (int m = 0; m < 6; ++m)
    {
      EXPECT_TRUE(Same(HighShelfSection::kCoeffTable[0][r][m], ref::kHighShelfSetA[r][m])) << "set A " << r << " " << m;
      EXPECT_TRUE(Same(HighShelfSection::kCoeffTable[1][r][m], ref::kHighShelfSetB[r][m])) << "set B " << r << " " << m;
    }
  for (int m = 0; m < 18; ++m)
    for (int c = 0; c < 6; ++c)
      EXPECT_TRUE(Same(LowShelfSection::kCoeffTable[m][c], ref::kLowShelfTable[m][c])) << "monomial " << m << " " << c;
}

// ------------------------------------------------------ half-band filters

TEST(ReferenceArithmetic, HalfbandFirOutputs)
{
  // Impulse, noise at several levels, a constant, an alternating sign, a
  // huge and a tiny level, zero insertion; a Reset in the middle of it.
  std::vector<double> x;
  x.push_back(1.0);
  x.insert(x.end(), 140, 0.0);
  const std::vector<double> noise = Signal(400, 14);
  x.insert(x.end(), noise.begin(), noise.end());
  x.insert(x.end(), 140, 1.0);
  for (int i = 0; i < 140; ++i)
    x.push_back(i % 2 ? -1.0 : 1.0);
  for (int i = 0; i < 140; ++i)
    x.push_back(i % 2 ? 0.0 : noise[static_cast<size_t>(i)] * 1e30);
  for (int i = 0; i < 140; ++i)
    x.push_back(noise[static_cast<size_t>(i)] * 1e-300);

  HalfbandFir fir;
  ref::HalfbandFir129 reference;
  for (size_t i = 0; i < x.size(); ++i)
  {
    // Call 701 falls in the alternating-sign block, which spans calls 682 to 821, so the Reset
    // cuts a running signal.
    if (i == 700)
    {
      fir.Reset();
      reference.Reset();
    }
    ASSERT_TRUE(Same(fir.Process(x[i]), reference.Process(x[i]))) << "call " << i + 1;
  }
}

TEST(ReferenceArithmetic, HalfbandDecimatorOutputs)
{
  const std::vector<double> noise = Signal(600, 15);
  std::vector<std::pair<double, double>> pairs = {{1.0, 0.0}};
  // 40 silent pairs are more than the 33 calls an impulse stays, so each impulse has left before
  // the next input.
  pairs.insert(pairs.end(), 40, {0.0, 0.0});
  pairs.push_back({0.0, 1.0});
  pairs.insert(pairs.end(), 40, {0.0, 0.0});
  for (size_t i = 0; i + 1 < noise.size(); i += 2)
    pairs.push_back({noise[i], noise[i + 1]});
  pairs.insert(pairs.end(), 40, {1.0, 1.0});
  for (size_t i = 0; i < 100; i += 2)
    pairs.push_back({noise[i] * 1e30, noise[i + 1] * 1e-30});

  HalfbandDecimator decimator;
  ref::HalfbandDecimator65 reference;
  for (size_t i = 0; i < pairs.size(); ++i)
  {
    // Pair 301 falls inside the noise, which spans pairs 83 to 382.
    if (i == 300)
    {
      decimator.Reset();
      reference.Reset();
    }
    ASSERT_TRUE(Same(decimator.Process(pairs[i].first, pairs[i].second),
                     reference.Process(pairs[i].first, pairs[i].second)))
      << "call " << i + 1;
  }
}

// ------------------------------------------------ saturator and meter

TEST(ReferenceArithmetic, SaturateOverItsWholeRange)
{
  std::vector<double> v = {0.0, -0.0, 1e-300, -1e-300, 1e-8, 0.1, -0.1, 1.0, -1.0, 3.0, 1e10, -1e10, 1e300};
  // This sweeps -20 to 20 in steps of 0.005. i % 7 keeps the sign of i in C++, so the nudge stays
  // within ±6e-7 and moves points off the exact grid.
  for (int i = -4000; i <= 4000; ++i)
    v.push_back(i * 0.005 + 1e-7 * (i % 7));
  for (double x : v)
    ASSERT_TRUE(Same(Saturate(x), ref::Saturate(x))) << x;
}

TEST(ReferenceArithmetic, MeterEnvelopeAtEveryRate)
{
  const std::vector<double> noise = Signal(3000, 16);
  for (double fs : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
  {
    SCOPED_TRACE(fs);
    // Both envelopes update their state through the reference. Starting both at 1.0 means the
    // first calls take the falling path.
    double state = 1.0, refState = 1.0;
    for (size_t i = 0; i < noise.size(); ++i)
    {
      // Rising, falling and an input exactly at the state's magnitude.
      const double input = i % 500 == 250 ? -refState : (i < 1500 ? noise[i] : noise[i] * 1e-3);
      ASSERT_TRUE(Same(MeterEnvelope(state, input, fs), ref::MeterEnvelope(refState, input, fs))) << i;
      // The states are compared as well, since equal outputs alone would not show that the next
      // call starts from the same value.
      ASSERT_TRUE(Same(state, refState)) << i;
    }
  }
}

} // namespace
