#pragma once

// Many outputs of one folded, symmetric FIR sum at once. Each output is the
// same chain of 64-bit operations, in the same order, as one call of the
// per-sample filter; the outputs are independent, so they are spread over the
// lanes of vector registers and several chains run interleaved. Lane
// arithmetic is IEEE per lane and nothing is fused or reassociated (the
// build has -ffp-contract=off), so every output is bit for bit what the
// per-sample code gives.
//
// Two instruction sets: SSE2 (every x86-64) and AVX2, taken only when the
// processor reports it. Both give identical bits; tests select each in turn.
//
// Thread: the sums run on the audio thread; the selection is one relaxed
// atomic word, read once per block.

namespace velm
{

enum class VectorPath : int
{
  kSse2 = 0,
  kAvx2 = 1,
};

// Whether this processor can run the path.
bool VectorPathSupported(VectorPath path);
// Makes every later block use the path; false (nothing changed) when the
// processor lacks it. At start the widest supported path is active.
bool SelectVectorPath(VectorPath path);
VectorPath ActiveVectorPath();
const char* VectorPathName(VectorPath path);

// For m = 0 .. count-1, with n = nPairs (16 or 32):
//   y = taps[0] * (P[2n-1+m] + P[m])
//   y = y + taps[j] * (P[2n-1+m-j] + P[m+j])   for j = 1 .. n-1 in turn
//   out[m] = y + 0.5 * Q[n+m]
// P holds 2n-1+count values, Q n+count.
void SumFoldedPairs(VectorPath path, int nPairs, const double* taps, const double* P, const double* Q,
                    double* out, int count);

// The decimator's full 65-tap sum with every tap, zero taps included, over
// two interleaved streams A (first sub-samples) and B (second ones), each
// chronological with 32 values of history before output 0:
//   y = taps[0] * (A[32+m] + A[m])
//   y = y + taps[k] * (B[31+m-(k-1)/2] + B[m+(k-1)/2])   k odd
//   y = y + taps[k] * (A[32+m-k/2] + A[m+k/2])           k even, k = 1 .. 31 in turn
//   out[m] = y + 0.5 * A[16+m]
void SumDecimatorFull(VectorPath path, const double* taps, const double* A, const double* B, double* out,
                      int count);

namespace detail
{
void SumFoldedPairs16Sse2(const double* taps, const double* P, const double* Q, double* out, int count);
void SumFoldedPairs32Sse2(const double* taps, const double* P, const double* Q, double* out, int count);
void SumDecimatorFullSse2(const double* taps, const double* A, const double* B, double* out, int count);
void SumFoldedPairs16Avx2(const double* taps, const double* P, const double* Q, double* out, int count);
void SumFoldedPairs32Avx2(const double* taps, const double* P, const double* Q, double* out, int count);
void SumDecimatorFullAvx2(const double* taps, const double* A, const double* B, double* out, int count);
} // namespace detail

} // namespace velm
