#pragma once

// A branch-free test for NaN and infinity over many 64-bit values, for the
// check of the filter states after a block: each value gives one word, the
// words are OR-ed, and one test of the result tells whether any was non-finite.
// Reads the bits only; no arithmetic on the values. Audio thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velm
{

// Adding one to the lowest exponent bit of a value whose exponent field is all
// ones (NaN or infinity) carries into bit 63; any other value does not.
constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kExponentLsb = 0x0010000000000000ull;

inline uint64_t NonFiniteBit(double v)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & kExponentMask) + kExponentLsb;
}

// The newest count entries of a line (entry 0 the newest).
template <std::size_t N>
uint64_t NonFiniteBits(const std::array<double, N>& line, std::size_t count)
{
  const std::size_t n = count < N ? count : N;
  uint64_t acc = 0;
  for (std::size_t i = 0; i < n; ++i)
    acc |= NonFiniteBit(line[i]);
  return acc;
}

inline bool HasNonFinite(uint64_t acc) { return (acc >> 63) != 0; }

} // namespace velm
