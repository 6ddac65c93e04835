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
  if (mGraphics)
    return nullptr;
  BuildEditorGraphics();
  if (!mGraphics)
    return nullptr;
  if (mEditorWidth != 0 && mEditorHeight != 0 && mEditorScale != 0.f)
    ResizeEditor(mEditorWidth, mEditorHeight, mEditorScale);
  void* window = mGraphics->OpenChildWindow(parent);
  if (!window)
  {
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
  mEditorWidth = mGraphics->Width();
  mEditorHeight = mGraphics->Height();
  mEditorScale = mGraphics->GetDrawScale();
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
  v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : (v > 0.0 ? 1.0 : 0.0);
  mGraphics->SetControlValuesFromDelegate(paramIdx, v);
}

void IGEditorDelegate::ResizeEditor(int width, int height, float scale)
{
  if (!mGraphics || !std::isfinite(scale) || !(scale > 0.f))
    return;
  const int w = std::clamp(width, GetMinWidth(), GetMaxWidth());
  const int h = std::clamp(height, GetMinHeight(), GetMaxHeight());
  const float s = std::clamp(scale, mGraphics->GetMinScale(), mGraphics->GetMaxScale());
  mGraphics->Resize(w, h, s);
}

int IGEditorDelegate::GetEditorWidth() const { return mGraphics ? mGraphics->Width() : mEditorWidth; }
int IGEditorDelegate::GetEditorHeight() const { return mGraphics ? mGraphics->Height() : mEditorHeight; }
float IGEditorDelegate::GetEditorScale() const { return mGraphics ? mGraphics->GetDrawScale() : mEditorScale; }

void IGEditorDelegate::SetRememberedEditorSize(int width, int height, float scale)
{
  mEditorWidth = width;
  mEditorHeight = height;
  mEditorScale = scale;
}

} // namespace iplug::igraphics
