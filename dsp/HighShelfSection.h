#pragma once

// First-order high shelf fitted to an analogue tone-control circuit.
//
//   H(z) = (mB0 + mB1 z^-1) / (mA0 + mA1 z^-1)
//
// b is the numerator, a the denominator (the opposite of Biquad). The design is
// no cutoff/Q/gain formula: each coefficient is a fixed polynomial in the rate
// T the section runs at (Hz) and the pot position p (0..1; 0 = full boost,
// about +15 dB at 20 kHz, 0.5 = flat, 1 = full cut). Coefficients are kept as
// the polynomials give them, not normalised, so every output is divided by mA0.
// The section inverts polarity at every setting (-0.99998 when flat).
//
// A new section is all zeros (mA0 = 0): design it before the first Process.
// A design writes only coefficients; the history carries over every redesign
// and is cleared only at construction.
//
// Stable for p in 0..1 and T from 16 kHz to 768 kHz (mA0 > 0.09).
// Thread: design and Process on the audio thread.

#include <cstdint>

class HighShelfSection
{
public:
  // Coefficient polynomials: each row holds the constants of the monomials
  // 1, p, p^2, T, T*p, T*p^2, exact as fitted (15 significant digits).
  // Set A is the lower corner (selection 0), set B the higher one.
  // Rows: mB0, mB1, mA0, mA1.
  static constexpr int kNumMonomials = 6;
  static constexpr int kNumCoeffs = 4;
  static constexpr double kCoeffTable[2][kNumCoeffs][kNumMonomials] = {
    // set A
    {
      {-0.131162119674711, 5.53894639448159e-16, -5.53894639448159e-16, -2.9904963285834e-5, 2.22975603447008e-5, 2.62324239349419e-6},
      {-0.131162119674711, 5.53894639448159e-16, -5.53894639448159e-16, 2.9904963285834e-5, -2.22975603447008e-5, -2.62324239349419e-6},
      {0.131164742917104, -5.53905717340948e-16, 5.53905717340948e-16, 4.98450943887734e-6, 2.7544097596537e-5, -2.62329485834206e-6},
      {0.131164742917104, -5.53905717340948e-16, 5.53905717340948e-16, -4.98450943887734e-6, -2.7544097596537e-5, 2.62329485834206e-6},
    },
    // set B
    {
      {-0.243110121460244, 1.02664849734342e-15, -1.02664849734342e-15, -2.60516806156797e-5, 1.94244987046735e-5, 2.28523514172628e-6},
      {-0.243110121460244, 1.02664849734342e-15, -1.02664849734342e-15, 2.60516806156797e-5, -1.94244987046735e-5, -2.28523514172628e-6},
      {0.243114983662674, -1.02666903031337e-15, 1.02666903031337e-15, 4.34225070555381e-6, 2.39950146928289e-5, -2.28528084642911e-6},
      {0.243114983662674, -1.02666903031337e-15, 1.02666903031337e-15, -4.34225070555381e-6, -2.39950146928289e-5, 2.28528084642911e-6},
    },
  };

  HighShelfSection() = default;

  // T: the rate the section runs at, Hz (twice the host rate in the plug-in).
  // p: pot position 0..1. selection: 0 chooses set A, any other value set B.
  void UpdateCoefficients(double T, double p, std::int32_t selection)
  {
    const auto& set = kCoeffTable[selection == 0 ? 0 : 1];
    const double m[kNumMonomials] = {1.0, p, p * p, T, T * p, T * (p * p)};
    mB0 = Evaluate(set[0], m);
    mB1 = Evaluate(set[1], m);
    mA0 = Evaluate(set[2], m);
    mA1 = Evaluate(set[3], m);
  }

  double Process(double x) { return Step(x, mB0, mB1, mA0, mA1, mX1, mY1); }

  // The operations of one sample in their order, over any sample type with
  // the arithmetic operators (a double, or vector lanes; see Biquad::Step).
  template <typename T>
  static T Step(T x, T b0, T b1, T a0, T a1, T& x1, T& y1)
  {
    const T y = ((b1 * x1 + b0 * x) - a1 * y1) / a0;
    x1 = x;
    y1 = y;
    return y;
  }

  // History
  double mX1 = 0.0;  // previous input sample
  double mY1 = 0.0;  // previous output sample

  // Coefficients (not normalised)
  double mA0 = 0.0;  // denominator, current output
  double mA1 = 0.0;  // denominator, previous output
  double mB0 = 0.0;  // numerator, current input
  double mB1 = 0.0;  // numerator, previous input

private:
  // Sum of constant x monomial, in table order.
  static double Evaluate(const double (&row)[kNumMonomials], const double (&m)[kNumMonomials])
  {
    double sum = row[0] * m[0];
    for (int i = 1; i < kNumMonomials; ++i)
      sum = sum + row[i] * m[i];
    return sum;
  }
};
