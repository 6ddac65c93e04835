#pragma once
// The editor delegate of the graphics layer: creates the graphics context
// through the plug-in's factory, runs the plug-in's layout on it, feeds its
// controls with parameter values, and remembers the editor's size and scale
// between openings and for the saved state. UI thread, unless a function says
// otherwise.

#include "IGraphics.h"

#include <IEditorDelegate.h>
#include <IPlugStructs.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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
  // Any thread: whether a graphics context exists.
  bool EditorIsOpen() const override { return mEditorOpen.load(std::memory_order_acquire); }

  // Sets the controls bound to the parameter; value is normalised or in the
  // parameter's unit, and is normalised through the parameter's range and
  // limited to 0..1. Does nothing while no editor is open.
  void PushParamValueToControls(int paramIdx, double value, bool normalized) override;

  // Resizes an open editor, keeping width and height within the editor size
  // limits and the scale within half and twice the context's initial scale (a
  // negative scale becomes the half, an infinite one the nearer limit). A 0
  // among the three, or a scale that is not a number, leaves the editor as it is.
  void ResizeEditor(int width, int height, float scale);
  // Called by the context whenever its size or scale changed (also by its
  // corner resizer), so that saves on a host thread see the current size.
  void EditorResized(int width, int height, float scale);

  // The open editor's size and scale, else the remembered ones (0, 0, 0.0
  // until an editor closed or a state set them).
  int GetEditorWidth() const;
  int GetEditorHeight() const;
  float GetEditorScale() const;
  // For a state restore while no editor is open.
  void SetRememberedEditorSize(int width, int height, float scale);
  // Any thread: the size the host's view has, in pixels at a screen scale of
  // 1 (width and height times the draw scale): the open editor's; else the
  // size the next opening takes: the remembered size within the bounds, or the
  // initial size at the initial scale while a 0 is remembered (so 362 x 506
  // before the first opening). The initial scale is that of the last context
  // opened, 1 before any.
  void GetViewSize(int& width, int& height) const;

  // ---- The editor block of the saved state ---------------------------------
  // A host thread saves and restores while the UI thread owns the editor. The
  // host thread never touches the context: the open flag, a copy of the open
  // editor's size, the remembered size and a restore's resize request are
  // shared under mSizeLock (never taken on the audio thread), and what a
  // restore asks of an open editor runs on the UI thread's next timer tick.

  // Bytes of the editor block: width, height (int32), scale (float32).
  static constexpr int kEditorStateBytes = 12;

  // Host thread: appends width, height (points at scale 1) and drawing scale:
  // the open editor's, else the remembered ones. Returns whether the buffer
  // holds data.
  bool WriteEditorState(IStateChunk& chunk) const;
  // Host thread: reads the editor block at startPos; a value the data does not
  // hold in full reads as 0, and so does a scale that is not a number.
  // With no editor open the three become the remembered size, as read; an
  // open editor is resized to them, within the bounds, at the next tick when
  // all three are non-zero (closed before that tick, it remembers that size).
  // Returns startPos + 12, or -1 when the block is incomplete.
  int ReadEditorState(const IStateChunk& chunk, int startPos);
  // Host thread: every parameter's value goes to the open editor's controls
  // at the next tick.
  void RefreshControlsAfterRestore();
  // UI thread, on the framework's timer tick: resizes and refreshes an open
  // editor as the last restore asked.
  void RunEditorWorkFromRestore();

protected:
  void BuildEditorGraphics();
  void RunEditorLayout();
  void NotifyEditorOpened();

private:
  struct EditorSize
  {
    int width = 0;
    int height = 0;
    float scale = 0.f;
  };

  static bool IsResizeRequest(const EditorSize& size);
  // Width and height within the editor bounds, the scale within half and
  // twice initialScale.
  EditorSize Bounded(const EditorSize& size, float initialScale) const;

  std::unique_ptr<IGraphics> mGraphics;

  mutable std::mutex mSizeLock;
  std::atomic<bool> mEditorOpen{false};   // = the context exists; written under mSizeLock
  EditorSize mOpenSize;                   // copy of the context's size; under mSizeLock
  EditorSize mRemembered;                 // under mSizeLock
  float mEditorInitialScale = 1.f;        // of the last context opened; under mSizeLock
  EditorSize mResizeFromRestore;          // within the bounds; under mSizeLock
  bool mResizeFromRestorePending = false; // under mSizeLock
  std::atomic<bool> mRefreshFromRestorePending{false};
};

} // namespace iplug::igraphics
