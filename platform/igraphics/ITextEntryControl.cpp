#include "ITextEntryControl.h"

#include "IBitmap.h"
#include "IGraphics.h"
#include "IText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// --- stb_textedit over the box's text --------------------------------------------
// One row holding the whole text; positions are code-point indices. Keys reach
// stb_textedit as a code point (text) or as one of the key codes below, which
// carry a bit no code point has.

#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_STRING iplug::igraphics::ITextEntryControl::Editor
#define STB_TEXTEDIT_STRINGLEN(obj) ((obj)->Length())
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) ((obj)->LayoutRow((r), (n)))
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) ((obj)->Width((n) + (i)))
#define STB_TEXTEDIT_KEYTOTEXT(k) (((k) & kKeyBit) ? -1 : static_cast<int>(k))
#define STB_TEXTEDIT_GETCHAR(obj, i) ((obj)->text[static_cast<size_t>(i)])
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) ((obj)->Delete((i), (n)))
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) ((obj)->Insert((i), (c), (n)))
#define STB_TEXTEDIT_K_SHIFT 0x40000000
#define STB_TEXTEDIT_K_LEFT (kKeyBit | 1)
#define STB_TEXTEDIT_K_RIGHT (kKeyBit | 2)
#define STB_TEXTEDIT_K_UP (kKeyBit | 3)
#define STB_TEXTEDIT_K_DOWN (kKeyBit | 4)
#define STB_TEXTEDIT_K_PGUP (kKeyBit | 5)
#define STB_TEXTEDIT_K_PGDOWN (kKeyBit | 6)
#define STB_TEXTEDIT_K_LINESTART (kKeyBit | 7)
#define STB_TEXTEDIT_K_LINEEND (kKeyBit | 8)
#define STB_TEXTEDIT_K_TEXTSTART (kKeyBit | 9)
#define STB_TEXTEDIT_K_TEXTEND (kKeyBit | 10)
#define STB_TEXTEDIT_K_DELETE (kKeyBit | 11)
#define STB_TEXTEDIT_K_BACKSPACE (kKeyBit | 12)
#define STB_TEXTEDIT_K_UNDO (kKeyBit | 13)
#define STB_TEXTEDIT_K_REDO (kKeyBit | 14)
#define STB_TEXTEDIT_memmove std::memmove

namespace {
constexpr int kKeyBit = 0x20000000;
} // namespace

#include <stb_textedit.h>

namespace iplug::igraphics {

// The text as Unicode code points, the caret position before each of them (and
// after the last) in points from the text's left end, laid out by LayOutLine
// as ISoftwareCanvas::DrawText places the glyphs, and the editing state.
struct ITextEntryControl::Editor
{
  std::u32string text;
  std::vector<float> xs{0.f};  // xs[i]: left edge of character i; xs[Length()]: the text's width
  std::shared_ptr<const IFont> font;
  float size = 14.f;    // em size in points
  float ascent = 0.f;   // points above the baseline
  float descent = 0.f;  // points below it
  STB_TexteditState state{};
  bool edited = false;  // the text changed since the box opened

  int Length() const { return static_cast<int>(text.size()); }
  float Width(int i) const { return xs[static_cast<size_t>(i) + 1] - xs[static_cast<size_t>(i)]; }
  float TextWidth() const { return xs.back(); }

  void LayoutRow(StbTexteditRow* r, int first) const
  {
    r->x0 = 0.f;
    r->x1 = TextWidth();
    r->baseline_y_delta = ascent + descent;
    r->ymin = 0.f;
    r->ymax = ascent + descent;
    r->num_chars = Length() - first;
  }

  void Layout()
  {
    xs.assign(text.size() + 1, 0.f);
    if (!font)
      return;
    xs.back() = LayOutLine(*font, text, font->ScaleForEm(size), 0.f, [this](size_t i, int, float pen) {
      xs[i] = pen;
    });
  }

  int Delete(int at, int n)
  {
    text.erase(static_cast<size_t>(at), static_cast<size_t>(n));
    edited = true;
    Layout();
    return 1;
  }

  int Insert(int at, const char32_t* chars, int n)
  {
    if (at < 0 || at > Length() || n < 0 || Length() + n > kMaxChars)
      return 0;
    text.insert(static_cast<size_t>(at), chars, static_cast<size_t>(n));
    edited = true;
    Layout();
    return 1;
  }
};

} // namespace iplug::igraphics

// stb_textedit's functions are static; the ones the box does not use would
// otherwise warn.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_TEXTEDIT_IMPLEMENTATION
#include <stb_textedit.h>
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace iplug::igraphics {
namespace {

// A character that the box takes as typed text: no control characters.
bool IsTypable(char32_t cp) { return cp >= 0x20 && cp != 0x7f && !(cp >= 0x80 && cp < 0xa0) && cp <= 0x10ffff; }

} // namespace

ITextEntryControl::ITextEntryControl() : IControl(IRECT()), mEditor(std::make_unique<Editor>())
{
  stb_textedit_initialize_state(&mEditor->state, 1);
  SetClean();  // closed: nothing to draw
}

ITextEntryControl::~ITextEntryControl() = default;

void ITextEntryControl::Open(const IRECT& bounds, const ITextStyle& style, const char* text)
{
  mRECT = bounds;
  mStyle = style;
  mFont = style.font ? style.font : "";
  mStyle.font = mFont.c_str();

  Editor& e = *mEditor;
  e.font = FindFont(mStyle.font);
  e.size = mStyle.size > 0.f ? mStyle.size : 14.f;
  e.ascent = e.font ? e.font->Ascent() * e.font->ScaleForEm(e.size) : 0.f;
  e.descent = e.font ? e.font->Descent() * e.font->ScaleForEm(e.size) : 0.f;
  e.text.clear();
  for (uint32_t cp : DecodeUtf8(text))
    if (IsTypable(cp) && e.Length() < kMaxChars)
      e.text += static_cast<char32_t>(cp);
  e.Layout();
  e.edited = false;
  stb_textedit_initialize_state(&e.state, 1);
  mScroll = 0.f;
  mOpen = true;
  SelectAll();
}

void ITextEntryControl::SetFrame(IColor outline, float roundness)
{
  mOutline = outline;
  mRoundness = roundness;
  SetDirty();
}

void ITextEntryControl::Close()
{
  if (!mOpen)
    return;
  mOpen = false;
  mEditor->text.clear();
  mEditor->Layout();
  SetDirty();
}

void ITextEntryControl::SelectAll()
{
  STB_TexteditState& s = mEditor->state;
  s.select_start = 0;
  s.select_end = s.cursor = mEditor->Length();
  Changed();
}

bool ITextEntryControl::OnKey(const IKeyPress& key)
{
  if (!mOpen)
    return false;
  Editor& e = *mEditor;
  const int shift = key.S ? STB_TEXTEDIT_K_SHIFT : 0;
  int code = 0;
  switch (key.VK)
  {
  case kVK_LEFT: code = STB_TEXTEDIT_K_LEFT | shift; break;
  case kVK_RIGHT: code = STB_TEXTEDIT_K_RIGHT | shift; break;
  case kVK_HOME: code = STB_TEXTEDIT_K_LINESTART | shift; break;
  case kVK_END: code = STB_TEXTEDIT_K_LINEEND | shift; break;
  case kVK_BACK: code = STB_TEXTEDIT_K_BACKSPACE; break;
  case kVK_DELETE: code = STB_TEXTEDIT_K_DELETE; break;
  default: break;
  }
  if (code)
  {
    stb_textedit_key(&e, &e.state, code);
    Changed();
    return true;
  }
  if (key.VK != kVK_NONE)
    return false;
  if (key.C && !key.A)
  {
    if (key.utf8[0] == 'a' || key.utf8[0] == 'A' || key.utf8[0] == '\x01')
    {
      SelectAll();
      return true;
    }
    return false;
  }
  const std::vector<uint32_t> typed = DecodeUtf8(key.utf8);
  if (typed.empty() || !std::all_of(typed.begin(), typed.end(), [](uint32_t cp) { return IsTypable(cp); }))
    return false;
  for (uint32_t cp : typed)
  {
    // Typed over a selection the text may grow by one at most; a full box
    // drops the key rather than the selection.
    const int selected = std::abs(e.state.select_end - e.state.select_start);
    if (e.Length() - selected >= kMaxChars)
      break;
    stb_textedit_key(&e, &e.state, static_cast<int>(cp));
  }
  Changed();
  return true;
}

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!mOpen)
    return;
  stb_textedit_click(mEditor.get(), &mEditor->state, x - TextOrigin(), y - mRECT.T);
  Changed();
}

void ITextEntryControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (!mOpen)
    return;
  stb_textedit_drag(mEditor.get(), &mEditor->state, x - TextOrigin(), y - mRECT.T);
  Changed();
}

void ITextEntryControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (mOpen)
    SelectAll();
}

bool ITextEntryControl::IsEdited() const { return mEditor->edited; }

std::string ITextEntryControl::GetText() const
{
  std::string out;
  for (char32_t cp : mEditor->text)
    AppendUtf8(out, cp);
  return out;
}

int ITextEntryControl::GetCaret() const { return std::clamp(mEditor->state.cursor, 0, mEditor->Length()); }

// stb_textedit leaves both ends of an empty selection wherever they were; an
// empty selection is reported at the caret.
int ITextEntryControl::GetSelectionStart() const
{
  const STB_TexteditState& s = mEditor->state;
  if (s.select_start == s.select_end)
    return GetCaret();
  return std::clamp(std::min(s.select_start, s.select_end), 0, mEditor->Length());
}

int ITextEntryControl::GetSelectionEnd() const
{
  const STB_TexteditState& s = mEditor->state;
  if (s.select_start == s.select_end)
    return GetCaret();
  return std::clamp(std::max(s.select_start, s.select_end), 0, mEditor->Length());
}

float ITextEntryControl::TextOrigin() const
{
  const float width = mEditor->TextWidth();
  const float inner = mRECT.W() - 2.f * kPadding;
  if (width > inner)
    return mRECT.L + kPadding - mScroll;
  switch (mStyle.align)
  {
  case EAlign::Near: return mRECT.L + kPadding;
  case EAlign::Far: return mRECT.R - kPadding - width;
  case EAlign::Center: break;
  }
  return mRECT.MW() - width * 0.5f;
}

float ITextEntryControl::CaretX() const { return TextOrigin() + mEditor->xs[static_cast<size_t>(GetCaret())]; }

void ITextEntryControl::Changed()
{
  // Keep the caret inside the box when the text is wider than it.
  const float width = mEditor->TextWidth();
  const float inner = std::max(0.f, mRECT.W() - 2.f * kPadding);
  if (width <= inner)
    mScroll = 0.f;
  else
  {
    const float caret = mEditor->xs[static_cast<size_t>(GetCaret())];
    if (caret - mScroll > inner)
      mScroll = caret - inner;
    if (caret - mScroll < 0.f)
      mScroll = caret;
    mScroll = std::clamp(mScroll, 0.f, width - inner);
  }
  SetDirty();
}

void ITextEntryControl::DrawFrame(IGraphics& g)
{
  if (mOpen)
    IBubbleControl::DrawBody(g, mRECT, mStyle.textEntryBGColor, mOutline, mRoundness);
}

IRECT ITextEntryControl::TextClip() const
{
  // The outline is one point wide, centred on the edge: half a point inside,
  // and its antialiased rim.
  constexpr float kInset = 1.f;
  return IRECT(mRECT.L + kInset, mRECT.T + kInset, mRECT.R - kInset, mRECT.B - kInset);
}

void ITextEntryControl::Draw(IGraphics& g)
{
  if (!mOpen)
    return;
  const Editor& e = *mEditor;

  const float origin = TextOrigin();
  const float lineH = e.ascent + e.descent > 0.f ? e.ascent + e.descent : mStyle.size;
  const float top = mRECT.MH() - lineH * 0.5f, bottom = top + lineH;
  const int s0 = GetSelectionStart(), s1 = GetSelectionEnd();
  IColor fg = mStyle.textEntryFGColor;
  if (s1 > s0)
  {
    // The selection: the text colour at a quarter of its opacity behind the text.
    const IColor selection(fg.A / 4, fg.R, fg.G, fg.B);
    g.FillRect(selection, IRECT(origin + e.xs[static_cast<size_t>(s0)], top, origin + e.xs[static_cast<size_t>(s1)],
                                bottom));
  }

  ITextStyle text = mStyle;
  text.fgColor = fg;
  text.align = EAlign::Near;
  text.valign = EVAlign::Middle;
  const std::string utf8 = GetText();
  g.DrawText(text, utf8.c_str(), IRECT(origin, mRECT.T, origin + e.TextWidth() + 1.f, mRECT.B));

  // The caret: one pixel wide at least, on whole pixels so that it stays sharp.
  const float scale = g.GetTotalScale() > 0.f ? g.GetTotalScale() : 1.f;
  const float x = std::round(CaretX() * scale) / scale;
  const float w = std::max(1.f, 1.f / scale);
  g.FillRect(fg, IRECT(x, top, x + w, bottom));
}

} // namespace iplug::igraphics
