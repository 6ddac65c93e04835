// The SSE2 build of the folded sums (two lanes, every x86-64) and the choice
// between it and the AVX2 build.

#include "FoldedSums.h"

#include <emmintrin.h>

#include <atomic>

namespace velm
{
namespace detail
{
namespace sse2
{
#define VELM_KERNEL
struct Ops
{
  using V = __m128d;
  static constexpr int kLanes = 2;
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Set1(double v) { return _mm_set1_pd(v); }
};
#include "FoldedSumsKernels.inc"
#undef VELM_KERNEL
} // namespace sse2

void SumFoldedPairs16Sse2(const double* taps, const double* P, const double* Q, double* out, int count)
{
  sse2::FoldedPairsT<16>(taps, P, Q, out, count);
}
void SumFoldedPairs32Sse2(const double* taps, const double* P, const double* Q, double* out, int count)
{
  sse2::FoldedPairsT<32>(taps, P, Q, out, count);
}
void SumDecimatorFullSse2(const double* taps, const double* A, const double* B, double* out, int count)
{
  sse2::DecimatorFullT(taps, A, B, out, count);
}
} // namespace detail

namespace
{
bool CpuHasAvx2()
{
  // The processor model of the runtime also tells whether the operating
  // system saves the wide registers.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

// -1 until first asked: then the widest path this processor runs. A plain
// atomic word (no guarded static), so the audio thread never waits on it.
std::atomic<int> gSelected{-1};

int Selected()
{
  int path = gSelected.load(std::memory_order_relaxed);
  if (path < 0)
  {
    path = static_cast<int>(CpuHasAvx2() ? VectorPath::kAvx2 : VectorPath::kSse2);
    int unset = -1;
    if (!gSelected.compare_exchange_strong(unset, path, std::memory_order_relaxed))
      path = unset;
  }
  return path;
}
} // namespace

bool VectorPathSupported(VectorPath path)
{
  switch (path)
  {
  case VectorPath::kSse2: return true;
  case VectorPath::kAvx2: return CpuHasAvx2();
  }
  return false;
}

bool SelectVectorPath(VectorPath path)
{
  if (!VectorPathSupported(path))
    return false;
  gSelected.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

VectorPath ActiveVectorPath() { return static_cast<VectorPath>(Selected()); }

const char* VectorPathName(VectorPath path)
{
  switch (path)
  {
  case VectorPath::kSse2: return "sse2";
  case VectorPath::kAvx2: return "avx2";
  }
  return "unknown";
}

void SumFoldedPairs(VectorPath path, int nPairs, const double* taps, const double* P, const double* Q,
                    double* out, int count)
{
  const bool avx2 = path == VectorPath::kAvx2;
  if (nPairs == 16)
    (avx2 ? detail::SumFoldedPairs16Avx2 : detail::SumFoldedPairs16Sse2)(taps, P, Q, out, count);
  else
    (avx2 ? detail::SumFoldedPairs32Avx2 : detail::SumFoldedPairs32Sse2)(taps, P, Q, out, count);
}

void SumDecimatorFull(VectorPath path, const double* taps, const double* A, const double* B, double* out,
                      int count)
{
  (path == VectorPath::kAvx2 ? detail::SumDecimatorFullAvx2 : detail::SumDecimatorFullSse2)(taps, A, B, out,
                                                                                             count);
}

} // namespace velm
