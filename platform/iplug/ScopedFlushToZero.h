#pragma once
// Flush-to-zero and denormals-are-zero on the calling thread for the life of
// the object, then the thread's previous floating-point mode again.
//
// The render path holds one for each host block, so that neither the plug-in's
// processing nor the conversion of its 64-bit output to the host's 32-bit
// buffers works on or produces subnormal numbers: a result below the smallest
// normal number of its type becomes 0, and a subnormal operand counts as 0.
// The host's thread gets back its own mode (rounding, masks, flags) after the
// block. Audio thread; two register accesses each way, no system call.
//
// x86-64 only (SSE's MXCSR); elsewhere it does nothing.

#if defined(__SSE2__) || defined(_M_X64)
#include <pmmintrin.h>
#include <xmmintrin.h>
#define IPLUG_SCOPED_FTZ_SSE 1
#endif

namespace iplug {

class ScopedFlushToZero
{
public:
#ifdef IPLUG_SCOPED_FTZ_SSE
  ScopedFlushToZero() : mSaved(_mm_getcsr())
  {
    _mm_setcsr(mSaved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
  }
  ~ScopedFlushToZero() { _mm_setcsr(mSaved); }
#else
  ScopedFlushToZero() = default;
  ~ScopedFlushToZero() = default;
#endif
  ScopedFlushToZero(const ScopedFlushToZero&) = delete;
  ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
#ifdef IPLUG_SCOPED_FTZ_SSE
  unsigned int mSaved; // the thread's MXCSR on entry
#endif
};

} // namespace iplug
