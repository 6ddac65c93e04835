/*
 * Runs one effect instance for the host. The constructor checks the component's process procedure
 * and audio fields before creating anything. It then creates the parameters object, initialises it
 * with a HostController that reports the sample rate and keeps the posted latency. It reads the
 * parameter list and builds the render context: one pointer slot per field, pointing at the
 * instance's block size, channel counts, private data and transport storage. Render fills the
 * audio slots and calls the process procedure with that context. Every failure after Initialize
 * uninitialises and releases the effect before throwing.
 */
#include "HostInstance.h"

#include "HostError.h"

#include <cstdint>
#include <cstring>

namespace vhost {

// The host's side of one instance: its sample rate, and the latency and
// automation posts the instance makes.
class HostController : public AAX_IACFController
{
public:
  explicit HostController(double sampleRate) : mSampleRate(sampleRate) {}

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override
  {
    if (!interfaceOut)
      return ACF_E_INVALIDARG;
    if (iid == IID_IACFUnknown || iid == IID_IAAXControllerV1)
    {
      *interfaceOut = static_cast<AAX_IACFController*>(this);
      AddRef();
      return ACF_OK;
    }
    *interfaceOut = nullptr;
    return ACF_E_NOINTERFACE;
  }
  // Owned by the instance, which outlives every reference the effect holds.
  uint32_t AddRef() override { return ++mRefs; }
  // The counter only counts; the instance deletes the controller through its unique_ptr.
  uint32_t Release() override { return --mRefs; }

  AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const override
  {
    if (!sampleRate)
      return AAX_ERROR_NULL_OBJECT;
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
  }
  // Audio or host thread.
  AAX_Result SetSignalLatency(int32_t numSamples) override
  {
    // Relaxed order is enough because only this value is passed between threads, nothing that must
    // be seen along with it.
    mLatency.store(numSamples, std::memory_order_relaxed);
    return AAX_SUCCESS;
  }
  AAX_Result GetSignalLatency(int32_t* numSamples) const override
  {
    if (!numSamples)
      return AAX_ERROR_NULL_OBJECT;
    *numSamples = mLatency.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
  }
  // Automation posts are accepted and dropped.
  AAX_Result PostCurrentValue(AAX_CParamID, double) override { return AAX_SUCCESS; }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }

private:
  double mSampleRate;
  std::atomic<int32_t> mLatency{0};
  std::atomic<uint32_t> mRefs{1};
};

HostInstance::HostInstance(const EffectRecord& effect, const ComponentRecord& component, double sampleRate)
  : mController(std::make_unique<HostController>(sampleRate))
  , mProcessProc(component.processProc)
  , mAudioInField(component.audioIn)
  , mAudioOutField(component.audioOut)
  , mNumInputChannels(AAX_STEM_FORMAT_CHANNEL_COUNT(component.InputStem()))
  , mNumOutputChannels(AAX_STEM_FORMAT_CHANNEL_COUNT(component.OutputStem()))
{
  const AAX_CCreateObjectProc create = effect.CreateProc(AAX_ProcPtrID_Create_EffectParameters);
  if (!create)
    throw HostError("effect " + effect.id + " registered no create procedure for its parameters");
  // Checked before create() runs, so this failure leaves nothing to release.
  if (!mProcessProc || component.audioIn < 0 || component.audioOut < 0 || component.bufferLength < 0)
    throw HostError("effect " + effect.id + " describes no audio processing");

  IACFUnknown* made = create();
  if (!made)
    throw HostError("effect " + effect.id + " could not be created");
  void* found = nullptr;
  const ACFRESULT queried = made->QueryInterface(IID_IAAXEffectParametersV1, &found);
  // The queried pointer holds its own reference, so the made object's reference goes straight
  // away.
  made->Release();
  if (queried != ACF_OK || !found)
    throw HostError("effect " + effect.id + " has no parameters interface");
  mEffect = static_cast<AAX_IACFEffectParameters*>(found);

  if (mEffect->Initialize(mController.get()) != AAX_SUCCESS)
  {
    // Initialize failed, so the effect is released without Uninitialize.
    mEffect->Release();
    throw HostError("effect " + effect.id + " failed to initialise");
  }

  // A throwing constructor skips the destructor, so the effect is uninitialised and released here;
  // mController frees itself as a built member.
  try
  {
    ReadParametersAndBuildContext(component);
  }
  catch (...)
  {
    mEffect->Uninitialize();
    mEffect->Release();
    throw;
  }
}

void HostInstance::ReadParametersAndBuildContext(const ComponentRecord& component)
{
  int32_t count = 0;
  // A failing call leaves count at 0. Parameters whose id, name or info cannot be read are
  // skipped, so mParameters positions need not match the effect's indices.
  mEffect->GetNumberOfParameters(&count);
  for (int32_t i = 0; i < count; ++i)
  {
    char id[64] = {};
    char name[64] = {};
    HostParameter parameter{};
    if (mEffect->GetParameterIDFromIndex(i, id, sizeof id) != AAX_SUCCESS ||
        mEffect->GetParameterName(id, name, sizeof name) != AAX_SUCCESS ||
        mEffect->GetParameterInfo(id, &parameter.info) != AAX_SUCCESS)
      continue;
    parameter.id = id;
    parameter.name = name;
    mParameters.push_back(std::move(parameter));
  }

  // The render context, with the instance's private data block filled by the effect.
  mContext.assign(static_cast<size_t>(component.NumFields()), nullptr);
  mContext[static_cast<size_t>(component.bufferLength)] = &mNumSamples;
  if (component.inChannelCount >= 0)
    mContext[static_cast<size_t>(component.inChannelCount)] = &mNumInputChannels;
  if (component.outChannelCount >= 0)
    mContext[static_cast<size_t>(component.outChannelCount)] = &mNumOutputChannels;
  if (component.privateData >= 0)
  {
    const size_t size = static_cast<size_t>(component.privateDataSize);
    // Rounds the size up to whole max_align_t units to keep the block aligned. With a 16-byte
    // max_align_t, 20 bytes take 2 units, 32 bytes.
    mPrivateData.assign((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
    // The effect fills its private block before the first render sees it.
    mEffect->ResetFieldData(component.privateData, mPrivateData.data(), static_cast<uint32_t>(size));
    mContext[static_cast<size_t>(component.privateData)] = mPrivateData.data();
  }
  for (const NodeRecord& node : component.nodes)
    if (node.type == AAX_eMIDINodeType_Transport)
      mContext[static_cast<size_t>(node.field)] = mTransport;
}

HostInstance::~HostInstance()
{
  mEffect->Uninitialize();
  mEffect->Release();
}

const HostParameter* HostInstance::FindParameterByName(const std::string& name) const
{
  for (const HostParameter& parameter : mParameters)
    if (parameter.name == name)
      return &parameter;
  return nullptr;
}

AAX_Result HostInstance::SetParameterNormalized(const HostParameter& parameter, double normalized)
{
  return mEffect->SetParameterNormalizedValue(parameter.id.c_str(), normalized);
}

void HostInstance::ApplyState(const std::vector<unsigned char>& data)
{
  AAX_CTypeID chunkId = 0;
  // Only the effect's first chunk, index 0, is used.
  if (mEffect->ChunkIdForIndex(0, &chunkId) != AAX_SUCCESS)
    throw HostError("the plug-in offers no state chunk");
  // Keeps header plus data within INT32_MAX, so the size stored in the int32 fSize cannot
  // overflow.
  if (data.size() > static_cast<size_t>(INT32_MAX) - sizeof(AAX_SPlugInChunk))
    throw HostError("the state is too large");
  // The record: header, then the data (the header's own data byte covers an empty state).
  std::vector<std::max_align_t> storage((sizeof(AAX_SPlugInChunk) + data.size() + sizeof(std::max_align_t) - 1) /
                                        sizeof(std::max_align_t));
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  *static_cast<AAX_SPlugInChunkHeader*>(chunk) = AAX_SPlugInChunkHeader{};
  chunk->fSize = static_cast<int32_t>(data.size());
  chunk->fChunkID = chunkId;
  if (!data.empty())
    std::memcpy(chunk->fData, data.data(), data.size());
  if (mEffect->ApplyChunk(chunkId, chunk) != AAX_SUCCESS)
    throw HostError("the plug-in refused the state");
}

int HostInstance::Latency() const
{
  int32_t latency = 0;
  // A failed call leaves the reported latency at 0.
  mController->GetSignalLatency(&latency);
  return latency;
}

void HostInstance::Render(const float* const* inputs, float* const* outputs, int nFrames)
{
  mNumSamples = nFrames;
  // The audio slots are rewritten on each block, since the caller's channel arrays can change
  // between blocks.
  mContext[static_cast<size_t>(mAudioInField)] = const_cast<float**>(inputs);
  mContext[static_cast<size_t>(mAudioOutField)] = const_cast<float**>(outputs);
  // The process procedure takes a range of context pointers; this host passes a range holding one
  // instance.
  void* const instances[] = {mContext.data()};
  mProcessProc(instances, instances + 1);
}

} // namespace vhost
