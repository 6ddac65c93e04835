/*
 * Implements the base control and its bitmap, knob, switch, bubble and corner-resizer controls.
 * Every value is kept normalised to 0..1 and passes through SetValue, which marks the control
 * dirty only when the drawing would change. User edits go from the control to the delegate's
 * parameter and then to the action callback. They are bracketed by Begin/EndUserGesture so the
 * host sees one gesture. A control needs Attach before it can reach its parameter or graphics;
 * until then those steps are skipped.
 */
#include "IControl.h"

#include "IGraphics.h"

#include <IEditorDelegate.h>
#include <IParam.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace iplug::igraphics {
namespace {

// Normalised values are finite and within 0..1; anything else is taken as 0.
double ClampNormalized(double v)
{
  // Positive infinity maps to 1; NaN and negative infinity map to 0, since NaN > 0.0 is false.
  if (!std::isfinite(v))
    return v > 0.0 ? 1.0 : 0.0;
  return std::clamp(v, 0.0, 1.0);
}

} // namespace

// ----------------------------------------------------------------------------- IControl

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
  : mRECT(bounds), mParamIdx(paramIdx), mAction(std::move(action))
{
}

// A null group is stored as an empty string. Until this runs, GetParam returns null and steps that
// need graphics return early.
void IControl::Attach(IGraphics* graphics, iplug::IEditorDelegate* delegate, int tag, const char* group)
{
  mGraphics = graphics;
  mDelegate = delegate;
  mTag = tag;
  mGroup = group ? group : "";
}

const iplug::IParam* IControl::GetParam() const
{
  return mDelegate && mParamIdx != kNoParameter ? mDelegate->ParamAt(mParamIdx) : nullptr;
}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  // Redraws only on the transition into hover, so repeated moves over the control do not dirty it
  // each time.
  if (!mMouseIsOver)
    SetDirty();
  mMouseIsOver = true;
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
    SetDirty();
  mMouseIsOver = false;
}

void IControl::SetValue(double normalized)
{
  const double v = ClampNormalized(normalized);
  // The value is stored even when no redraw is requested, so a later draw still shows it.
  if (v != mValue && DrawsDifferentlyAt(v))
    SetDirty();
  mValue = v;
}

void IControl::SetValueFromDelegate(double normalized) { SetValue(normalized); }

void IControl::SetValueFromUserInput(double normalized)
{
  SetValue(normalized);
  // The delegate receives the clamped mValue, not the raw argument, and the action runs after it.
  if (mDelegate && GetParam())
    mDelegate->SetParamFromEditor(mParamIdx, mValue);
  if (mAction)
    mAction(this);
}

void IControl::SetParamValueFromUserInput(double value)
{
  const iplug::IParam* p = GetParam();
  if (!p || std::isnan(value))
    return;
  // The value is in the parameter's units: the control shows the constrained value normalised,
  // while the delegate gets the value as passed. mDelegate is non-null here because GetParam
  // returned a parameter.
  SetValue(p->ToNormalized(p->Constrain(value)));
  mDelegate->SetParamValueFromEditor(mParamIdx, value);
  if (mAction)
    mAction(this);
}

void IControl::PromptUserInput()
{
  const iplug::IParam* p = GetParam();
  if (!p || !mGraphics)
    return;
  // One line of the editor's text style with a point of room above and below,
  // and at least as high as the layout's value bubble (20 points); as wide as
  // the control.
  const ITextExtent extent = MeasureText(mGraphics->GetTextStyle(), "0");
  const float h = std::max(20.f, extent.Height() + 2.f);
  const IRECT box(mRECT.L, mRECT.MH() - h * 0.5f, mRECT.R, mRECT.MH() + h * 0.5f);
  mGraphics->CreateTextEntry(*this, box, p->ValueText().c_str());
}

void IControl::BeginUserGesture()
{
  // Gestures are reported only for a control bound to a parameter.
  if (mDelegate && GetParam())
    mDelegate->BeginInformHostOfParamChangeFromUI(mParamIdx);
}

void IControl::EndUserGesture()
{
  if (mDelegate && GetParam())
    mDelegate->EndInformHostOfParamChangeFromUI(mParamIdx);
}

// ----------------------------------------------------------------------------- IBitmapControl

IRECT IBitmapControl::FrameBounds(float x, float y, const IBitmapHandle& bitmap)
{
  // One frame's size in points at (x, y). Example: a 48x480 strip cut into 10 vertical frames
  // gives 48x48.
  return {x, y, x + static_cast<float>(bitmap.FrameWidth()), y + static_cast<float>(bitmap.FrameHeight())};
}

IBitmapControl::IBitmapControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx, const IBlendStyle& blend)
  : IControl(FrameBounds(x, y, bitmap), paramIdx), mBitmap(bitmap), mBlend(blend)
{
}

IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmapHandle& bitmap, int paramIdx,
                               IActionFunction action, const IBlendStyle& blend)
  : IControl(bounds, paramIdx, std::move(action)), mBitmap(bitmap), mBlend(blend)
{
}

int IBitmapControl::FrameForValue(double normalized) const
{
  const int n = mBitmap.N();
  if (n < 2)
    return 1;
  const double v = ClampNormalized(normalized);
  // Frames are numbered from 1. Example: n = 5, v = 0.6 gives int(0.6*4 + 0.5) + 1 = 3; a strip
  // with fewer than two frames always shows frame 1.
  return std::clamp(static_cast<int>(v * (n - 1) + 0.5) + 1, 1, n);
}

void IBitmapControl::Draw(IGraphics& g)
{
  if (!mBitmap.IsValid())
    return;
  const float fw = static_cast<float>(mBitmap.FrameWidth()), fh = static_cast<float>(mBitmap.FrameHeight());
  // The frame is centred in the bounds, so bounds larger than a frame do not shift it to the
  // top-left.
  const float l = mRECT.MW() - fw * 0.5f, t = mRECT.MH() - fh * 0.5f;
  mDrawnFrame = FrameForValue();
  g.DrawBitmap(mBitmap, IRECT(l, t, l + fw, t + fh), mDrawnFrame, mBlend);
}

// ----------------------------------------------------------------------------- IBKnobControl

IBKnobControl::IBKnobControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx, EDirection direction,
                             double gearing)
  : IBitmapControl(x, y, bitmap, paramIdx), mDirection(direction), mGearing(gearing > 0.0 ? gearing : 4.0)
{
}

void IBKnobControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // A right click without the left button opens text entry instead of starting a drag, so no
  // gesture begins.
  if (mod.R && !mod.L)
  {
    PromptUserInput();
    return;
  }
  mDragging = true;
  BeginUserGesture();
  // The cursor stays hidden for the drag and is shown again in OnMouseUp.
  if (mGraphics)
    mGraphics->HideMouseCursor(true);
}

void IBKnobControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (mGraphics)
    mGraphics->HideMouseCursor(false);
  // The gesture is ended only if OnMouseDown began one; a right-click release has none.
  if (mDragging)
    EndUserGesture();
  mDragging = false;
}

void IBKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  // Shift or Control makes the drag ten times finer.
  const double gearing = (mod.S || mod.C) ? mGearing * 10.0 : mGearing;
  double delta = 0.0;
  if (mDirection == EDirection::Vertical)
  {
    // Example: T = 100 and B = 140 give a span of -40. Dragging up by 10 (dY = -10) with gearing 4
    // adds -10 / -40 / 4 = 0.0625. The full range takes gearing times the control's height. No
    // movement or a zero span returns early, avoiding a division by zero.
    const double span = static_cast<double>(mRECT.T) - mRECT.B;  // minus the height: upward raises
    if (dY == 0.f || span == 0.0)
      return;
    delta = dY / span / gearing;
  }
  else
  {
    // For horizontal knobs, moving right raises the value.
    const double span = static_cast<double>(mRECT.R) - mRECT.L;
    if (dX == 0.f || span == 0.0)
      return;
    delta = dX / span / gearing;
  }
  // Overshoot past either end is clamped to 0 or 1 by SetValue.
  SetValueFromUserInput(mValue + delta);
}

void IBKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  if (!std::isfinite(d) || d == 0.f)
    return;
  // Each wheel event is a gesture of its own: 0.01 per wheel unit, or 0.001 with Shift or Control.
  const double step = (mod.S || mod.C) ? 0.001 : 0.01;
  BeginUserGesture();
  SetValueFromUserInput(mValue + step * d);
  EndUserGesture();
}

void IBKnobControl::OnTextEntryCompletion(const char* text)
{
  // Text that is no value of the parameter changes nothing.
  const iplug::IParam* p = GetParam();
  const std::optional<double> value = p && text ? p->ValueFromText(text) : std::nullopt;
  if (!value)
    return;
  BeginUserGesture();
  // The parsed value is in the parameter's units, not normalised.
  SetParamValueFromUserInput(*value);
  EndUserGesture();
}

void IBKnobControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  const iplug::IParam* p = GetParam();
  if (!p)
    return;
  BeginUserGesture();
  // A double click resets the parameter to its default.
  SetValueFromUserInput(p->ToNormalized(p->Default()));
  EndUserGesture();
}

// ----------------------------------------------------------------------------- IBSwitchControl

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmapHandle& bitmap, int paramIdx)
  : IBitmapControl(x, y, bitmap, paramIdx)
{
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  // Right clicks are ignored.
  if (mod.R && !mod.L)
    return;
  const int n = mBitmap.N();
  // Steps one frame: 1/(n-1) per click, wrapping to 0 once past 1. The 0.001 slack keeps sums that
  // round just above 1 from wrapping early. Example: with n = 3 the values go 0, 0.5, 1.0, then 0.
  double v = mValue + (n > 1 ? 1.0 / (n - 1) : 1.0);
  if (v > 1.001)
    v = 0.0;
  BeginUserGesture();
  SetValueFromUserInput(v);
  EndUserGesture();
}

// ----------------------------------------------------------------------------- IBubbleControl

IBubbleControl::IBubbleControl(const ITextStyle& style, IColor fill, IColor outline, float roundness)
  : IControl(IRECT()), mStyle(style), mFont(style.font ? style.font : ""), mFill(fill), mOutline(outline),
    mRoundness(roundness)
{
  // The style points at the control's own copy of the font name, not at the caller's string.
  mStyle.font = mFont.c_str();
}

void IBubbleControl::Show(const IControl* caller, float x, float y, const char* text, EDirection direction,
                          const IRECT& minContentBounds)
{
  mText = text ? text : "";
  const ITextExtent extent = MeasureText(mStyle, mText.c_str());
  // The content box: at least the minimum, else the text with the padding on
  // either side; the text is centred in it.
  const float w = std::max(minContentBounds.W(), extent.width + 2.f * kPadding);
  const float h = std::max(minContentBounds.H(), extent.Height());
  // Without graphics the editor is taken to be the bubble's own size.
  const float editorW = mGraphics ? static_cast<float>(mGraphics->Width()) : w;
  const float editorH = mGraphics ? static_cast<float>(mGraphics->Height()) : h;
  // Without a caller, the fallback position collapses to the point (x, y).
  const IRECT callerR = caller ? caller->GetRECT() : IRECT(x, y, x, y);
  IRECT r;
  if (direction == EDirection::Vertical)
  {
    // Placed above the point and centred on it; if it crosses the top edge it moves below the
    // caller. It is then shifted sideways into the editor. Example: w = 60 at x = 20 gives L =
    // -10, so it shifts by 10 to span 0..60.
    r = IRECT(x - w * 0.5f, y - h, x + w * 0.5f, y);
    if (r.T < 0.f)
      r = IRECT(r.L, callerR.B, r.R, callerR.B + h);
    const float shift = r.L < 0.f ? -r.L : r.R > editorW ? editorW - r.R : 0.f;
    r = IRECT(r.L + shift, r.T, r.R + shift, r.B);
  }
  else
  {
    // Placed to the right of the point and centred on it; past the right edge it moves to the
    // caller's left. It is then shifted vertically into the editor.
    r = IRECT(x, y - h * 0.5f, x + w, y + h * 0.5f);
    if (r.R > editorW)
      r = IRECT(callerR.L - w, r.T, callerR.L, r.B);
    const float shift = r.T < 0.f ? -r.T : r.B > editorH ? editorH - r.B : 0.f;
    r = IRECT(r.L, r.T + shift, r.R, r.B + shift);
  }
  mRECT = r;
  mShowing = true;
  SetDirty();
}

void IBubbleControl::Hide()
{
  mShowing = false;
  SetDirty();
}

void IBubbleControl::Draw(IGraphics& g)
{
  if (!mShowing)
    return;
  DrawBody(g, mRECT, mFill, mOutline, mRoundness);
  g.DrawText(mStyle, mText.c_str(), mRECT);
}

void IBubbleControl::DrawBody(IGraphics& g, const IRECT& r, IColor fill, IColor outline, float roundness)
{
  g.FillRoundRect(fill, r, roundness);
  // The 1-point outline is drawn after the fill so it stays visible on top.
  g.DrawRoundRect(outline, r, roundness, 1.f);
}

// ----------------------------------------------------------------------------- ICornerResizerControl

ICornerResizerControl::ICornerResizerControl(const IRECT& editorBounds, float size, IColor color,
                                             IColor mouseOverColor, IColor dragColor)
  : IControl(editorBounds), mSize(size), mEditorW(editorBounds.W()), mEditorH(editorBounds.H()), mColor(color),
    mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
  // Before Attach there is no graphics, so the editor size comes from editorBounds.
  OnRescale();
}

void ICornerResizerControl::OnRescale()
{
  if (mGraphics)
  {
    mEditorW = static_cast<float>(mGraphics->Width());
    mEditorH = static_cast<float>(mGraphics->Height());
  }
  // A square of mSize inset by one point from the bottom-right corner. Example: 800x600 with size
  // 20 gives (781, 581, 799, 599).
  mRECT = IRECT(mEditorW - mSize + 1.f, mEditorH - mSize + 1.f, mEditorW - 1.f, mEditorH - 1.f);
  SetDirty();
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  // The right angle sits at the bottom-right corner of the editor.
  g.FillTriangle(CurrentColor(), mRECT.R, mRECT.T, mRECT.R, mRECT.B, mRECT.L, mRECT.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mGraphics || (mod.R && !mod.L))
    return;
  // The press point is kept in pixels together with the scale at press. A drag starts only if both
  // coordinates are above 0, so the ratio in OnMouseDrag never divides by zero.
  mPressScale = mGraphics->GetDrawScale();
  mPressX = x * mPressScale;
  mPressY = y * mPressScale;
  mDragging = mPressX > 0.f && mPressY > 0.f;
  SetDirty();
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  SetDirty();
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (!mDragging || !mGraphics)
    return;
  const float scale = mGraphics->GetDrawScale();
  // The new scale follows the axis that grew less. Example: a press at (790, 590) at scale 1 and a
  // drag to (948, 649) give ratios 1.2 and 1.1, so the scale becomes 1.1.
  const float ratio = std::min(x * scale / mPressX, y * scale / mPressY);
  mGraphics->ResizeByScaleFromHandle(mPressScale * ratio);
}

} // namespace iplug::igraphics
