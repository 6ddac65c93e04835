#include "EditorLayout.h"

#include "AAX_Exports.h"
#include "EmbeddedResources.h"
#include "Identity.h"

#include <IGraphicsWin.h>
#include <IParam.h>

#include <atomic>
#include <memory>
#include <string>

using namespace iplug::igraphics;

namespace {

// The images and the font live in this library; they are registered under its
// module handle before the first context looks for them, and again only if the
// handle changes. Two first openings racing on two threads both register the
// same table, which is harmless.
void RegisterResourcesOnce(void* moduleHandle)
{
  static std::atomic<bool> sRegistered{false};
  static std::atomic<void*> sRegisteredFor{nullptr};
  if (sRegistered.load(std::memory_order_acquire) && sRegisteredFor.load(std::memory_order_relaxed) == moduleHandle)
    return;
  RegisterEmbeddedResources(moduleHandle);
  sRegisteredFor.store(moduleHandle, std::memory_order_relaxed);
  sRegistered.store(true, std::memory_order_release);
}

// Minimum content box of the value bubble, points.
constexpr IRECT kBubbleMinContent{0.f, 0.f, 50.f, 20.f};

std::unique_ptr<IControl> MakeControl(const EditorControlRow& row, const IBitmapHandle& bitmap)
{
  switch (row.kind)
  {
  case EControlKind::kKnob:
    return std::make_unique<IBKnobControl>(row.x, row.y, bitmap, row.param, kDragVertical, kKnobGearing);
  case EControlKind::kSwitch:
    return std::make_unique<IBSwitchControl>(row.x, row.y, bitmap, row.param);
  case EControlKind::kNeedle:
    // Bounds from the corner and one frame; no action, default compositing.
    return std::make_unique<IBitmapControl>(IBitmapControl::FrameBounds(row.x, row.y, bitmap), bitmap, row.param,
                                            nullptr, IBlendStyle{EBlend::Default, 1.f});
  }
  return nullptr;
}

} // namespace

IGraphics* CreateEditorGraphics(IGEditorDelegate& delegate)
{
  RegisterResourcesOnce(gModuleHandle);
  auto* graphics = new IGraphicsWin(delegate, kEditorWidth, kEditorHeight, kEditorFps, kEditorInitialScale);
  graphics->StoreModuleHandle(gModuleHandle);
  return graphics;
}

void LayoutEditor(IGraphics* pGraphics)
{
  pGraphics->AddCornerResizer(kResizeByScale, false, kTranslucentBlack, kOpaqueBlack, kOpaqueBlack, kCornerHandleSize);
  pGraphics->AddBackground(kEditorBackground);
  pGraphics->SetMouseOverEnabled(true);
  pGraphics->AddValueBubble(kDefaultTextStyle);
  pGraphics->LoadFontResource(kEditorFontId, kEditorFontFile);

  for (const EditorControlRow& row : kEditorControls)
  {
    // A temporary handle; the control keeps its own copy.
    const IBitmapHandle bitmap = pGraphics->LoadBitmapStrip(row.image, row.frames, false, 0);
    IControl* control = pGraphics->AddControl(MakeControl(row, bitmap), kNoTag, "");
    if (row.valueBubble && control)
      control->SetActionCallback(ValueBubbleAction);
  }
}

void ValueBubbleAction(IControl* pCaller)
{
  IGraphics* graphics = pCaller ? pCaller->GetUI() : nullptr;
  const iplug::IParam* param = pCaller ? pCaller->GetParam() : nullptr;
  if (!graphics || !param)
    return;
  std::string text = param->ValueText();
  if (param->Label()[0] != '\0')
  {
    text += ' ';
    text += param->Label();
  }
  const IRECT& r = pCaller->GetRECT();
  graphics->ShowBubbleControl(pCaller, r.MW(), r.T, text.c_str(), EDirection::Vertical, kBubbleMinContent);
}
