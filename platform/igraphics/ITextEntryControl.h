#pragma once
// The editor's text-entry box: one line of text over a control, typed into
// with the keyboard, with a caret and a selection. The editing itself (caret
// moves, selection, insertion and deletion) is stb_textedit's; this class
// lays the text out in the style's font and draws it. The graphics context
// owns one box and opens it for a control (IGraphics::CreateTextEntry); Enter
// and Escape are the context's. UI thread only.

#include "IControl.h"
#include "IGraphicsStructs.h"

#include <memory>
#include <string>

namespace iplug::igraphics {

class ITextEntryControl : public IControl
{
public:
  // Longest text the box holds, in characters; further typing is dropped.
  static constexpr int kMaxChars = 64;
  // Space between the box's left and right edges and the text, in points:
  // the value bubble's, whose shape the box has.
  static constexpr float kPadding = IBubbleControl::kPadding;

  ITextEntryControl();
  ~ITextEntryControl() override;

  // Opens the box over bounds (points) holding text (UTF-8), all of it
  // selected, in the style's font and size, filled with the style's
  // text-entry background and written in its text-entry text colour.
  void Open(const IRECT& bounds, const ITextStyle& style, const char* text);
  // The outline's colour and the corners' radius (points) of the box, which
  // is drawn in the value bubble's shape; black and the bubble's default
  // radius until set.
  void SetFrame(IColor outline, float roundness);
  void Close();
  bool IsOpen() const { return mOpen; }

  // An editing key: a typed character (inserted over the selection), Backspace,
  // Delete, Left, Right, Home, End (with Shift: the selection follows the
  // caret), Ctrl+A (select all). False for any other key, which changes nothing.
  bool OnKey(const IKeyPress& key);
  void SelectAll();

  // A press places the caret, a drag selects, a double-click selects all.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;

  // The box's body and outline (IBubbleControl::DrawBody), which reaches half
  // a point outside its bounds.
  void DrawFrame(IGraphics& g);
  // What lies inside the frame: the selection, the text and the caret. A text
  // wider than the box reaches past it; the context clips this to TextClip().
  void Draw(IGraphics& g) override;
  // Inside the outline, in points.
  IRECT TextClip() const;

  // The text as it stands, UTF-8.
  std::string GetText() const;
  // Whether a key or an insertion changed the text since the box opened (caret
  // moves and selections do not).
  bool IsEdited() const;
  // Positions in characters from the start: the caret, and the selection as
  // its first and one past its last character (equal when nothing is selected).
  int GetCaret() const;
  int GetSelectionStart() const;
  int GetSelectionEnd() const;
  const ITextStyle& GetStyle() const { return mStyle; }
  // Where the caret is drawn: its left edge in points.
  float CaretX() const;

  struct Editor;  // the text, its layout and stb_textedit's state

private:
  // Left end of the text's first character, in points: the text aligned as
  // the style says when it fits, else scrolled so that the caret stays inside.
  float TextOrigin() const;
  void Changed();

  ITextStyle mStyle;
  std::string mFont;  // owns the style's font ID
  IColor mOutline = COLOR_BLACK;
  float mRoundness = IBubbleControl::kDefaultRoundness;  // points
  bool mOpen = false;
  float mScroll = 0.f;  // points of a too-long text scrolled out on the left
  std::unique_ptr<Editor> mEditor;
};

} // namespace iplug::igraphics
