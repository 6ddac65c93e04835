#include "IGEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

bool IGEditorDelegate::WriteEditorState(IStateChunk& chunk) const
{
  EditorSize size;
  {
    IMutexGuard guard(mEditorSizeLock);
    size = mEditorOpen.load(std::memory_order_relaxed) ? mOpenSize : mRemembered;
  }
  bool hasData = chunk.Put(&size.width) > 0;
  hasData = chunk.Put(&size.height) > 0 && hasData;
  return chunk.Put(&size.scale) > 0 && hasData;
}

int IGEditorDelegate::ReadEditorState(const IStateChunk& chunk, int startPos)
{
  EditorSize size;
  int pos = chunk.Get(&size.width, startPos);
  pos = chunk.Get(&size.height, pos);
  pos = chunk.Get(&size.scale, pos);
  if (!std::isfinite(size.scale))
    size.scale = 0.0f; // no resize, like a missing scale

  IMutexGuard guard(mEditorSizeLock);
  if (mEditorOpen.load(std::memory_order_relaxed))
  {
    if (size.width != 0 && size.height != 0 && size.scale != 0.0f)
    {
      mResizeFromRestore = size;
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
  mRefreshFromRestorePending.store(true, std::memory_order_release);
}

void IGEditorDelegate::EditorOpened(int width, int height, float scale)
{
  IMutexGuard guard(mEditorSizeLock);
  mOpenSize = {width, height, scale};
  mResizeFromRestorePending = false;
  mEditorOpen.store(true, std::memory_order_release);
}

void IGEditorDelegate::EditorResized(int width, int height, float scale)
{
  IMutexGuard guard(mEditorSizeLock);
  if (mEditorOpen.load(std::memory_order_relaxed))
    mOpenSize = {width, height, scale};
}

void IGEditorDelegate::EditorClosed(int width, int height, float scale)
{
  IMutexGuard guard(mEditorSizeLock);
  mRemembered = {width, height, scale};
  if (mResizeFromRestorePending)
  {
    // A restore's size that the closing editor never took still wins.
    mRemembered = mResizeFromRestore;
    ConstrainEditorSize(mRemembered.width, mRemembered.height, mRemembered.scale);
    mResizeFromRestorePending = false;
  }
  mEditorOpen.store(false, std::memory_order_release);
}

bool IGEditorDelegate::RememberedEditorSize(int& width, int& height, float& scale) const
{
  IMutexGuard guard(mEditorSizeLock);
  if (mRemembered.width == 0 || mRemembered.height == 0 || mRemembered.scale == 0.0f)
    return false;
  width = mRemembered.width;
  height = mRemembered.height;
  scale = mRemembered.scale;
  return true;
}

void IGEditorDelegate::ConstrainEditorSize(int& width, int& height, float& scale, float initialScale) const
{
  width = std::clamp(width, GetMinWidth(), GetMaxWidth());
  height = std::clamp(height, GetMinHeight(), GetMaxHeight());
  if (!std::isfinite(scale))
    scale = initialScale;
  scale = std::clamp(scale, 0.5f * initialScale, 2.0f * initialScale);
}

void IGEditorDelegate::ResizeEditor(int width, int height, float scale)
{
  ConstrainEditorSize(width, height, scale);
  EditorResized(width, height, scale);
}

void IGEditorDelegate::RunEditorWorkFromRestore()
{
  bool resize = false;
  EditorSize size;
  {
    IMutexGuard guard(mEditorSizeLock);
    resize = mResizeFromRestorePending && mEditorOpen.load(std::memory_order_relaxed);
    size = mResizeFromRestore;
    mResizeFromRestorePending = false;
  }
  if (resize)
    ResizeEditor(size.width, size.height, size.scale);

  if (mRefreshFromRestorePending.exchange(false, std::memory_order_acq_rel) && EditorIsOpen())
    for (int i = 0; i < NParams(); ++i)
      PushParamValueToControls(i, ParamAt(i)->NormalizedFromValue(), true);
}

} // namespace iplug::igraphics
