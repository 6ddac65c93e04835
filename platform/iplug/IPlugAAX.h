#pragma once
// The framework's AAX plug-in base: one object that is the plug-in, its
// editor delegate, its audio processor and the host's parameters object.

#include "AAX_CIPlugParameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

namespace iplug {

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  // Identifier of the framework's own two-state host parameter.
  static constexpr const char* kMasterBypassID = "MasterBypass";
  static constexpr int kNumHostSteps = 128;

  IPlugAAX(const HostInstanceInfo* info, const IConfigRecord& config);
  ~IPlugAAX() override;

  // Host thread: a host parameter "1".."N" set to a normalised value: index =
  // identifier - 1; mapped through the parameter's shape, constrained, stored,
  // queued for the editor, then handled. An identifier that names no registered
  // parameter of the list fails with AAX_ERROR_INVALID_PARAMETER_ID, a value
  // that is not a number with AAX_ERROR_INVALID_PARAMETER_VALUE; nothing is stored.
  AAX_Result SetHostParamNormalized(AAX_CParamID id, double normalizedValue);
  bool MasterBypass() const { return mMasterBypass.load(std::memory_order_relaxed); }

  // Tells the host through its controller, then keeps it as the current latency.
  void ReportLatency(int latency) override;

  // Host thread: the state chunk. There is one, index 0, whose identifier is
  // the plug-in's unique code; its data is what SerializePluginState writes.
  AAX_Result ChunkIdForIndex(int32_t index, AAX_CTypeID* chunkId) const override;
  AAX_Result ChunkSizeForId(AAX_CTypeID chunkId, uint32_t* size) override;
  AAX_Result FillChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) override;
  // Restores the state, tells the host every parameter's value, refreshes an
  // open editor and raises the change count, whatever the data held.
  AAX_Result ApplyChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
  // A chunk of another identifier counts as equal; the editor block is not compared.
  AAX_Result CompareChunkWithState(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

  // Host thread: the render context's private data field receives this instance.
  AAX_Result ResetFieldData(int32_t fieldIndex, void* data, uint32_t dataSize) const override;

  // Audio thread: one host block through the render path.
  void RenderAudio(const float* const* inputs, int nIn, float* const* outputs, int nOut, int nFrames)
  {
    RenderHostBlock(inputs, nIn, outputs, nOut, nFrames, MasterBypass());
  }

protected:
  // Host thread, once the controller is known: registers "Master Bypass", then
  // one host parameter per declared parameter; stores the host's sample rate
  // and resets the processor.
  AAX_Result InitialiseEffect() override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue) override;
  void TellHostParamValue(int paramIdx, double normalizedValue) override;
  void InformHostOfParamGesture(int paramIdx, bool begin) override;
  // The host released its last reference: the timer stops (a tick in
  // progress on the UI thread ends first) before the plug-in, whatever class
  // derives from this one, begins to be destroyed.
  void OnFinalRelease() override { StopTimer(); }

  // "1" for index 0, and so on.
  static std::string HostParamID(int paramIdx) { return std::to_string(paramIdx + 1); }

private:
  AAX_CTypeID StateChunkID() const { return static_cast<AAX_CTypeID>(GetUniqueID()); }

  std::atomic<bool> mMasterBypass{false};
};

} // namespace iplug

// The host's create procedures, defined by the plug-in through IPlugAAX_Procs.h.
IACFUnknown* CreateEffectParametersProc();
IACFUnknown* CreateEffectGUIProc();
