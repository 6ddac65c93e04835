// The state buffer: values go in little-endian whatever the machine, and a
// read that the data does not hold in full fails without touching its target.

#include "IPlugStructs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using iplug::IStateChunk;

namespace {

std::vector<unsigned char> Bytes(const IStateChunk& chunk)
{
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

TEST(StateBuffer, AppendsLittleEndian)
{
  IStateChunk chunk;
  const int32_t width = 362;
  const float scale = 1.0f;
  const double value = -2.5; // 0xC004000000000000
  EXPECT_EQ(chunk.Put(&width), 4);
  EXPECT_EQ(chunk.Put(&scale), 8);
  EXPECT_EQ(chunk.Put(&value), 16);
  const std::vector<unsigned char> expected = {0x6a, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f,
                                               0, 0, 0, 0, 0, 0, 0x04, 0xc0};
  EXPECT_EQ(Bytes(chunk), expected);
}

TEST(StateBuffer, ReadsBackAtAPosition)
{
  IStateChunk chunk;
  const int32_t negative = -20007;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  chunk.Put(&negative);
  chunk.Put(&nan);

  int32_t i = 0;
  double d = 0.0;
  EXPECT_EQ(chunk.Get(&i, 0), 4);
  EXPECT_EQ(i, negative);
  EXPECT_EQ(chunk.Get(&d, 4), 12);
  EXPECT_TRUE(std::isnan(d)); // bit patterns pass unchanged
}

TEST(StateBuffer, ShortOrNegativeReadsFailAndLeaveTheTarget)
{
  IStateChunk chunk;
  const unsigned char five[5] = {1, 2, 3, 4, 5};
  chunk.PutBytes(five, 5);

  struct Case
  {
    int pos;
    int expected;
  };
  for (const Case c : {Case{0, 4}, Case{1, 5}, Case{2, -1}, Case{5, -1}, Case{6, -1}, Case{-1, -1},
                       Case{std::numeric_limits<int>::max(), -1}})
  {
    int32_t target = 77;
    EXPECT_EQ(chunk.Get(&target, c.pos), c.expected) << "at " << c.pos;
    if (c.expected < 0)
    {
      EXPECT_EQ(target, 77) << "at " << c.pos;
    }
  }

  // A failed read's -1 passed on fails the next read too.
  double d = 1.0;
  EXPECT_EQ(chunk.Get(&d, chunk.Get(&d, 0)), -1);
  EXPECT_EQ(d, 1.0);
}

} // namespace
