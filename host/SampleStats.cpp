#include "SampleStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vhost {

void SampleStats::Add(const float* samples, size_t count)
{
  float peak = this->peak;
  int64_t bad = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen samples per step in four independent lanes of four, on their
  // bit patterns: |x| is the pattern less its sign bit (0 .. 0x7FFFFFFF, so
  // signed comparisons hold), finite exactly when at most that of the
  // largest float, a NaN when above that of infinity. A non-finite sample
  // counts as 0 for the peak. The largest of non-negative floats does not
  // depend on the order taken: the same peak as the scalar loop below.
  const __m128i magnitudeMask = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i largestFinite = _mm_set1_epi32(0x7F7FFFFF);
  const __m128i infinity = _mm_set1_epi32(0x7F800000);
  __m128 peaks[4];
  for (__m128& p : peaks)
    p = _mm_set1_ps(peak);
  __m128i nans = _mm_setzero_si128();
  const auto step = [&](const float* x, __m128& lanePeak, __m128i& laneBad) __attribute__((always_inline)) {
    const __m128i bits = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(x)), magnitudeMask);
    const __m128i nonFinite = _mm_cmpgt_epi32(bits, largestFinite);
    nans = _mm_or_si128(nans, _mm_cmpgt_epi32(bits, infinity));
    laneBad = _mm_sub_epi32(laneBad, nonFinite); // -1 per non-finite sample
    lanePeak = _mm_max_ps(lanePeak, _mm_castsi128_ps(_mm_andnot_si128(nonFinite, bits)));
  };
  while (i + 4 <= count)
  {
    // The counts per lane in 32 bits: at most 2^28 samples before they are added up.
    const size_t end = i + std::min<size_t>((count - i) & ~size_t{3}, size_t{1} << 28);
    __m128i bads[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (; i + 16 <= end; i += 16)
      for (int k = 0; k < 4; ++k)
        step(samples + i + 4 * k, peaks[k], bads[k]);
    for (; i < end; i += 4)
      step(samples + i, peaks[0], bads[0]);
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                    _mm_add_epi32(_mm_add_epi32(bads[0], bads[1]), _mm_add_epi32(bads[2], bads[3])));
    bad += static_cast<int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(peaks[0], peaks[1]), _mm_max_ps(peaks[2], peaks[3])));
  peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  anyNan = anyNan || _mm_movemask_epi8(nans) != 0;
#endif
  for (; i < count; ++i)
  {
    const float magnitude = std::fabs(samples[i]);
    if (magnitude <= std::numeric_limits<float>::max())
      peak = std::max(peak, magnitude);
    else
    {
      ++bad;
      anyNan = anyNan || std::isnan(magnitude);
    }
  }
  this->peak = peak;
  nonFinite += bad;
}

std::string SampleStats::Text() const
{
  char text[64];
  if (nonFinite > 0)
    std::snprintf(text, sizeof text, "%s, %lld non-finite sample%s", anyNan ? "nan" : "inf",
                  static_cast<long long>(nonFinite), nonFinite == 1 ? "" : "s");
  else if (peak > 0.0f)
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  else
    std::snprintf(text, sizeof text, "-inf dBFS");
  return text;
}

} // namespace vhost
