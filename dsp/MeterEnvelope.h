#pragma once

// One-pole level follower of the output meter, advanced once per frame.
//
// The state approaches a target derived from |input| with a time constant that
// brings the distance to 1 % in 0.3 s at any sample rate, rising and falling
// alike. A rising input aims 1.25 % above its magnitude, a falling one 1.25 %
// below, so a steady input settles on its magnitude.
//
// state: envelope, read and written (starts at 1.0 = full scale in the plug-in).
// input: meter input sample. sampleRate: Hz, > 0. Returns the new state.
//
// Thread: audio thread.

#include <cmath>

constexpr double kMeterLogHundredth = -4.60517018599; // ln(0.01), eleven decimals
constexpr double kMeterSettleSeconds = 0.3;           // time to 1 % of the distance

// The per-frame factor k; it depends on the sample rate alone, so a block
// computes it once and gets the same bits as computing it at every frame.
inline double MeterFactor(double sampleRate) { return std::exp(kMeterLogHundredth / (sampleRate * kMeterSettleSeconds)); }

constexpr double kMeterRiseAim = 1.0125; // target factor while rising
constexpr double kMeterFallAim = 0.9875; // target factor otherwise

// One step with the factor given: the same operations as MeterEnvelope.
inline double MeterEnvelopeStep(double& state, double input, double k)
{
  double a = std::fabs(input);
  if (a > state)
    a = a * kMeterRiseAim;
  else
    a = a * kMeterFallAim;
  state = (state - a) * k + a;
  return state;
}

inline double MeterEnvelope(double& state, double input, double sampleRate)
{
  return MeterEnvelopeStep(state, input, MeterFactor(sampleRate));
}
