#include "IBitmapDecode.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace iplug::igraphics {
namespace {

// Every block starts with a header that says how it was taken: 0 from the C
// heap, else the length of its own mapping. 16 bytes keep the block aligned.
constexpr size_t kHeader = 16;
constexpr size_t kMapFrom = size_t(1) << 20;   // blocks this large get a mapping of their own
constexpr size_t kHugePage = size_t(2) << 20;  // the length of a mapping is rounded to this

void* Allocate(size_t n)
{
  if (n > SIZE_MAX - kHeader - kHugePage)
    return nullptr;
#if !defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer every block stays on the heap, where its
  // bounds and leaks are checked.
  if (n >= kMapFrom)
  {
    const size_t length = (n + kHeader + kHugePage - 1) / kHugePage * kHugePage;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map != MAP_FAILED)
    {
      madvise(map, length, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
      *static_cast<size_t*>(map) = length;
      return static_cast<char*>(map) + kHeader;
    }
  }
#endif
  void* block = std::malloc(n + kHeader);
  if (!block)
    return nullptr;
  *static_cast<size_t*>(block) = 0;
  return static_cast<char*>(block) + kHeader;
}

void Free(void* p)
{
  if (!p)
    return;
  void* block = static_cast<char*>(p) - kHeader;
  const size_t length = *static_cast<size_t*>(block);
  if (length)
    munmap(block, length);
  else
    std::free(block);
}

void* Reallocate(void* p, size_t oldSize, size_t newSize)
{
  void* q = Allocate(newSize);
  if (q && p)
    std::memcpy(q, p, oldSize < newSize ? oldSize : newSize);
  if (q || newSize == 0)
    Free(p);
  return q;
}

} // namespace
} // namespace iplug::igraphics

// The decoder of the stb package, built here with its memory taken from the
// allocator above and its functions private to this file.
#define STBI_MALLOC(size) iplug::igraphics::Allocate(size)
#define STBI_REALLOC_SIZED(p, oldSize, newSize) iplug::igraphics::Reallocate(p, oldSize, newSize)
#define STBI_FREE(p) iplug::igraphics::Free(p)
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace iplug::igraphics {

void DecodedPixelsFree::operator()(uint8_t* pixels) const { stbi_image_free(pixels); }

DecodedPixels DecodeImageRGBA(const unsigned char* data, size_t size, int& w, int& h)
{
  w = h = 0;
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
    return nullptr;
  int channels = 0;
  DecodedPixels pixels(stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4));
  if (!pixels)
    w = h = 0;
  return pixels;
}

} // namespace iplug::igraphics
