#pragma once
// Small value types of the graphics layer: colours, rectangles, blends, text
// styles, mouse modifiers. Coordinates are in points (logical units) unless a
// name says pixels.

#include <algorithm>
#include <cstdint>

namespace iplug::igraphics {

// 8-bit channels, straight (not premultiplied) alpha.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};

struct IRECT
{
  float L = 0.f;
  float T = 0.f;
  float R = 0.f;
  float B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  constexpr bool operator==(const IRECT&) const = default;

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return !(R > L && B > T); }
  // Half-open on the right and bottom, so adjacent rectangles never share a point.
  constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  constexpr bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
  constexpr IRECT Intersect(const IRECT& o) const
  {
    return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
  }
  constexpr IRECT Union(const IRECT& o) const
  {
    if (Empty())
      return o;
    if (o.Empty())
      return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
};

// Held mouse buttons and modifier keys of a mouse event.
struct IMouseMod
{
  bool L = false;  // left button
  bool R = false;  // right button
  bool S = false;  // Shift
  bool C = false;  // Ctrl
  bool A = false;  // Alt
};

// Keys that are not text, as the window reports them.
enum EVirtualKey
{
  kVK_NONE = 0,
  kVK_BACK = 0x08,
  kVK_TAB = 0x09,
  kVK_RETURN = 0x0d,
  kVK_ESCAPE = 0x1b,
  kVK_END = 0x23,
  kVK_HOME = 0x24,
  kVK_LEFT = 0x25,
  kVK_UP = 0x26,
  kVK_RIGHT = 0x27,
  kVK_DOWN = 0x28,
  kVK_DELETE = 0x2e
};

// One key press: the text it types (UTF-8, empty for a key that types
// nothing) or the key it is, and the modifier keys held.
struct IKeyPress
{
  char utf8[8] = {};
  int VK = kVK_NONE;
  bool S = false;  // Shift
  bool C = false;  // Ctrl
  bool A = false;  // Alt

  IKeyPress() = default;
  // text is cut to whole characters that fit the field.
  IKeyPress(const char* text, int vk, bool shift = false, bool ctrl = false, bool alt = false)
    : VK(vk), S(shift), C(ctrl), A(alt)
  {
    size_t n = 0;
    while (text && n < sizeof utf8 - 1 && text[n])
      ++n;
    while (n > 0 && text[n] && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
      --n;  // do not cut a character in two
    for (size_t i = 0; i < n; ++i)
      utf8[i] = text[i];
  }
};

enum class EBlend
{
  Default = 0,  // source over destination
  Clobber,      // source replaces destination
  Add
};

struct IBlendStyle
{
  EBlend kind = EBlend::Default;
  float weight = 1.f;  // opacity of the source, 0..1
};

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

struct ITextStyle
{
  float size = 14.f;                 // points, em size
  IColor fgColor = COLOR_BLACK;
  const char* font = "";              // font ID given to LoadFontResource
  EAlign align = EAlign::Center;
  EVAlign valign = EVAlign::Middle;
  float angle = 0.f;                 // degrees; the software renderer draws only 0
  IColor textEntryBGColor = COLOR_WHITE;
  IColor textEntryFGColor = COLOR_BLACK;
};

enum class EDirection
{
  Vertical,
  Horizontal
};

inline constexpr EDirection kDragVertical = EDirection::Vertical;
inline constexpr EDirection kDragHorizontal = EDirection::Horizontal;

// How the corner handle resizes the editor.
enum EUIResizerMode
{
  kResizeByScale,  // the logical size stays, the draw scale changes
  kResizeBySize    // the logical size changes at a fixed draw scale
};

} // namespace iplug::igraphics
