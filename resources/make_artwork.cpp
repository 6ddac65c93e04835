// Draws the editor's artwork: the panel background, the three knob strips, the
// two round switch strips, the oversampling strip and the needle meter strip.
//
// Everything is drawn at twice the logical resolution (2 pixels per point), with
// fixed lighting from above, so the output is the same on every run. Strips hold
// their frames top to bottom, lowest value first.
//
// Usage: make_artwork OUTDIR REGULAR.ttf MEDIUM.ttf BOLD.ttf

#include "EditorControls.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every layout value given in points is multiplied by this, so the 362 x 507 point panel in main
// comes out 724 x 1014 pixels.
constexpr float kPx = 2.f;  // pixels per point
constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
// t is not clamped here; Mix clamps it before calling.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Deg(float degrees) { return degrees * kPi / 180.f; }

// Straight (not premultiplied) colour with channels in 0..1; Canvas::Blend premultiplies when it
// composites.
struct Rgba
{
  float r, g, b, a;
};

// Splits 0xRRGGBB into channels: 0x434850 gives r = 67/255 ≈ 0.263, g = 72/255 ≈ 0.282, b = 80/255
// ≈ 0.314.
Rgba Hex(uint32_t rgb, float a = 1.f)
{
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}

// t is clamped because paint callbacks are also sampled in the feather ring just outside a shape,
// where a position-based t can fall a little outside 0..1; those pixels keep the end colour.
Rgba Mix(Rgba x, Rgba y, float t)
{
  t = Clamp01(t);
  return {Lerp(x.r, y.r, t), Lerp(x.g, y.g, t), Lerp(x.b, y.b, t), Lerp(x.a, y.a, t)};
}

// Adds the same amount to r, g and b, clamping each, so it lightens or darkens without changing
// alpha.
Rgba Shade(Rgba c, float add)
{
  return {Clamp01(c.r + add), Clamp01(c.g + add), Clamp01(c.b + add), c.a};
}

Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Integer hash to 0..1: the only source of texture, so the output is repeatable.
float Hash(uint32_t x, uint32_t y)
{
  // All arithmetic is on unsigned 32-bit values, whose wraparound is defined, so the result is the
  // same on every platform. The low 24 bits divided by 2^24 - 1 give a value in 0..1 inclusive.
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffffu) / 16777215.f;
}

// Signed distances in pixels; negative inside.
float SdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float SdRoundRect(float x, float y, float l, float t, float r, float b, float radius)
{
  const float cx = (l + r) * 0.5f, cy = (t + b) * 0.5f;
  const float qx = std::fabs(x - cx) - ((r - l) * 0.5f - radius);
  const float qy = std::fabs(y - cy) - ((b - t) * 0.5f - radius);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

// h is the projection of the point onto a->b, clamped to 0..1 so the ends come out as round caps.
// A zero-length segment takes h = 0 and draws a dot around a.
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth)
{
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float h = len2 > 0.f ? Clamp01((px * dx + py * dy) / len2) : 0.f;
  return std::hypot(px - dx * h, py - dy * h) - halfWidth;
}

// Premultiplied RGBA in floats; converted to straight 8-bit on output.
class Canvas
{
public:
  // Every pixel starts as transparent black. The size is widened to size_t before multiplying.
  Canvas(int w, int h) : mW(w), mH(h), mPx(static_cast<size_t>(w) * h * 4, 0.f) {}

  int W() const { return mW; }
  int H() const { return mH; }

  // Source-over in premultiplied form: the straight colour times its effective alpha, plus the old
  // pixel scaled by 1 - a. For example, red at a = 0.5 on an empty pixel stores r = 0.5, a = 0.5,
  // which WritePng turns back into full red at half alpha. Pixels outside the canvas are ignored,
  // so shapes may overhang the edges.
  void Blend(int x, int y, Rgba c, float coverage)
  {
    if (x < 0 || y < 0 || x >= mW || y >= mH)
      return;
    const float a = c.a * coverage;
    if (a <= 0.f)
      return;
    float* p = &mPx[(static_cast<size_t>(y) * mW + x) * 4];
    p[0] = c.r * a + p[0] * (1.f - a);
    p[1] = c.g * a + p[1] * (1.f - a);
    p[2] = c.b * a + p[2] * (1.f - a);
    p[3] = a + p[3] * (1.f - a);
  }

  // Fills the shape given by a signed distance, sampled at pixel centres, with a
  // one-pixel (or wider, for soft shadows) antialiasing ramp.
  template <class Sdf, class Paint>
  void Fill(float l, float t, float r, float b, Sdf sdf, Paint paint, float feather = 1.f)
  {
    // The bounding box is grown by the feather on each side and clamped to the canvas; x1 and y1
    // are exclusive.
    const int x0 = std::max(0, static_cast<int>(std::floor(l - feather)));
    const int y0 = std::max(0, static_cast<int>(std::floor(t - feather)));
    const int x1 = std::min(mW, static_cast<int>(std::ceil(r + feather)));
    const int y1 = std::min(mH, static_cast<int>(std::ceil(b + feather)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
      {
        const float px = x + 0.5f, py = y + 0.5f;
        // A distance of 0 (on the edge) gives coverage 0.5. With feather 1 the ramp runs from -0.5
        // (full) to +0.5 (none); with feather 9 it spans 9 pixels. A constant distance of 0 gives
        // half coverage over the whole box, and -1 gives full coverage.
        const float cov = Clamp01(0.5f - sdf(px, py) / feather);
        if (cov > 0.f)
          Blend(x, y, paint(px, py), cov);
      }
  }

  // Wraps the flat colour in a paint callback that ignores position.
  template <class Sdf>
  void Fill(float l, float t, float r, float b, Sdf sdf, Rgba c, float feather = 1.f)
  {
    Fill(l, t, r, b, sdf, [c](float, float) { return c; }, feather);
  }

  void Circle(float cx, float cy, float r, Rgba c, float feather = 1.f)
  {
    Fill(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, c, feather);
  }

  // Gradient fills always use the default one-pixel feather.
  template <class Paint>
  void CircleP(float cx, float cy, float r, Paint paint)
  {
    Fill(cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return SdCircle(x, y, cx, cy, r); }, paint);
  }

  // The band is centred on radius r and is width wide in total: r = 45 with width 1.4 covers radii
  // 44.3..45.7.
  void Ring(float cx, float cy, float r, float width, Rgba c)
  {
    const float o = r + width;
    Fill(cx - o, cy - o, cx + o, cy + o,
         [=](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, r)) - width * 0.5f; }, c);
  }

  // The box is grown by half the width so the round caps from SdSegment are not cut off.
  void Line(float ax, float ay, float bx, float by, float width, Rgba c, float feather = 1.f)
  {
    const float hw = width * 0.5f;
    Fill(std::min(ax, bx) - hw, std::min(ay, by) - hw, std::max(ax, bx) + hw, std::max(ay, by) + hw,
         [=](float x, float y) { return SdSegment(x, y, ax, ay, bx, by, hw); }, c, feather);
  }

  template <class Paint>
  void RoundRectP(float l, float t, float r, float b, float radius, Paint paint, float feather = 1.f)
  {
    Fill(l, t, r, b, [=](float x, float y) { return SdRoundRect(x, y, l, t, r, b, radius); }, paint, feather);
  }

  void RoundRect(float l, float t, float r, float b, float radius, Rgba c, float feather = 1.f)
  {
    RoundRectP(l, t, r, b, radius, [c](float, float) { return c; }, feather);
  }

  // The band straddles the shape's edge, half inside and half outside; the one-pixel feather
  // growth of the box covers the outer half for the widths used here.
  void RoundRectOutline(float l, float t, float r, float b, float radius, float width, Rgba c)
  {
    Fill(l, t, r, b, [=](float x, float y) { return std::fabs(SdRoundRect(x, y, l, t, r, b, radius)) - width * 0.5f; },
         c);
  }

  // An arc band between two angles (degrees clockwise from 12 o'clock).
  void Arc(float cx, float cy, float r, float width, float fromDeg, float toDeg, Rgba c)
  {
    // atan2(x - cx, cy - y) is 0 at 12 o'clock and grows clockwise because y runs down, within
    // -180..180 degrees. The range test does no wrapping, so fromDeg must be below toDeg and both
    // must lie in that interval.
    const float o = r + width;
    const float a0 = Deg(fromDeg), a1 = Deg(toDeg);
    Fill(cx - o, cy - o, cx + o, cy + o,
         [=](float x, float y) {
           const float radial = std::fabs(SdCircle(x, y, cx, cy, r)) - width * 0.5f;
           const float a = std::atan2(x - cx, cy - y);
           // Converts the angular overshoot to an arc length at radius r. At r = 100, a point 0.1
           // radian past a1 counts as 10 pixels outside and so gets no coverage.
           const float along = std::max(a0 - a, a - a1) * r;  // outside the angular range, in pixels
           return std::max(radial, along);
         },
         c);
  }

  // Copies another canvas into this one at (x, y), replacing the pixels.
  void Paste(const Canvas& src, int x, int y)
  {
    // Raw premultiplied values are copied with no blending, so each frame is drawn on its own
    // transparent canvas and then laid into its slot in the strip.
    for (int row = 0; row < src.mH; ++row)
      for (int col = 0; col < src.mW; ++col)
      {
        const int dx = x + col, dy = y + row;
        if (dx < 0 || dy < 0 || dx >= mW || dy >= mH)
          continue;
        const float* s = &src.mPx[(static_cast<size_t>(row) * src.mW + col) * 4];
        std::copy(s, s + 4, &mPx[(static_cast<size_t>(dy) * mW + dx) * 4]);
      }
  }

  bool WritePng(const std::string& path) const
  {
    // Divides out alpha to get straight 8-bit values. A fully transparent pixel is written as
    // black. Premultiplied r = 0.25 at a = 0.5 gives 0.5 * 255 = 127.5, which rounds to 128.
    std::vector<unsigned char> out(mPx.size());
    for (size_t i = 0; i < mPx.size(); i += 4)
    {
      const float a = mPx[i + 3];
      for (int c = 0; c < 3; ++c)
      {
        const float straight = a > 0.f ? mPx[i + c] / a : 0.f;
        out[i + c] = static_cast<unsigned char>(std::lround(Clamp01(straight) * 255.f));
      }
      out[i + 3] = static_cast<unsigned char>(std::lround(Clamp01(a) * 255.f));
    }
    return stbi_write_png(path.c_str(), mW, mH, 4, out.data(), mW * 4) != 0;
  }

private:
  int mW, mH;
  std::vector<float> mPx;
};

// Says where Font::Draw's x lies on the text: its left edge, its middle or its right edge.
enum class EAlign
{
  kLeft,
  kCentre,
  kRight
};

class Font
{
public:
  // Reads the whole file into mData and parses the first face in it (index 0). mInfo keeps
  // pointers into mData, so that buffer must stay in place for as long as the font is used.
  bool Load(const char* path)
  {
    std::ifstream in(path, std::ios::binary);
    mData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (mData.empty())
      return false;
    const int offset = stbtt_GetFontOffsetForIndex(mData.data(), 0);
    return offset >= 0 && stbtt_InitFont(&mInfo, mData.data(), offset) != 0;
  }

  // Sums the scaled advance of each byte. Tracking and kerning are added only between pairs, never
  // after the last character: "1k" is adv(1) + tracking + kern(1, k) + adv(k).
  float Width(const char* text, float sizePx, float tracking) const
  {
    const float scale = stbtt_ScaleForMappingEmToPixels(&mInfo, sizePx);
    float w = 0.f;
    for (const char* p = text; *p; ++p)
    {
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&mInfo, static_cast<unsigned char>(*p), &advance, &lsb);
      w += advance * scale + (p[1] ? tracking + stbtt_GetCodepointKernAdvance(&mInfo, *p, p[1]) * scale : 0.f);
    }
    return w;
  }

  // Uses the top of the 'H' outline, which is in y-up font units above the baseline, scaled to
  // pixels.
  float CapHeight(float sizePx) const
  {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBox(&mInfo, 'H', &x0, &y0, &x1, &y1);
    return y1 * stbtt_ScaleForMappingEmToPixels(&mInfo, sizePx);
  }

  // Writes text whose capital letters are centred vertically on cy.
  void Draw(Canvas& canvas, const char* text, float sizePx, float x, float cy, Rgba colour,
            EAlign align = EAlign::kCentre, float tracking = 0.f) const
  {
    const float scale = stbtt_ScaleForMappingEmToPixels(&mInfo, sizePx);
    const float width = Width(text, sizePx, tracking);
    float penX = align == EAlign::kLeft ? x : align == EAlign::kCentre ? x - width * 0.5f : x - width;
    // Capitals run from baseline - capHeight up to the baseline, so putting the baseline half a
    // cap height below cy centres them on cy.
    const float baseline = cy + CapHeight(sizePx) * 0.5f;
    const int iy = static_cast<int>(std::floor(baseline));
    // The baseline is split into a whole pixel row and a fraction that stb_truetype renders as a
    // subpixel shift; each glyph does the same for x.
    const float shiftY = baseline - iy;
    std::vector<unsigned char> glyph;
    for (const char* p = text; *p; ++p)
    {
      const int cp = static_cast<unsigned char>(*p);
      const int ix = static_cast<int>(std::floor(penX));
      const float shiftX = penX - ix;
      int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
      // The box is relative to the pen position and the baseline; gy0 is negative for parts above
      // the baseline.
      stbtt_GetCodepointBitmapBoxSubpixel(&mInfo, cp, scale, scale, shiftX, shiftY, &gx0, &gy0, &gx1, &gy1);
      const int gw = gx1 - gx0, gh = gy1 - gy0;
      if (gw > 0 && gh > 0)
      {
        glyph.assign(static_cast<size_t>(gw) * gh, 0);
        stbtt_MakeCodepointBitmapSubpixel(&mInfo, glyph.data(), gw, gh, gw, scale, scale, shiftX, shiftY, cp);
        for (int row = 0; row < gh; ++row)
          for (int col = 0; col < gw; ++col)
            canvas.Blend(ix + gx0 + col, iy + gy0 + row, colour, glyph[static_cast<size_t>(row) * gw + col] / 255.f);
      }
      int advance = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&mInfo, cp, &advance, &lsb);
      // Advances exactly as Width measures, so centred and right-aligned text lands where its
      // width predicted.
      penX += advance * scale + tracking;
      if (p[1])
        penX += stbtt_GetCodepointKernAdvance(&mInfo, cp, static_cast<unsigned char>(p[1])) * scale;
    }
  }

private:
  std::vector<unsigned char> mData;
  stbtt_fontinfo mInfo{};
};

// main requires all three faces to load before it draws anything.
struct Fonts
{
  Font regular, medium, bold;
};

// ---------------------------------------------------------------------------
// Palette

const Rgba kPanelTop = Hex(0x434850);
const Rgba kPanelBottom = Hex(0x2a2d33);
const Rgba kRecess = Hex(0x16181b);
const Rgba kLegend = Hex(0xe6e9ed);      // captions
const Rgba kScaleText = Hex(0xbfc5cc);   // scale numbers
const Rgba kScaleTick = Hex(0xd5d9de);

// ---------------------------------------------------------------------------
// Knob scales: the pointer sweeps -135..+135 degrees over the parameter range,
// and the panel's ticks use the same mapping.

constexpr float kSweepDeg = 135.f;

// One tick on a knob scale, at a parameter value.
struct ScaleMark
{
  double value;
  const char* text;  // null for a minor tick
};

// min and max are the values mapped to -135 and +135 degrees.
struct KnobScale
{
  double min, max;
  std::vector<ScaleMark> marks;
};

// Low-mid frequency gets 15 ticks from 100 to 1500 Hz with four numbered, and high-mid frequency
// gets 1..15 kHz likewise. Every other parameter, including input and output, falls through to the
// ±15 dB scale of 13 ticks.
KnobScale ScaleFor(EParamIndex param)
{
  if (param == kParamLowMidFrequency)
  {
    KnobScale s{100.0, 1500.0, {}};
    for (int hz = 100; hz <= 1500; hz += 100)
    {
      const char* text = hz == 100 ? "100" : hz == 500 ? "500" : hz == 1000 ? "1k" : hz == 1500 ? "1.5k" : nullptr;
      s.marks.push_back({static_cast<double>(hz), text});
    }
    return s;
  }
  if (param == kParamHighMidFrequency)
  {
    KnobScale s{1.0, 15.0, {}};
    for (int khz = 1; khz <= 15; ++khz)
    {
      const char* text = khz == 1 ? "1" : khz == 5 ? "5" : khz == 10 ? "10" : khz == 15 ? "15" : nullptr;
      s.marks.push_back({static_cast<double>(khz), text});
    }
    return s;
  }
  KnobScale s{-15.0, 15.0, {}};
  static const char* const kGainText[] = {"-15", "-10", "-5", "0", "+5", "+10", "+15"};
  for (int step = 0; step <= 12; ++step)  // every 2.5 dB, numbered every 5 dB
    s.marks.push_back({-15.0 + 2.5 * step, step % 2 == 0 ? kGainText[step / 2] : nullptr});
  return s;
}

// Linear in the value: 1000 Hz on 100..1500 gives -135 + 270 * 900 / 1400 ≈ 38.6 degrees.
float KnobAngleDeg(double v, double min, double max)
{
  return static_cast<float>(-kSweepDeg + 2.0 * kSweepDeg * (v - min) / (max - min));
}

// Parameters not listed return an empty string, which Font::Draw renders as nothing.
const char* CaptionFor(EParamIndex param)
{
  switch (param)
  {
    case kParamInput: return "INPUT";
    case kParamOutput: return "OUTPUT";
    case kParamHighGain: return "HIGH";
    case kParamHighMidGain: return "HIGH MID";
    case kParamLowMidGain: return "LOW MID";
    case kParamLowGain: return "LOW";
    case kParamHighMidFrequency: return "FREQ kHz";
    case kParamLowMidFrequency: return "FREQ Hz";
    default: return "";
  }
}

// Two-line captions right of which the round switches sit.
void SwitchCaption(EParamIndex param, const char*& line1, const char*& line2)
{
  // Both lines default to empty strings, so a parameter that is not listed gets no caption.
  line1 = line2 = "";
  switch (param)
  {
    case kParamHighFrequency: line1 = "HIGH"; line2 = "FREQ"; break;
    case kParamLowFrequency: line1 = "LOW"; line2 = "FREQ"; break;
    case kParamHighpassFilter: line1 = "HPF"; line2 = "12 Hz"; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Background

void EngravedText(Canvas& c, const Font& f, const char* text, float sizePx, float x, float cy, Rgba colour,
                  EAlign align, float tracking)
{
  // The dark copy goes down first, 1.2 pixels lower, so it shows only as a lip beneath the
  // coloured text drawn over it.
  f.Draw(c, text, sizePx, x, cy + 1.2f, Hex(0x000000, 0.55f), align, tracking);
  f.Draw(c, text, sizePx, x, cy, colour, align, tracking);
}

void EngravedRoundRect(Canvas& c, float l, float t, float r, float b, float radius)
{
  // The faint light outline is offset downwards and the dark one sits at the true position, which
  // reads as a groove lit on its lower side.
  c.RoundRectOutline(l, t + 1.5f, r, b + 1.5f, radius, 1.2f, Hex(0xffffff, 0.07f));
  c.RoundRectOutline(l, t, r, b, radius, 1.2f, Hex(0x000000, 0.45f));
}

// A recessed well: dark fill, shadowed upper edge, lit lower edge.
void Recess(Canvas& c, float l, float t, float r, float b, float radius)
{
  // The light copy shifted 1.5 pixels down is left visible only below the well and becomes its lit
  // lower edge.
  c.RoundRect(l, t + 1.5f, r, b + 1.5f, radius, Hex(0xffffff, 0.10f));
  c.RoundRectP(l, t, r, b, radius, [&](float, float y) {
    // max(1, ...) keeps the divisor positive for a zero-height well.
    return Mix(Hex(0x0c0d0f), kRecess, (y - t) / std::max(1.f, b - t));
  });
}

void DrawBackground(Canvas& c, const Fonts& fonts)
{
  const int w = c.W(), h = c.H();
  const float visibleH = 506.f * kPx;  // the last point row lies below the window

  // Brushed, anodised panel: vertical light falloff, long horizontal streaks.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // The canvas is two pixel rows taller than visibleH (1014 against 1012), so t slightly
      // exceeds 1 on the last rows and Mix clamps it.
      const float t = y / visibleH;
      Rgba col = Mix(kPanelTop, kPanelBottom, t);
      const int cell = x / 48;
      const float f = (x % 48) / 48.f;
      // Value noise per row: each 48-pixel cell takes one hash at each end and blends them with
      // the smoothstep f * f * (3 - 2f). At x = 72, cell 1 and f = 0.5 give an even mix. Rows are
      // hashed independently, which yields horizontal streaks.
      const float streak = Lerp(Hash(cell, y), Hash(cell + 1, y), f * f * (3.f - 2.f * f));
      const float grain = Hash(x + 7919, y + 104729);
      // 0 at each border, rising to 1 at 40 pixels in; the bottom is measured from visibleH. Rows
      // past visibleH - 1 go negative, which max(edge, 0) below treats as 0.
      const float edge = std::min({x / 40.f, (w - 1 - x) / 40.f, y / 40.f, (visibleH - 1 - y) / 40.f, 1.f});
      col = Shade(col, (streak - 0.5f) * 0.030f + (grain - 0.5f) * 0.012f - (1.f - std::max(edge, 0.f)) * 0.035f);
      // Full coverage on a transparent canvas makes every panel pixel opaque.
      c.Blend(x, y, col, 1.f);
    }

  // Outer bevel and an engraved border line.
  c.Fill(0, 0, static_cast<float>(w), 2.f, [](float, float) { return 0.f; }, Hex(0xffffff, 0.10f));
  // These strips use a constant distance of 0, so Fill gives them coverage 0.5, half the listed
  // alpha, across the whole box including its feather margin.
  c.Fill(0, 0, 2.f, visibleH, [](float, float) { return 0.f; }, Hex(0xffffff, 0.05f));
  c.Fill(static_cast<float>(w) - 2.f, 0, static_cast<float>(w), visibleH, [](float, float) { return 0.f; },
         Hex(0x000000, 0.35f));
  c.Fill(0, visibleH - 2.f, static_cast<float>(w), visibleH, [](float, float) { return 0.f; }, Hex(0x000000, 0.35f));
  EngravedRoundRect(c, 4.f * kPx, 4.f * kPx, w - 4.f * kPx, visibleH - 4.f * kPx, 6.f * kPx);

  // Divider between the equaliser bands and the meter and gain stages.
  c.Line(187.5f * kPx, 118.f * kPx, 187.5f * kPx, 468.f * kPx, 1.2f, Hex(0x000000, 0.45f));
  c.Line(187.5f * kPx + 1.5f, 118.f * kPx, 187.5f * kPx + 1.5f, 468.f * kPx, 1.2f, Hex(0xffffff, 0.07f));

  // Plate behind the input and output knobs.
  c.RoundRect(199.f * kPx, 128.f * kPx, 340.f * kPx, 372.f * kPx, 10.f * kPx, Hex(0x000000, 0.13f));
  EngravedRoundRect(c, 199.f * kPx, 128.f * kPx, 340.f * kPx, 372.f * kPx, 10.f * kPx);

  // Row positions are in points and give each control's top-left corner; the kind decides what is
  // engraved around it.
  for (const EditorControlRow& row : kEditorControls)
  {
    const float x = row.x * kPx, y = row.y * kPx;
    switch (row.kind)
    {
      case EControlKind::kKnob:
      {
        const float cx = x + kEditorKnobSize * 0.5f * kPx, cy = y + kEditorKnobSize * 0.5f * kPx;
        const KnobScale scale = ScaleFor(row.param);
        for (const ScaleMark& m : scale.marks)
        {
          // sin and -cos turn an angle measured clockwise from 12 o'clock into a direction with y
          // running down.
          const float a = Deg(KnobAngleDeg(m.value, scale.min, scale.max));
          const float sx = std::sin(a), sy = -std::cos(a);
          const bool major = m.text != nullptr;
          // Major ticks start further in (27.3 against 28.6 points); all of them end at 31.4
          // points.
          const float r0 = (major ? 27.3f : 28.6f) * kPx, r1 = 31.4f * kPx;
          c.Line(cx + sx * r0, cy + sy * r0 + 1.2f, cx + sx * r1, cy + sy * r1 + 1.2f, major ? 2.6f : 1.6f,
                 Hex(0x000000, 0.45f));
          c.Line(cx + sx * r0, cy + sy * r0, cx + sx * r1, cy + sy * r1, major ? 2.6f : 1.6f,
                 WithAlpha(kScaleTick, major ? 0.92f : 0.55f));
          if (major)
          {
            // Numbers sit clear of the tick: further out the wider they run across the radius.
            const float rl = 35.f * kPx + 0.5f * fonts.medium.Width(m.text, 6.5f * kPx, 0.f) * std::fabs(sx);
            EngravedText(c, fonts.medium, m.text, 6.5f * kPx, cx + sx * rl, cy + sy * rl, kScaleText, EAlign::kCentre,
                         0.f);
          }
        }
        // The caption sits 74 points below the row's top, under the knob.
        EngravedText(c, fonts.bold, CaptionFor(row.param), 7.f * kPx, cx, y + 74.f * kPx, kLegend, EAlign::kCentre,
                     1.4f);
        break;
      }
      case EControlKind::kSwitch:
      {
        if (row.param == kParamOversampling)
        {
          // Only the well is engraved here; the pill itself comes from its own strip. The well is
          // 2 points larger on every side: 129 x 19 against the 125 x 15 pill.
          Recess(c, x - 2.f * kPx, y - 2.f * kPx, x + 127.f * kPx, y + 17.f * kPx, 9.5f * kPx);
          break;
        }
        const float cx = x + kEditorSwitchSize * 0.5f * kPx, cy = y + kEditorSwitchSize * 0.5f * kPx;
        // The well's radius of 16 points leaves a gap around the switch's 12-point ring.
        c.Circle(cx, cy + 1.5f, 16.f * kPx, Hex(0xffffff, 0.10f));
        c.CircleP(cx, cy, 16.f * kPx, [&](float, float py) {
          return Mix(Hex(0x0b0c0e), kRecess, (py - (cy - 16.f * kPx)) / (32.f * kPx));
        });
        // The bypass switch is captioned above itself; the others get two lines ending at x = 52
        // points to their left.
        if (row.param == kParamBypass)
        {
          EngravedText(c, fonts.bold, "EQ IN", 7.f * kPx, cx, y - 9.f * kPx, kLegend, EAlign::kCentre, 1.4f);
          break;
        }
        const char* line1 = nullptr;
        const char* line2 = nullptr;
        SwitchCaption(row.param, line1, line2);
        EngravedText(c, fonts.bold, line1, 7.f * kPx, 52.f * kPx, cy - 4.6f * kPx, kLegend, EAlign::kRight, 1.4f);
        EngravedText(c, fonts.medium, line2, 6.f * kPx, 52.f * kPx, cy + 4.8f * kPx, kScaleText, EAlign::kRight, 1.f);
        break;
      }
      case EControlKind::kNeedle:
      {
        // Bezel around the meter window; the meter face fills the window itself.
        const float l = x - 4.5f * kPx, t = y - 4.5f * kPx, r = x + 159.5f * kPx, b = y + 76.5f * kPx;
        c.RoundRect(l, t + 2.f, r, b + 2.f, 7.f * kPx, Hex(0xffffff, 0.10f));
        c.RoundRectP(l, t, r, b, 7.f * kPx, [&](float, float py) {
          return Mix(Hex(0x08090a), Hex(0x1b1d21), (py - t) / (b - t));
        });
        // A black backing reaching 1 pixel (not point) beyond the face on each side.
        c.RoundRect(x - 1.f, y - 1.f, x + 155.f * kPx + 1.f, y + 72.f * kPx + 1.f, 2.f, Hex(0x000000, 0.9f));
        break;
      }
    }
  }

  // Name plate, lower left.
  EngravedText(c, fonts.bold, "VELM", 22.f * kPx, 14.f * kPx, 478.f * kPx, Hex(0xeceff2), EAlign::kLeft, 3.f);
  // Wide tracking spreads the small subtitle under the name.
  EngravedText(c, fonts.medium, "EQUALISER", 6.f * kPx, 15.f * kPx, 495.f * kPx, Hex(0x9aa1aa), EAlign::kLeft, 5.f);
}

// ---------------------------------------------------------------------------
// Knobs: 65 x 65 points; a knurled skirt and a coloured cap whose pointer turns
// with the value while the light stays fixed.

struct KnobStyle
{
  // Gradient ends of the cap and the colour of both pointer lines.
  Rgba capTop, capBottom, pointer;
};

// The centre comes from the canvas size. The skirt radius is 46 pixels and the cap radius 34
// pixels.
void DrawKnob(Canvas& c, const KnobStyle& style, float angleDeg)
{
  const float cx = c.W() * 0.5f, cy = c.H() * 0.5f;
  const float skirtR = 23.f * kPx, capR = 17.f * kPx;
  const float a = Deg(angleDeg), sx = std::sin(a), sy = -std::cos(a);

  // Offset 3 pixels down with a 9-pixel feather, so it fades out softly below the skirt.
  c.Circle(cx, cy + 3.f, skirtR + 1.f, Hex(0x000000, 0.55f), 9.f);  // soft drop shadow

  // Skirt: dark, lit from above, with ridges that turn with the knob.
  c.CircleP(cx, cy, skirtR, [&](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    const float r = std::hypot(dx, dy);
    // dy / skirtR runs -1..1 across the skirt and is mapped to 0..1, so the skirt is lighter at
    // the top.
    Rgba col = Mix(Hex(0x3a3d43), Hex(0x111214), (dy / skirtR + 1.f) * 0.5f);
    if (r > capR + 2.f)
    {
      // phi is measured from the pointer angle, so the ridges turn with the value; cos(phi * 40)
      // gives 40 ridges. They fade in over 3 pixels starting 2 pixels outside the cap.
      const float phi = std::atan2(dx, -dy) - a;
      col = Shade(col, 0.06f * std::cos(phi * 40.f) * Clamp01((r - capR - 2.f) / 3.f));
    }
    return col;
  });
  c.Ring(cx, cy, skirtR - 0.8f, 1.4f, Hex(0xffffff, 0.10f));
  // The highlight spans -60..60 degrees whatever the knob angle, which keeps the light fixed
  // above.
  c.Arc(cx, cy, skirtR - 0.8f, 1.4f, -60.f, 60.f, Hex(0xffffff, 0.16f));  // rim catches the light

  // Index line on the skirt.
  c.Line(cx + sx * (capR + 2.f), cy + sy * (capR + 2.f), cx + sx * (skirtR - 2.5f), cy + sy * (skirtR - 2.5f), 3.4f,
         style.pointer);

  // Cap with a soft highlight and a shadowed edge.
  c.Circle(cx, cy + 1.5f, capR + 1.f, Hex(0x000000, 0.6f), 2.f);
  c.CircleP(cx, cy, capR, [&](float x, float y) {
    const float t = ((y - cy) / capR + 1.f) * 0.5f;
    Rgba col = Mix(style.capTop, style.capBottom, t);
    // The highlight peaks up and to the left of centre and reaches 0 at 0.9 cap radii from that
    // point; squaring it softens the falloff.
    const float hl = Clamp01(1.f - std::hypot(x - (cx - 0.35f * capR), y - (cy - 0.45f * capR)) / (0.9f * capR));
    return Shade(col, 0.10f * hl * hl);
  });
  c.Ring(cx, cy, capR - 0.6f, 1.2f, Hex(0xffffff, 0.12f));

  // Pointer on the cap.
  c.Line(cx + sx * 5.f * kPx, cy + sy * 5.f * kPx, cx + sx * (capR - 2.5f), cy + sy * (capR - 2.5f), 4.4f,
         style.pointer);
}

Canvas KnobStrip(const KnobStyle& style, int frames)
{
  const int size = static_cast<int>(kEditorKnobSize * kPx);
  Canvas strip(size, size * frames);
  for (int i = 0; i < frames; ++i)
  {
    Canvas frame(size, size);
    // Frame i uses the same linear mapping as the scale ticks. With 121 frames the step is 270 /
    // 120 = 2.25 degrees, and frame 60 points straight up.
    DrawKnob(frame, style, -kSweepDeg + 2.f * kSweepDeg * i / (frames - 1));
    strip.Paste(frame, 0, i * size);
  }
  return strip;
}

// ---------------------------------------------------------------------------
// Round push switches: 27 x 27 points; frame 1 unlit, frame 2 lit.

void DrawSwitch(Canvas& c, Rgba lit, Rgba unlit, bool on)
{
  const float cx = c.W() * 0.5f, cy = c.H() * 0.5f;
  const float ringR = 12.f * kPx, buttonR = 9.2f * kPx;

  // Only the lit frame gets the wide soft glow behind the ring.
  if (on)
    c.Circle(cx, cy, 13.3f * kPx, WithAlpha(lit, 0.32f), 9.f);  // glow
  c.CircleP(cx, cy, ringR, [&](float, float y) {
    return Mix(Hex(0x8a8f97), Hex(0x2b2d31), (y - (cy - ringR)) / (2.f * ringR));
  });
  // A dark gap between the metal ring and the button.
  c.Circle(cx, cy, buttonR + 1.5f, Hex(0x000000, 0.75f), 1.5f);
  c.CircleP(cx, cy, buttonR, [&](float x, float y) {
    const float t = ((y - cy) / buttonR + 1.f) * 0.5f;
    Rgba col = on ? Mix(Shade(lit, 0.10f), Shade(lit, -0.16f), t) : Mix(Shade(unlit, 0.05f), Shade(unlit, -0.08f), t);
    const float d = std::hypot(x - cx, y - cy) / buttonR;
    if (on)
      col = Mix(col, Hex(0xffffff), 0.35f * Clamp01(1.f - d * 1.6f));  // hot centre
    return col;
  });
  // Specular highlight on the lens.
  c.Fill(cx - buttonR, cy - buttonR, cx + buttonR, cy,
         [&](float x, float y) {
           const float ex = (x - cx) / (0.62f * buttonR), ey = (y - (cy - 0.42f * buttonR)) / (0.34f * buttonR);
           return (std::hypot(ex, ey) - 1.f) * 0.34f * buttonR;
         },
         Hex(0xffffff, on ? 0.38f : 0.14f));
}

// Frame 0, at the top, is unlit and frame 1 is lit.
Canvas SwitchStrip(Rgba lit, Rgba unlit)
{
  const int size = static_cast<int>(kEditorSwitchSize * kPx);
  Canvas strip(size, size * 2);
  for (int i = 0; i < 2; ++i)
  {
    Canvas frame(size, size);
    DrawSwitch(frame, lit, unlit, i == 1);
    strip.Paste(frame, 0, i * size);
  }
  return strip;
}

// ---------------------------------------------------------------------------
// Oversampling: a 125 x 15 point pill with an indicator lamp and its state.

Canvas OversamplingStrip(const Fonts& fonts)
{
  // 250 x 30 pixels per state; frame 0 is off, frame 1 is on.
  const int w = static_cast<int>(125 * kPx), h = static_cast<int>(15 * kPx);
  Canvas strip(w, h * 2);
  for (int i = 0; i < 2; ++i)
  {
    const bool on = i == 1;
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // A corner radius of half the height gives fully round ends.
    c.RoundRectP(0.5f, 0.5f, fw - 0.5f, fh - 0.5f, fh * 0.5f - 0.5f, [&](float, float y) {
      return on ? Mix(Hex(0x3b3f45), Hex(0x24272b), y / fh) : Mix(Hex(0x2a2d31), Hex(0x191b1e), y / fh);
    });
    c.RoundRectOutline(1.f, 1.f, fw - 1.f, fh - 1.f, fh * 0.5f - 1.f, 1.2f, Hex(0xffffff, on ? 0.16f : 0.09f));
    // The lamp centre lands at 12 * 2 * 0.5 + 6 = 18 pixels from the left, and its radius is 5
    // pixels.
    const float lx = 12.f * kPx * 0.5f + 6.f, ly = fh * 0.5f;
    const Rgba lamp = Hex(0xffa928);
    if (on)
      c.Circle(lx, ly, 9.f, WithAlpha(lamp, 0.45f), 6.f);
    c.CircleP(lx, ly, 5.f, [&](float, float y) {
      return on ? Mix(Hex(0xffe3a1), lamp, (y - ly + 5.f) / 10.f) : Mix(Hex(0x4a3a1c), Hex(0x2b2214), (y - ly + 5.f) / 10.f);
    });
    const char* text = on ? kOversamplingOnText : kOversamplingOffText;
    // Centred between the lamp's right side (lx + 8 = 26) and 6 pixels short of the right end
    // (244), at x = 135.
    fonts.medium.Draw(c, text, 7.5f * kPx, (lx + 8.f + fw - 6.f) * 0.5f, fh * 0.5f,
                      on ? Hex(0xffd27a) : Hex(0x8f969e), EAlign::kCentre, 0.6f);
    strip.Paste(c, 0, i * h);
  }
  return strip;
}

// ---------------------------------------------------------------------------
// Needle meter: a 155 x 72 point face. The needle is linear in the meter value
// 0..1; the scale is marked in dB of that value (0 dB at full scale).

constexpr float kNeedleSweepDeg = 50.f;

// 0 maps to -50 degrees, 0.5 to straight up and 1 to +50 degrees.
float NeedleAngleDeg(double v) { return static_cast<float>(-kNeedleSweepDeg + 2.0 * kNeedleSweepDeg * v); }

void DrawMeter(Canvas& c, const Fonts& fonts, double value)
{
  const float w = static_cast<float>(c.W()), h = static_cast<float>(c.H());
  // On the 144-pixel-high face the pivot sits at y = 168, so the scale arc of radius 112 peaks at
  // y = 56.
  const float px = w * 0.5f, py = h + 24.f;  // pivot below the face
  const float arcR = 112.f;
  const Rgba ink = Hex(0x2a2622), red = Hex(0xc23a2e);

  // A constant distance of -1 gives full coverage, so the face is opaque edge to edge.
  c.Fill(0, 0, w, h, [](float, float) { return -1.f; }, [&](float x, float y) {
    const float glow = Clamp01(1.f - std::hypot((x - px) / (w * 0.75f), (y - h * 0.55f) / (h * 1.1f)));
    return Shade(Mix(Hex(0xfbf3dc), Hex(0xeadcb4), y / h), 0.04f * glow);
  });

  struct Mark
  {
    double db;
    const char* text;
  };
  static const Mark kMarks[] = {{-20, "-20"}, {-15, nullptr}, {-10, "-10"}, {-7, "-7"}, {-6, nullptr},
                                {-5, "-5"},   {-4, nullptr},  {-3, "-3"},   {-2, nullptr}, {-1, "-1"},
                                {0, "0"}};
  // 10^(-3/20) ≈ 0.708, so everything from -3 dB to full scale is red, from about 20.8 degrees to
  // 50 degrees.
  const double redFrom = std::pow(10.0, -3.0 / 20.0);
  c.Arc(px, py, arcR, 1.6f, NeedleAngleDeg(0.0), NeedleAngleDeg(redFrom), ink);
  c.Arc(px, py, arcR + 2.2f, 5.f, NeedleAngleDeg(redFrom), NeedleAngleDeg(1.0), red);
  for (const Mark& m : kMarks)
  {
    // Marks are placed by their linear value: -6 dB gives v ≈ 0.501, about 0.1 degrees, almost
    // straight up.
    const double v = std::pow(10.0, m.db / 20.0);
    const float a = Deg(NeedleAngleDeg(v)), sx = std::sin(a), sy = -std::cos(a);
    // The small tolerance keeps the -3 dB mark red even if pow rounds it just below redFrom.
    const Rgba col = v >= redFrom - 1e-9 ? red : ink;
    const float r0 = arcR - (m.text ? 6.f : 3.f), r1 = arcR + (m.text ? 9.f : 5.f);
    c.Line(px + sx * r0, py + sy * r0, px + sx * r1, py + sy * r1, m.text ? 2.2f : 1.5f, col);
    if (m.text)
      fonts.medium.Draw(c, m.text, 12.f, px + sx * (arcR + 19.f), py + sy * (arcR + 19.f), col);
  }
  fonts.bold.Draw(c, "dB", 14.f, px, 94.f, WithAlpha(ink, 0.85f), EAlign::kCentre, 1.f);

  // Needle with its shadow on the face.
  const float a = Deg(NeedleAngleDeg(value)), sx = std::sin(a), sy = -std::cos(a);
  const float r0 = 40.f, r1 = arcR + 10.f;
  // The shadow is offset 3 pixels right and 4 down, with a 3-pixel feather.
  c.Line(px + sx * r0 + 3.f, py + sy * r0 + 4.f, px + sx * r1 + 3.f, py + sy * r1 + 4.f, 2.4f, Hex(0x000000, 0.22f),
         3.f);
  c.Line(px + sx * r0, py + sy * r0, px + sx * r1, py + sy * r1, 2.2f, Hex(0x141414));

  // Shroud over the pivot.
  c.CircleP(px, py, 50.f, [&](float, float y) { return Mix(Hex(0x3a3d42), Hex(0x15161a), (y - (py - 50.f)) / 40.f); });
  c.Arc(px, py, 49.f, 1.5f, -60.f, 60.f, Hex(0xffffff, 0.18f));

  // Glass: a faint reflection over the upper half, and the window's inner shadow.
  c.Fill(0, 0, w, h * 0.5f, [](float, float) { return -1.f; },
         [&](float, float y) { return Hex(0xffffff, 0.10f * (1.f - y / (h * 0.5f))); });
  // The distance to the nearest window edge minus 3 pixels, with a 4-pixel feather: full shadow at
  // the edge, fading to none about 5 pixels in.
  c.Fill(0, 0, w, h, [&](float x, float y) { return std::min({x, y, w - x, h - y}) - 3.f; }, Hex(0x000000, 0.30f),
         4.f);
}

Canvas MeterStrip(const Fonts& fonts, int frames)
{
  const int w = static_cast<int>(155 * kPx), h = static_cast<int>(72 * kPx);
  Canvas strip(w, h * frames);
  for (int i = 0; i < frames; ++i)
  {
    Canvas frame(w, h);
    // 101 frames, so frame i shows the value i / 100.
    DrawMeter(frame, fonts, static_cast<double>(i) / (frames - 1));
    strip.Paste(frame, 0, i * h);
  }
  return strip;
}

bool Save(const Canvas& c, const std::string& dir, const char* name)
{
  const std::string path = dir + "/" + name;
  if (!c.WritePng(path))
  {
    std::fprintf(stderr, "make_artwork: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  // The output directory comes first, then three font files, in this order.
  if (argc != 5)
  {
    std::fprintf(stderr, "usage: make_artwork OUTDIR REGULAR.ttf MEDIUM.ttf BOLD.ttf\n");
    return 2;
  }
  const std::string outDir = argv[1];
  Fonts fonts;
  // Short-circuits, so loading stops at the first face that fails.
  if (!fonts.regular.Load(argv[2]) || !fonts.medium.Load(argv[3]) || !fonts.bold.Load(argv[4]))
  {
    std::fprintf(stderr, "make_artwork: cannot load the fonts\n");
    return 1;
  }

  Canvas bg(static_cast<int>(362 * kPx), static_cast<int>(507 * kPx));
  DrawBackground(bg, fonts);

  const KnobStyle gainKnob{Hex(0x3c3f45), Hex(0x1c1e21), Hex(0xf4f4f2)};
  const KnobStyle midGainKnob{Hex(0x3f74b8), Hex(0x1f3d68), Hex(0xf4f4f2)};
  const KnobStyle midFreqKnob{Hex(0xd4d7db), Hex(0x8a8e95), Hex(0x17181b)};

  // Each call to Save comes before && ok, so every file is attempted even after an earlier write
  // fails, and the exit status still reports the failure.
  bool ok = Save(bg, outDir, "BG@2x.png");
  ok = Save(KnobStrip(gainKnob, 121), outDir, "HLGIO@2x.png") && ok;
  ok = Save(KnobStrip(midGainKnob, 121), outDir, "HLMG@2x.png") && ok;
  ok = Save(KnobStrip(midFreqKnob, 121), outDir, "HLMF@2x.png") && ok;
  ok = Save(SwitchStrip(Hex(0xffd43a), Hex(0x5e5019)), outDir, "YSW@2x.png") && ok;
  ok = Save(SwitchStrip(Hex(0xff4433), Hex(0x5a1d1a)), outDir, "RSW@2x.png") && ok;
  ok = Save(OversamplingStrip(fonts), outDir, "OVER@2x.png") && ok;
  ok = Save(MeterStrip(fonts, 101), outDir, "NEEDLE@2x.png") && ok;
  return ok ? 0 : 1;
}
