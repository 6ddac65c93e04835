#include "IGraphicsWin.h"

#include <atomic>
#include <cmath>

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
  mParent = parent;
  SetWindowOpen(true);
  SetScreenScale(GetDisplayScale());
  ResizeCanvas();
  return this;
}

void IGraphicsWin::CloseChildWindow()
{
  SetWindowOpen(false);
  mParent = nullptr;
}

void IGraphicsWin::SetDisplayScale(float scale)
{
  gDisplayScale.store(std::isfinite(scale) && scale > 0.f ? scale : 1.f, std::memory_order_relaxed);
}

float IGraphicsWin::GetDisplayScale() { return gDisplayScale.load(std::memory_order_relaxed); }

} // namespace iplug::igraphics
