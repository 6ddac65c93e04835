#pragma once
// Controls: the base class and the stock controls the editor uses. Values are
// normalised 0..1; a control bound to a parameter gets its value from the
// delegate (SetValueFromDelegate) and hands user edits to it
// (SetValueFromUserInput). UI thread only.

#include "IBitmap.h"
#include "IGraphicsStructs.h"

#include <functional>
#include <string>

namespace iplug {
class IEditorDelegate;
class IParam;
} // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IControl;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;

// Runs after each user edit of a control.
using IActionFunction = std::function<void(IControl*)>;

class IControl
{
public:
  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual void Draw(IGraphics& g) = 0;

  // Mouse events in points; x, y are the cursor position, dX, dY its movement
  // since the last event.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod) { (void)x, (void)y, (void)mod; }
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) { (void)x, (void)y, (void)mod; }
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
  {
    (void)x, (void)y, (void)dX, (void)dY, (void)mod;
  }
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod) { (void)x, (void)y, (void)mod; }
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) { (void)x, (void)y, (void)mod, (void)d; }
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // The editor's draw scale or size changed.
  virtual void OnRescale() {}

  // Opens the context's text-entry box across the middle of the control with
  // its parameter's value text; nothing when bound to no parameter.
  void PromptUserInput();
  // The box opened by PromptUserInput was committed with text (UTF-8).
  virtual void OnTextEntryCompletion(const char* text) { (void)text; }

  // From the framework (parameter change, editor opening): no edit, no action.
  virtual void SetValueFromDelegate(double normalized);
  // A user edit: stores the value, sets the bound parameter from the editor
  // (host informed), then runs the action.
  void SetValueFromUserInput(double normalized);
  // The same for a value in the bound parameter's own unit (a typed value):
  // the parameter stores it as given, only constrained, and the control takes
  // its normalised place. Nothing without a parameter.
  void SetParamValueFromUserInput(double value);

  double GetValue() const { return mValue; }
  // Stores the value (limited to 0..1) and marks the control dirty when it
  // would now draw differently from what it shows.
  void SetValue(double normalized);
  int GetParamIdx() const { return mParamIdx; }
  // Null when the control is bound to no parameter or not attached.
  const iplug::IParam* GetParam() const;

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; SetDirty(); }

  void SetActionCallback(IActionFunction action) { mAction = std::move(action); }
  const IActionFunction& GetActionFunction() const { return mAction; }

  IGraphics* GetUI() const { return mGraphics; }
  iplug::IEditorDelegate* GetDelegate() const { return mDelegate; }
  // Called by IGraphics when the control is attached.
  void Attach(IGraphics* graphics, iplug::IEditorDelegate* delegate, int tag, const char* group);

  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool IsDirty() const { return mDirty; }
  void SetDirty() { mDirty = true; }
  void SetClean() { mDirty = false; }

protected:
  // Whether the control drawn at this value would look different from what it
  // shows now: by default any change of value.
  virtual bool DrawsDifferentlyAt(double normalized) const { return normalized != mValue; }

  // Gesture brackets for the host (automation write), only when bound.
  void BeginUserGesture();
  void EndUserGesture();

  IRECT mRECT;
  int mParamIdx;
  double mValue = 0.0;
  IActionFunction mAction;
  IGraphics* mGraphics = nullptr;
  iplug::IEditorDelegate* mDelegate = nullptr;
  int mTag = kNoTag;
  std::string mGroup;
  bool mMouseIsOver = false;
  bool mDirty = true;
};

// Shows one frame of a strip: with N frames, frame int(v x (N - 1) + 0.5) + 1,
// limited to 1..N, drawn centred in the bounds with the control's blend. A new
// value that keeps the frame shown (a meter's ripple, a fine drag) leaves the
// control clean: it is redrawn only when its frame changes.
class IBitmapControl : public IControl
{
public:
  // Bounds from the corner and one frame's size.
  IBitmapControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx = kNoParameter,
                 const IBlendStyle& blend = {});
  IBitmapControl(const IRECT& bounds, const IBitmapHandle& bitmap, int paramIdx = kNoParameter,
                 IActionFunction action = nullptr, const IBlendStyle& blend = {});

  void Draw(IGraphics& g) override;

  // 1-based frame for the current value.
  int FrameForValue() const { return FrameForValue(mValue); }
  int FrameForValue(double normalized) const;
  const IBitmapHandle& GetBitmap() const { return mBitmap; }
  const IBlendStyle& GetBlend() const { return mBlend; }

  static IRECT FrameBounds(float x, float y, const IBitmapHandle& bitmap);

protected:
  bool DrawsDifferentlyAt(double normalized) const override { return FrameForValue(normalized) != mDrawnFrame; }

  IBitmapHandle mBitmap;
  IBlendStyle mBlend;
  int mDrawnFrame = 0;  // frame of the last Draw, 0 before the first
};

// A filmstrip knob. Dragging moves the value by the mouse movement over the
// knob's length (height for vertical drags) divided by the gearing, ten times
// finer with Shift or Ctrl; upward and rightward raise it. The cursor is hidden
// while dragging. The wheel steps by 0.01 (0.001 fine); a double-click returns
// the parameter to its default. A right press opens the text-entry box: the
// number typed (see IParam::ValueFromText) becomes the value as one user edit.
class IBKnobControl : public IBitmapControl
{
public:
  IBKnobControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx, EDirection direction = kDragVertical,
                double gearing = 4.0);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* text) override;

  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }

private:
  EDirection mDirection;
  double mGearing;
  bool mDragging = false;
};

// A filmstrip switch: each click adds 1 / (N - 1) and wraps to 0 above 1.001,
// so two frames toggle between 0 and 1. A right press does nothing.
class IBSwitchControl : public IBitmapControl
{
public:
  IBSwitchControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx = kNoParameter);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }
};

// The editor's value bubble: a text in a rounded box next to a control.
class IBubbleControl : public IControl
{
public:
  // Corner radius (points) when none is given.
  static constexpr float kDefaultRoundness = 5.f;
  // Space between the text and the bubble's left and right edges, in points.
  static constexpr float kPadding = 6.f;

  explicit IBubbleControl(const ITextStyle& style, IColor fill = COLOR_WHITE, IColor outline = COLOR_BLACK,
                          float roundness = kDefaultRoundness);

  void Draw(IGraphics& g) override;
  // The bubble's body: r filled with fill and roundness for its corners, and a
  // one-point outline centred on its edge (reaching half a point outside r).
  // The text-entry box is drawn in the same shape.
  static void DrawBody(IGraphics& g, const IRECT& r, IColor fill, IColor outline, float roundness);

  // Shows text anchored at (x, y): with a vertical direction centred on x with
  // its bottom at y (above the anchor), or below the caller where it would
  // cross the editor's top edge; horizontally right of x, or left of the
  // caller where it would cross the right edge. The box is at least
  // minContentBounds' size and is kept inside the editor's width or height.
  void Show(const IControl* caller, float x, float y, const char* text, EDirection direction,
            const IRECT& minContentBounds);
  void Hide();
  bool IsShowing() const { return mShowing; }
  const std::string& GetText() const { return mText; }
  const ITextStyle& GetStyle() const { return mStyle; }
  IColor GetFillColor() const { return mFill; }
  IColor GetOutlineColor() const { return mOutline; }
  float GetRoundness() const { return mRoundness; }

private:
  ITextStyle mStyle;
  std::string mFont;  // owns the style's font ID
  IColor mFill, mOutline;
  float mRoundness;
  std::string mText;
  bool mShowing = false;
};

// The corner resize handle: a filled right triangle in the lower-right half of
// a square of the given size in the editor's bottom-right corner. Only the
// left button drags it.
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& editorBounds, float size, IColor color = IColor(10, 0, 0, 0),
                        IColor mouseOverColor = COLOR_BLACK, IColor dragColor = COLOR_BLACK);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;

  bool IsDragging() const { return mDragging; }
  IColor CurrentColor() const { return mDragging ? mDragColor : mMouseIsOver ? mMouseOverColor : mColor; }

private:
  float mSize;
  float mEditorW, mEditorH;  // logical editor size the handle sits in
  IColor mColor, mMouseOverColor, mDragColor;
  bool mDragging = false;
  float mPressScale = 1.f;
  float mPressX = 0.f, mPressY = 0.f;  // cursor at the press, window pixels at screen scale 1
};

} // namespace iplug::igraphics
