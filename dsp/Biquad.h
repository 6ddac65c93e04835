#pragma once

// General second-order section, designed by the bilinear transform and run in
// transposed direct form II.
//
//   H(z) = (mA0 + mA1 z^-1 + mA2 z^-2) / (1 + mB1 z^-1 + mB2 z^-2)
//
// Here a is the numerator and b the feedback side (the fitted shelf sections
// use the opposite letters). The leading denominator term is 1 and not stored.
//
// A design writes only the five coefficients; mZ1/mZ2 are zero after
// construction and are changed by Process alone, so a section's state runs on
// unbroken across every redesign. There is no reset.
//
// Valid design inputs: 0 < mCutoff < 0.5 and mQ > 0. Nothing is clamped; the
// callers keep to these ranges.
//
// Thread: design and Process both run on the audio thread; construction on the
// host thread with the plug-in object.

#include <cmath>
#include <cstdint>

enum EBiquadType : std::int32_t
{
  kBiquadLowpass = 0,
  kBiquadHighpass = 1,
  kBiquadBandpass = 2,  // 0 dB at the centre frequency
  kBiquadNotch = 3,
  kBiquadPeak = 4,
  kBiquadLowShelf = 5,
  kBiquadHighShelf = 6,
};

class Biquad
{
public:
  // A new section passes every sample through unchanged until its first design.
  Biquad() = default;

  // type: an EBiquadType value (0..6). The coefficients start from the
  // pass-through values, so an unknown type leaves a pass-through section
  // instead of undefined coefficients.
  Biquad(std::int32_t type, double cutoff, double q, double gainDb)
    : mType(type), mCutoff(cutoff), mQ(q), mGainDb(gainDb)
  {
    UpdateCoefficients();
    mZ1 = 0.0;
    mZ2 = 0.0;
  }

  // Redesign; the running state is kept.
  void Configure(std::int32_t type, double cutoff, double q, double gainDb)
  {
    mType = type;
    mCutoff = cutoff;
    mQ = q;
    mGainDb = gainDb;
    UpdateCoefficients();
  }

  void SetCutoff(double cutoff)
  {
    mCutoff = cutoff;
    UpdateCoefficients();
  }

  void SetGainDb(double gainDb)
  {
    mGainDb = gainDb;
    UpdateCoefficients();
  }

  void SetQ(double q)
  {
    mQ = q;
    UpdateCoefficients();
  }

  void SetType(std::int32_t type)
  {
    mType = type;
    UpdateCoefficients();
  }

  // Computes mA0..mB2 from mType, mCutoff, mQ and mGainDb. Writes nothing else.
  // A type outside 0..6 computes nothing: the coefficients keep their values.
  // Peak and shelves take the boost form for mGainDb >= 0 and the cut form
  // (numerator and denominator exchanged) below 0, so a cut of G dB is the
  // exact inverse of a boost of G dB. In the shelves mQ sets the slope: the
  // gain-carrying polynomial uses (V/Q)*K, the other K/Q.
  void UpdateCoefficients()
  {
    const double Q = mQ;
    const double V = std::pow(10.0, std::fabs(mGainDb) / 20.0);
    const double K = std::tan(kPi * mCutoff);
    const double K2 = K * K;
    const double W = (V / Q) * K;
    double n = 0.0;

    switch (mType)
    {
      case kBiquadLowpass:
        n = 1.0 / (1.0 + K / Q + K2);
        mA0 = K2 * n;
        mA1 = 2.0 * K2 * n;
        mA2 = K2 * n;
        mB1 = 2.0 * (K2 - 1.0) * n;
        mB2 = (1.0 - K / Q + K2) * n;
        break;

      case kBiquadHighpass:
        n = 1.0 / (1.0 + K / Q + K2);
        mA0 = n;
        mA1 = -2.0 * n;
        mA2 = n;
        mB1 = 2.0 * (K2 - 1.0) * n;
        mB2 = (1.0 - K / Q + K2) * n;
        break;

      case kBiquadBandpass:
        n = 1.0 / (1.0 + K / Q + K2);
        mA0 = (K / Q) * n;
        mA1 = 0.0;
        mA2 = -(K / Q) * n;
        mB1 = 2.0 * (K2 - 1.0) * n;
        mB2 = (1.0 - K / Q + K2) * n;
        break;

      case kBiquadNotch:
        n = 1.0 / (1.0 + K / Q + K2);
        mA0 = (1.0 + K2) * n;
        mA1 = 2.0 * (K2 - 1.0) * n;
        mA2 = (1.0 + K2) * n;
        mB1 = 2.0 * (K2 - 1.0) * n;
        mB2 = (1.0 - K / Q + K2) * n;
        break;

      case kBiquadPeak:
        if (mGainDb >= 0.0)
        {
          n = 1.0 / (1.0 + K / Q + K2);
          mA0 = (1.0 + W + K2) * n;
          mA1 = 2.0 * (K2 - 1.0) * n;
          mA2 = (1.0 - W + K2) * n;
          mB1 = 2.0 * (K2 - 1.0) * n;
          mB2 = (1.0 - K / Q + K2) * n;
        }
        else
        {
          n = 1.0 / (1.0 + W + K2);
          mA0 = (1.0 + K / Q + K2) * n;
          mA1 = 2.0 * (K2 - 1.0) * n;
          mA2 = (1.0 - K / Q + K2) * n;
          mB1 = 2.0 * (K2 - 1.0) * n;
          mB2 = (1.0 - W + K2) * n;
        }
        break;

      case kBiquadLowShelf:
        if (mGainDb >= 0.0)
        {
          n = 1.0 / (1.0 + K / Q + K2);
          mA0 = (1.0 + W + V * K2) * n;
          mA1 = 2.0 * (V * K2 - 1.0) * n;
          mA2 = (1.0 - W + V * K2) * n;
          mB1 = 2.0 * (K2 - 1.0) * n;
          mB2 = (1.0 - K / Q + K2) * n;
        }
        else
        {
          n = 1.0 / (1.0 + W + V * K2);
          mA0 = (1.0 + K / Q + K2) * n;
          mA1 = 2.0 * (K2 - 1.0) * n;
          mA2 = (1.0 - K / Q + K2) * n;
          mB1 = 2.0 * (V * K2 - 1.0) * n;
          mB2 = (1.0 - W + V * K2) * n;
        }
        break;

      case kBiquadHighShelf:
        if (mGainDb >= 0.0)
        {
          n = 1.0 / (1.0 + K / Q + K2);
          mA0 = (V + W + K2) * n;
          mA1 = 2.0 * (K2 - V) * n;
          mA2 = (V - W + K2) * n;
          mB1 = 2.0 * (K2 - 1.0) * n;
          mB2 = (1.0 - K / Q + K2) * n;
        }
        else
        {
          n = 1.0 / (V + W + K2);
          mA0 = (1.0 + K / Q + K2) * n;
          mA1 = 2.0 * (K2 - 1.0) * n;
          mA2 = (1.0 - K / Q + K2) * n;
          mB1 = 2.0 * (K2 - V) * n;
          mB2 = (V - W + K2) * n;
        }
        break;

      default:
        break;
    }
  }

  // One sample, transposed direct form II, 64-bit throughout. No rounding here.
  double Process(double x) { return Step(x, mA0, mA1, mA2, mB1, mB2, mZ1, mZ2); }

  // The operations of one sample in their order, over any sample type with
  // the arithmetic operators: a double, or vector lanes that run several
  // sections at once, each lane doing exactly these operations.
  template <typename T>
  static T Step(T x, T a0, T a1, T a2, T b1, T b2, T& z1, T& z2)
  {
    const T y = a0 * x + z1;
    z1 = (a1 * x + z2) - b1 * y;
    z2 = a2 * x - b2 * y;
    return y;
  }

  static constexpr double kPi = 3.141592653589793;

  // Design inputs and coefficients
  std::int32_t mType = kBiquadLowpass;  // EBiquadType value
  double mA0 = 1.0;                     // numerator, current input
  double mA1 = 0.0;                     // numerator, input one sample back
  double mA2 = 0.0;                     // numerator, input two samples back
  double mB1 = 0.0;                     // feedback, output one sample back
  double mB2 = 0.0;                     // feedback, output two samples back
  double mCutoff = 0.5;                 // cutoff or centre / rate the section runs at
  double mQ = 0.707;                    // quality factor
  double mGainDb = 0.0;                 // dB; peak and shelf designs only

  // State (transposed direct form II)
  double mZ1 = 0.0;
  double mZ2 = 0.0;
};
