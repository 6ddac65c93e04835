/*
 * Runs the editor's life cycle and keeps its size for later openings and for the saved state.
 * OpenEditorWindow builds the context through the factory, applies any remembered size, opens the
 * child window, runs the layout and pushes every parameter's value; CloseEditorWindow stores the
 * size and deletes the context. The open flag, the copy of the open size, the remembered size and
 * a restore's pending resize are shared with host threads under mSizeLock. A host-thread restore
 * only records requests, and RunEditorWorkFromRestore carries them out on the UI thread's tick.
 */
#include "IGEditorDelegate.h"

#include <IParam.h>

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

IGEditorDelegate::IGEditorDelegate(int nParams) : iplug::IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
  if (mGraphics)
    CloseEditorWindow();
}

void* IGEditorDelegate::OpenEditorWindow(void* parent)
{
  // Already open: the existing context stays and no second window is made.
  if (mGraphics)
    return nullptr;
  BuildEditorGraphics();
  if (!mGraphics)
    return nullptr;
  // The remembered size is copied and the open flag set in one locked step, so from here on
  // ReadEditorState sends a restore to the pending request rather than to mRemembered; clearing
  // the request drops one left from an earlier opening.
  EditorSize remembered;
  {
    std::lock_guard<std::mutex> lock(mSizeLock);
    remembered = mRemembered;
    mOpenSize = {mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()};
    mEditorInitialScale = mGraphics->GetInitialScale();
    mResizeFromRestorePending = false;
    mEditorOpen.store(true, std::memory_order_release);
  }
  // Done after the lock is released: Resize reports back through EditorResized, which takes
  // mSizeLock again, and std::mutex is not recursive.
  if (IsResizeRequest(remembered))
    ResizeEditor(remembered.width, remembered.height, remembered.scale);
  void* window = mGraphics->OpenChildWindow(parent);
  // The flag is cleared under the lock before the context is deleted, so EditorIsOpen turns false
  // again and the layout never runs.
  if (!window)
  {
    {
      std::lock_guard<std::mutex> lock(mSizeLock);
      mEditorOpen.store(false, std::memory_order_release);
    }
    mGraphics.reset();
    return nullptr;
  }
  RunEditorLayout();
  NotifyEditorOpened();
  return window;
}

void IGEditorDelegate::CloseEditorWindow()
{
  if (!mGraphics)
    return;
  {
    std::lock_guard<std::mutex> lock(mSizeLock);
    // Taken from the context even when it was never resized, so the next opening reopens at this
    // size.
    mRemembered = {mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()};
    if (mResizeFromRestorePending)
    {
      // A restore's size that the closing editor never took still wins, as
      // the editor would have taken it: within the bounds.
      mRemembered = mResizeFromRestore;
      mResizeFromRestorePending = false;
    }
    mEditorOpen.store(false, std::memory_order_release);
  }
  mGraphics->CloseChildWindow();
  mGraphics.reset();
}

void IGEditorDelegate::BuildEditorGraphics()
{
  if (mGraphicsFactory)
    mGraphics.reset(mGraphicsFactory());
}

void IGEditorDelegate::RunEditorLayout()
{
  if (mGraphics && mLayoutCallback)
    mLayoutCallback(mGraphics.get());
  if (mGraphics)
    mGraphics->SetAllControlsDirty();
}

void IGEditorDelegate::NotifyEditorOpened()
{
  for (int i = 0; i < NParams(); ++i)
    if (const iplug::IParam* p = ParamAt(i))
      PushParamValueToControls(i, p->NormalizedFromValue(), true);
}

void IGEditorDelegate::PushParamValueToControls(int paramIdx, double value, bool normalized)
{
  if (!mGraphics)
    return;
  const iplug::IParam* p = ParamAt(paramIdx);
  if (!p)
    return;
  double v = normalized ? value : p->ToNormalized(value);
  // A NaN fails v > 0.0 and becomes 0; +inf becomes 1, -inf 0, and 1.3 is clamped to 1.0.
  v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (v > 0.0 ? 1.0 : 0.0);
  mGraphics->SetControlValuesFromDelegate(paramIdx, v);
}

bool IGEditorDelegate::IsResizeRequest(const EditorSize& size)
{
  // A negative width or height still counts as a request; Bounded lifts it to the minimum.
  return size.width != 0 && size.height != 0 && size.scale != 0.f && !std::isnan(size.scale);
}

IGEditorDelegate::EditorSize IGEditorDelegate::Bounded(const EditorSize& size, float initialScale) const
{
  // Worked example: with an initial scale of 1, a scale of 3 becomes 2 and -1 becomes 0.5.
  return {std::clamp(size.width, GetMinWidth(), GetMaxWidth()), std::clamp(size.height, GetMinHeight(), GetMaxHeight()),
          std::clamp(size.scale, initialScale * 0.5f, initialScale * 2.f)};
}

void IGEditorDelegate::ResizeEditor(int width, int height, float scale)
{
  // Checked before Bounded, so a 0 is never clamped up to the minimum size.
  if (!mGraphics || !IsResizeRequest({width, height, scale}))
    return;
  const EditorSize size = Bounded({width, height, scale}, mGraphics->GetInitialScale());
  mGraphics->Resize(size.width, size.height, size.scale);
}

void IGEditorDelegate::EditorResized(int width, int height, float scale)
{
  std::lock_guard<std::mutex> lock(mSizeLock);
  // While closed the copy is left as it is; mRemembered, written at close, takes over.
  if (mEditorOpen.load(std::memory_order_relaxed))
    mOpenSize = {width, height, scale};
}

int IGEditorDelegate::GetEditorWidth() const
{
  if (mGraphics)
    return mGraphics->Width();
  std::lock_guard<std::mutex> lock(mSizeLock);
  return mRemembered.width;
}

int IGEditorDelegate::GetEditorHeight() const
{
  if (mGraphics)
    return mGraphics->Height();
  std::lock_guard<std::mutex> lock(mSizeLock);
  return mRemembered.height;
}

float IGEditorDelegate::GetEditorScale() const
{
  if (mGraphics)
    return mGraphics->GetDrawScale();
  std::lock_guard<std::mutex> lock(mSizeLock);
  return mRemembered.scale;
}

void IGEditorDelegate::GetViewSize(int& width, int& height) const
{
  EditorSize size;
  {
    std::lock_guard<std::mutex> lock(mSizeLock);
    // Relaxed loads are enough because the flag is only written while this mutex is held.
    if (mEditorOpen.load(std::memory_order_relaxed))
      size = mOpenSize;
    else if (IsResizeRequest(mRemembered))
      size = Bounded(mRemembered, mEditorInitialScale); // as the next opening applies it
    else
      size = {GetInitialEditorWidth(), GetInitialEditorHeight(), mEditorInitialScale};
  }
  // Worked example: 400 x 300 at a draw scale of 1.5 gives 600 x 450.
  width = static_cast<int>(std::lround(static_cast<double>(size.width) * size.scale));
  height = static_cast<int>(std::lround(static_cast<double>(size.height) * size.scale));
}

void IGEditorDelegate::SetRememberedEditorSize(int width, int height, float scale)
{
  std::lock_guard<std::mutex> lock(mSizeLock);
  mRemembered = {width, height, scale};
}

bool IGEditorDelegate::WriteEditorState(IStateChunk& chunk) const
{
  EditorSize size;
  {
    std::lock_guard<std::mutex> lock(mSizeLock);
    // A host thread reads only these copies, never the context.
    size = mEditorOpen.load(std::memory_order_relaxed) ? mOpenSize : mRemembered;
  }
  bool hasData = chunk.Put(&size.width) > 0;
  // Put is evaluated before hasData, so all three values are appended even after one fails; the
  // result is true only when all three were.
  hasData = chunk.Put(&size.height) > 0 && hasData;
  return chunk.Put(&size.scale) > 0 && hasData;
}

int IGEditorDelegate::ReadEditorState(const IStateChunk& chunk, int startPos)
{
  EditorSize size;
  int pos = chunk.Get(&size.width, startPos);
  pos = chunk.Get(&size.height, pos);
  pos = chunk.Get(&size.scale, pos);
  if (std::isnan(size.scale))
    size.scale = 0.f; // no resize, like a missing scale; an infinite one is clamped like any other

  std::lock_guard<std::mutex> lock(mSizeLock);
  // An open editor is resized at the tick only when all three values are non-zero; a closed one
  // remembers them raw and Bounded applies at the next opening.
  if (mEditorOpen.load(std::memory_order_relaxed))
  {
    if (IsResizeRequest(size))
    {
      // Bounded now, so that an editor closed before the tick remembers the
      // size it would have taken.
      mResizeFromRestore = Bounded(size, mEditorInitialScale);
      mResizeFromRestorePending = true;
    }
  }
  else
  {
    mRemembered = size;
  }
  return pos;
}

void IGEditorDelegate::RefreshControlsAfterRestore()
{
  // Only a flag: the host thread never touches controls.
  mRefreshFromRestorePending.store(true, std::memory_order_release);
}

void IGEditorDelegate::RunEditorWorkFromRestore()
{
  bool resize = false;
  EditorSize size;
  {
    std::lock_guard<std::mutex> lock(mSizeLock);
    resize = mResizeFromRestorePending;
    size = mResizeFromRestore;
    // Copied and cleared under the lock, then applied outside it because ResizeEditor reports back
    // through EditorResized, which locks again.
    mResizeFromRestorePending = false;
  }
  if (resize)
    ResizeEditor(size.width, size.height, size.scale);

  // The flag is consumed even with no context, so a refresh never waits for a later opening.
  if (mRefreshFromRestorePending.exchange(false, std::memory_order_acq_rel) && mGraphics)
    for (int i = 0; i < NParams(); ++i)
      PushParamValueToControls(i, ParamAt(i)->NormalizedFromValue(), true);
}

} // namespace iplug::igraphics
