#pragma once
// The editor delegate of the graphics layer: it makes and lays out the
// editor's graphics context through two callbacks the plug-in installs, and
// keeps the editor's size for the saved state while no editor is open.

#include "IEditorDelegate.h"
#include "IMutex.h"
#include "IPlugStructs.h"

#include <atomic>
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

  bool EditorIsOpen() const override { return mEditorOpen.load(std::memory_order_acquire); }

  // ---- The editor's size in the saved state --------------------------------
  // The host thread that saves or restores never touches the editor itself:
  // size and open flag are shared with the UI thread under mEditorSizeLock
  // (never taken on the audio thread), and what a restore asks of an open
  // editor runs on the UI thread's next timer tick (RunEditorWorkFromRestore).

  // Bytes of the editor block: width, height, scale.
  static constexpr int kEditorStateBytes = 12;

  // Host thread: appends width, height (int32, points at scale 1) and drawing
  // scale (float32): the open editor's, else the remembered ones. Returns
  // whether the buffer holds data.
  bool WriteEditorState(IStateChunk& chunk) const;
  // Host thread: reads the editor block at startPos; a value the data does not
  // hold in full reads as 0, and so does a scale that is not a finite number.
  // With no editor open the three become the remembered size; an open editor
  // is resized to them at the next tick when all three are non-zero.
  // Returns startPos + 12, or -1 when the block is incomplete.
  int ReadEditorState(const IStateChunk& chunk, int startPos);
  // Host thread: every parameter's value goes to the open editor's controls
  // at the next tick.
  void RefreshControlsAfterRestore();

  // UI thread, by the graphics layer: an editor opened at, was resized to, or
  // closed at this size. The size at close is remembered for the next opening
  // and for saves while no editor is open.
  void EditorOpened(int width, int height, float scale);
  void EditorResized(int width, int height, float scale);
  void EditorClosed(int width, int height, float scale);
  // UI thread: the size a new editor is resized to before its window opens;
  // false when one of the remembered values is 0 (open at the initial size).
  bool RememberedEditorSize(int& width, int& height, float& scale) const;
  // Keeps width and height within the editor bounds and the scale within
  // half and twice the editor's initial scale.
  void ConstrainEditorSize(int& width, int& height, float& scale, float initialScale = 1.0f) const;
  // UI thread: resizes the open editor (window included) within the bounds.
  // The graphics layer overrides it to resize its context and window, then
  // reports the size through EditorResized; this version only records it.
  virtual void ResizeEditor(int width, int height, float scale);
  // UI thread, on the framework's timer tick: resizes and refreshes an open
  // editor as the last restore asked.
  void RunEditorWorkFromRestore();

private:
  struct EditorSize
  {
    int width = 0;
    int height = 0;
    float scale = 0.0f;
  };

  mutable IMutex mEditorSizeLock;
  std::atomic<bool> mEditorOpen{false};   // written under the lock
  EditorSize mOpenSize;                   // the open editor's size; under the lock
  EditorSize mRemembered;                 // 0, 0, 0.0 until a close or a restore; under the lock
  EditorSize mResizeFromRestore;          // asked of the open editor; under the lock
  bool mResizeFromRestorePending = false; // under the lock
  std::atomic<bool> mRefreshFromRestorePending{false};
};

} // namespace iplug::igraphics
