#pragma once

// Frequency responses evaluated from a section's coefficients at
// z = e^{j 2 pi f}, f being the frequency over the rate the section runs at.

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "Biquad.h"
#include "HighShelfSection.h"
#include "LowShelfSection.h"

namespace velm_test_support
{
using Complex = std::complex<double>;

inline Complex ZInverse(double fNorm)
{
  const double w = 2.0 * std::numbers::pi * fNorm;
  return std::polar(1.0, -w);
}

// Biquad: numerator a, feedback b, leading denominator 1.
inline Complex Response(const Biquad& s, double fNorm)
{
  const Complex z1 = ZInverse(fNorm);
  const Complex z2 = z1 * z1;
  return (s.mA0 + s.mA1 * z1 + s.mA2 * z2) / (1.0 + s.mB1 * z1 + s.mB2 * z2);
}

// Fitted sections: numerator b, denominator a, not normalised.
inline Complex Response(const HighShelfSection& s, double fNorm)
{
  const Complex z1 = ZInverse(fNorm);
  return (s.mB0 + s.mB1 * z1) / (s.mA0 + s.mA1 * z1);
}

inline Complex Response(const LowShelfSection& s, double fNorm)
{
  const Complex z1 = ZInverse(fNorm);
  const Complex z2 = z1 * z1;
  return (s.mB0 + s.mB1 * z1 + s.mB2 * z2) / (s.mA0 + s.mA1 * z1 + s.mA2 * z2);
}

// FIR from its impulse response h[0..N-1].
inline Complex Response(const std::vector<double>& h, double fNorm)
{
  Complex sum = 0.0;
  for (std::size_t n = 0; n < h.size(); ++n)
    sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * fNorm * static_cast<double>(n));
  return sum;
}

template <typename Section>
double MagnitudeDb(const Section& s, double fNorm)
{
  return 20.0 * std::log10(std::abs(Response(s, fNorm)));
}

inline double Db(double linear) { return 20.0 * std::log10(linear); }

}  // namespace velm_test_support
