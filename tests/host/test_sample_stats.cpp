// SampleStats, which takes several samples per step, against the plain
// sample-by-sample reading: peak, non-finite count and NaN flag for every
// length and position of the special values, whole and in pieces.

#include "SampleStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The results of a sample-by-sample pass, each starting at its value for empty input: peak 0, no
// non-finite samples, no NaN.
struct Expected
{
  float peak = 0.0f;
  int64_t nonFinite = 0;
  bool anyNan = false;
};

// Finite samples raise the peak by absolute value, so -0.0f leaves it at 0; infinities and NaNs
// never reach the peak, each counts once as non-finite, and only a NaN sets the flag.
Expected Reference(const std::vector<float>& v)
{
  Expected e;
  for (float x : v)
  {
    if (std::isfinite(x))
      e.peak = std::max(e.peak, std::fabs(x));
    else
    {
      ++e.nonFinite;
      e.anyNan = e.anyNan || std::isnan(x);
    }
  }
  return e;
}

void ExpectSame(const vhost::SampleStats& s, const Expected& e)
{
  // The peaks are compared by bit pattern, so a -0.0f where 0.0f is expected fails, which float
  // equality would let pass.
  uint32_t got, want;
  std::memcpy(&got, &s.peak, 4);
  std::memcpy(&want, &e.peak, 4);
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.nonFinite, e.nonFinite);
  EXPECT_EQ(s.anyNan, e.anyNan);
}

TEST(SampleStats, EqualsSampleBySampleReading)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {inf, -inf, nan, -nan, std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f};
  // For length 0 the innermost loop still runs once with at = 0, so empty input is checked too,
  // with nothing replaced.
  for (size_t length = 0; length <= 41; ++length)
    for (float special : specials)
      for (size_t at = 0; at < std::max<size_t>(length, 1); at += 3)
      {
        std::vector<float> v(length);
        for (size_t i = 0; i < length; ++i)
          v[i] = static_cast<float>((static_cast<int>(i * 37 % 23) - 11)) * 0.03f;
        if (at < length)
          v[at] = special;
        SCOPED_TRACE(testing::Message() << "length " << length << ", special " << special << " at " << at);
        vhost::SampleStats whole;
        whole.Add(v.data(), v.size());
        ExpectSame(whole, Reference(v));

        // In two pieces, split off an unaligned start: the same as whole.
        vhost::SampleStats pieces;
        // For lengths up to 5 the second piece is empty and is added with a count of 0.
        const size_t split = std::min<size_t>(length, 5);
        pieces.Add(v.data(), split);
        pieces.Add(v.data() + split, length - split);
        ExpectSame(pieces, Reference(v));
      }
}

TEST(SampleStats, InfinityOnlyIsNotNan)
{
  std::vector<float> v(100, 0.25f);
  v[17] = std::numeric_limits<float>::infinity();
  v[64] = -std::numeric_limits<float>::infinity();
  vhost::SampleStats s;
  s.Add(v.data(), v.size());
  EXPECT_EQ(s.nonFinite, 2);
  EXPECT_FALSE(s.anyNan);
  EXPECT_EQ(s.peak, 0.25f);
  EXPECT_EQ(s.Text(), "inf, 2 non-finite samples");
}

} // namespace
