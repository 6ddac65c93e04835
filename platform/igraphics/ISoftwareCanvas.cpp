/*
 * Draws into a CPU frame buffer of mW by mH RGBA bytes whose colour channels are stored
 * premultiplied by alpha: Clear multiplies them in, GetPixel and EncodePNG divide them back out.
 * Drawing calls take coordinates in points and multiply them by mScale into pixels, and each one
 * writes only inside the clip rectangle from SetClip or ResetClip. Shapes describe each pixel's
 * coverage in a lambda that FillCoverage evaluates over the clipped bounds and passes to
 * BlendPixel. Bitmaps are resampled through per-axis taps from AxisTaps, and text is rasterised
 * glyph by glyph with stb_truetype. Resize must come first, since it allocates the buffer and sets
 * the clip.
 */
#include "ISoftwareCanvas.h"

#include "IText.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace iplug::igraphics {
namespace {

float Clamp01(float v) { return v < 0.f ? 0.f : v > 1.f ? 1.f : v; }
int ClampChannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Signed distance (pixels) from a rounded rectangle; negative inside.
float SdRoundRect(float x, float y, const IRECT& r, float radius)
{
  // q is how far the point lies beyond the box shrunk by the radius on each axis. Example: a 10 by
  // 10 rect centred on (5,5) with radius 2 gives qx = qy = -3 at the centre, so the result is 0 -
  // 3 - 2 = -5.
  const float qx = std::fabs(x - r.MW()) - (r.W() * 0.5f - radius);
  const float qy = std::fabs(y - r.MH()) - (r.H() * 0.5f - radius);
  return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
}

// Resampling taps along one axis: for each target pixel, the source pixels
// (clamped to the frame) and their weights, which sum to 1.
struct Taps
{
  // Index of the first source pixel within the frame; the taps that follow are consecutive pixels.
  int first = 0;
  std::vector<float> weights;
};

// dstLen must be above zero because the ratio divides by it. Example: with srcLen 4 and dstLen 2,
// target pixel 0 spans source 0..2 and gets two taps of 0.5 each. With srcLen 2 and dstLen 4,
// target pixel 1 maps to u = 0.25 and gets weights 0.75 and 0.25 on source pixels 0 and 1.
std::vector<Taps> AxisTaps(int srcLen, int dstLen)
{
  std::vector<Taps> taps(static_cast<size_t>(dstLen));
  const double ratio = static_cast<double>(srcLen) / dstLen;
  for (int d = 0; d < dstLen; ++d)
  {
    Taps& t = taps[static_cast<size_t>(d)];
    if (ratio > 1.0)
    {
      // Shrinking: the exact area of each source pixel under the target pixel.
      const double lo = d * ratio, hi = (d + 1) * ratio;
      const int s0 = static_cast<int>(std::floor(lo));
      // ceil(hi) - 1 drops a zero-width tap when hi falls exactly on a pixel boundary, and the min
      // keeps rounding from reaching past the last pixel.
      const int s1 = std::min(srcLen - 1, static_cast<int>(std::ceil(hi)) - 1);
      t.first = s0;
      double sum = 0.0;
      for (int s = s0; s <= s1; ++s)
      {
        const double w = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
        t.weights.push_back(static_cast<float>(w > 0.0 ? w : 0.0));
        sum += w > 0.0 ? w : 0.0;
      }
      // Normalising keeps the weights summing to 1 when the ratio is fractional and the end pixels
      // are only partly covered.
      for (float& w : t.weights)
        w = static_cast<float>(w / sum);
    }
    else
    {
      // Growing or equal: bilinear between the two nearest source centres.
      const double u = (d + 0.5) * ratio - 0.5;
      const int s0 = static_cast<int>(std::floor(u));
      const float f = static_cast<float>(u - s0);
      const int a = std::clamp(s0, 0, srcLen - 1), b = std::clamp(s0 + 1, 0, srcLen - 1);
      // At the frame's edges both neighbours clamp to the same pixel, and when f is 0 the sample
      // lands exactly on a centre; both cases collapse to one tap of weight 1.
      if (a == b || f == 0.f)
      {
        t.first = f == 0.f ? a : b;
        t.weights = {1.f};
      }
      else
      {
        t.first = a;
        t.weights = {1.f - f, f};
      }
    }
  }
  return taps;
}

} // namespace

void ISoftwareCanvas::Resize(int widthPx, int heightPx, float pixelsPerPoint)
{
  mW = std::max(0, widthPx);
  mH = std::max(0, heightPx);
  // A NaN, infinite, zero or negative scale falls back to 1, so points equal pixels.
  mScale = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0.f ? pixelsPerPoint : 1.f;
  // The new buffer starts as transparent black, and ResetClip then follows so the old clip cannot
  // exceed the new size.
  mPx.assign(static_cast<size_t>(mW) * mH * 4, 0);
  ResetClip();
}

void ISoftwareCanvas::SetClip(int x0, int y0, int x1, int y1)
{
  mClipX0 = std::clamp(x0, 0, mW);
  mClipY0 = std::clamp(y0, 0, mH);
  // Clamping x1 and y1 to at least x0 and y0 turns an inverted rectangle into an empty clip rather
  // than a negative span.
  mClipX1 = std::clamp(x1, mClipX0, mW);
  mClipY1 = std::clamp(y1, mClipY0, mH);
}

IColor ISoftwareCanvas::GetPixel(int x, int y) const
{
  // x and y are pixels, not points; positions outside the frame read as transparent.
  if (x < 0 || y < 0 || x >= mW || y >= mH)
    return COLOR_TRANSPARENT;
  const uint8_t* p = &mPx[(static_cast<size_t>(y) * mW + x) * 4];
  const int a = p[3];
  if (a == 0)
    return COLOR_TRANSPARENT;
  // Un-premultiplies with rounding. Example: a stored channel of 64 with alpha 128 gives (16320 +
  // 64) / 128 = 128.
  auto un = [a](int c) { return ClampChannel((c * 255 + a / 2) / a); };
  return {a, un(p[0]), un(p[1]), un(p[2])};
}

void ISoftwareCanvas::Clear(IColor c)
{
  const int a = ClampChannel(c.A);
  // Premultiplies with rounding. Example: R 255 with A 128 gives 32767 / 255 = 128.
  const uint8_t px[4] = {static_cast<uint8_t>((ClampChannel(c.R) * a + 127) / 255),
                         static_cast<uint8_t>((ClampChannel(c.G) * a + 127) / 255),
                         static_cast<uint8_t>((ClampChannel(c.B) * a + 127) / 255), static_cast<uint8_t>(a)};
  // Only the clip rectangle is cleared.
  for (int y = mClipY0; y < mClipY1; ++y)
    for (int x = mClipX0; x < mClipX1; ++x)
      std::copy(px, px + 4, &mPx[(static_cast<size_t>(y) * mW + x) * 4]);
}

void ISoftwareCanvas::BlendPixel(int x, int y, IColor c, float coverage, const IBlendStyle& blend)
{
  // There is no bounds check here, so callers must pass a pixel inside the clip.
  uint8_t* p = &mPx[(static_cast<size_t>(y) * mW + x) * 4];
  // The effective alpha is colour alpha times coverage times blend weight. Example: A 255 at
  // coverage 0.5 and weight 1 gives 0.5.
  const float a = Clamp01(ClampChannel(c.A) / 255.f * coverage * Clamp01(blend.weight));
  const float src[3] = {ClampChannel(c.R) * a, ClampChannel(c.G) * a, ClampChannel(c.B) * a};
  switch (blend.kind)
  {
    // Add sums the premultiplied source into the pixel and saturates each channel at 255.
    case EBlend::Add:
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<uint8_t>(ClampChannel(static_cast<int>(std::lround(p[i] + src[i]))));
      p[3] = static_cast<uint8_t>(ClampChannel(static_cast<int>(std::lround(p[3] + a * 255.f))));
      break;
    case EBlend::Clobber:
    case EBlend::Default:
    default:
    {
      // Clobber replaces within the shape's coverage; the default composites over.
      const float keep = blend.kind == EBlend::Clobber ? 1.f - Clamp01(coverage) : 1.f - a;
      for (int i = 0; i < 3; ++i)
        p[i] = static_cast<uint8_t>(ClampChannel(static_cast<int>(std::lround(src[i] + p[i] * keep))));
      p[3] = static_cast<uint8_t>(ClampChannel(static_cast<int>(std::lround(a * 255.f + p[3] * keep))));
      break;
    }
  }
}

void ISoftwareCanvas::DrawBitmapFrame(const IBitmapHandle& handle, int frame, const IRECT& dest,
                                      const IBlendStyle& blend)
{
  const IBitmap* bmp = handle.GetBitmap();
  if (!bmp || bmp->pixelWidth <= 0 || bmp->pixelHeight <= 0 || dest.Empty())
    return;
  const int n = handle.N();
  // Frames are numbered from 1; a number outside 1..N is clamped to the nearest end.
  frame = std::clamp(frame, 1, n);
  // The frame's pixel rectangle inside the strip.
  const bool horiz = handle.GetFramesAreHorizontal();
  // Integer division drops any leftover columns or rows when the strip does not divide evenly by
  // N.
  const int fw = horiz ? bmp->pixelWidth / n : bmp->pixelWidth;
  const int fh = horiz ? bmp->pixelHeight : bmp->pixelHeight / n;
  if (fw <= 0 || fh <= 0)
    return;
  const int fx = horiz ? (frame - 1) * fw : 0;
  const int fy = horiz ? 0 : (frame - 1) * fh;

  // Target rectangle snapped to whole pixels.
  const long x0 = std::lround(dest.L * mScale), x1 = std::lround(dest.R * mScale);
  const long y0 = std::lround(dest.T * mScale), y1 = std::lround(dest.B * mScale);
  const int dw = static_cast<int>(x1 - x0), dh = static_cast<int>(y1 - y0);
  if (dw <= 0 || dh <= 0 || x1 <= mClipX0 || y1 <= mClipY0 || x0 >= mClipX1 || y0 >= mClipY1)
    return;
  // Taps cover the whole destination, which is why they are indexed from x0 and y0 even when the
  // clip starts later.
  const std::vector<Taps> tx = AxisTaps(fw, dw), ty = AxisTaps(fh, dh);
  const float weight = Clamp01(blend.weight);

  for (long y = std::max(static_cast<long>(mClipY0), y0); y < std::min(static_cast<long>(mClipY1), y1); ++y)
  {
    const Taps& row = ty[static_cast<size_t>(y - y0)];
    for (long x = std::max(static_cast<long>(mClipX0), x0); x < std::min(static_cast<long>(mClipX1), x1); ++x)
    {
      const Taps& col = tx[static_cast<size_t>(x - x0)];
      float acc[4] = {0.f, 0.f, 0.f, 0.f};
      for (size_t j = 0; j < row.weights.size(); ++j)
      {
        // The min keeps every sample inside this frame, so neighbouring frames in the strip never
        // bleed in.
        const int sy = std::min(fy + row.first + static_cast<int>(j), fy + fh - 1);
        const uint8_t* srcRow = &bmp->rgba[static_cast<size_t>(sy) * bmp->pixelWidth * 4];
        for (size_t i = 0; i < col.weights.size(); ++i)
        {
          const int sx = std::min(fx + col.first + static_cast<int>(i), fx + fw - 1);
          const float w = row.weights[j] * col.weights[i];
          const uint8_t* s = &srcRow[static_cast<size_t>(sx) * 4];
          for (int c = 0; c < 4; ++c)
            acc[c] += w * s[c];
        }
      }
      uint8_t* p = &mPx[(static_cast<size_t>(y) * mW + x) * 4];
      for (int c = 0; c < 4; ++c)
        acc[c] *= weight;
      // Clobber keeps nothing of the old pixel and Add keeps all of it; the default keeps the part
      // the resampled alpha leaves uncovered.
      const float keep = blend.kind == EBlend::Clobber ? 0.f : blend.kind == EBlend::Add ? 1.f : 1.f - acc[3] / 255.f;
      for (int c = 0; c < 4; ++c)
        p[c] = static_cast<uint8_t>(ClampChannel(static_cast<int>(std::lround(acc[c] + p[c] * keep))));
    }
  }
}

template <class Coverage>
void ISoftwareCanvas::FillCoverage(const IRECT& boundsPx, IColor color, const IBlendStyle& blend, Coverage coverage)
{
  // boundsPx is in pixels; a shape wholly outside the clip is rejected before any pixel is
  // visited.
  if (!(boundsPx.R > mClipX0 && boundsPx.L < mClipX1 && boundsPx.B > mClipY0 && boundsPx.T < mClipY1))
    return;
  const int x0 = std::max(mClipX0, static_cast<int>(std::floor(boundsPx.L)));
  const int y0 = std::max(mClipY0, static_cast<int>(std::floor(boundsPx.T)));
  const int x1 = std::min(mClipX1, static_cast<int>(std::ceil(boundsPx.R)));
  const int y1 = std::min(mClipY1, static_cast<int>(std::ceil(boundsPx.B)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      // The lambda receives the pixel's top-left corner, and the pixel covers one unit from there
      // on each axis.
      const float cov = coverage(static_cast<float>(x), static_cast<float>(y));
      if (cov > 0.f)
        BlendPixel(x, y, color, cov, blend);
    }
}

void ISoftwareCanvas::FillRect(IColor color, const IRECT& r, const IBlendStyle& blend)
{
  const IRECT px{r.L * mScale, r.T * mScale, r.R * mScale, r.B * mScale};
  if (px.Empty())
    return;
  FillCoverage(px, color, blend, [&](float x, float y) {
    // This is the exact overlap of the pixel with the rectangle. Example: with px.L at 2.5, pixel
    // x = 2 has horizontal coverage 3 - 2.5 = 0.5.
    const float cx = Clamp01(std::min(x + 1.f, px.R) - std::max(x, px.L));
    const float cy = Clamp01(std::min(y + 1.f, px.B) - std::max(y, px.T));
    return cx * cy;
  });
}

void ISoftwareCanvas::FillTriangle(IColor color, float x1, float y1, float x2, float y2, float x3, float y3,
                                   const IBlendStyle& blend)
{
  const float ax = x1 * mScale, ay = y1 * mScale, bx = x2 * mScale, by = y2 * mScale, cx = x3 * mScale,
              cy = y3 * mScale;
  // This is twice the signed area; a degenerate or non-finite triangle draws nothing, and sign
  // lets either winding pass the edge tests.
  const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0.f || !std::isfinite(area))
    return;
  const float sign = area > 0.f ? 1.f : -1.f;
  auto inside = [&](float x, float y) {
    const float e0 = ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) * sign;
    const float e1 = ((cx - bx) * (y - by) - (cy - by) * (x - bx)) * sign;
    const float e2 = ((ax - cx) * (y - cy) - (ay - cy) * (x - cx)) * sign;
    // Samples lying exactly on an edge count as inside.
    return e0 >= 0.f && e1 >= 0.f && e2 >= 0.f;
  };
  const IRECT bounds{std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy})};
  // 4 x 4 samples per pixel for the antialiased edge.
  FillCoverage(bounds, color, blend, [&](float x, float y) {
    int hits = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        hits += inside(x + (i + 0.5f) / 4.f, y + (j + 0.5f) / 4.f) ? 1 : 0;
    // With 16 samples, coverage moves in steps of 1/16.
    return hits / 16.f;
  });
}

void ISoftwareCanvas::FillRoundRect(IColor color, const IRECT& r, float cornerRadius, const IBlendStyle& blend)
{
  const IRECT px{r.L * mScale, r.T * mScale, r.R * mScale, r.B * mScale};
  if (px.Empty())
    return;
  // The radius is capped at half the shorter side, so opposite corners can meet but never overlap.
  const float radius = std::clamp(cornerRadius * mScale, 0.f, std::min(px.W(), px.H()) * 0.5f);
  FillCoverage(px, color, blend,
               [&](float x, float y) { return Clamp01(0.5f - SdRoundRect(x + 0.5f, y + 0.5f, px, radius)); });
}

void ISoftwareCanvas::DrawRoundRect(IColor color, const IRECT& r, float cornerRadius, float thickness,
                                    const IBlendStyle& blend)
{
  const IRECT px{r.L * mScale, r.T * mScale, r.R * mScale, r.B * mScale};
  const float half = std::max(0.f, thickness) * mScale * 0.5f;
  if (px.Empty() || half <= 0.f)
    return;
  const float radius = std::clamp(cornerRadius * mScale, 0.f, std::min(px.W(), px.H()) * 0.5f);
  // The bounds grow by half the thickness plus one pixel, so the stroke's outer ramp is not cut
  // off.
  const IRECT outer{px.L - half - 1.f, px.T - half - 1.f, px.R + half + 1.f, px.B + half + 1.f};
  FillCoverage(outer, color, blend, [&](float x, float y) {
    // The stroke is centred on the rectangle's outline; |distance| - half is the distance from the
    // band of that thickness.
    return Clamp01(0.5f - (std::fabs(SdRoundRect(x + 0.5f, y + 0.5f, px, radius)) - half));
  });
}

void ISoftwareCanvas::DrawText(const ITextStyle& style, const char* text, const IRECT& bounds,
                               const IBlendStyle& blend)
{
  const std::shared_ptr<const IFont> font = FindFont(style.font);
  // Nothing is drawn for a missing font, null or empty text, or a size that is not positive, NaN
  // included.
  if (!font || !text || !*text || !(style.size > 0.f))
    return;
  const ITextExtent extent = MeasureText(style, text);
  // Alignment is worked out in points against the measured extent before anything is scaled to
  // pixels.
  float x = bounds.L;
  if (style.align == EAlign::Center)
    x = bounds.MW() - extent.width * 0.5f;
  else if (style.align == EAlign::Far)
    x = bounds.R - extent.width;
  float baseline = bounds.T + extent.ascent;
  if (style.valign == EVAlign::Middle)
    baseline = bounds.MH() - extent.Height() * 0.5f + extent.ascent;
  else if (style.valign == EVAlign::Bottom)
    baseline = bounds.B - extent.descent;

  const stbtt_fontinfo& info = font->Info();
  const float scale = font->ScaleForEm(style.size * mScale);
  const float basePx = baseline * mScale;
  // The baseline is split into a whole pixel row and a fractional shift, so glyphs are rasterised
  // at their exact sub-pixel offset.
  const int iy = static_cast<int>(std::floor(basePx));
  const float shiftY = basePx - iy;
  std::vector<unsigned char> glyph;
  LayOutLine(*font, DecodeUtf8(text), scale, x * mScale, [&](size_t, int cp, float penX) {
    const int ix = static_cast<int>(std::floor(penX));
    const float shiftX = penX - ix;
    int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, cp, scale, scale, shiftX, shiftY, &gx0, &gy0, &gx1, &gy1);
    const int gw = gx1 - gx0, gh = gy1 - gy0;
    // Empty boxes, such as a space's, are skipped, and so are boxes 4096 pixels or more on a side.
    if (gw <= 0 || gh <= 0 || gw >= 4096 || gh >= 4096)
      return;
    glyph.assign(static_cast<size_t>(gw) * gh, 0);
    stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shiftX, shiftY, cp);
    for (int row = 0; row < gh; ++row)
    {
      const int py = iy + gy0 + row;
      if (py < mClipY0 || py >= mClipY1)
        continue;
      for (int col = 0; col < gw; ++col)
      {
        const int px = ix + gx0 + col;
        const unsigned char cov = glyph[static_cast<size_t>(row) * gw + col];
        if (px >= mClipX0 && px < mClipX1 && cov)
          BlendPixel(px, py, style.fgColor, cov / 255.f, blend);
      }
    }
  });
}

std::vector<uint8_t> ISoftwareCanvas::EncodePNG() const
{
  std::vector<uint8_t> out;
  if (mW <= 0 || mH <= 0)
    return out;
  // PNG stores straight alpha, so the channels are divided back out; fully transparent pixels are
  // written as all zeros.
  std::vector<uint8_t> straight(mPx.size());
  for (size_t i = 0; i < mPx.size(); i += 4)
  {
    const int a = mPx[i + 3];
    for (int c = 0; c < 3; ++c)
      straight[i + c] = static_cast<uint8_t>(a ? ClampChannel((mPx[i + c] * 255 + a / 2) / a) : 0);
    straight[i + 3] = static_cast<uint8_t>(a);
  }
  auto sink = [](void* context, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(context);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // If stb fails, an empty vector is returned, the same as for a zero-sized canvas.
  if (!stbi_write_png_to_func(sink, &out, mW, mH, 4, straight.data(), mW * 4))
    out.clear();
  return out;
}

bool ISoftwareCanvas::WritePNG(const std::string& path) const
{
  const std::vector<uint8_t> png = EncodePNG();
  if (png.empty())
    return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Returns false when the file cannot be opened or the write fails, as well as when there is
  // nothing to encode.
  return static_cast<bool>(f);
}

} // namespace iplug::igraphics
