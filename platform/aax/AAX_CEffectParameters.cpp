/*
 * Implements the parameters interface over a list of host parameters found by identifier, a
 * counted controller reference, and an atomic change count. Initialize holds the controller before
 * it calls InitialiseEffect, where a derived class registers parameters with AddParameter. Host
 * edits arrive through SetParameterNormalizedValue and are passed on to
 * UpdateParameterNormalizedValue. Plug-in edits go through SetParameterValueFromPlugin and are
 * posted back to the controller. The chunk methods refuse every chunk index and identifier, and
 * report any chunk as equal to the current state.
 */
#include "AAX_CEffectParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// snprintf cuts text longer than maxLength minus one and always terminates the buffer; with
// maxLength 4, "Gain" comes out as "Gai".
AAX_Result CopyOut(const std::string& text, char* out, int32_t maxLength)
{
  if (!out || maxLength <= 0)
    return AAX_ERROR_NULL_OBJECT;
  std::snprintf(out, static_cast<size_t>(maxLength), "%s", text.c_str());
  return AAX_SUCCESS;
}
} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() = default;

AAX_CEffectParameters::~AAX_CEffectParameters()
{
  if (mController)
    mController->Release();
}

AAX_Result AAX_CEffectParameters::Initialize(IACFUnknown* controller)
{
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;
  void* found = nullptr;
  if (controller->QueryInterface(IID_IAAXControllerV1, &found) != ACF_OK || !found)
    return AAX_ERROR_NULL_OBJECT;
  // The previous controller is released only once the new one is found, so a failed Initialize
  // keeps the old one.
  if (mController)
    mController->Release();
  mController = static_cast<AAX_IACFController*>(found);
  // Parameters are registered only after the controller is held, so InitialiseEffect can already
  // use Controller(); its result becomes the result of Initialize.
  return InitialiseEffect();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  if (mController)
    mController->Release();
  mController = nullptr;
  return AAX_SUCCESS;
}

void AAX_CEffectParameters::AddParameter(std::unique_ptr<AAX_IParameter> parameter)
{
  mParameters.push_back(std::move(parameter));
}

AAX_IParameter* AAX_CEffectParameters::FindParameter(AAX_CParamID id) const
{
  if (!id)
    return nullptr;
  // Linear search in registration order; the first parameter whose identifier compares equal wins,
  // so a later duplicate is never found.
  for (const auto& p : mParameters)
    if (p->Identifier() == id)
      return p.get();
  return nullptr;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* numParameters) const
{
  if (!numParameters)
    return AAX_ERROR_NULL_OBJECT;
  *numParameters = static_cast<int32_t>(mParameters.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(char* id, int32_t maxLength) const
{
  return CopyOut(mMasterBypassID, id, maxLength);
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const
{
  // Indices run from 0 to the parameter count minus one; anything else is reported as an unknown
  // identifier.
  if (index < 0 || index >= static_cast<int32_t>(mParameters.size()))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  return CopyOut(mParameters[static_cast<size_t>(index)]->Identifier(), id, maxLength);
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const
{
  const AAX_IParameter* p = FindParameter(id);
  return p ? CopyOut(p->Name(), name, maxLength) : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterInfo(AAX_CParamID id, AAX_SParameterInfo* info) const
{
  const AAX_IParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // An unknown identifier is reported before a missing out-pointer.
  if (!info)
    return AAX_ERROR_NULL_OBJECT;
  *info = p->Info();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* normalizedValue) const
{
  const AAX_IParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  if (!normalizedValue)
    return AAX_ERROR_NULL_OBJECT;
  *normalizedValue = p->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
{
  AAX_IParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(normalizedValue))
    return AAX_ERROR_INVALID_PARAMETER_VALUE;
  p->SetNormalizedValue(normalizedValue);
  // The value is already stored when the derived class's hook runs, so a failure result from the
  // hook does not undo it.
  return UpdateParameterNormalizedValue(id, normalizedValue);
}

AAX_Result AAX_CEffectParameters::SetParameterValueFromPlugin(AAX_CParamID id, double normalizedValue)
{
  AAX_IParameter* p = FindParameter(id);
  if (!p)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(normalizedValue))
    return AAX_ERROR_INVALID_PARAMETER_VALUE;
  p->SetNormalizedValue(normalizedValue);
  // Posts the value read back from the parameter rather than the argument, so the host records
  // what was stored; without a controller the value is only stored.
  if (mController)
    mController->PostCurrentValue(id, p->GetNormalizedValue());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const
{
  const AAX_IParameter* p = FindParameter(id);
  return p ? CopyOut(p->ValueString(), text, maxLength) : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* numChanges) const
{
  if (!numChanges)
    return AAX_ERROR_NULL_OBJECT;
  *numChanges = mNumPlugInChanges.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(int32_t fieldIndex, void* data, uint32_t dataSize) const
{
  (void)fieldIndex;
  // Any field index is zero-filled alike; a null buffer or zero size leaves nothing to do.
  if (data && dataSize)
    std::memset(data, 0, dataSize);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* numChunks) const
{
  if (!numChunks)
    return AAX_ERROR_NULL_OBJECT;
  *numChunks = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ChunkIdForIndex(int32_t, AAX_CTypeID* chunkId) const
{
  if (chunkId)
    *chunkId = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::ChunkSizeForId(AAX_CTypeID, uint32_t* size)
{
  if (size)
    *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::FillChunk(AAX_CTypeID, AAX_SPlugInChunk*) { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::ApplyChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::CompareChunkWithState(const AAX_SPlugInChunk*, AAX_CBoolean* isEqual) const
{
  if (isEqual)
    *isEqual = 1;
  return AAX_SUCCESS;
}
