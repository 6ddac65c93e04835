#pragma once

// Soft saturation curve of the input stage, 64-bit.
//
//   Saturate(v) = v - (0.03 tanh(v^3) + 1e-5 tanh(v^2))
//
// The odd term bends peaks down (1.0 -> 0.97714456); the even term gives a loud
// signal a small negative offset that the following high-pass removes. At low
// level the curve is nearly transparent (0.1 -> 0.09996990).
//
// Thread: audio thread.

#include <cmath>

inline double Saturate(double v)
{
  constexpr double kOddDepth = 0.03;  // weight of the odd (peak-bending) term
  constexpr double kEvenDepth = 1e-5; // weight of the even (offset) term
  const double v2 = v * v;
  const double v3 = v2 * v;
  return v - (kOddDepth * std::tanh(v3) + kEvenDepth * std::tanh(v2));
}
