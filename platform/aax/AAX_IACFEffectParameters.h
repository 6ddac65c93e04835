#pragma once
// The interfaces between a host and an effect's parameters object: the one
// the effect implements and the controller the host supplies.

#include "AAX.h"
#include "ACF.h"

// Host side: sample rate and latency of one instance, and the automation
// record of its parameters.
class AAX_IACFController : public IACFUnknown
{
public:
  virtual AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t numSamples) = 0;
  virtual AAX_Result GetSignalLatency(int32_t* numSamples) const = 0;
  // The effect tells the host a parameter's new normalised value (an edit in its editor).
  virtual AAX_Result PostCurrentValue(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};
inline constexpr acfIID IID_IAAXControllerV1{0x41415843, 0x0001, 0x0001, {'A', 'A', 'X', 'C', 'T', 'R', 'L', '1'}};

class AAX_IACFEffectParameters : public IACFUnknown
{
public:
  // Lifecycle: the host hands its controller, then the effect registers its parameters.
  virtual AAX_Result Initialize(IACFUnknown* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;

  // Parameters, addressed by identifier.
  virtual AAX_Result GetNumberOfParameters(int32_t* numParameters) const = 0;
  virtual AAX_Result GetMasterBypassParameter(char* id, int32_t maxLength) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t maxLength) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, int32_t maxLength) const = 0;
  virtual AAX_Result GetParameterInfo(AAX_CParamID id, AAX_SParameterInfo* info) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalizedValue) const = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, char* text, int32_t maxLength) const = 0;
  virtual AAX_Result GetNumberOfChanges(int32_t* numChanges) const = 0;

  // The instance's per-render data: the effect writes what its render callback needs.
  virtual AAX_Result ResetFieldData(int32_t fieldIndex, void* data, uint32_t dataSize) const = 0;

  // State chunks.
  virtual AAX_Result GetNumberOfChunks(int32_t* numChunks) const = 0;
  virtual AAX_Result ChunkIdForIndex(int32_t index, AAX_CTypeID* chunkId) const = 0;
  virtual AAX_Result ChunkSizeForId(AAX_CTypeID chunkId, uint32_t* size) = 0;
  virtual AAX_Result FillChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result ApplyChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareChunkWithState(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const = 0;
};
inline constexpr acfIID IID_IAAXEffectParametersV1{0x41415845, 0x0001, 0x0001, {'A', 'A', 'X', 'E', 'P', 'R', 'M', '1'}};

// Later revisions of the interface; this plug-in needs nothing they add.
class AAX_IACFEffectParameters_V2 : public AAX_IACFEffectParameters
{
};
class AAX_IACFEffectParameters_V3 : public AAX_IACFEffectParameters_V2
{
};
class AAX_IACFEffectParameters_V4 : public AAX_IACFEffectParameters_V3
{
};
