#pragma once

// 65-tap linear-phase half-band low-pass FIR that brings a signal at twice
// the host rate back to the host rate: two sub-samples in, one sample out,
// with a gain of 2. The output is the filter evaluated at the time of the
// first sub-sample, so the delay is 32 sub-samples, 16 calls (frames).
//
// The line is a plain array shifted by two places per call, newest first;
// symmetric taps are folded and every pair is summed in fixed order, zero
// taps included. Reset clears line and tap table.
//
// Thread: Process on the audio thread; Reset from the processor reset.

#include <array>

class HalfbandDecimator
{
public:
  static constexpr int kNumTaps = 65;
  static constexpr int kCentre = 32;
  static constexpr int kDelayCalls = kCentre / 2; // the centre's sub-samples, two per call

  // Taps c[0]..c[32]; c[k] also serves window place 64 - k. Even taps are zero
  // but the centre. Six decimals as designed.
  static constexpr std::array<double, kCentre + 1> kTaps = {
    0.0, -0.000016, 0.0, 0.000067, 0.0, -0.000189, 0.0, 0.000438,
    0.0, -0.000891, 0.0, 0.001653, 0.0, -0.002862, 0.0, 0.004690,
    0.0, -0.007364, 0.0, 0.011189, 0.0, -0.016631, 0.0, 0.024500,
    0.0, -0.036479, 0.0, 0.056928, 0.0, -0.101933, 0.0, 0.316897,
    0.5,
  };

  HalfbandDecimator() { Reset(); }

  // a, b: first and second sub-sample of one frame, in time order.
  double Process(double a, double b)
  {
    for (int k = 0; k <= kCentre; ++k)
      mCoeffs[k] = kTaps[k];

    // Window w[0] = a, w[j] = mDelay[j - 1] for j = 1..64.
    double y = mCoeffs[0] * (a + mDelay[kNumTaps - 2]);
    for (int k = 1; k < kCentre; ++k)
      y = y + mCoeffs[k] * (mDelay[k - 1] + mDelay[kNumTaps - 2 - k]);
    y = y + mCoeffs[kCentre] * mDelay[kCentre - 1];

    for (int j = kNumTaps - 1; j >= 2; --j)
      mDelay[j] = mDelay[j - 2];
    mDelay[1] = a;
    mDelay[0] = b;

    return y + y;
  }

  void Reset()
  {
    mDelay.fill(0.0);
    mCoeffs.fill(0.0);
  }

  std::array<double, kNumTaps> mDelay{};       // sub-samples, newest first; entry 64 never summed
  std::array<double, kCentre + 1> mCoeffs{};   // rewritten by every call
};
