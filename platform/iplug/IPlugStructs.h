#pragma once
// The framework's growable byte buffer for saved state. Every value is stored
// little-endian whatever the machine, so a state written on one machine reads
// the same on any other.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

// Plain numbers of 1, 2, 4 or 8 bytes; not bool, whose other bit patterns are no value.
template <typename T>
inline constexpr bool kStorableValue = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <typename T>
using StorageBits = std::conditional_t<sizeof(T) == 1, uint8_t,
                    std::conditional_t<sizeof(T) == 2, uint16_t,
                    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

// Writes sizeof(T) bytes, least significant first.
template <typename T>
void StoreLittleEndian(T value, unsigned char* bytes)
{
  static_assert(kStorableValue<T>, "only plain numbers are stored");
  const auto bits = std::bit_cast<StorageBits<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Reads sizeof(T) bytes, least significant first.
template <typename T>
T LoadLittleEndian(const unsigned char* bytes)
{
  static_assert(kStorableValue<T>, "only plain numbers are stored");
  StorageBits<T> bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    bits = static_cast<StorageBits<T>>(bits | (static_cast<StorageBits<T>>(bytes[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

class IStateChunk
{
public:
  IStateChunk() = default;

  // Appends a value's bytes, least significant first; returns the new size in bytes.
  template <typename T>
  int Put(const T* value)
  {
    unsigned char bytes[sizeof(T)];
    StoreLittleEndian(*value, bytes);
    return PutBytes(bytes, static_cast<int>(sizeof(T)));
  }

  // Reads a value at byte position startPos. Returns startPos + its width, or
  // -1 when startPos is negative or the data ends before the value does; then
  // *value is left as it was.
  template <typename T>
  int Get(T* value, int startPos) const
  {
    unsigned char bytes[sizeof(T)];
    const int endPos = GetBytes(bytes, static_cast<int>(sizeof(T)), startPos);
    if (endPos >= 0)
      *value = LoadLittleEndian<T>(bytes);
    return endPos;
  }

  int PutBytes(const void* data, int size)
  {
    if (data && size > 0)
    {
      const auto* bytes = static_cast<const unsigned char*>(data);
      mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    return Size();
  }

  int GetBytes(void* data, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || size > Size() - startPos)
      return -1;
    if (size > 0)
      std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }

  int Size() const { return static_cast<int>(mBytes.size()); }
  const unsigned char* GetData() const { return mBytes.data(); }
  void Clear() { mBytes.clear(); }

private:
  std::vector<unsigned char> mBytes;
};

} // namespace iplug
