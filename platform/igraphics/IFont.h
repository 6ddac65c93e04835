#pragma once
// A TrueType font parsed by stb_truetype; the graphics layer's own type.

#include <stb_truetype.h>

#include <cstddef>
#include <vector>

namespace iplug::igraphics {

class IFont
{
public:
  // Copies the file's bytes; false when they are not a usable font.
  bool Init(const unsigned char* data, size_t size);

  const stbtt_fontinfo& Info() const { return mInfo; }
  // Pixels per font unit for an em size in pixels.
  float ScaleForEm(float emPx) const { return stbtt_ScaleForMappingEmToPixels(&mInfo, emPx); }
  float Ascent() const { return static_cast<float>(mAscent); }    // font units, positive
  float Descent() const { return static_cast<float>(-mDescent); } // font units, positive

private:
  std::vector<unsigned char> mData;
  stbtt_fontinfo mInfo{};
  int mAscent = 0, mDescent = 0, mLineGap = 0;
};

} // namespace iplug::igraphics
