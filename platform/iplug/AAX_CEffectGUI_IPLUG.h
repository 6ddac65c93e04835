#pragma once
// The framework's editor object for the host: the view is filled by the
// framework's editor, which opens and closes with it: in the host's window,
// or off screen for a host without a display.

#include "AAX_CEffectGUI.h"

namespace iplug {

namespace igraphics {
class IGEditorDelegate;
}

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI, public AAX_IACFEffectGUI_Offscreen
{
public:
  AAX_CEffectGUI_IPLUG() = default;
  ~AAX_CEffectGUI_IPLUG() override;

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override;
  uint32_t AddRef() override { return AAX_CEffectGUI::AddRef(); }
  uint32_t Release() override { return AAX_CEffectGUI::Release(); }

  AAX_Result Uninitialize() override;
  // Opens the editor in the host's window; fails, leaving nothing open, when
  // the editor is already open or its window cannot be opened there (no
  // display, a parent that is not a window).
  AAX_Result CreateViewContainer(int32_t viewType, void* nativeView) override;
  AAX_Result DeleteViewContainer() override;
  // The editor's size in pixels at a screen scale of 1: the open editor's,
  // else the size it opens at next (the initial size before the first
  // opening, then the remembered or restored one). Before Initialize, 0 x 0.
  AAX_Result GetViewSize(AAX_Point* size) const override;

  AAX_Result CreateOffscreenView(float screenScale) override;
  AAX_Result GetOffscreenViewPixels(int32_t* widthPx, int32_t* heightPx, uint8_t* rgba, int64_t capacity) override;

protected:
  void CreateViewContents() override;
  void DeleteViewContents() override;

private:
  // The plug-in this editor belongs to; null before Initialize.
  igraphics::IGEditorDelegate* Delegate() const;

  bool mOffscreenOpen = false;
  void* mEditorWindow = nullptr;  // what the last opening in the host's window returned
};

} // namespace iplug
