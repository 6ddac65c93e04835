#pragma once
// Text in the graphics layer's fonts: UTF-8 to code points and back, and the
// one layout of a line of glyphs (each glyph's advance, then its kerning with
// the next) that measuring, drawing and the text-entry box's caret places all
// use, so that a measured width is where the drawn glyphs end. UI thread.

#include "IFont.h"
#include "IGraphicsStructs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iplug::igraphics {

// Unicode code points of a UTF-8 string; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(const char* text);
// Appends one code point (U+0000 to U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

// Lays a line of code points out from pen: calls fn(i, codePoint, pen) with
// the pen at glyph i's origin, then moves the pen by the glyph's advance and
// by its kerning with the next glyph, each in font units times scale (pixels
// or points per font unit, as the caller's pen counts). Returns the pen after
// the last glyph. The sums run in this order, in float, for every caller.
template <class CodePoints, class Fn>
float LayOutLine(const IFont& font, const CodePoints& cps, float scale, float pen, Fn&& fn)
{
  const stbtt_fontinfo& info = font.Info();
  for (size_t i = 0; i < cps.size(); ++i)
  {
    const int cp = static_cast<int>(cps[i]);
    fn(i, cp, pen);
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info, cp, &advance, &lsb);
    pen += advance * scale;
    if (i + 1 < cps.size())
      pen += stbtt_GetCodepointKernAdvance(&info, cp, static_cast<int>(cps[i + 1])) * scale;
  }
  return pen;
}

// Text extent in points for a style (its font and size), unaffected by scale.
struct ITextExtent
{
  float width = 0.f;
  float ascent = 0.f;   // above the baseline, positive
  float descent = 0.f;  // below the baseline, positive
  float Height() const { return ascent + descent; }
};
// Zero for a font that is not loaded or a null text.
ITextExtent MeasureText(const ITextStyle& style, const char* text);

} // namespace iplug::igraphics
