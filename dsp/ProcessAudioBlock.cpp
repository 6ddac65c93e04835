// Block processing of the plug-in: the per-block filter design, the per-frame
// equaliser chain, the meter envelope and the latency the host is told.
// Everything here runs on the audio thread (OnProcessorReset also on the host
// thread at initialisation); nothing allocates, locks or calls the system.

#include "MeterEnvelope.h"
#include "Saturate.h"
#include "VELM.h"

namespace {

// Rounds to the nearest 32-bit float and widens back: the chain's fixed
// precision points between stages.
inline double F(double v) { return static_cast<double>(static_cast<float>(v)); }

// Range ends of the four maps.
constexpr double kGainMinDb = -15.0;
constexpr double kGainMaxDb = 15.0;
constexpr double kHighPotMin = 0.0;
constexpr double kHighPotMax = 1.0;
constexpr double kLowPotMin = 0.08;
constexpr double kLowPotMax = 0.92;
constexpr double kRawQMin = 0.2;
constexpr double kRawQMax = 1.2;
constexpr double kPeakQScale = 1.5; // band Q = 1.5 x raw Q: 0.3 flat .. 1.8 at +-15 dB

void SetMap(RangeMap& map, double value, double inMin, double inMax, double outMin, double outMax)
{
  map.mValue = value;
  map.mInMin = inMin;
  map.mInMax = inMax;
  map.mOutMin = outMin;
  map.mOutMax = outMax;
  map.Map();
}

} // namespace

void VELM::ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = GetSampleRate();

  // Block design: every section from the derived values, each read once.
  // There is no change detection; designs never touch a section's state.
  SetMap(mHighPotMap, mHighGainDb, kGainMinDb, kGainMaxDb, kHighPotMin, kHighPotMax);
  SetMap(mLowPotMap, mLowGainDb, kGainMinDb, kGainMaxDb, kLowPotMin, kLowPotMax);
  const double highPot = mHighPotMap.mResult;
  const double lowPot = mLowPotMap.mResult;
  const int32_t highFreqSelect = mHighFreqSelect;
  const double lowFreqSwitch = mLowFreqSwitch;
  // The high shelf runs at twice the rate, its pot the other way round from the gain.
  for (HighShelfSection& section : mHighShelf)
    section.UpdateCoefficients(fs + fs, 1.0 - highPot, highFreqSelect);
  for (LowShelfSection& section : mLowShelf)
    section.UpdateCoefficients(fs, lowPot, lowFreqSwitch);

  const double lowMidGainDb = mLowMidGainDb;
  const double highMidGainDb = mHighMidGainDb;
  SetMap(mLowMidQMap, lowMidGainDb, 0.0, lowMidGainDb > 0.0 ? kGainMaxDb : kGainMinDb, kRawQMin, kRawQMax);
  SetMap(mHighMidQMap, highMidGainDb, 0.0, highMidGainDb > 0.0 ? kGainMaxDb : kGainMinDb, kRawQMin, kRawQMax);
  const double lowMidCutoff = mLowMidFreqHz / fs;
  const double lowMidQ = mLowMidQMap.mResult * kPeakQScale;
  // Hz over twice the rate, the rate this band runs at, in this order.
  const double highMidCutoff = (mHighMidFreqKHz * 1000.0 / fs) * 0.5;
  const double highMidQ = mHighMidQMap.mResult * kPeakQScale;
  const double highpassCutoff = mHighpassFreqHz / fs;
  const double highpassQ = mHighpassQ;
  for (Biquad& section : mLowMidPeak)
    section.Configure(kBiquadPeak, lowMidCutoff, lowMidQ, lowMidGainDb);
  for (Biquad& section : mHighMidPeak)
    section.Configure(kBiquadPeak, highMidCutoff, highMidQ, highMidGainDb);
  for (Biquad& section : mHighpass)
    section.Configure(kBiquadHighpass, highpassCutoff, highpassQ, 0.0);

  if (mBypassSwitch == 0)
  {
    // Pass-through: an exact copy of the connected channels; no state moves.
    const int nOut = CountConnectedChannels(iplug::kChannelsOut);
    for (int i = 0; i < nFrames; ++i)
      for (int c = 0; c < nOut; ++c)
        outputs[c][i] = inputs[c][i];
    if (GetLatency() != 0)
      ReportLatency(0);
    mMeterSlot = 0.0;
    return;
  }

  for (int i = 0; i < nFrames; ++i)
  {
    // Per-frame reads: a change from another thread takes effect at the next frame.
    const double g = mInputGain;
    const double outputGain = mOutputGain;
    const int32_t steps = mOversamplingSteps;
    const int32_t bypass = mBypassSwitch;

    double y[2];
    for (int c = 0; c < 2; ++c)
    {
      const double p = inputs[c][i];

      // Saturation, optionally at twice the rate: sub-step 0 carries the
      // input and its output is the frame's; later sub-steps feed zeros and
      // only advance the filters. The interpolator halves the level, so the
      // saturator is driven with twice it.
      double s = 0.0;
      if (steps > 0)
      {
        for (int j = 0; j < steps; ++j)
        {
          const double w = j == 0 ? p : 0.0;
          const double u = mUpsampleFir[c].Process(w);
          const double v = Saturate(2.0 * g * u);
          const double d = mDownsampleFir[c].Process(v);
          if (j == 0)
            s = d;
        }
      }
      else
      {
        s = Saturate(g * p);
      }

      const double h = F(mHighpass[c].Process(F(s)));
      const double l = F(mLowShelf[c].Process(h));
      const double m = F(mLowMidPeak[c].Process(l));
      // Twice-rate high band: the frame's sample, then an inserted zero.
      const double a = F(mHighMidPeak[c].Process(F(mHighShelf[c].Process(m))));
      const double b = F(mHighMidPeak[c].Process(F(mHighShelf[c].Process(0.0))));
      y[c] = mHighBandDecimator[c].Process(a, b);
    }

    double e = 0.0;
    if (bypass != 0)
    {
      // Input gain divided out first, then the output gain.
      outputs[0][i] = y[0] / g * outputGain;
      outputs[1][i] = y[1] / g * outputGain;
      e = outputs[1][i] + outputs[0][i];
    }
    else
    {
      // "Bypass" turned off in mid-block: the rest of the block is copied.
      outputs[0][i] = inputs[0][i];
      outputs[1][i] = inputs[1][i];
    }
    mMeterValue = MeterEnvelope(mMeterEnvelope, e, fs);
  }

  mMeterSlot = mMeterValue;

  const int32_t wanted = mLatencySamples * mBypassSwitch;
  if (wanted != GetLatency())
    ReportLatency(wanted);

  RecoverNonFiniteStates(nFrames);
}

void VELM::OnProcessorReset()
{
  for (HalfbandFir& fir : mUpsampleFir)
    fir.Reset();
  for (HalfbandFir& fir : mDownsampleFir)
    fir.Reset();
  for (HalfbandDecimator& decimator : mHighBandDecimator)
    decimator.Reset();
}
