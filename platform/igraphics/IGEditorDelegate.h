#pragma once
// The editor delegate of the graphics layer: it makes and lays out the
// editor's graphics context through two callbacks the plug-in installs, and
// remembers the editor's size while no editor is open.

#include "IEditorDelegate.h"

#include <functional>

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public IEditorDelegate
{
public:
  explicit IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}
  ~IGEditorDelegate() override = default;

  // Installed by the plug-in; called on the UI thread when the editor opens.
  std::function<IGraphics*()> mGraphicsFactory;
  std::function<void(IGraphics*)> mLayoutCallback;

  bool EditorIsOpen() const override { return mEditorOpen; }

protected:
  bool mEditorOpen = false;
  // Remembered while no editor is open: points at scale 1, and the draw scale.
  int mRememberedWidth = 0;
  int mRememberedHeight = 0;
  float mRememberedScale = 0.0f;
};

} // namespace iplug::igraphics
