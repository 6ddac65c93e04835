// Block processing of the plug-in: the per-block filter design, the per-frame
// equaliser chain, the meter envelope and the latency the host is told.
// Everything here runs on the audio thread (OnProcessorReset also on the host
// thread at initialisation); nothing allocates, locks or calls the system.

#include "FoldedSums.h"
#include "MeterEnvelope.h"
#include "Saturate.h"
#include "VELM.h"

#if !defined(__SSE2__)
#error "the block processing uses SSE2, the x86-64 baseline"
#endif
#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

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
// frame. Every filter sees its own
// samples in their order and does, per sample, the operations of its Process
// in the same order, so the output and the fields left at the end equal those
// of running the chain frame by frame.

// Folded pairs with a nonzero tap (the odd taps), of the 129-tap filter and
// of the 65-tap decimator.
constexpr int kFirPairs = 32;
constexpr int kDecimatorPairs = 16;

template <size_t N, size_t M>
constexpr std::array<double, M> OddTaps(const std::array<double, N>& taps)
{
  std::array<double, M> odd{};
  for (size_t j = 0; j < M; ++j)
    odd[j] = taps[2 * j + 1];
  return odd;
}

template <size_t N>
constexpr bool EvenTapsZeroButCentre(const std::array<double, N>& taps)
{
  for (size_t k = 0; k + 1 < N; k += 2)
    if (taps[k] != 0.0)
      return false;
  return taps[N - 1] == 0.5;
}

// The shortcuts below leave out the zero taps; they rely on these.
static_assert(EvenTapsZeroButCentre(HalfbandFir::kTaps));
static_assert(EvenTapsZeroButCentre(HalfbandDecimator::kTaps));
static_assert(HalfbandFir::kCentre == 2 * kFirPairs && HalfbandDecimator::kCentre == 2 * kDecimatorPairs);

constexpr std::array<double, kFirPairs> kFirOddTaps = OddTaps<HalfbandFir::kCentre + 1, kFirPairs>(HalfbandFir::kTaps);
constexpr std::array<double, kDecimatorPairs> kDecimatorOddTaps =
  OddTaps<HalfbandDecimator::kCentre + 1, kDecimatorPairs>(HalfbandDecimator::kTaps);

// Bound on the magnitude of every value in a window for leaving out the zero
// taps: two such values add to a finite number, so each left-out product is
// 0 x finite = +-0, and adding +-0 to a partial sum changes at most the sign
// of a zero partial sum. A NaN fails the test.
constexpr double kSparseBound = 0x1p1022;

bool WithinSparseBound(const double* v, int n)
{
  // Two values per step: the lanes' |v| > bound, NaN included (an unordered
  // comparison counts as "not within").
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d bound = _mm_set1_pd(kSparseBound);
  __m128d outside = _mm_setzero_pd();
  int i = 0;
  for (; i + 2 <= n; i += 2)
    outside = _mm_or_pd(outside, _mm_cmpnle_pd(_mm_andnot_pd(sign, _mm_loadu_pd(v + i)), bound));
  bool ok = _mm_movemask_pd(outside) == 0;
  for (; i < n; ++i)
    ok &= std::fabs(v[i]) <= kSparseBound;
  return ok;
}

// Whether any of v[0 .. n) is +-0 (a NaN is not), two values per step.
bool AnyZero(const double* v, int n)
{
  const __m128d zero = _mm_setzero_pd();
  __m128d found = zero;
  int i = 0;
  for (; i + 2 <= n; i += 2)
    found = _mm_or_pd(found, _mm_cmpeq_pd(_mm_loadu_pd(v + i), zero));
  bool any = _mm_movemask_pd(found) != 0;
  for (; i < n; ++i)
    any |= v[i] == 0.0;
  return any;
}

// 129-tap line as scratch: the 128 newest entries (the window of the next
// call without its new sample) in time order, split by parity: sequence
// entry x lives in even[x / 2] or odd[x / 2]; entry 127 is mDelay[0].
void LoadFirLine(const HalfbandFir& fir, double* even, double* odd)
{
  for (int i = 0; i < BlockScratch::kFirHistory; ++i)
  {
    even[i] = fir.mDelay[127 - 2 * i];
    odd[i] = fir.mDelay[126 - 2 * i];
  }
}

// After `frames` frames of two calls each: the line as the per-call form
// leaves it, newest first, and the tap table that every call writes.
void StoreFirLine(HalfbandFir& fir, const double* even, const double* odd, int frames)
{
  const int newest = BlockScratch::kFirHistory - 1 + frames; // index of the last pair
  for (int q = 0; q <= 64; ++q)
    fir.mDelay[static_cast<size_t>(2 * q)] = odd[newest - q];
  for (int q = 0; q < 64; ++q)
    fir.mDelay[static_cast<size_t>(2 * q + 1)] = even[newest - q];
  for (int k = 0; k <= HalfbandFir::kCentre; ++k)
    fir.mCoeffs[static_cast<size_t>(k)] = HalfbandFir::kTaps[static_cast<size_t>(k)];
}

// The interpolator over `frames` frames of two calls each (the frame's sample,
// then 0.0). Call t of the pass works with the window w[k] = entry 128 + t - k.
// With every even tap zero but the centre, the sum over the odd taps of the
// call of sub-step 0 (t = 2m) reads only odd entries, its centre an even one;
// for sub-step 1 (t = 2m + 1) the other way round.
//
// Returns false, computing nothing, when a window holds a non-finite or huge
// value: then the caller runs the per-call form frame by frame. When it
// returns true the object already holds the state after all `frames`; a pass
// cut short at frame k stores the line again for k frames
// (StoreFirLine(fir, sc.lineEven, sc.lineOdd, k)), which the scratch still
// holds until the anti-alias filter of the same channel runs.
bool UpsampleFrames(HalfbandFir& fir, BlockScratch::Channel& sc, int begin, int frames, velm::VectorPath path)
{
  double* even = sc.lineEven;
  double* odd = sc.lineOdd;
  const double* in = sc.input + begin;
  double* first = sc.upFirst + begin;
  double* second = sc.upSecond + begin;
  const int history = BlockScratch::kFirHistory;

  LoadFirLine(fir, even, odd);
  const double d0 = -fir.mDenormalOffset; // offset of each sub-step 0 call
  const double d1 = -d0;                  // and of each sub-step 1 call
  for (int m = 0; m < frames; ++m)
  {
    even[history + m] = in[m] + d0;
    odd[history + m] = 0.0 + d1;
  }

  // A non-finite or huge value in the window: the full sums of the per-call
  // form decide (0 x Inf is NaN, not 0).
  if (!WithinSparseBound(even, history + frames) || !WithinSparseBound(odd, history + frames))
    return false;

  // Sub-step 1: odd taps on even entries, centre on an odd one.
  velm::SumFoldedPairs(path, kFirPairs, kFirOddTaps.data(), even + 1, odd, second, frames);

  // Sub-step 0: odd taps on odd entries, which hold the inserted zeros plus
  // offset, d1 every one in steady oversampling. Where a window holds d1
  // only, the chain of pair terms is the same operations on the same values
  // for every call: computed once, then only the centre differs.
  int lastOther = -1;
  for (int i = 0; i < history; ++i)
    if (odd[i] != d1)
      lastOther = i;
  const int varying = lastOther + 1 < frames ? lastOther + 1 : frames;
  velm::SumFoldedPairs(path, kFirPairs, kFirOddTaps.data(), odd, even, first, varying);
  if (varying < frames)
  {
    double pairs = kFirOddTaps[0] * (d1 + d1);
    for (int j = 1; j < kFirPairs; ++j)
      pairs = pairs + kFirOddTaps[static_cast<size_t>(j)] * (d1 + d1);
    for (int m = varying; m < frames; ++m)
      first[m] = pairs + 0.5 * even[kFirPairs + m];
  }

  // y - d of each call: exact whether or not the zero taps were summed, since
  // the sums differ at most in the sign of a zero and d is never zero.
  for (int m = 0; m < frames; ++m)
  {
    first[m] = first[m] - d0;
    second[m] = second[m] - d1;
  }
  StoreFirLine(fir, even, odd, frames);
  return true;
}

// The anti-alias filter over `frames` frames of two calls each. Only the
// output of sub-step 0 is used; the sum of sub-step 1 is never formed, its
// sample only enters the line.
void DownsampleFrames(HalfbandFir& fir, BlockScratch::Channel& sc, int begin, int frames, velm::VectorPath path)
{
  double* even = sc.lineEven;
  double* odd = sc.lineOdd;
  const double* first = sc.satFirst + begin;
  const double* second = sc.satSecond + begin;
  double* out = sc.saturated + begin;
  const int history = BlockScratch::kFirHistory;

  LoadFirLine(fir, even, odd);
  const double d0 = -fir.mDenormalOffset;
  const double d1 = -d0;
  for (int m = 0; m < frames; ++m)
  {
    even[history + m] = first[m] + d0;
    odd[history + m] = second[m] + d1;
  }

  if (!WithinSparseBound(even, history + frames) || !WithinSparseBound(odd, history + frames))
  {
    for (int m = 0; m < frames; ++m)
    {
      out[m] = fir.Process(first[m]);
      fir.Process(second[m]);
    }
    return;
  }

  velm::SumFoldedPairs(path, kFirPairs, kFirOddTaps.data(), odd, even, out, frames);
  for (int m = 0; m < frames; ++m)
    out[m] = out[m] - d0;
  StoreFirLine(fir, even, odd, frames);
}

// The decimator over a pass. Streams A (first sub-samples) and B (second
// ones), each with 32 values of history, in time order. For call t the
// window is w[2i] = A[32 + t - i], w[2i - 1] = B[32 + t - i]: the odd taps
// meet only B, the centre meets A[16 + t].
void DecimateFrames(HalfbandDecimator& dec, BlockScratch::Channel& sc, int frames, velm::VectorPath path)
{
  double* a = sc.highFirst;
  double* b = sc.highSecond;
  double* out = sc.decimated;
  const int history = BlockScratch::kDecimatorHistory;
  // a[0..31] and b[0..31] were loaded before the pass (LoadDecimatorLine).

  const bool sparse = WithinSparseBound(a, history + frames) && WithinSparseBound(b, history + frames);
  if (sparse)
  {
    velm::SumFoldedPairs(path, kDecimatorPairs, kDecimatorOddTaps.data(), b, a, out, frames);
    // No offset follows here: where the sum without the zero taps is +-0,
    // the sign of the zero is the full sum's to decide.
    if (AnyZero(out, frames))
    {
      velm::SumDecimatorFull(path, HalfbandDecimator::kTaps.data(), a, b, sc.decimatedFull, frames);
      for (int m = 0; m < frames; ++m)
        if (out[m] == 0.0)
          out[m] = sc.decimatedFull[m];
    }
  }
  else
  {
    velm::SumDecimatorFull(path, HalfbandDecimator::kTaps.data(), a, b, out, frames);
  }
  int m = 0;
  for (; m + 2 <= frames; m += 2)
  {
    const __m128d y = _mm_loadu_pd(out + m);
    _mm_storeu_pd(out + m, _mm_add_pd(y, y));
  }
  for (; m < frames; ++m)
    out[m] = out[m] + out[m];

  // The line as the per-call form leaves it: entry 2q the second sub-sample
  // of q calls back, entry 2q + 1 the first.
  const int newest = history - 1 + frames;
  for (int q = 0; q <= 32; ++q)
    dec.mDelay[static_cast<size_t>(2 * q)] = b[newest - q];
  for (int q = 0; q < 32; ++q)
    dec.mDelay[static_cast<size_t>(2 * q + 1)] = a[newest - q];
  for (int k = 0; k <= HalfbandDecimator::kCentre; ++k)
    dec.mCoeffs[static_cast<size_t>(k)] = HalfbandDecimator::kTaps[static_cast<size_t>(k)];
}

void LoadDecimatorLine(const HalfbandDecimator& dec, BlockScratch::Channel& sc)
{
  for (int q = 0; q < BlockScratch::kDecimatorHistory; ++q)
  {
    sc.highSecond[31 - q] = dec.mDelay[static_cast<size_t>(2 * q)];
    sc.highFirst[31 - q] = dec.mDelay[static_cast<size_t>(2 * q + 1)];
  }
}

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

// Rounds to the nearest 32-bit float and widens back, lane by lane (ties to
// even, as the scalar conversion): the chain's fixed precision points
// between stages.
inline __m128d F2(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// Lane 0 the left channel's value, lane 1 the right one's.
inline __m128d Pair(double left, double right) { return _mm_set_pd(right, left); }

struct BiquadLanes
{
  __m128d a0, a1, a2, b1, b2, z1, z2;
  explicit BiquadLanes(const Biquad (&s)[2])
    : a0(Pair(s[0].mA0, s[1].mA0)), a1(Pair(s[0].mA1, s[1].mA1)), a2(Pair(s[0].mA2, s[1].mA2)),
      b1(Pair(s[0].mB1, s[1].mB1)), b2(Pair(s[0].mB2, s[1].mB2)), z1(Pair(s[0].mZ1, s[1].mZ1)),
      z2(Pair(s[0].mZ2, s[1].mZ2))
  {
  }
  // Biquad::Process on both lanes.
  __m128d Process(__m128d x)
  {
    const __m128d y = _mm_add_pd(_mm_mul_pd(a0, x), z1);
    z1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(a1, x), z2), _mm_mul_pd(b1, y));
    z2 = _mm_sub_pd(_mm_mul_pd(a2, x), _mm_mul_pd(b2, y));
    return y;
  }
  void Store(Biquad (&s)[2]) const
  {
    _mm_storel_pd(&s[0].mZ1, z1);
    _mm_storeh_pd(&s[1].mZ1, z1);
    _mm_storel_pd(&s[0].mZ2, z2);
    _mm_storeh_pd(&s[1].mZ2, z2);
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
  // LowShelfSection::Process on both lanes.
  __m128d Process(__m128d x)
  {
    __m128d num = _mm_add_pd(_mm_mul_pd(b1, x1), _mm_mul_pd(b0, x));
    num = _mm_add_pd(num, _mm_mul_pd(b2, x2));
    num = _mm_sub_pd(num, _mm_mul_pd(a1, y1));
    num = _mm_sub_pd(num, _mm_mul_pd(a2, y2));
    const __m128d y = _mm_div_pd(num, a0);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void Store(LowShelfSection (&s)[2]) const
  {
    _mm_storel_pd(&s[0].mX1, x1);
    _mm_storeh_pd(&s[1].mX1, x1);
    _mm_storel_pd(&s[0].mX2, x2);
    _mm_storeh_pd(&s[1].mX2, x2);
    _mm_storel_pd(&s[0].mY1, y1);
    _mm_storeh_pd(&s[1].mY1, y1);
    _mm_storel_pd(&s[0].mY2, y2);
    _mm_storeh_pd(&s[1].mY2, y2);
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
  // HighShelfSection::Process on both lanes.
  __m128d Process(__m128d x)
  {
    const __m128d num = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b1, x1), _mm_mul_pd(b0, x)), _mm_mul_pd(a1, y1));
    const __m128d y = _mm_div_pd(num, a0);
    x1 = x;
    y1 = y;
    return y;
  }
  void Store(HighShelfSection (&s)[2]) const
  {
    _mm_storel_pd(&s[0].mX1, x1);
    _mm_storeh_pd(&s[1].mX1, x1);
    _mm_storel_pd(&s[0].mY1, y1);
    _mm_storeh_pd(&s[1].mY1, y1);
  }
};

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
