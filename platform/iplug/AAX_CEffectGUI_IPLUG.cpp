/*
 * Connects the host's editor object to the framework's editor delegate, which is the effect's
 * parameters object. The editor can open in two ways. In the host's window, the base class drives
 * CreateViewContents and DeleteViewContents. Off screen, the editor is opened with a null parent,
 * tracked in mOffscreenOpen and rendered into the software canvas, whose pixels
 * GetOffscreenViewPixels copies out. DeleteViewContainer closes whichever editor is open.
 */
#include "AAX_CEffectGUI_IPLUG.h"

#include "IGEditorDelegate.h"
#include "IGraphicsWin.h"

#include <cmath>

namespace iplug {

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  // Closes an editor still open before the effect reference goes.
  DeleteViewContainer();
}

ACFRESULT AAX_CEffectGUI_IPLUG::QueryInterface(const acfIID& iid, void** interfaceOut)
{
  // Offscreen requests get this object as that interface, with a reference added. Every other ID
  // goes to the base class.
  if (interfaceOut && iid == IID_IAAXEffectGUIOffscreenV1)
  {
    *interfaceOut = static_cast<AAX_IACFEffectGUI_Offscreen*>(this);
    AddRef();
    return ACF_OK;
  }
  return AAX_CEffectGUI::QueryInterface(iid, interfaceOut);
}

igraphics::IGEditorDelegate* AAX_CEffectGUI_IPLUG::Delegate() const
{
  // The effect object is the framework's plug-in, which is its editor delegate.
  return dynamic_cast<igraphics::IGEditorDelegate*>(GetEffectParameters());
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  igraphics::IGEditorDelegate* dlg = Delegate();
  // This stays null when there is no delegate or the window fails to open. CreateViewContainer
  // checks it after the base call.
  mEditorWindow = dlg ? dlg->OpenEditorWindow(NativeView()) : nullptr;
}

void AAX_CEffectGUI_IPLUG::DeleteViewContents()
{
  if (igraphics::IGEditorDelegate* dlg = Delegate())
    dlg->CloseEditorWindow();
}

AAX_Result AAX_CEffectGUI_IPLUG::Uninitialize()
{
  // An off-screen editor is closed before the base class uninitializes.
  if (mOffscreenOpen)
    DeleteViewContainer();
  return AAX_CEffectGUI::Uninitialize();
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer(int32_t viewType, void* nativeView)
{
  igraphics::IGEditorDelegate* dlg = Delegate();
  // Only one editor at a time, so one already open, in a window or off screen, is refused.
  if (!nativeView || !dlg || dlg->EditorIsOpen())
    return AAX_ERROR_NULL_OBJECT;
  // Cleared first so that a value left by an earlier opening cannot count as success.
  mEditorWindow = nullptr;
  const AAX_Result result = AAX_CEffectGUI::CreateViewContainer(viewType, nativeView);
  if (result != AAX_SUCCESS)
    return result;
  if (!mEditorWindow)
  {
    // The view stays empty: forget the host's window so that nothing counts as open.
    AAX_CEffectGUI::DeleteViewContainer();
    return AAX_ERROR_NULL_OBJECT;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  mEditorWindow = nullptr;
  // The off-screen editor has no host container, so it is closed directly instead of through the
  // base class.
  if (mOffscreenOpen)
  {
    mOffscreenOpen = false;
    DeleteViewContents();
    return AAX_SUCCESS;
  }
  return AAX_CEffectGUI::DeleteViewContainer();
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  const igraphics::IGEditorDelegate* dlg = Delegate();
  if (!size || !dlg)
    return AAX_CEffectGUI::GetViewSize(size);
  int width = 0, height = 0;
  dlg->GetViewSize(width, height);
  *size = {static_cast<float>(height), static_cast<float>(width)};
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateOffscreenView(float screenScale)
{
  // The negated comparison also rejects NaN, as well as zero and negative scales.
  if (!std::isfinite(screenScale) || !(screenScale > 0.f))
    return AAX_ERROR_INVALID_PARAMETER_VALUE;
  igraphics::IGEditorDelegate* dlg = Delegate();
  if (!dlg || dlg->EditorIsOpen())
    return AAX_ERROR_NULL_OBJECT;
  igraphics::IGraphicsWin::SetDisplayScale(screenScale);
  // A null parent opens the editor without a window.
  if (!dlg->OpenEditorWindow(nullptr))
    return AAX_ERROR_NULL_OBJECT;
  mOffscreenOpen = true;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetOffscreenViewPixels(int32_t* widthPx, int32_t* heightPx, uint8_t* rgba,
                                                        int64_t capacity)
{
  igraphics::IGEditorDelegate* dlg = Delegate();
  igraphics::IGraphics* ui = mOffscreenOpen && dlg ? dlg->GetUI() : nullptr;
  if (!ui || !widthPx || !heightPx)
    return AAX_ERROR_NULL_OBJECT;
  // Redrawn first so that the copied pixels are current.
  ui->Draw();
  const igraphics::ISoftwareCanvas& canvas = ui->GetCanvas();
  const int w = canvas.WidthPx();
  const int h = canvas.HeightPx();
  *widthPx = w;
  *heightPx = h;
  // With no buffer this is only a size query.
  if (!rgba)
    return AAX_SUCCESS;
  // For example, 300 x 200 pixels needs 240000 bytes. The product is taken in 64 bits.
  if (capacity < static_cast<int64_t>(w) * h * 4)
    return AAX_ERROR_NULL_OBJECT;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      // The output is straight-alpha RGBA, rows top to bottom with no padding.
      const igraphics::IColor c = canvas.GetPixel(x, y);
      uint8_t* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = static_cast<uint8_t>(c.R);
      p[1] = static_cast<uint8_t>(c.G);
      p[2] = static_cast<uint8_t>(c.B);
      p[3] = static_cast<uint8_t>(c.A);
    }
  return AAX_SUCCESS;
}

} // namespace iplug
