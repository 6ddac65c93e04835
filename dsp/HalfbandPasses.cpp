// The half-band passes: the interpolator, the anti-alias filter and the
// decimator over a pass, their lines in the scratch and the shortcuts that
// leave out the zero taps. The rules these keep (order, the zero taps, the
// sign of a zero) stand at the head of HalfbandPasses.h.

#include "HalfbandPasses.h"

#if !defined(__SSE2__)
#error "the half-band passes use SSE2, the x86-64 baseline"
#endif
#include <emmintrin.h>

#include <array>
#include <cmath>
#include <cstddef>

namespace velm
{
namespace
{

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
// taps. A NaN fails the test.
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

} // namespace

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

  // Outside the bound the full sums of the per-call form decide.
  if (!WithinSparseBound(even, history + frames) || !WithinSparseBound(odd, history + frames))
    return false;

  // Sub-step 1: odd taps on even entries, centre on an odd one.
  velm::SumFoldedPairs(path, kFirPairs, kFirOddTaps.data(), even + 1, odd, second, frames);

  // Sub-step 0: odd taps on odd entries, which hold the inserted zeros plus
  // offset, d1 every one in steady oversampling. Where a window holds d1
  // only, the chain of pair terms is formed once; only the centre differs.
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

  // y - d of each call, whether or not the zero taps were summed.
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

void LoadDecimatorLine(const HalfbandDecimator& dec, BlockScratch::Channel& sc)
{
  for (int q = 0; q < BlockScratch::kDecimatorHistory; ++q)
  {
    sc.highSecond[31 - q] = dec.mDelay[static_cast<size_t>(2 * q)];
    sc.highFirst[31 - q] = dec.mDelay[static_cast<size_t>(2 * q + 1)];
  }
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
    // No offset follows: where this sum is +-0, the full sum gives the sign.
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

} // namespace velm
