#pragma once
// The window-backed graphics context. This build renders off screen: opening
// the "child window" sets the screen scale from the display and allocates the
// frame buffer, and the host reads the pixels (snapshots) instead of a window
// showing them. A real window replaces OpenChildWindow/CloseChildWindow only.

#include "IGraphics.h"

namespace iplug::igraphics {

class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  ~IGraphicsWin() override;

  // parent is the host's window; null is accepted off screen.
  void* OpenChildWindow(void* parent) override;
  void CloseChildWindow() override;
  void* GetParentWindow() const { return mParent; }

  // The display's scale factor (pixels per point at draw scale 1), which the
  // system sets for every window; 1 unless set. Any thread.
  static void SetDisplayScale(float scale);
  static float GetDisplayScale();

private:
  void* mParent = nullptr;
};

} // namespace iplug::igraphics
