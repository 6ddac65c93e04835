#pragma once
// The window-backed graphics context. With a host window to live in, opening
// the child window shows the frame buffer in a window on the X display (see
// IGraphicsX11Window); without one (a null parent) the context renders off
// screen: opening sets the screen scale and allocates the frame buffer, and the
// host reads the pixels (snapshots) instead of a window showing them.

#include "IGraphics.h"

#include <memory>
#include <string>

namespace iplug::igraphics {

class IGraphicsX11Window;

class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  ~IGraphicsWin() override;

  // parent is the host's window: the id of an X window (an XID cast to a
  // pointer) on the display named in DISPLAY, or null to render off screen.
  // Returns the editor window's id as a pointer (off screen: this context), or
  // null when the window cannot be opened (see GetWindowError). UI thread: the
  // window's events and redraws run in that thread's PumpMessages.
  void* OpenChildWindow(void* parent) override;
  void CloseChildWindow() override;
  void* GetParentWindow() const { return mParent; }
  // The window on the display; null off screen or while closed.
  const IGraphicsX11Window* GetX11Window() const { return mWindow.get(); }
  // Why the last OpenChildWindow failed; empty after a success.
  const std::string& GetWindowError() const { return mWindowError; }

  // The display's scale factor (pixels per point at draw scale 1), which the
  // system sets for every window; 1 unless set. Any thread.
  static void SetDisplayScale(float scale);
  static float GetDisplayScale();

private:
  void* mParent = nullptr;
  std::unique_ptr<IGraphicsX11Window> mWindow;
  std::string mWindowError;
};

} // namespace iplug::igraphics
