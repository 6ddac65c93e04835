#pragma once
// An effect's parameters object as the host holds it: the host interface
// chain plus reference counting. Releasing the last reference deletes the
// whole object through its virtual destructor.

#include "AAX_IACFEffectParameters.h"

class AAX_IEffectParameters : public AAX_IACFEffectParameters_V4, public CACFUnknown
{
public:
  ~AAX_IEffectParameters() override = default;

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override
  {
    if (!interfaceOut)
      return ACF_E_INVALIDARG;
    if (iid == IID_IACFUnknown || iid == IID_IAAXEffectParametersV1)
    {
      *interfaceOut = static_cast<AAX_IACFEffectParameters*>(this);
      AddRef();
      return ACF_OK;
    }
    *interfaceOut = nullptr;
    return ACF_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return AddRefCount(); }
  uint32_t Release() override { return ReleaseCount(); }
};
