#pragma once

// The recursive sections of both channels in the two lanes of one SSE2
// register (lane 0 left, lane 1 right): each class holds a pair of sections'
// coefficients and states in registers over a pass and runs, per lane, the
// section's own Step, the operations of its Process in the same order (the
// rules of exactness stand at the head of HalfbandPasses.h). Audio thread.

#include "Biquad.h"
#include "HighShelfSection.h"
#include "LowShelfSection.h"

#if !defined(__SSE2__)
#error "the sections in lanes use SSE2, the x86-64 baseline"
#endif
#include <emmintrin.h>

namespace velm
{

// Rounds to the nearest 32-bit float and widens back, lane by lane (ties to
// even, as the scalar conversion): the chain's fixed precision points
// between stages.
inline __m128d F2(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// Lane 0 the left channel's value, lane 1 the right one's.
inline __m128d Pair(double left, double right) { return _mm_set_pd(right, left); }
// And back.
inline void Unpair(__m128d v, double& left, double& right)
{
  _mm_storel_pd(&left, v);
  _mm_storeh_pd(&right, v);
}

struct BiquadLanes
{
  __m128d a0, a1, a2, b1, b2, z1, z2;
  explicit BiquadLanes(const Biquad (&s)[2])
    : a0(Pair(s[0].mA0, s[1].mA0)), a1(Pair(s[0].mA1, s[1].mA1)), a2(Pair(s[0].mA2, s[1].mA2)),
      b1(Pair(s[0].mB1, s[1].mB1)), b2(Pair(s[0].mB2, s[1].mB2)), z1(Pair(s[0].mZ1, s[1].mZ1)),
      z2(Pair(s[0].mZ2, s[1].mZ2))
  {
  }
  __m128d Process(__m128d x) { return Biquad::Step(x, a0, a1, a2, b1, b2, z1, z2); }
  void Store(Biquad (&s)[2]) const
  {
    Unpair(z1, s[0].mZ1, s[1].mZ1);
    Unpair(z2, s[0].mZ2, s[1].mZ2);
  }
};

struct LowShelfLanes
{
  __m128d b0, b1, b2, a0, a1, a2, x1, x2, y1, y2;
  explicit LowShelfLanes(const LowShelfSection (&s)[2])
    : b0(Pair(s[0].mB0, s[1].mB0)), b1(Pair(s[0].mB1, s[1].mB1)), b2(Pair(s[0].mB2, s[1].mB2)),
      a0(Pair(s[0].mA0, s[1].mA0)), a1(Pair(s[0].mA1, s[1].mA1)), a2(Pair(s[0].mA2, s[1].mA2)),
      x1(Pair(s[0].mX1, s[1].mX1)), x2(Pair(s[0].mX2, s[1].mX2)), y1(Pair(s[0].mY1, s[1].mY1)),
      y2(Pair(s[0].mY2, s[1].mY2))
  {
  }
  __m128d Process(__m128d x) { return LowShelfSection::Step(x, b0, b1, b2, a0, a1, a2, x1, x2, y1, y2); }
  void Store(LowShelfSection (&s)[2]) const
  {
    Unpair(x1, s[0].mX1, s[1].mX1);
    Unpair(x2, s[0].mX2, s[1].mX2);
    Unpair(y1, s[0].mY1, s[1].mY1);
    Unpair(y2, s[0].mY2, s[1].mY2);
  }
};

struct HighShelfLanes
{
  __m128d b0, b1, a0, a1, x1, y1;
  explicit HighShelfLanes(const HighShelfSection (&s)[2])
    : b0(Pair(s[0].mB0, s[1].mB0)), b1(Pair(s[0].mB1, s[1].mB1)), a0(Pair(s[0].mA0, s[1].mA0)),
      a1(Pair(s[0].mA1, s[1].mA1)), x1(Pair(s[0].mX1, s[1].mX1)), y1(Pair(s[0].mY1, s[1].mY1))
  {
  }
  __m128d Process(__m128d x) { return HighShelfSection::Step(x, b0, b1, a0, a1, x1, y1); }
  void Store(HighShelfSection (&s)[2]) const
  {
    Unpair(x1, s[0].mX1, s[1].mX1);
    Unpair(y1, s[0].mY1, s[1].mY1);
  }
};

} // namespace velm
