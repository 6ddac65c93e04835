#pragma once
// The interface between a host and an effect's editor object.

#include "AAX.h"
#include "ACF.h"

struct AAX_Point
{
  float vert; // points
  float horz;
};

class AAX_IACFEffectGUI : public IACFUnknown
{
public:
  // Host thread: the effect's parameters object this editor belongs to.
  virtual AAX_Result Initialize(IACFUnknown* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // UI thread: opens the editor's view inside the host's native window, and closes it.
  virtual AAX_Result CreateViewContainer(int32_t viewType, void* nativeView) = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
};
inline constexpr acfIID IID_IAAXEffectGUIV1{0x41415847, 0x0001, 0x0001, {'A', 'A', 'X', 'E', 'G', 'U', 'I', '1'}};
