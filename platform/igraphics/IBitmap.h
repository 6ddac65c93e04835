#pragma once
// Images and fonts of the graphics layer, loaded from the module's resources
// and held in process-wide caches (UI thread; the caches lock, so several
// editors on several threads are safe).

#include "IBitmapDecode.h"
#include "IGraphicsStructs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

// The bytes of a decoded image, as the decoder left them (no copy).
class IPixelBuffer
{
public:
  IPixelBuffer() = default;
  IPixelBuffer(DecodedPixels pixels, size_t size) : mPixels(std::move(pixels)), mSize(mPixels ? size : 0) {}

  size_t size() const { return mSize; }
  bool empty() const { return mSize == 0; }
  uint8_t* data() { return mPixels.get(); }
  const uint8_t* data() const { return mPixels.get(); }
  uint8_t& operator[](size_t i) { return mPixels[i]; }
  const uint8_t& operator[](size_t i) const { return mPixels[i]; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + mSize; }

private:
  DecodedPixels mPixels;
  size_t mSize = 0;
};

// One decoded image, shared by every handle that shows it.
struct IBitmap
{
  std::string resourceName;    // the resource it was decoded from, e.g. "BG@2X.PNG"
  int pixelWidth = 0;
  int pixelHeight = 0;
  int sourceScale = 1;         // pixels per point the image was drawn for
  IPixelBuffer rgba;           // premultiplied RGBA, rows top to bottom
};

// What a control keeps of an image: the shared pixels plus how the strip is cut
// into frames. Sizes are logical (points at scale 1).
class IBitmapHandle
{
public:
  IBitmapHandle() = default;
  IBitmapHandle(std::shared_ptr<const IBitmap> bitmap, int nFrames, bool framesAreHorizontal);

  bool IsValid() const { return mBitmap != nullptr; }
  // Whole strip, points: pixels divided by the source scale, cut to whole points.
  int W() const { return mBitmap ? mBitmap->pixelWidth / mBitmap->sourceScale : 0; }
  int H() const { return mBitmap ? mBitmap->pixelHeight / mBitmap->sourceScale : 0; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mHorizontal; }
  // One frame, points (integer division along the strip's direction).
  int FrameWidth() const { return mHorizontal ? W() / mN : W(); }
  int FrameHeight() const { return mHorizontal ? H() : H() / mN; }
  int GetScale() const { return mBitmap ? mBitmap->sourceScale : 0; }
  const IBitmap* GetBitmap() const { return mBitmap.get(); }

private:
  std::shared_ptr<const IBitmap> mBitmap;
  int mN = 1;
  bool mHorizontal = false;
};

// Finds and decodes an image resource. The target scale T is targetScale, or
// with 0 the screen scale rounded up. Tries the cache at T, then the resources
// at T, 3, 2 and 1 (T only once): "name.ext" at scale 1, "name@<s>x.ext" above,
// of type "EXT". An invalid handle when nothing is found or the data does not
// decode. Each image is decoded once per registration of its module: the
// first request of a module starts decoding all of the module's images (as
// found at T) side by side, and every request waits only for its own.
IBitmapHandle LoadBitmapStrip(void* moduleHandle, const char* name, int nFrames, bool framesAreHorizontal,
                              int targetScale, float screenScale);

// Decodes PNG (or any format stb_image reads) into premultiplied RGBA. Any thread.
std::shared_ptr<IBitmap> DecodeBitmap(const unsigned char* data, size_t size, int sourceScale);

// Registers the "TTF" resource fileName under fontID. True when the font is
// (or already was) available under that ID.
bool LoadFontResource(void* moduleHandle, const char* fontID, const char* fileName);

class IFont;
// Null when no font is registered under the ID.
std::shared_ptr<const IFont> FindFont(const char* fontID);

} // namespace iplug::igraphics
