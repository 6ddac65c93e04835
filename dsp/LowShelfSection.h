#pragma once

// Second-order low shelf fitted to an analogue tone-control circuit.
//
//   H(z) = (mB0 + mB1 z^-1 + mB2 z^-2) / (mA0 + mA1 z^-1 + mA2 z^-2)
//
// b is the numerator, a the denominator (the opposite of Biquad). Each
// coefficient is a fixed polynomial in the sample rate F (Hz), the pot
// position P (0.08 = full cut, 0.5 = flat, 0.92 = full boost, about +15 dB at
// DC) and the corner switch S (0.0, or 0.6 for the higher corner).
// Coefficients are not normalised, so every output is divided by mA0. The
// section inverts polarity at every setting (-0.99998 when flat).
//
// A new section is all zeros (mA0 = 0): design it before the first Process.
// A design writes only coefficients; the history carries over every redesign
// and is cleared only at construction.
//
// Stable for P in 0.08..0.92, S in {0, 0.6} and F from 8 kHz to 384 kHz.
// Thread: design and Process on the audio thread.

class LowShelfSection
{
public:
  // Coefficient polynomials: one row per monomial F^i P^j S^k, one column per
  // coefficient (mB0, mB1, mB2, mA0, mA1, mA2), exact as fitted (15
  // significant digits). Every constant enters with exactly this value, the
  // tiny ones included; 0 marks a monomial that the coefficient lacks.
  static constexpr int kNumMonomials = 18;
  static constexpr int kNumCoeffs = 6;
  static constexpr double kCoeffTable[kNumMonomials][kNumCoeffs] = {
    /* 1        */ {-0.00142629647239329, -0.00285259294478657, -0.00142629647239329, 0.0156894323519028, 0.0313788647038057, 0.0156894323519028},
    /* S        */ {0.0, 0.0, 0.0, 8.45622943383448e-22, 1.6912458867669e-21, 8.45622943383448e-22},
    /* P        */ {-0.0142629647239329, -0.0285259294478657, -0.0142629647239329, -0.0142629647239329, -0.0285259294478657, -0.0142629647239329},
    /* P S      */ {0.0, 0.0, 0.0, -3.31433903598115e-36, -6.62867807196231e-36, -3.31433903598115e-36},
    /* P^2      */ {0.0, 0.0, 0.0, 7.41296650959823e-22, 1.48259330191965e-21, 7.41296650959823e-22},
    /* P^2 S    */ {0.0, 0.0, 0.0, 3.31433903598115e-36, 6.62867807196231e-36, 3.31433903598115e-36},
    /* F        */ {-2.45651611958885e-5, 0.0, 2.45651611958885e-5, 2.45656524991124e-5, 0.0, -2.45656524991124e-5},
    /* F S      */ {2.32771584294584e-5, 0.0, -2.32771584294584e-5, -2.3277623972627e-5, 0.0, 2.3277623972627e-5},
    /* F P      */ {-1.93976320245478e-6, 0.0, 1.93976320245478e-6, 1.93980199771881e-6, 0.0, -1.93980199771881e-6},
    /* F P S    */ {-8.21093560549716e-20, 0.0, 8.21093560549716e-20, 1.003577042751e-19, 0.0, -1.003577042751e-19},
    /* F P^2    */ {1.93976320245477e-6, 0.0, -1.93976320245477e-6, -1.93980199771882e-6, 0.0, 1.93980199771882e-6},
    /* F P^2 S  */ {9.12326178388574e-20, 0.0, -9.12326178388574e-20, -9.12344424912141e-20, 0.0, 9.12344424912141e-20},
    /* F^2      */ {-2.76206761923954e-10, 5.52413523847908e-10, -2.76206761923954e-10, 2.76212286059192e-10, -5.52424572118385e-10, 2.76212286059192e-10},
    /* F^2 S    */ {2.63807795533862e-10, -5.27615591067725e-10, 2.63807795533862e-10, -2.63813071689773e-10, 5.27626143379546e-10, -2.63813071689773e-10},
    /* F^2 P    */ {-2.63807795533849e-11, 5.27615591067699e-11, -2.63807795533849e-11, 2.6381307168976e-11, -5.2762614337952e-11, 2.6381307168976e-11},
    /* F^2 P S  */ {-1.24076360260846e-24, 2.48152720521692e-24, -1.24076360260846e-24, 1.24078841788051e-24, -2.48157683576102e-24, 1.24078841788051e-24},
    /* F^2 P^2  */ {2.63807795533849e-11, -5.27615591067699e-11, 2.63807795533849e-11, -2.6381307168976e-11, 5.2762614337952e-11, -2.6381307168976e-11},
    /* F^2 P^2 S*/ {1.24076360260846e-24, -2.48152720521692e-24, 1.24076360260846e-24, -1.24078841788051e-24, 2.48157683576102e-24, -1.24078841788051e-24},
  };

  LowShelfSection() = default;

  // F: host sample rate, Hz. P: pot position. S: corner switch value.
  void UpdateCoefficients(double F, double P, double S)
  {
    const double F2 = F * F;
    const double P2 = P * P;
    // Same order as the rows of kCoeffTable.
    const double m[kNumMonomials] = {
      1.0,    S,          P,          P * S,          P2,          P2 * S,
      F,      F * S,      F * P,      F * P * S,      F * P2,      F * P2 * S,
      F2,     F2 * S,     F2 * P,     F2 * P * S,     F2 * P2,     F2 * P2 * S,
    };
    double c[kNumCoeffs];
    for (int j = 0; j < kNumCoeffs; ++j)
    {
      double sum = kCoeffTable[0][j] * m[0];
      for (int i = 1; i < kNumMonomials; ++i)
        sum = sum + kCoeffTable[i][j] * m[i];
      c[j] = sum;
    }
    mB0 = c[0];
    mB1 = c[1];
    mB2 = c[2];
    mA0 = c[3];
    mA1 = c[4];
    mA2 = c[5];
  }

  double Process(double x) { return Step(x, mB0, mB1, mB2, mA0, mA1, mA2, mX1, mX2, mY1, mY2); }

  // The operations of one sample in their order, over any sample type with
  // the arithmetic operators (a double, or vector lanes; see Biquad::Step).
  template <typename T>
  static T Step(T x, T b0, T b1, T b2, T a0, T a1, T a2, T& x1, T& x2, T& y1, T& y2)
  {
    const T y = ((((b1 * x1 + b0 * x) + b2 * x2) - a1 * y1) - a2 * y2) / a0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  // History
  double mX1 = 0.0;  // previous input sample
  double mX2 = 0.0;  // input two samples back
  double mY1 = 0.0;  // previous output sample
  double mY2 = 0.0;  // output two samples back

  // Coefficients (not normalised)
  double mA0 = 0.0;  // denominator, output now
  double mA1 = 0.0;  // denominator, output one back
  double mA2 = 0.0;  // denominator, output two back
  double mB0 = 0.0;  // numerator, input now
  double mB1 = 0.0;  // numerator, input one back
  double mB2 = 0.0;  // numerator, input two back
};
