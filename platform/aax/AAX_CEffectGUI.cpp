/*
 * Keeps the editor's two links to the outside: a counted reference to the effect's parameters
 * interface and the host's native view. The reference is obtained by query in Initialize and
 * released when replaced, in Uninitialize or on destruction. The native view is filled by
 * CreateViewContents between CreateViewContainer and DeleteViewContainer. Uninitialize first
 * removes a view that is still open.
 */
#include "AAX_CEffectGUI.h"

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  if (mEffectParameters)
    mEffectParameters->Release();
}

ACFRESULT AAX_CEffectGUI::QueryInterface(const acfIID& iid, void** interfaceOut)
{
  if (!interfaceOut)
    return ACF_E_INVALIDARG;
  if (iid == IID_IACFUnknown || iid == IID_IAAXEffectGUIV1)
  {
    *interfaceOut = static_cast<AAX_IACFEffectGUI*>(this);
    // Each successful query hands out one reference that the caller must release.
    AddRef();
    return ACF_OK;
  }
  *interfaceOut = nullptr;
  return ACF_E_NOINTERFACE;
}

AAX_Result AAX_CEffectGUI::Initialize(IACFUnknown* effectParameters)
{
  void* found = nullptr;
  if (!effectParameters || effectParameters->QueryInterface(IID_IAAXEffectParametersV1, &found) != ACF_OK || !found)
    return AAX_ERROR_NULL_OBJECT;
  // The old reference is released only after the new one is found, so a failed Initialize keeps
  // the previous effect.
  if (mEffectParameters)
    mEffectParameters->Release();
  mEffectParameters = static_cast<AAX_IACFEffectParameters*>(found);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
  if (mNativeView)
    DeleteViewContainer();
  if (mEffectParameters)
    mEffectParameters->Release();
  mEffectParameters = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::CreateViewContainer(int32_t viewType, void* nativeView)
{
  (void)viewType;
  if (!nativeView)
    return AAX_ERROR_NULL_OBJECT;
  mNativeView = nativeView;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::DeleteViewContainer()
{
  // DeleteViewContents runs only while a view exists, so deleting twice is harmless.
  if (mNativeView)
    DeleteViewContents();
  mNativeView = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) const
{
  if (!size)
    return AAX_ERROR_NULL_OBJECT;
  *size = {0.0f, 0.0f};
  return AAX_SUCCESS;
}
