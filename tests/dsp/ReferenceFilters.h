#pragma once

// Reference arithmetic of the engine, written out once more from the filter
// formulas, constant tables and stated orders of operations, without using the
// engine's classes or their tables. The exactness tests compare the classes
// with these bit for bit, so that a changed constant, a changed order of
// summation, a rounded pi or a moved factor fails at the class that has it.
//
// Where the formulas fix the order, these follow it to the letter:
// left-to-right evaluation of every written sum and product ("1 + K/Q + K^2"
// is (1 + K/Q) + K^2). The fitted shelves leave the order of their polynomial
// terms open; this engine sums the terms in table order (the rows below, top to
// bottom, each constant times its monomial) with the monomials multiplied left
// to right (F^2 P S is ((F F) P) S), and the references do the same.

#include <cmath>

namespace velm_reference
{

// ------------------------------------------------------------------ Biquad
// H(z) = (a0 + a1 z^-1 + a2 z^-2) / (1 + b1 z^-1 + b2 z^-2), transposed direct form II.

struct BiquadCoefficients
{
  double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
};

enum BiquadDesign
{
  kLowpass = 0,
  kHighpass = 1,
  kBandpass = 2,
  kNotch = 3,
  kPeak = 4,
  kLowShelf = 5,
  kHighShelf = 6,
};

// Types outside 0..6 keep the previous coefficients (passed in as c).
inline BiquadCoefficients DesignBiquad(BiquadCoefficients c, int type, double cutoff, double Q, double gainDb)
{
  const double pi = 3.141592653589793;
  const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
  const double K = std::tan(pi * cutoff);
  const double K2 = K * K;
  const double W = (V / Q) * K;
  const bool boost = gainDb >= 0.0;
  double n = 0.0;
  switch (type)
  {
  case kLowpass:
    n = 1.0 / (1.0 + K / Q + K2);
    c = {K2 * n, 2.0 * K2 * n, K2 * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n};
    break;
  case kHighpass:
    n = 1.0 / (1.0 + K / Q + K2);
    c = {n, -2.0 * n, n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n};
    break;
  case kBandpass:
    n = 1.0 / (1.0 + K / Q + K2);
    c = {(K / Q) * n, 0.0, -(K / Q) * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n};
    break;
  case kNotch:
    n = 1.0 / (1.0 + K / Q + K2);
    c = {(1.0 + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n};
    break;
  case kPeak:
    if (boost)
    {
      n = 1.0 / (1.0 + K / Q + K2);
      c = {(1.0 + W + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 - W + K2) * n, 2.0 * (K2 - 1.0) * n,
           (1.0 - K / Q + K2) * n};
    }
    else
    {
      n = 1.0 / (1.0 + W + K2);
      c = {(1.0 + K / Q + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n, 2.0 * (K2 - 1.0) * n,
           (1.0 - W + K2) * n};
    }
    break;
  case kLowShelf:
    if (boost)
    {
      n = 1.0 / (1.0 + K / Q + K2);
      c = {(1.0 + W + V * K2) * n, 2.0 * (V * K2 - 1.0) * n, (1.0 - W + V * K2) * n, 2.0 * (K2 - 1.0) * n,
           (1.0 - K / Q + K2) * n};
    }
    else
    {
      n = 1.0 / (1.0 + W + V * K2);
      c = {(1.0 + K / Q + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n, 2.0 * (V * K2 - 1.0) * n,
           (1.0 - W + V * K2) * n};
    }
    break;
  case kHighShelf:
    if (boost)
    {
      n = 1.0 / (1.0 + K / Q + K2);
      c = {(V + W + K2) * n, 2.0 * (K2 - V) * n, (V - W + K2) * n, 2.0 * (K2 - 1.0) * n,
           (1.0 - K / Q + K2) * n};
    }
    else
    {
      n = 1.0 / (V + W + K2);
      c = {(1.0 + K / Q + K2) * n, 2.0 * (K2 - 1.0) * n, (1.0 - K / Q + K2) * n, 2.0 * (K2 - V) * n,
           (V - W + K2) * n};
    }
    break;
  default: break;
  }
  return c;
}

struct BiquadState
{
  double z1 = 0.0, z2 = 0.0;

  double Process(const BiquadCoefficients& c, double x)
  {
    const double y = c.a0 * x + z1;
    z1 = (c.a1 * x + z2) - c.b1 * y;
    z2 = c.a2 * x - c.b2 * y;
    return y;
  }
};

// ------------------------------------------------------- fitted high shelf
// H(z) = (b0 + b1 z^-1) / (a0 + a1 z^-1), not normalised. Monomials 1, p, p^2,
// T, T p, T p^2; rows b0, b1, a0, a1.

inline constexpr double kHighShelfSetA[4][6] = {
  {-0.131162119674711, 5.53894639448159e-16, -5.53894639448159e-16, -2.9904963285834e-5, 2.22975603447008e-5, 2.62324239349419e-6},
  {-0.131162119674711, 5.53894639448159e-16, -5.53894639448159e-16, 2.9904963285834e-5, -2.22975603447008e-5, -2.62324239349419e-6},
  {0.131164742917104, -5.53905717340948e-16, 5.53905717340948e-16, 4.98450943887734e-6, 2.7544097596537e-5, -2.62329485834206e-6},
  {0.131164742917104, -5.53905717340948e-16, 5.53905717340948e-16, -4.98450943887734e-6, -2.7544097596537e-5, 2.62329485834206e-6},
};
inline constexpr double kHighShelfSetB[4][6] = {
  {-0.243110121460244, 1.02664849734342e-15, -1.02664849734342e-15, -2.60516806156797e-5, 1.94244987046735e-5, 2.28523514172628e-6},
  {-0.243110121460244, 1.02664849734342e-15, -1.02664849734342e-15, 2.60516806156797e-5, -1.94244987046735e-5, -2.28523514172628e-6},
  {0.243114983662674, -1.02666903031337e-15, 1.02666903031337e-15, 4.34225070555381e-6, 2.39950146928289e-5, -2.28528084642911e-6},
  {0.243114983662674, -1.02666903031337e-15, 1.02666903031337e-15, -4.34225070555381e-6, -2.39950146928289e-5, 2.28528084642911e-6},
};

struct HighShelfCoefficients
{
  double b0 = 0.0, b1 = 0.0, a0 = 0.0, a1 = 0.0;
};

inline HighShelfCoefficients DesignHighShelf(double T, double p, int selection)
{
  const auto& set = selection == 0 ? kHighShelfSetA : kHighShelfSetB;
  const double pp = p * p;
  const auto row = [&](int r) {
    const double* k = set[r];
    return k[0] * 1.0 + k[1] * p + k[2] * pp + k[3] * T + k[4] * (T * p) + k[5] * (T * pp);
  };
  return {row(0), row(1), row(2), row(3)};
}

struct HighShelfState
{
  double x1 = 0.0, y1 = 0.0;

  double Process(const HighShelfCoefficients& c, double x)
  {
    const double y = ((c.b1 * x1 + c.b0 * x) - c.a1 * y1) / c.a0;
    x1 = x;
    y1 = y;
    return y;
  }
};

// -------------------------------------------------------- fitted low shelf
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2), not normalised.
// One row per monomial F^i P^j S^k, one column per coefficient.

inline constexpr double kLowShelfTable[18][6] = {
  // b0, b1, b2, a0, a1, a2
  /* 1       */ {-0.00142629647239329, -0.00285259294478657, -0.00142629647239329, 0.0156894323519028, 0.0313788647038057, 0.0156894323519028},
  /* S       */ {0, 0, 0, 8.45622943383448e-22, 1.6912458867669e-21, 8.45622943383448e-22},
  /* P       */ {-0.0142629647239329, -0.0285259294478657, -0.0142629647239329, -0.0142629647239329, -0.0285259294478657, -0.0142629647239329},
  /* P S     */ {0, 0, 0, -3.31433903598115e-36, -6.62867807196231e-36, -3.31433903598115e-36},
  /* P^2     */ {0, 0, 0, 7.41296650959823e-22, 1.48259330191965e-21, 7.41296650959823e-22},
  /* P^2 S   */ {0, 0, 0, 3.31433903598115e-36, 6.62867807196231e-36, 3.31433903598115e-36},
  /* F       */ {-2.45651611958885e-5, 0, 2.45651611958885e-5, 2.45656524991124e-5, 0, -2.45656524991124e-5},
  /* F S     */ {2.32771584294584e-5, 0, -2.32771584294584e-5, -2.3277623972627e-5, 0, 2.3277623972627e-5},
  /* F P     */ {-1.93976320245478e-6, 0, 1.93976320245478e-6, 1.93980199771881e-6, 0, -1.93980199771881e-6},
  /* F P S   */ {-8.21093560549716e-20, 0, 8.21093560549716e-20, 1.003577042751e-19, 0, -1.003577042751e-19},
  /* F P^2   */ {1.93976320245477e-6, 0, -1.93976320245477e-6, -1.93980199771882e-6, 0, 1.93980199771882e-6},
  /* F P^2 S */ {9.12326178388574e-20, 0, -9.12326178388574e-20, -9.12344424912141e-20, 0, 9.12344424912141e-20},
  /* F^2     */ {-2.76206761923954e-10, 5.52413523847908e-10, -2.76206761923954e-10, 2.76212286059192e-10, -5.52424572118385e-10, 2.76212286059192e-10},
  /* F^2 S   */ {2.63807795533862e-10, -5.27615591067725e-10, 2.63807795533862e-10, -2.63813071689773e-10, 5.27626143379546e-10, -2.63813071689773e-10},
  /* F^2 P   */ {-2.63807795533849e-11, 5.27615591067699e-11, -2.63807795533849e-11, 2.6381307168976e-11, -5.2762614337952e-11, 2.6381307168976e-11},
  /* F^2 P S */ {-1.24076360260846e-24, 2.48152720521692e-24, -1.24076360260846e-24, 1.24078841788051e-24, -2.48157683576102e-24, 1.24078841788051e-24},
  /* F^2 P^2 */ {2.63807795533849e-11, -5.27615591067699e-11, 2.63807795533849e-11, -2.6381307168976e-11, 5.2762614337952e-11, -2.6381307168976e-11},
  /* F^2P^2S */ {1.24076360260846e-24, -2.48152720521692e-24, 1.24076360260846e-24, -1.24078841788051e-24, 2.48157683576102e-24, -1.24078841788051e-24},
};

struct LowShelfCoefficients
{
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, a0 = 0.0, a1 = 0.0, a2 = 0.0;
};

inline LowShelfCoefficients DesignLowShelf(double F, double P, double S)
{
  const double FF = F * F, PP = P * P;
  const double monomial[18] = {
    1.0, S, P, P * S, PP, PP * S,
    F, F * S, F * P, F * P * S, F * PP, F * PP * S,
    FF, FF * S, FF * P, FF * P * S, FF * PP, FF * PP * S,
  };
  double sum[6];
  for (int c = 0; c < 6; ++c)
  {
    sum[c] = kLowShelfTable[0][c] * monomial[0];
    for (int m = 1; m < 18; ++m)
      sum[c] = sum[c] + kLowShelfTable[m][c] * monomial[m];
  }
  return {sum[0], sum[1], sum[2], sum[3], sum[4], sum[5]};
}

struct LowShelfState
{
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

  double Process(const LowShelfCoefficients& c, double x)
  {
    const double y = ((((c.b1 * x1 + c.b0 * x) + c.b2 * x2) - c.a1 * y1) - c.a2 * y2) / c.a0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// ------------------------------------------------- half-band FIR, 129 taps
// Taps c[0]..c[64]: zero at every even k but c[64] = 0.5; the odd ones below.

inline constexpr double kFirOddTaps[32] = {
  -0.000005, 0.000012, -0.000025, 0.000045, -0.000075, 0.000118, -0.000180, 0.000264,
  -0.000377, 0.000524, -0.000713, 0.000954, -0.001255, 0.001627, -0.002082, 0.002635,
  -0.003301, 0.004099, -0.005051, 0.006187, -0.007542, 0.009163, -0.011119, 0.013505,
  -0.016470, 0.020254, -0.025272, 0.032309, -0.043056, 0.061915, -0.105047, 0.317956,
};

inline double FirTap(int k) { return k == 64 ? 0.5 : (k % 2 ? kFirOddTaps[k / 2] : 0.0); }

struct HalfbandFir129
{
  double offset = 1e-15; // sign flips before every call
  double line[129] = {}; // newest first

  void Reset()
  {
    for (double& v : line)
      v = 0.0;
  }

  double Process(double s)
  {
    offset = -offset;
    const double d = offset;
    for (int i = 128; i >= 1; --i)
      line[i] = line[i - 1];
    line[0] = s + d;
    double y = FirTap(0) * (line[0] + line[128]);
    for (int k = 1; k <= 63; ++k)
      y = y + FirTap(k) * (line[k] + line[128 - k]);
    y = y + 0.5 * line[64];
    return y - d;
  }
};

// --------------------------------------------- half-band decimator, 65 taps

inline constexpr double kDecimatorOddTaps[16] = {
  -0.000016, 0.000067, -0.000189, 0.000438, -0.000891, 0.001653, -0.002862, 0.004690,
  -0.007364, 0.011189, -0.016631, 0.024500, -0.036479, 0.056928, -0.101933, 0.316897,
};

inline double DecimatorTap(int k) { return k == 32 ? 0.5 : (k % 2 ? kDecimatorOddTaps[k / 2] : 0.0); }

struct HalfbandDecimator65
{
  double line[65] = {}; // sub-samples, newest first

  void Reset()
  {
    for (double& v : line)
      v = 0.0;
  }

  // a, b: first and second sub-sample of the frame.
  double Process(double a, double b)
  {
    double w[65];
    w[0] = a;
    for (int j = 1; j <= 64; ++j)
      w[j] = line[j - 1];
    double y = DecimatorTap(0) * (w[0] + w[64]);
    for (int k = 1; k <= 31; ++k)
      y = y + DecimatorTap(k) * (w[k] + w[64 - k]);
    y = y + 0.5 * w[32];
    for (int j = 64; j >= 2; --j)
      line[j] = line[j - 2];
    line[1] = a;
    line[0] = b;
    return y + y;
  }
};

// ------------------------------------------------ saturator and meter

inline double Saturate(double v)
{
  return v - (0.03 * std::tanh((v * v) * v) + 1e-5 * std::tanh(v * v));
}

inline double MeterEnvelope(double& state, double input, double fs)
{
  const double k = std::exp(-4.60517018599 / (fs * 0.3));
  double a = std::fabs(input);
  if (a > state)
    a = a * 1.0125;
  else
    a = a * 0.9875;
  state = (state - a) * k + a;
  return state;
}

} // namespace velm_reference
