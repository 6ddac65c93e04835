#pragma once
// The editor's graphics context: its logical size and scales, the controls it
// owns, mouse dispatch, bitmap and font loading, and drawing into a software
// frame buffer. The window it lives in is the platform subclass's
// (IGraphicsWin). UI thread only.

#include "IBitmap.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "ISoftwareCanvas.h"
#include "ITextEntryControl.h"
#include "IText.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IGEditorDelegate;

class IGraphics
{
public:
  // w, h: logical size in points; scale: initial draw scale.
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // Window of the platform: creates it inside parent, sets the screen scale and
  // sizes the frame buffer. Returns the window's handle, null on failure.
  virtual void* OpenChildWindow(void* parent) = 0;
  virtual void CloseChildWindow() = 0;
  bool WindowIsOpen() const { return mWindowOpen; }

  // The module whose resources hold the images and fonts.
  void StoreModuleHandle(void* moduleHandle) { mModuleHandle = moduleHandle; }
  void* GetModuleHandle() const { return mModuleHandle; }

  // --- what a layout calls -------------------------------------------------
  void AddCornerResizer(EUIResizerMode mode, bool layoutOnResize, IColor color, IColor mouseOverColor,
                        IColor dragColor, float size);
  // The image as a bitmap control at (0, 0), first in the control list.
  void AddBackground(const char* name);
  void SetMouseOverEnabled(bool enable) { mMouseOverEnabled = enable; }
  // The value bubble, in style; the text-entry box writes in the same style.
  void AddValueBubble(const ITextStyle& style);
  bool LoadFontResource(const char* fontID, const char* fileName);
  IBitmapHandle LoadBitmapStrip(const char* name, int nFrames = 1, bool framesAreHorizontal = false,
                                int targetScale = 0);
  // Appends the control and attaches it; returns it (null for a null control).
  IControl* AddControl(std::unique_ptr<IControl> control, int tag = kNoTag, const char* group = "");

  // --- controls --------------------------------------------------------------
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  IBubbleControl* GetBubbleControl() const { return mBubble.get(); }
  bool MouseOverEnabled() const { return mMouseOverEnabled; }
  // Sets every control bound to the parameter, as the framework does.
  void SetControlValuesFromDelegate(int paramIdx, double normalized);
  // Shows the value bubble for a control (nothing without a bubble). It stays
  // up while the mouse button is held and hides kBubbleHoldMs after release.
  void ShowBubbleControl(const IControl* caller, float x, float y, const char* text, EDirection direction,
                         const IRECT& minContentBounds);
  static constexpr double kBubbleHoldMs = 1000.0;

  // --- text entry ----------------------------------------------------------------
  // The editor's text style: the one given to AddValueBubble, else the default.
  const ITextStyle& GetTextStyle() const { return mTextStyle; }
  // Opens the text-entry box over bounds (points) for control, holding text,
  // all of it selected; a box open for another control is cancelled first.
  // While it is open, keys go to the box, a press outside it cancels it (and
  // does nothing else), and the wheel does nothing.
  void CreateTextEntry(IControl& control, const IRECT& bounds, const char* text);
  bool TextEntryIsOpen() const { return mTextEntry->IsOpen(); }
  ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }
  // The control the open box edits for; null while none is open.
  IControl* GetTextEntryCaller() const { return mTextEntryCaller; }
  // Enter: closes the box and hands its text to the control
  // (IControl::OnTextEntryCompletion) when it was edited. A box left as it
  // opened hands nothing, so the value keeps every bit that its display text
  // does not show.
  void CommitTextEntry();
  // Escape, a press outside the box, the window losing the keyboard: closes
  // the box; the control gets nothing.
  void CancelTextEntry();
  // A key pressed in the editor window. Returns whether it was used: only an
  // open box uses keys (Enter commits, Escape cancels, the rest edit).
  bool OnKeyDown(const IKeyPress& key);

  // --- size and scale ----------------------------------------------------------
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  float GetInitialScale() const { return mInitialScale; }
  float GetMinScale() const { return mInitialScale * 0.5f; }
  float GetMaxScale() const { return mInitialScale * 2.f; }
  // Window size in screen-scale-1 pixels.
  int WindowWidth() const;
  int WindowHeight() const;
  // Sets the logical size and draw scale as given (the delegate applies the
  // bounds); controls keep their bounds.
  void Resize(int w, int h, float scale);
  // The corner handle's scale, kept within half and twice the initial scale.
  void ResizeByScaleFromHandle(float scale);
  void SetScreenScale(float scale);

  // --- mouse: positions in points -------------------------------------------
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Cursor moved with no button held.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  // Topmost control at the point: the corner handle, then the controls from
  // the last attached down to the background; null outside all of them.
  IControl* GetMouseControl(float x, float y) const;
  IControl* GetCapturedControl() const { return mCapturedControl; }
  IControl* GetMouseOverControl() const { return mMouseOverControl; }
  void HideMouseCursor(bool hide) { mCursorHidden = hide; }
  bool IsCursorHidden() const { return mCursorHidden; }

  // --- drawing -------------------------------------------------------------------
  // Timer of the window's refresh; elapsedMs since the last tick.
  void OnTimerTick(double elapsedMs);
  bool IsDirty() const;
  void SetAllControlsDirty();
  // Redraws everything into the frame buffer: controls in list order, then
  // the value bubble and the corner handle on top.
  void Draw();
  // The part of the editor (points) that has to be redrawn to bring the frame
  // buffer up to date: all of it after a resize or a change of the control
  // list, else the bounds of the controls that changed and where the value
  // bubble was and is. Empty when nothing changed.
  IRECT GetDirtyRegion() const;
  // Redraws only the area (points) the way Draw draws it, and marks everything
  // clean, so the area given must be GetDirtyRegion(). Returns the pixels of
  // the frame buffer that were redrawn (whole numbers), empty when none.
  IRECT Draw(const IRECT& area);
  ISoftwareCanvas& GetCanvas() { return mCanvas; }
  const ISoftwareCanvas& GetCanvas() const { return mCanvas; }

  // Primitives for controls, in points.
  void DrawBitmap(const IBitmapHandle& bitmap, const IRECT& bounds, int frame, const IBlendStyle& blend = {});
  void FillRect(IColor color, const IRECT& r);
  void FillTriangle(IColor color, float x1, float y1, float x2, float y2, float x3, float y3);
  void FillRoundRect(IColor color, const IRECT& r, float cornerRadius);
  void DrawRoundRect(IColor color, const IRECT& r, float cornerRadius, float thickness = 1.f);
  void DrawText(const ITextStyle& style, const char* text, const IRECT& bounds);

  IGEditorDelegate& GetDelegate() const { return mDelegate; }

protected:
  // Reallocates the frame buffer for the current size and scales.
  void ResizeCanvas();
  void SetWindowOpen(bool open) { mWindowOpen = open; }

private:
  void NotifyRescale();
  // After a release: the control under the pointer gets mouse-over again (the
  // pointer may have left the control, or the window, while captured).
  void UpdateMouseOverAfterRelease(float x, float y, const IMouseMod& mod);

  IGEditorDelegate& mDelegate;
  int mWidth, mHeight, mFPS;
  float mDrawScale, mInitialScale;
  float mScreenScale = 1.f;
  void* mModuleHandle = nullptr;
  bool mWindowOpen = false;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<IBubbleControl> mBubble;
  bool mMouseOverEnabled = false;
  IControl* mCapturedControl = nullptr;
  IControl* mMouseOverControl = nullptr;
  bool mCursorHidden = false;
  bool mDirty = true;
  double mBubbleHideInMs = -1.0;  // counting down after the mouse is released; < 0: not counting
  IRECT mBubbleDrawnRECT;         // where the bubble was last drawn; empty while hidden
  ITextStyle mTextStyle;
  std::string mTextStyleFont;  // owns mTextStyle's font ID
  std::unique_ptr<ITextEntryControl> mTextEntry;
  IControl* mTextEntryCaller = nullptr;  // a control of this context, while the box is open
  IRECT mTextEntryDrawnRECT;             // where the box was last drawn; empty while closed

  ISoftwareCanvas mCanvas;
};

} // namespace iplug::igraphics
