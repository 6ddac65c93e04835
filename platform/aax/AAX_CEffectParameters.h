#pragma once
// The SDK's implementation of the parameters interface: the parameter
// manager (registered host parameters by identifier), the host's controller,
// and the change count the host polls.

#include "AAX_CParameter.h"
#include "AAX_IEffectParameters.h"

#include <atomic>
#include <memory>
#include <vector>

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;

  AAX_Result Initialize(IACFUnknown* controller) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(int32_t* numParameters) const override;
  AAX_Result GetMasterBypassParameter(char* id, int32_t maxLength) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const override;
  AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const override;
  AAX_Result GetParameterInfo(AAX_CParamID id, AAX_SParameterInfo* info) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalizedValue) const override;
  // Stores the value in the host parameter, then hands it to UpdateParameterNormalizedValue.
  // A value that is not a number is refused before anything is stored.
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue) override;
  AAX_Result GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const override;
  AAX_Result GetNumberOfChanges(int32_t* numChanges) const override;
  AAX_Result ResetFieldData(int32_t fieldIndex, void* data, uint32_t dataSize) const override;

  AAX_Result GetNumberOfChunks(int32_t* numChunks) const override;
  AAX_Result ChunkIdForIndex(int32_t index, AAX_CTypeID* chunkId) const override;
  AAX_Result ChunkSizeForId(AAX_CTypeID chunkId, uint32_t* size) override;
  AAX_Result FillChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) override;
  AAX_Result ApplyChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareChunkWithState(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

protected:
  // Called by Initialize once the controller is known: register parameters here.
  virtual AAX_Result InitialiseEffect() { return AAX_SUCCESS; }
  // A host parameter received a new normalised value from the host.
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
  {
    (void)id, (void)normalizedValue;
    return AAX_SUCCESS;
  }

  void AddParameter(std::unique_ptr<AAX_IParameter> parameter);
  AAX_IParameter* FindParameter(AAX_CParamID id) const;
  // The plug-in sets a host parameter itself (an edit in its editor, a
  // restored state): stored and posted to the host's automation record.
  AAX_Result SetParameterValueFromPlugin(AAX_CParamID id, double normalizedValue);
  void SetMasterBypassID(const char* id) { mMasterBypassID = id; }
  AAX_IACFController* Controller() const { return mController; }
  void IncrementChangeCount() { mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed); }

private:
  AAX_IACFController* mController = nullptr;
  std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
  std::string mMasterBypassID;
  std::atomic<int32_t> mNumPlugInChanges{0};
};
