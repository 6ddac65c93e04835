/*
 * Opens the editor as an X11 child window of the host's window, or, with a null parent, only sets
 * the screen scale and sizes the frame buffer and returns the context itself as the handle. The
 * display scale is one process-wide atomic shared by every context.
 */
#include "IGraphicsWin.h"

#include "IGraphicsX11.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace iplug::igraphics {
namespace {

std::atomic<float> gDisplayScale{1.f};

} // namespace

IGraphicsWin::IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale) : IGraphics(dlg, w, h, fps, scale)
{
}

IGraphicsWin::~IGraphicsWin()
{
  if (WindowIsOpen())
    CloseChildWindow();
}

void* IGraphicsWin::OpenChildWindow(void* parent)
{
  if (WindowIsOpen())
    return nullptr;
  mWindowError.clear();
  mParent = parent;
  SetWindowOpen(true);
  // The canvas must be sized before the X window opens, since the window takes its initial pixel
  // size from the canvas.
  SetScreenScale(GetDisplayScale());
  ResizeCanvas();
  if (!parent)
    return this;
  mWindow = IGraphicsX11Window::Open(*this, reinterpret_cast<uintptr_t>(parent), mWindowError);
  if (!mWindow)
  {
    // On failure the open flag is rolled back, so WindowIsOpen stays false while GetWindowError
    // keeps the reason.
    SetWindowOpen(false);
    mParent = nullptr;
    return nullptr;
  }
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow->WindowId()));
}

void IGraphicsWin::CloseChildWindow()
{
  mWindow.reset();
  SetWindowOpen(false);
  mParent = nullptr;
}

void IGraphicsWin::SetDisplayScale(float scale)
{
  // NaN, infinity, zero or negative values are stored as 1.
  gDisplayScale.store(std::isfinite(scale) && scale > 0.f ? scale : 1.f, std::memory_order_relaxed);
}

float IGraphicsWin::GetDisplayScale() { return gDisplayScale.load(std::memory_order_relaxed); }

} // namespace iplug::igraphics
