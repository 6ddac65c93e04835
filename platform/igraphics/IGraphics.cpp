/*
 * Keeps the editor's controls and routes drawing, mouse, key and timer events to them. mControls
 * holds them in drawing order, with a background inserted first; the corner resizer, the value
 * bubble and the text entry are held apart, drawn after them and handled specially in hit tests
 * and input. A left press captures the control under the cursor until release, and only the
 * captured control receives drags. Every size or scale change passes through NotifyRescale, which
 * resizes the canvas, tells the controls and reports to the delegate; GetDirtyRegion and
 * Draw(area) redraw only the changed part.
 */
#include "IGraphics.h"

#include "IGEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

// Width and height are at least 1 and a non-finite or non-positive scale becomes 1; the initial
// scale later bounds ResizeEditor. The text entry is attached here but never added to mControls.
IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : mDelegate(dlg),
    mWidth(std::max(1, w)),
    mHeight(std::max(1, h)),
    mFPS(fps),
    mDrawScale(std::isfinite(scale) && scale > 0.f ? scale : 1.f),
    mInitialScale(mDrawScale),
    mTextEntry(std::make_unique<ITextEntryControl>())
{
  mTextEntry->Attach(this, &mDelegate, kNoTag, "");
}

IGraphics::~IGraphics() = default;

void IGraphics::AddCornerResizer(EUIResizerMode mode, bool layoutOnResize, IColor color, IColor mouseOverColor,
                                 IColor dragColor, float size)
{
  // Only resizing by scale, without relayout, is supported: the logical size
  // stays and the layout is never run twice on one context.
  (void)mode, (void)layoutOnResize;
  // The resizer receives the logical editor size; it is kept out of mControls so that it is
  // hit-tested first and drawn last.
  mCornerResizer = std::make_unique<ICornerResizerControl>(IRECT(0.f, 0.f, static_cast<float>(mWidth),
                                                                 static_cast<float>(mHeight)),
                                                           size, color, mouseOverColor, dragColor);
  mCornerResizer->Attach(this, &mDelegate, kNoTag, "");
  mDirty = true;
}

void IGraphics::AddBackground(const char* name)
{
  const IBitmapHandle bitmap = LoadBitmapStrip(name, 1, false, 0);
  auto control = std::make_unique<IBitmapControl>(0.f, 0.f, bitmap, kNoParameter);
  control->Attach(this, &mDelegate, kNoTag, "");
  // Inserted at the front, so it is drawn first and found last by GetMouseControl, which searches
  // from the back.
  mControls.insert(mControls.begin(), std::move(control));
  mDirty = true;
}

void IGraphics::AddValueBubble(const ITextStyle& style)
{
  mBubble = std::make_unique<IBubbleControl>(style);
  mBubble->Attach(this, &mDelegate, kNoTag, "");
  mTextStyle = style;
  // The font name is copied into a string the context owns and the style points at that copy, so
  // the font stays valid after the caller's style is gone.
  mTextStyleFont = style.font ? style.font : "";
  mTextStyle.font = mTextStyleFont.c_str();
  // The entry box gets the bubble's outline colour and roundness.
  mTextEntry->SetFrame(mBubble->GetOutlineColor(), mBubble->GetRoundness());
}

void IGraphics::CreateTextEntry(IControl& control, const IRECT& bounds, const char* text)
{
  // An open entry is cancelled first; its caller never receives a completion.
  CancelTextEntry();
  mTextEntryCaller = &control;
  mTextEntry->Open(bounds, mTextStyle, text);
}

void IGraphics::CommitTextEntry()
{
  // The caller is saved and cleared and the text copied before Close, so OnTextEntryCompletion may
  // open a new entry without it being cleared afterwards.
  IControl* caller = mTextEntryCaller;
  if (!caller || !mTextEntry->IsOpen())
    return;
  // Committing unedited text behaves as cancel: no completion is sent.
  if (!mTextEntry->IsEdited())
  {
    CancelTextEntry();
    return;
  }
  const std::string text = mTextEntry->GetText();
  mTextEntryCaller = nullptr;
  mTextEntry->Close();
  caller->OnTextEntryCompletion(text.c_str());
}

void IGraphics::CancelTextEntry()
{
  mTextEntryCaller = nullptr;
  mTextEntry->Close();
  // The entry may hold the capture from a press inside it; releasing it here keeps later presses
  // from being ignored.
  if (mCapturedControl == mTextEntry.get())
    mCapturedControl = nullptr;
}

bool IGraphics::OnKeyDown(const IKeyPress& key)
{
  // Keys are taken only while an entry is open; false leaves them to the host.
  if (!TextEntryIsOpen())
    return false;
  if (key.VK == kVK_RETURN)
    CommitTextEntry();
  else if (key.VK == kVK_ESCAPE)
    CancelTextEntry();
  else
    return mTextEntry->OnKey(key);
  return true;
}

bool IGraphics::LoadFontResource(const char* fontID, const char* fileName)
{
  return iplug::igraphics::LoadFontResource(mModuleHandle, fontID, fileName);
}

IBitmapHandle IGraphics::LoadBitmapStrip(const char* name, int nFrames, bool framesAreHorizontal, int targetScale)
{
  // The screen scale is passed so that the loader can pick the matching resolution.
  return iplug::igraphics::LoadBitmapStrip(mModuleHandle, name, nFrames, framesAreHorizontal, targetScale,
                                           mScreenScale);
}

IControl* IGraphics::AddControl(std::unique_ptr<IControl> control, int tag, const char* group)
{
  if (!control)
    return nullptr;
  // Attached before it is stored; the returned pointer is owned by mControls.
  control->Attach(this, &mDelegate, tag, group);
  mControls.push_back(std::move(control));
  mDirty = true;
  return mControls.back().get();
}

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::SetControlValuesFromDelegate(int paramIdx, double normalized)
{
  for (const auto& c : mControls)
    if (c->GetParamIdx() == paramIdx && paramIdx != kNoParameter)
      c->SetValueFromDelegate(normalized);
}

void IGraphics::ShowBubbleControl(const IControl* caller, float x, float y, const char* text, EDirection direction,
                                  const IRECT& minContentBounds)
{
  if (!mBubble)
    return;
  mBubble->Show(caller, x, y, text, direction, minContentBounds);
  // Shown by a click that is already over: start the hold at once.
  mBubbleHideInMs = mCapturedControl ? -1.0 : kBubbleHoldMs;
}

// Logical size times draw scale, rounded: 362 x 506 at 1.5 gives 543 x 759.
int IGraphics::WindowWidth() const { return static_cast<int>(std::lround(mWidth * mDrawScale)); }
int IGraphics::WindowHeight() const { return static_cast<int>(std::lround(mHeight * mDrawScale)); }

void IGraphics::Resize(int w, int h, float scale)
{
  // Bad input is ignored as a whole: nothing changes and nothing is notified.
  if (w < 1 || h < 1 || !std::isfinite(scale) || !(scale > 0.f))
    return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  NotifyRescale();
}

void IGraphics::ResizeByScaleFromHandle(float scale)
{
  if (!std::isfinite(scale))
    return;
  const float s = std::clamp(scale, GetMinScale(), GetMaxScale());
  // At an unchanged scale, such as a drag held past a limit, the canvas is not rebuilt.
  if (s == mDrawScale)
    return;
  mDrawScale = s;
  NotifyRescale();
}

void IGraphics::SetScreenScale(float scale)
{
  mScreenScale = std::isfinite(scale) && scale > 0.f ? scale : 1.f;
  NotifyRescale();
}

void IGraphics::NotifyRescale()
{
  // While no window is open the canvas waits; Draw builds it when its width is 0.
  if (mWindowOpen)
    ResizeCanvas();
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  for (const auto& c : mControls)
    c->OnRescale();
  mDirty = true;
  // Last, so the delegate records the final size, and host-thread saves see it.
  mDelegate.EditorResized(mWidth, mHeight, mDrawScale);
}

void IGraphics::ResizeCanvas()
{
  const float total = GetTotalScale();
  // The canvas is the logical size times the total scale, in pixels, and stores that scale so that
  // Draw can convert back.
  mCanvas.Resize(static_cast<int>(std::lround(mWidth * total)), static_cast<int>(std::lround(mHeight * total)), total);
  mDirty = true;
}

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  // The resizer lies over everything; controls are then tried from the last added, so the topmost
  // drawn wins.
  if (mCornerResizer && mCornerResizer->GetRECT().Contains(x, y))
    return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if ((*it)->GetRECT().Contains(x, y))
      return it->get();
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // While a control holds the mouse, further presses are ignored.
  if (mCapturedControl)
    return;
  // A press counts as right only when the left button is not down too.
  const bool right = mod.R && !mod.L;
  if (TextEntryIsOpen())
  {
    if (!mTextEntry->GetRECT().Contains(x, y))
      CancelTextEntry();
    else if (!right)
    {
      mCapturedControl = mTextEntry.get();
      mTextEntry->OnMouseDown(x, y, mod);
    }
    return;
  }
  IControl* c = GetMouseControl(x, y);
  if (right)
  {
    // A right press is a click, never the start of a drag: the control is told
    // (a knob opens its text entry) but does not capture the mouse.
    if (c)
      c->OnMouseDown(x, y, mod);
    return;
  }
  // A left press on empty space leaves no capture, so the following drag goes nowhere.
  mCapturedControl = c;
  if (mCapturedControl)
    mCapturedControl->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* c = mCapturedControl;
  // Capture ends before the control is told, and the cursor is shown again whichever control hid
  // it.
  mCapturedControl = nullptr;
  if (c)
    c->OnMouseUp(x, y, mod);
  mCursorHidden = false;
  if (mBubble && mBubble->IsShowing())
    mBubbleHideInMs = kBubbleHoldMs;
  // Hover tracking paused during capture, so it is redone with the buttons cleared; outside the
  // logical bounds the hovered control gets OnMouseOut.
  UpdateMouseOverAfterRelease(x, y, mod);
}

void IGraphics::UpdateMouseOverAfterRelease(float x, float y, const IMouseMod& mod)
{
  IMouseMod released = mod;
  released.L = released.R = false;
  if (IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)).Contains(x, y))
    OnMouseOver(x, y, released);
  else
    OnMouseOut();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  // Drags go only to the captured control; others are dropped.
  if (mCapturedControl)
    mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (mCapturedControl)
    return;
  if (TextEntryIsOpen())
  {
    if (mTextEntry->GetRECT().Contains(x, y))
      mTextEntry->OnMouseDblClick(x, y, mod);
    else
      CancelTextEntry();
    return;
  }
  // The double-click is the whole gesture: its second press, held and moved,
  // drags nothing, so the control does not capture the mouse.
  if (IControl* c = GetMouseControl(x, y))
    c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  // The wheel does nothing while an entry is open.
  if (TextEntryIsOpen())
    return;
  if (IControl* c = GetMouseControl(x, y))
    c->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  // Hover is frozen during a capture, so a dragged control keeps its state.
  if (!mMouseOverEnabled || mCapturedControl)
    return;
  IControl* c = GetMouseControl(x, y);
  // OnMouseOut goes to the previous control only when the control changes; the same control
  // receives OnMouseOver again.
  if (c != mMouseOverControl && mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = c;
  if (c)
    c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = nullptr;
}

void IGraphics::OnTimerTick(double elapsedMs)
{
  if (mBubbleHideInMs >= 0.0 && mBubble)
  {
    // Worked example: 30 ms left and a 33 ms tick give -3, so the bubble hides and the countdown
    // stops at -1.
    mBubbleHideInMs -= elapsedMs;
    if (mBubbleHideInMs <= 0.0)
    {
      mBubble->Hide();
      mBubbleHideInMs = -1.0;
    }
  }
}

bool IGraphics::IsDirty() const
{
  if (mDirty || (mCornerResizer && mCornerResizer->IsDirty()) || (mBubble && mBubble->IsDirty()) ||
      mTextEntry->IsDirty())
    return true;
  return std::any_of(mControls.begin(), mControls.end(), [](const auto& c) { return c->IsDirty(); });
}

void IGraphics::SetAllControlsDirty()
{
  // Only the editor flag is set; GetDirtyRegion then returns the whole editor.
  mDirty = true;
}

void IGraphics::Draw()
{
  if (mCanvas.WidthPx() == 0)
    ResizeCanvas();
  const float s = mCanvas.Scale();
  Draw(IRECT(0.f, 0.f, mCanvas.WidthPx() / s, mCanvas.HeightPx() / s));
}

IRECT IGraphics::GetDirtyRegion() const
{
  const IRECT all(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  // Everything is redrawn when the editor is flagged or the canvas has not yet been built.
  if (mDirty || mCanvas.WidthPx() == 0)
    return all;
  IRECT r;
  for (const auto& c : mControls)
    if (c->IsDirty())
      r = r.Union(c->GetRECT());
  if (mBubble && mBubble->IsDirty())
    r = r.Union(mBubbleDrawnRECT).Union(mBubble->IsShowing() ? mBubble->GetRECT() : IRECT());
  if (mTextEntry->IsDirty())
    r = r.Union(mTextEntryDrawnRECT).Union(mTextEntry->IsOpen() ? mTextEntry->GetRECT() : IRECT());
  if (mCornerResizer && mCornerResizer->IsDirty())
    r = r.Union(mCornerResizer->GetRECT());
  // Empty when nothing changed or the changes lie wholly outside the editor; otherwise r is
  // returned as is, and Draw clips it.
  return r.Intersect(all).Empty() ? IRECT() : r;
}

IRECT IGraphics::Draw(const IRECT& area)
{
  if (mCanvas.WidthPx() == 0)
    ResizeCanvas();
  const float s = mCanvas.Scale();
  // Whole pixels around the area, with a margin for outlines and antialiased
  // edges that reach a little past a control's bounds.
  constexpr float kMarginPx = 2.f;
  // Worked example: at a scale of 2, a left edge of 10.3 becomes floor(20.6) - 2 = 18 pixels.
  IRECT px = area.Empty() ? IRECT()
                          : IRECT(std::floor(area.L * s) - kMarginPx, std::floor(area.T * s) - kMarginPx,
                                  std::ceil(area.R * s) + kMarginPx, std::ceil(area.B * s) + kMarginPx);
  px = px.Intersect(IRECT(0.f, 0.f, static_cast<float>(mCanvas.WidthPx()), static_cast<float>(mCanvas.HeightPx())));
  if (px.Empty())
    px = IRECT();
  const IRECT clip(px.L / s, px.T / s, px.R / s, px.B / s);
  // A control is drawn when it may reach into the clip; drawing outside it changes nothing.
  const float reach = (kMarginPx + 1.f) / s;
  auto touches = [&](const IRECT& r) {
    return !px.Empty() && IRECT(r.L - reach, r.T - reach, r.R + reach, r.B + reach).Intersects(clip);
  };

  mCanvas.SetClip(static_cast<int>(px.L), static_cast<int>(px.T), static_cast<int>(px.R), static_cast<int>(px.B));
  // Only the clip is cleared to black; the controls then draw over it.
  if (!px.Empty())
    mCanvas.Clear(COLOR_BLACK);
  for (const auto& c : mControls)
  {
    if (touches(c->GetRECT()))
      c->Draw(*this);
    // Each control is marked clean, drawn or not.
    c->SetClean();
  }
  if (mBubble)
  {
    if (mBubble->IsShowing() && touches(mBubble->GetRECT()))
      mBubble->Draw(*this);
    // Where the bubble now sits, for the next dirty region.
    mBubbleDrawnRECT = mBubble->IsShowing() ? mBubble->GetRECT() : IRECT();
    mBubble->SetClean();
  }
  if (mTextEntry->IsOpen() && touches(mTextEntry->GetRECT()))
  {
    mTextEntry->DrawFrame(*this);
    // Text longer than the box is cut inside its outline.
    const IRECT r = mTextEntry->TextClip();
    // The text clip is narrowed to the area's clip, then restored so the resizer draws within the
    // whole area.
    mCanvas.SetClip(std::max(static_cast<int>(px.L), static_cast<int>(std::floor(r.L * s))),
                    std::max(static_cast<int>(px.T), static_cast<int>(std::floor(r.T * s))),
                    std::min(static_cast<int>(px.R), static_cast<int>(std::ceil(r.R * s))),
                    std::min(static_cast<int>(px.B), static_cast<int>(std::ceil(r.B * s))));
    mTextEntry->Draw(*this);
    mCanvas.SetClip(static_cast<int>(px.L), static_cast<int>(px.T), static_cast<int>(px.R), static_cast<int>(px.B));
  }
  mTextEntryDrawnRECT = mTextEntry->IsOpen() ? mTextEntry->GetRECT() : IRECT();
  mTextEntry->SetClean();
  // The resizer is drawn last, over everything.
  if (mCornerResizer)
  {
    if (touches(mCornerResizer->GetRECT()))
      mCornerResizer->Draw(*this);
    mCornerResizer->SetClean();
  }
  mCanvas.ResetClip();
  mDirty = false;
  // The pixel rectangle actually drawn, empty when nothing was.
  return px;
}

void IGraphics::DrawBitmap(const IBitmapHandle& bitmap, const IRECT& bounds, int frame, const IBlendStyle& blend)
{
  mCanvas.DrawBitmapFrame(bitmap, frame, bounds, blend);
}

void IGraphics::FillRect(IColor color, const IRECT& r) { mCanvas.FillRect(color, r); }

void IGraphics::FillTriangle(IColor color, float x1, float y1, float x2, float y2, float x3, float y3)
{
  mCanvas.FillTriangle(color, x1, y1, x2, y2, x3, y3);
}

void IGraphics::FillRoundRect(IColor color, const IRECT& r, float cornerRadius)
{
  mCanvas.FillRoundRect(color, r, cornerRadius);
}

void IGraphics::DrawRoundRect(IColor color, const IRECT& r, float cornerRadius, float thickness)
{
  mCanvas.DrawRoundRect(color, r, cornerRadius, thickness);
}

void IGraphics::DrawText(const ITextStyle& style, const char* text, const IRECT& bounds)
{
  mCanvas.DrawText(style, text, bounds);
}

} // namespace iplug::igraphics
