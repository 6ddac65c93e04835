// The AVX2 build of the folded sums: four lanes per register. Only the
// functions of this file carry the AVX2 target (the rest of the program stays
// at the x86-64 baseline), and they call nothing but each other and the
// intrinsics; they run only after the processor has reported AVX2.

#include <immintrin.h>

#include "FoldedSums.h"

namespace velm::detail
{
namespace avx2
{
#define VELM_KERNEL __attribute__((target("avx2")))
struct Ops
{
  using V = __m256d;
  static constexpr int kLanes = 4;
  VELM_KERNEL static V Load(const double* p) { return _mm256_loadu_pd(p); }
  VELM_KERNEL static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  VELM_KERNEL static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  VELM_KERNEL static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  VELM_KERNEL static V Set1(double v) { return _mm256_set1_pd(v); }
};
#include "FoldedSumsKernels.inc"
#undef VELM_KERNEL
} // namespace avx2

#define VELM_KERNEL_AVX2 __attribute__((target("avx2")))

VELM_KERNEL_AVX2 void SumFoldedPairs16Avx2(const double* taps, const double* P, const double* Q, double* out, int count)
{
  avx2::FoldedPairsT<16>(taps, P, Q, out, count);
}
VELM_KERNEL_AVX2 void SumFoldedPairs32Avx2(const double* taps, const double* P, const double* Q, double* out, int count)
{
  avx2::FoldedPairsT<32>(taps, P, Q, out, count);
}
VELM_KERNEL_AVX2 void SumDecimatorFullAvx2(const double* taps, const double* A, const double* B, double* out, int count)
{
  avx2::DecimatorFullT(taps, A, B, out, count);
}
} // namespace velm::detail
