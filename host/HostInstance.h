#pragma once
// One instance of an effect as the host runs it: created through the
// effect's registered create procedure, initialised with the host's
// controller at a sample rate, parameters set by identifier with normalised
// values, blocks rendered through the component's process procedure.

#include "AAX_IACFEffectParameters.h"
#include "HostDescription.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vhost {

struct HostParameter
{
  std::string id;
  std::string name;
  AAX_SParameterInfo info;
};

class HostController;

class HostInstance
{
public:
  // Host thread. Throws HostError when the effect cannot be created or initialised.
  HostInstance(const EffectRecord& effect, const ComponentRecord& component, double sampleRate);
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // The host's parameter list, read once after initialisation.
  const std::vector<HostParameter>& Parameters() const { return mParameters; }
  const HostParameter* FindParameterByName(const std::string& name) const;
  // Host thread: an automation write.
  AAX_Result SetParameterNormalized(const HostParameter& parameter, double normalized);

  int InputChannels() const { return mNumInputChannels; }
  int OutputChannels() const { return mNumOutputChannels; }
  // The latency the plug-in last reported through the controller (any thread).
  int Latency() const;

  // Host thread: restores a saved state, the data of the effect's first chunk.
  // Throws HostError when the effect offers no chunk or refuses the data.
  void ApplyState(const std::vector<unsigned char>& data);

  // The effect's parameters interface, for the objects that belong to it (its editor).
  AAX_IACFEffectParameters* Effect() const { return mEffect; }

  // Audio thread: one block; inputs and outputs hold the component's channels.
  void Render(const float* const* inputs, float* const* outputs, int nFrames);

private:
  void ReadParametersAndBuildContext(const ComponentRecord& component);

  std::unique_ptr<HostController> mController;
  AAX_IACFEffectParameters* mEffect = nullptr;
  AAX_CProcessProc mProcessProc = nullptr;
  std::vector<HostParameter> mParameters;

  // The render context: one pointer-sized slot per field the component asked for.
  std::vector<void*> mContext;
  std::vector<std::max_align_t> mPrivateData;
  AAX_CFieldIndex mAudioInField, mAudioOutField;
  int32_t mNumSamples = 0;
  int32_t mNumInputChannels = 0;
  int32_t mNumOutputChannels = 0;
  int32_t mTransport[4] = {}; // stands for the host's transport node; nothing in it
};

} // namespace vhost
