#pragma once
// The SDK's editor object: reference counting, the effect it belongs to and
// the host's native view; what the view shows is left to a derived class.

#include "AAX_IACFEffectGUI.h"
#include "AAX_IACFEffectParameters.h"

class AAX_CEffectGUI : public AAX_IACFEffectGUI, public CACFUnknown
{
public:
  AAX_CEffectGUI() = default;
  ~AAX_CEffectGUI() override;

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override;
  uint32_t AddRef() override { return AddRefCount(); }
  uint32_t Release() override { return ReleaseCount(); }

  AAX_Result Initialize(IACFUnknown* effectParameters) override;
  AAX_Result Uninitialize() override;
  AAX_Result CreateViewContainer(int32_t viewType, void* nativeView) override;
  AAX_Result DeleteViewContainer() override;
  AAX_Result GetViewSize(AAX_Point* size) const override;

protected:
  AAX_IACFEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  void* NativeView() const { return mNativeView; }
  // UI thread: fill and empty the host's view.
  virtual void CreateViewContents() {}
  virtual void DeleteViewContents() {}

private:
  AAX_IACFEffectParameters* mEffectParameters = nullptr;
  void* mNativeView = nullptr;
};
