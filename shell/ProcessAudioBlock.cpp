// Block processing of the plug-in: the per-block filter design, the chain over
// passes of up to BlockScratch::kFrames frames, the meter envelope and the
// latency the host is told. The output and every filter field after a block
// are those of running the chain frame by frame, by the rules of exactness at
// the head of HalfbandPasses.h.
// Everything here runs on the audio thread (OnProcessorReset also on the host
// thread at initialisation); nothing allocates, locks or calls the system.

#include "HalfbandPasses.h"
#include "MeterEnvelope.h"
#include "Saturate.h"
#include "SectionLanes.h"
#include "VELM.h"

#if !defined(__SSE2__)
#error "the block processing uses SSE2, the x86-64 baseline"
#endif
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace {

using velm::BiquadLanes;
using velm::DecimateFrames;
using velm::DownsampleFrames;
using velm::F2;
using velm::HighShelfLanes;
using velm::LoadDecimatorLine;
using velm::LowShelfLanes;
using velm::Pair;
using velm::StoreFirLine;
using velm::UpsampleFrames;

// Range ends of the four maps. The gains' ends are their parameters' own.
constexpr const ParamDeclaration& kLowGain = DeclarationOf(kParamLowGain);
constexpr const ParamDeclaration& kLowMidGain = DeclarationOf(kParamLowMidGain);
constexpr const ParamDeclaration& kHighMidGain = DeclarationOf(kParamHighMidGain);
constexpr const ParamDeclaration& kHighGain = DeclarationOf(kParamHighGain);
constexpr double kHighPotMin = 0.0;
constexpr double kHighPotMax = 1.0;
constexpr double kLowPotMin = 0.08;
constexpr double kLowPotMax = 0.92;
constexpr double kRawQMin = 0.2;
constexpr double kRawQMax = 1.2;
constexpr double kPeakQScale = 1.5; // band Q = 1.5 x raw Q: 0.3 flat .. 1.8 at +-15 dB

// The high-mid band runs at twice the host rate; its cutoff (Hz over twice
// the rate) reaches the band's Nyquist frequency, 0.5, when "High Mid
// Frequency" is at or above the host rate (host rates up to 15 kHz). There
// K = tan(pi x cutoff) is huge (1.6e16 at 0.5) or negative (above 0.5), and
// the peak's poles sit on or outside the unit circle: the band blows up.
//
// Below 0.5 the poles lie inside by 1 - b1 + b2 = 4 / (1 + W + K^2) (W the
// larger of K/Q and (V/Q)K), which the rounding of b1 and b2 (a few 1e-16)
// swamps only within about 2^-28 of 0.5 (K above 1e8); designs there are
// stable or not by the luck of that rounding. So a design keeps its cutoff
// unless the cutoff is 0.5 or more, or it lies in [kHighMidCutoffLimit, 0.5)
// and its poles are not inside; those take the limit instead. At the limit
// K = 3.3e5 and the margin is at least 3.5e-11 over the band's Q (0.3..1.8)
// and gains (+-15 dB), 1e5 times that rounding; the peak then sits 2e-6 of
// the host rate below it, and changes nothing below the host's Nyquist
// frequency by more than 1e-9 dB, as any cutoff close below 0.5 does.
constexpr double kHighMidCutoffLimit = 0.5 - 0x1p-20;

// Whether a peak's poles are strictly inside the unit circle: b2 < 1 and
// 1 - b1 + b2 > 0 (the third condition, 1 + b1 + b2 > 0, holds for b1 > 0).
// For a cutoff near 0.5, b1 is near 2 and b2 near 1, so both subtractions
// are exact and the test decides on the stored coefficients. False for NaN.
bool PolesInside(const Biquad& section) { return section.mB2 < 1.0 && section.mB2 - (section.mB1 - 1.0) > 0.0; }

void SetMap(RangeMap& map, double value, double inMin, double inMax, double outMin, double outMax)
{
  map.mValue = value;
  map.mInMin = inMin;
  map.mInMax = inMax;
  map.mOutMin = outMin;
  map.mOutMax = outMax;
  map.Map();
}

// ---------------------------------------------------------------------------
// The chain over a pass of up to BlockScratch::kFrames frames, in stages:
// per-frame reads, saturation stage per channel, the recursive sections with
// left and right in the two lanes of one register (skewed by a frame per
// section), the decimator, then the output stage and the meter frame by
// frame.

// Frame i's reads of the gains and "Bypass", made just before the frame's
// saturator runs (as the frame-by-frame chain reads them before its first
// tanh call), so a change made meanwhile takes effect from the next frame.
//
// The sub-step count was read for the whole pass before it started (it
// decides how the half-band filters run); frame i > 0 reads it again here, and
// when the value has changed the pass ends before frame i, which the next
// pass begins with (frame 0 of a pass keeps the value read at the pass's
// start, just before). Returns false for such a frame: nothing of it runs.
inline bool ReadFrameValues(VELM& plug, BlockScratch& scratch, int i)
{
  if (i > 0 && plug.mOversamplingSteps != scratch.steps[i])
    return false;
  scratch.inputGain[i] = plug.mInputGain;
  scratch.outputGain[i] = plug.mOutputGain;
  scratch.bypass[i] = plug.mBypassSwitch;
  return true;
}

// The saturation stage of both channels over a pass, giving s for every
// frame; the saturator runs frame by frame, left channel first, in the order
// of the frame-by-frame chain. Returns the number of frames done: fewer than
// `frames` when the sub-step count changed in mid-pass.
int SaturationStage(VELM& plug, BlockScratch& scratch, int frames, velm::VectorPath path)
{
  BlockScratch::Channel& left = scratch.channel[0];
  BlockScratch::Channel& right = scratch.channel[1];
  int m = 0;
  while (m < frames)
  {
    const int32_t steps = scratch.steps[m];
    int end = m + 1;
    while (end < frames && scratch.steps[end] == steps)
      ++end;

    int i = m;
    if (steps == 2)
    {
      // "Oversampling" on: both filters over the run of frames, once the
      // run's first frame has confirmed it.
      if (!ReadFrameValues(plug, scratch, m))
        return m;
      bool summed[2];
      for (int c = 0; c < 2; ++c)
        summed[c] = UpsampleFrames(plug.mUpsampleFir[c], scratch.channel[c], m, end - m, path);
      for (; i < end && (i == m || ReadFrameValues(plug, scratch, i)); ++i)
      {
        const double g = scratch.inputGain[i];
        for (int c = 0; c < 2; ++c)
        {
          BlockScratch::Channel& sc = scratch.channel[c];
          if (!summed[c])
          {
            sc.upFirst[i] = plug.mUpsampleFir[c].Process(sc.input[i]);
            sc.upSecond[i] = plug.mUpsampleFir[c].Process(0.0);
          }
          sc.satFirst[i] = Saturate(2.0 * g * sc.upFirst[i]);
          sc.satSecond[i] = Saturate(2.0 * g * sc.upSecond[i]);
        }
      }
      for (int c = 0; c < 2; ++c)
      {
        if (summed[c] && i < end)
          StoreFirLine(plug.mUpsampleFir[c], scratch.channel[c].lineEven, scratch.channel[c].lineOdd, i - m);
        if (i > m)
          DownsampleFrames(plug.mDownsampleFir[c], scratch.channel[c], m, i - m, path);
      }
    }
    else if (steps > 0)
    {
      // Any other number of sub-steps: the per-call form.
      for (; i < end && ReadFrameValues(plug, scratch, i); ++i)
      {
        const double g = scratch.inputGain[i];
        for (int c = 0; c < 2; ++c)
        {
          BlockScratch::Channel& sc = scratch.channel[c];
          for (int j = 0; j < steps; ++j)
          {
            const double w = j == 0 ? sc.input[i] : 0.0;
            const double u = plug.mUpsampleFir[c].Process(w);
            const double v = Saturate(2.0 * g * u);
            const double d = plug.mDownsampleFir[c].Process(v);
            if (j == 0)
              sc.saturated[i] = d;
          }
        }
      }
    }
    else
    {
      for (; i < end && ReadFrameValues(plug, scratch, i); ++i)
      {
        const double g = scratch.inputGain[i];
        left.saturated[i] = Saturate(g * left.input[i]);
        right.saturated[i] = Saturate(g * right.input[i]);
      }
    }
    if (i < end)
      return i;
    m = end;
  }
  return frames;
}

// The recursive sections of both channels over a pass: high-pass, low shelf,
// low-mid peak, then the twice-rate pair high shelf and high-mid peak, each
// stage's output rounded to 32-bit float where the chain rounds it. Writes
// the high band's two sub-samples per frame after the decimators' history.
//
// Saturating: the pass runs without oversampling throughout, and the
// saturation of each frame is computed here, in the same loop: its tanh calls
// do not depend on the sections' states, so they overlap the sections' chain
// of divisions instead of waiting for it.
//
// Returns the number of frames done: with Saturating, fewer than `count` when
// the sub-step count changed in mid-pass.
template <bool Saturating>
int RecursiveStages(VELM& plug, BlockScratch& scratch, int count)
{
  int frames = count; // lowered to the frame that ends the pass early
  BlockScratch::Channel& left = scratch.channel[0];
  BlockScratch::Channel& right = scratch.channel[1];
  BiquadLanes highpass(plug.mHighpass);
  LowShelfLanes lowShelf(plug.mLowShelf);
  BiquadLanes lowMid(plug.mLowMidPeak);
  HighShelfLanes highShelf(plug.mHighShelf);
  BiquadLanes highMid(plug.mHighMidPeak);
  const __m128d zero = _mm_setzero_pd();
  const int history = BlockScratch::kDecimatorHistory;

  // Skewed by one frame per stage: in step i the high-pass takes frame i,
  // the low shelf frame i - 1, the low-mid peak frame i - 2, the high shelf
  // frame i - 3 and the high-mid peak frame i - 4, each from the value the
  // stage before it left in the previous step. Every section still takes its
  // samples in frame order; the five recursions are independent within a
  // step, so their latencies overlap instead of adding up frame by frame.
  __m128d h = zero, l = zero, m = zero, hs1 = zero, hs2 = zero;
  const auto step = [&](int i, bool checked) __attribute__((always_inline)) {
    const auto active = [&](int stage) { return !checked || (i - stage >= 0 && i - stage < frames); };
    if (active(4))
    {
      const int j = i - 4;
      const __m128d a = F2(highMid.Process(hs1));
      const __m128d b = F2(highMid.Process(hs2));
      _mm_storel_pd(&left.highFirst[history + j], a);
      _mm_storeh_pd(&right.highFirst[history + j], a);
      _mm_storel_pd(&left.highSecond[history + j], b);
      _mm_storeh_pd(&right.highSecond[history + j], b);
    }
    if (active(3))
    {
      // Twice-rate high band: the frame's sample, then an inserted zero.
      hs1 = F2(highShelf.Process(m));
      hs2 = F2(highShelf.Process(zero));
    }
    if (active(2))
      m = F2(lowMid.Process(l));
    if (active(1))
      l = F2(lowShelf.Process(h));
    if (active(0))
    {
      __m128d s;
      if constexpr (Saturating)
      {
        if (!ReadFrameValues(plug, scratch, i))
        {
          frames = i; // the later stages finish frames before i
          return;
        }
        const double g = scratch.inputGain[i];
        const double sl = Saturate(g * left.input[i]);
        const double sr = Saturate(g * right.input[i]);
        s = Pair(sl, sr);
      }
      else
      {
        s = Pair(left.saturated[i], right.saturated[i]);
      }
      h = F2(highpass.Process(F2(s)));
    }
  };
  constexpr int kSkew = 4;
  int i = 0;
  for (; i < kSkew && i < frames + kSkew; ++i)
    step(i, true);
  for (; i < frames; ++i)
    step(i, false);
  for (; i < frames + kSkew; ++i)
    step(i, true);

  highpass.Store(plug.mHighpass);
  lowShelf.Store(plug.mLowShelf);
  lowMid.Store(plug.mLowMidPeak);
  highShelf.Store(plug.mHighShelf);
  highMid.Store(plug.mHighMidPeak);
  return frames;
}

// One pass of the chain over frames [first, first + count).
// Returns the number of frames done (at least one).
int RunPass(VELM& plug, BlockScratch& scratch, iplug::sample** inputs, iplug::sample** outputs, int first,
            int count, double meterFactor, velm::VectorPath path)
{
  // Per-frame reads, in frame order: a change from another thread takes
  // effect at the next frame read. The sub-step count decides how the pass's
  // half-band filters run, so it is read for the pass before it runs and
  // checked again frame by frame; the gains and "Bypass" are read frame by
  // frame just before each frame's saturator (ReadFrameValues).
  for (int i = 0; i < count; ++i)
    scratch.steps[i] = plug.mOversamplingSteps;
  for (int c = 0; c < 2; ++c)
    std::memcpy(scratch.channel[c].input, inputs[c] + first, static_cast<size_t>(count) * sizeof(double));

  bool anyOversampled = false;
  for (int i = 0; i < count; ++i)
    anyOversampled |= scratch.steps[i] > 0;
  if (anyOversampled)
    count = SaturationStage(plug, scratch, count, path);
  for (int c = 0; c < 2; ++c)
    LoadDecimatorLine(plug.mHighBandDecimator[c], scratch.channel[c]);
  if (anyOversampled)
    RecursiveStages<false>(plug, scratch, count);
  else
    count = RecursiveStages<true>(plug, scratch, count);
  for (int c = 0; c < 2; ++c)
    DecimateFrames(plug.mHighBandDecimator[c], scratch.channel[c], count, path);

  const double* y0 = scratch.channel[0].decimated;
  const double* y1 = scratch.channel[1].decimated;
  // The meter envelope (MeterEnvelopeStep) with both of its outcomes formed
  // at once: lane 0 the step taken when the magnitude is above the state,
  // lane 1 the other; the comparison then picks one. Each lane does the
  // step's operations on the same values, so the state is the same bits; the
  // comparison no longer sits before the arithmetic on the frame-to-frame
  // chain, nor is it a branch the signal makes hard to predict. Both lanes of
  // `envelope` hold the state.
  const __m128d aims = _mm_set_pd(kMeterFallAim, kMeterRiseAim);
  const __m128d factor = _mm_set1_pd(meterFactor);
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d envelope = _mm_set1_pd(plug.mMeterEnvelope);
  for (int i = 0; i < count; ++i)
  {
    const int n = first + i;
    __m128d e = _mm_setzero_pd();
    const double outputGain = scratch.outputGain[i];
    if (scratch.bypass[i] != 0)
    {
      // Input gain divided out first, then the output gain; both channels in
      // the two lanes.
      const __m128d y = _mm_mul_pd(_mm_div_pd(Pair(y0[i], y1[i]), _mm_set1_pd(scratch.inputGain[i])),
                                   _mm_set1_pd(outputGain));
      _mm_storel_pd(&outputs[0][n], y);
      _mm_storeh_pd(&outputs[1][n], y);
      e = _mm_add_sd(_mm_unpackhi_pd(y, y), y); // right + left
    }
    else
    {
      // "Bypass" turned off in mid-block: the rest of the block is copied.
      outputs[0][n] = inputs[0][n];
      outputs[1][n] = inputs[1][n];
    }
    const __m128d magnitude = _mm_andnot_pd(sign, _mm_unpacklo_pd(e, e));
    const __m128d rising = _mm_cmpgt_pd(magnitude, envelope); // false for a NaN, as the scalar test
    const __m128d a = _mm_mul_pd(magnitude, aims);
    const __m128d next = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(envelope, a), factor), a);
    envelope = _mm_or_pd(_mm_and_pd(rising, _mm_unpacklo_pd(next, next)),
                         _mm_andnot_pd(rising, _mm_unpackhi_pd(next, next)));
  }
  plug.mMeterEnvelope = _mm_cvtsd_f64(envelope);
  if (count > 0)
    plug.mMeterValue = plug.mMeterEnvelope; // the state after the pass's last frame
  return count;
}

} // namespace

void VELM::ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = GetSampleRate();

  // Block design: every section from the derived values, each read once.
  // There is no change detection; designs never touch a section's state.
  SetMap(mHighPotMap, mHighGainDb, kHighGain.min, kHighGain.max, kHighPotMin, kHighPotMax);
  SetMap(mLowPotMap, mLowGainDb, kLowGain.min, kLowGain.max, kLowPotMin, kLowPotMax);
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
  SetMap(mLowMidQMap, lowMidGainDb, 0.0, lowMidGainDb > 0.0 ? kLowMidGain.max : kLowMidGain.min,
         kRawQMin, kRawQMax);
  SetMap(mHighMidQMap, highMidGainDb, 0.0, highMidGainDb > 0.0 ? kHighMidGain.max : kHighMidGain.min,
         kRawQMin, kRawQMax);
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
  if (!(highMidCutoff < kHighMidCutoffLimit) && !(highMidCutoff < 0.5 && PolesInside(mHighMidPeak[0])))
    for (Biquad& section : mHighMidPeak)
      section.Configure(kBiquadPeak, kHighMidCutoffLimit, highMidQ, highMidGainDb);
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

  const velm::VectorPath path = velm::ActiveVectorPath();
  // exp of a value constant over the block: the same bits as at every frame.
  const double meterFactor = MeterFactor(fs);
  for (int first = 0; first < nFrames;)
  {
    const int count = nFrames - first < BlockScratch::kFrames ? nFrames - first : BlockScratch::kFrames;
    first += RunPass(*this, mScratch, inputs, outputs, first, count, meterFactor, path);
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
