/*
 * Converts between UTF-8 and Unicode code points and measures a line of text. MeasureText finds
 * the style's font, decodes the text and runs the shared LayOutLine with a callback that does
 * nothing, so the width it reports is the pen position after the last glyph.
 */
#include "IText.h"

#include "IBitmap.h"

#include <memory>

namespace iplug::igraphics {

std::vector<uint32_t> DecodeUtf8(const char* text)
{
  std::vector<uint32_t> out;
  if (!text)
    return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p)
  {
    uint32_t cp = 0;
    int extra = 0;
    // The lead byte sets the payload bits and how many continuation bytes follow. For example, C3
    // A9 gives (0x03 << 6) | 0x29 = 0xE9.
    if (*p < 0x80)
      cp = *p;
    else if ((*p & 0xe0) == 0xc0)
      cp = *p & 0x1f, extra = 1;
    else if ((*p & 0xf0) == 0xe0)
      cp = *p & 0x0f, extra = 2;
    else if ((*p & 0xf8) == 0xf0)
      cp = *p & 0x07, extra = 3;
    else
    {
      // A stray continuation byte, or a byte of 0xF8 or more, becomes one U+FFFD per byte.
      out.push_back(0xfffd);
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p)
    {
      // A byte that is not a continuation, including the terminating zero, ends the sequence
      // without being consumed. That byte is decoded next, so reading never passes the string's
      // end.
      if ((*p & 0xc0) != 0x80)
      {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3f);
    }
    out.push_back(ok && cp <= 0x10ffff ? cp : 0xfffd);
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
  if (cp < 0x80)
    out += static_cast<char>(cp);
  else if (cp < 0x800)
  {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
  else if (cp < 0x10000)
  {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
  else
  {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

ITextExtent MeasureText(const ITextStyle& style, const char* text)
{
  ITextExtent e;
  const std::shared_ptr<const IFont> font = FindFont(style.font);
  if (!font || !text)
    return e;
  const float scale = font->ScaleForEm(style.size);
  // The scale turns font units into points, so the width is in points for the style's size.
  e.width = LayOutLine(*font, DecodeUtf8(text), scale, 0.f, [](size_t, int, float) {});
  e.ascent = font->Ascent() * scale;
  e.descent = font->Descent() * scale;
  return e;
}

} // namespace iplug::igraphics
