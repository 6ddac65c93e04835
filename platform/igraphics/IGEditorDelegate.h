#pragma once
// The editor delegate of the graphics layer: creates the graphics context
// through the plug-in's factory, runs the plug-in's layout on it, feeds its
// controls with parameter values, and remembers the editor's size and scale
// between openings. UI thread, unless a function says otherwise.

#include "IGraphics.h"

#include <IEditorDelegate.h>

#include <functional>
#include <memory>

namespace iplug::igraphics {

class IGEditorDelegate : public iplug::IEditorDelegate
{
public:
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Installed by the plug-in: creates the context for one opening (the
  // delegate owns it until close), and lays it out once.
  std::function<IGraphics*()> mGraphicsFactory;
  std::function<void(IGraphics*)> mLayoutCallback;

  // Opens the editor inside the host's window: builds the context, applies the
  // remembered size and scale, opens the window, runs the layout and sends every
  // parameter's value to the controls. Returns the window, null on failure (or
  // when already open).
  void* OpenEditorWindow(void* parent);
  // Remembers the size and scale, closes the window and deletes the context.
  void CloseEditorWindow();

  IGraphics* GetUI() const { return mGraphics.get(); }
  bool EditorIsOpen() const override { return mGraphics != nullptr; }

  // Sets the controls bound to the parameter; value is normalised or in the
  // parameter's unit, and is normalised through the parameter's range and
  // limited to 0..1. Does nothing while no editor is open.
  void PushParamValueToControls(int paramIdx, double value, bool normalized) override;

  // Resizes an open editor, keeping width and height within the editor size
  // limits and the scale within half and twice the context's initial scale.
  void ResizeEditor(int width, int height, float scale);

  // The open editor's size and scale, else the remembered ones (0, 0, 0.0
  // until an editor closed or a state set them).
  int GetEditorWidth() const;
  int GetEditorHeight() const;
  float GetEditorScale() const;
  // For a state restore while no editor is open.
  void SetRememberedEditorSize(int width, int height, float scale);

protected:
  void BuildEditorGraphics();
  void RunEditorLayout();
  void NotifyEditorOpened();

private:
  std::unique_ptr<IGraphics> mGraphics;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  float mEditorScale = 0.f;
};

} // namespace iplug::igraphics
