#pragma once
// The statistics the render's summary line tells of its input and output.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vhost {

// What the summary line tells of a stream of samples.
struct SampleStats
{
  float peak = 0.0f;     // largest finite magnitude
  int64_t nonFinite = 0; // NaN and infinite samples
  bool anyNan = false;

  void Add(const float* samples, size_t count);
  // "-12.00 dBFS", "-inf dBFS" for silence, or "nan, 117600 non-finite samples"
  // ("inf, ..." when none of them is a NaN).
  std::string Text() const;
};

} // namespace vhost
