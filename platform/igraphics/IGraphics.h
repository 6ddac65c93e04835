#pragma once
// The editor's graphics context: its logical size and scales, the controls it
// owns, mouse dispatch, bitmap and font loading, and drawing into a software
// frame buffer. The window it lives in is the platform subclass's
// (IGraphicsWin). UI thread only.

#include "IBitmap.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "ISoftwareCanvas.h"

#include <memory>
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

  ISoftwareCanvas mCanvas;
};

} // namespace iplug::igraphics
