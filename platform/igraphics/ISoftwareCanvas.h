#pragma once
// The software renderer: an RGBA frame buffer (premultiplied, 8 bits per
// channel) and the few drawing operations the stock controls need. Callers
// give coordinates in points; the canvas maps them to pixels with its scale
// (draw scale times screen scale). UI thread only.

#include "IBitmap.h"
#include "IGraphicsStructs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iplug::igraphics {

class ISoftwareCanvas
{
public:
  // Reallocates to widthPx x heightPx pixels, cleared to transparent black.
  void Resize(int widthPx, int heightPx, float pixelsPerPoint);

  int WidthPx() const { return mW; }
  int HeightPx() const { return mH; }
  float Scale() const { return mScale; }
  const std::vector<uint8_t>& Pixels() const { return mPx; }
  // Straight-alpha colour of one pixel; transparent black outside the buffer.
  IColor GetPixel(int x, int y) const;

  // Drawing (Clear included) touches only the pixels x0..x1-1, y0..y1-1 of the
  // clip, limited to the buffer; Resize and ResetClip make it the whole buffer.
  // A drawing operation gives each pixel inside the clip the value it gives
  // without one.
  void SetClip(int x0, int y0, int x1, int y1);
  void ResetClip() { SetClip(0, 0, mW, mH); }

  void Clear(IColor color);

  // Draws frame (1-based, limited to 1..N) of a strip into dest, resampling
  // from the bitmap's source scale to the canvas scale: area averaging when it
  // shrinks, bilinear when it grows, an exact copy at equal scale on whole pixels.
  void DrawBitmapFrame(const IBitmapHandle& bitmap, int frame, const IRECT& dest, const IBlendStyle& blend = {});

  void FillRect(IColor color, const IRECT& r, const IBlendStyle& blend = {});
  void FillTriangle(IColor color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlendStyle& blend = {});
  void FillRoundRect(IColor color, const IRECT& r, float cornerRadius, const IBlendStyle& blend = {});
  // The outline's stroke is centred on the rectangle's edge; thickness in points.
  void DrawRoundRect(IColor color, const IRECT& r, float cornerRadius, float thickness,
                     const IBlendStyle& blend = {});
  // Text in the style's font, size and colour, aligned in bounds. Draws nothing
  // when the style's font is not loaded.
  void DrawText(const ITextStyle& style, const char* text, const IRECT& bounds, const IBlendStyle& blend = {});

  // PNG of the buffer (straight alpha); empty on failure.
  std::vector<uint8_t> EncodePNG() const;
  bool WritePNG(const std::string& path) const;

private:
  // Composites colour c at coverage 0..1 over pixel (x, y), which must be inside.
  void BlendPixel(int x, int y, IColor c, float coverage, const IBlendStyle& blend);
  template <class Coverage>
  void FillCoverage(const IRECT& boundsPx, IColor color, const IBlendStyle& blend, Coverage coverage);

  int mW = 0, mH = 0;
  float mScale = 1.f;
  int mClipX0 = 0, mClipY0 = 0, mClipX1 = 0, mClipY1 = 0;  // pixels, end exclusive
  std::vector<uint8_t> mPx;
};

} // namespace iplug::igraphics
