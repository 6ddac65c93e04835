#pragma once

// 129-tap linear-phase half-band low-pass FIR, one sample in, one out.
// Used at twice the host rate as the oversampling interpolator and as the
// anti-alias filter after the saturator. Gain 0.5 at a quarter of the rate it
// runs at, delay 64 calls.
//
// The delay line is a plain array shifted by one place per call (entry 0 the
// newest); symmetric taps are folded, one multiplication per pair, every pair
// summed in fixed order, zero taps included, so the work per call is constant.
//
// Each input enters the line with a 1e-15 offset whose sign flips on every
// call, and the call's offset is taken off the output again: silence leaves
// values near 1e-15 in the line instead of subnormals. Reset clears the line
// and the tap table but keeps the offset, sign included.
//
// Thread: Process on the audio thread; Reset from the processor reset.

#include <array>

class HalfbandFir
{
public:
  static constexpr int kNumTaps = 129;
  static constexpr int kCentre = 64;
  static constexpr int kDelayCalls = kCentre; // linear phase: the centre tap's place

  // Taps c[0]..c[64]; c[k] also serves line entry 128 - k. Even taps are zero
  // but the centre. Six decimals as designed.
  static constexpr std::array<double, kCentre + 1> kTaps = {
    0.0, -0.000005, 0.0, 0.000012, 0.0, -0.000025, 0.0, 0.000045,
    0.0, -0.000075, 0.0, 0.000118, 0.0, -0.000180, 0.0, 0.000264,
    0.0, -0.000377, 0.0, 0.000524, 0.0, -0.000713, 0.0, 0.000954,
    0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0, 0.002635,
    0.0, -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187,
    0.0, -0.007542, 0.0, 0.009163, 0.0, -0.011119, 0.0, 0.013505,
    0.0, -0.016470, 0.0, 0.020254, 0.0, -0.025272, 0.0, 0.032309,
    0.0, -0.043056, 0.0, 0.061915, 0.0, -0.105047, 0.0, 0.317956,
    0.5,
  };

  HalfbandFir() { Reset(); }

  double Process(double s)
  {
    mDenormalOffset = -mDenormalOffset;
    const double d = mDenormalOffset;

    for (int k = 0; k <= kCentre; ++k)
      mCoeffs[k] = kTaps[k];

    for (int i = kNumTaps - 1; i >= 1; --i)
      mDelay[i] = mDelay[i - 1];
    mDelay[0] = s + d;

    double y = mCoeffs[0] * (mDelay[0] + mDelay[kNumTaps - 1]);
    for (int k = 1; k < kCentre; ++k)
      y = y + mCoeffs[k] * (mDelay[k] + mDelay[kNumTaps - 1 - k]);
    y = y + mCoeffs[kCentre] * mDelay[kCentre];

    return y - d;
  }

  // Clears the line and the tap table; the offset and its sign stay.
  void Reset()
  {
    mDelay.fill(0.0);
    mCoeffs.fill(0.0);
  }

  double mDenormalOffset = 1e-15;         // magnitude fixed, sign flips every call
  std::array<double, kNumTaps> mDelay{};  // input + offset, entry 0 newest, 128 oldest
  std::array<double, kNumTaps> mCoeffs{}; // entries 0..64 rewritten by every call; 65..128 stay 0
};
