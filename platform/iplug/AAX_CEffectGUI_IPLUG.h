#pragma once
// The framework's editor object for the host: the view is filled by the
// framework's editor, which opens and closes with it.

#include "AAX_CEffectGUI.h"

namespace iplug {

class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  AAX_CEffectGUI_IPLUG() = default;
  ~AAX_CEffectGUI_IPLUG() override = default;

protected:
  void CreateViewContents() override {}
  void DeleteViewContents() override {}
};

} // namespace iplug
