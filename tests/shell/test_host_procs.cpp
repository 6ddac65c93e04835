// What the host reaches through the registered procedures: the effect and
// editor objects the create procedures make, and the render callback that
// runs an instance from its render context.

#include "VELM.h"
#include "AAX_CIPlugParameters.h"
#include "AAX_IACFEffectGUI.h"
#include "IPlugAAX.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class Interface>
Interface* Query(IACFUnknown* object, const acfIID& iid)
{
  void* found = nullptr;
  EXPECT_EQ(object->QueryInterface(iid, &found), ACF_OK);
  return static_cast<Interface*>(found);
}

TEST(CreateProcs, MakeAnEffectAndAnEditorWithOneReferenceEach)
{
  const int32_t before = CACFUnknown::ActiveObjects();
  IACFUnknown* effect = CreateEffectParametersProc();
  ASSERT_NE(effect, nullptr);
  auto* parameters = Query<AAX_IACFEffectParameters>(effect, IID_IAAXEffectParametersV1);
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(effect->Release(), 1u);

  IACFUnknown* editor = CreateEffectGUIProc();
  ASSERT_NE(editor, nullptr);
  auto* gui = Query<AAX_IACFEffectGUI>(editor, IID_IAAXEffectGUIV1);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->Initialize(parameters), AAX_SUCCESS);
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(gui->Release(), 1u);
  EXPECT_EQ(editor->Release(), 0u);

  EXPECT_EQ(parameters->Release(), 0u);
  EXPECT_EQ(CACFUnknown::ActiveObjects(), before);
}

// The context a host builds from the component's fields.
struct HostContext
{
  iplug::AAX_SIPlugRenderInfo info{};
  iplug::AAX_SIPlugPrivateData privateData{};
  int32_t frames = 0, nIn = 0, nOut = 0;
};

TEST(RenderCallback, RendersEveryContextThroughItsInstance)
{
  IACFUnknown* made[2] = {CreateEffectParametersProc(), CreateEffectParametersProc()};
  HostContext contexts[2];
  std::vector<float> in[2], out[2];
  float* inPtrs[2];
  float* outPtrs[2];
  for (int k = 0; k < 2; ++k)
  {
    auto* effect = static_cast<AAX_IACFEffectParameters*>(made[k]);
    HostContext& c = contexts[k];
    ASSERT_EQ(effect->ResetFieldData(iplug::AAX_CIPlugParameters::kPrivateDataField, &c.privateData,
                                     sizeof c.privateData),
              AAX_SUCCESS);
    ASSERT_NE(c.privateData.mPlug, nullptr);
    // With "Bypass" at 0 the block is an exact copy, so the test sees which
    // instance rendered which context.
    VELM* plug = dynamic_cast<VELM*>(effect);
    ASSERT_NE(plug, nullptr);
    plug->ParamAt(kParamBypass)->Set(0.0);
    plug->OnParamChange(kParamBypass, iplug::kSourceHost);
    in[k] = {0.25f * static_cast<float>(k + 1), -0.5f, 0.75f};
    out[k].assign(3, 9.0f);
    inPtrs[k] = in[k].data();
    outPtrs[k] = out[k].data();
    c.frames = 3;
    c.nIn = c.nOut = 1;
    c.info.mAudioInputs = &inPtrs[k];
    c.info.mAudioOutputs = &outPtrs[k];
    c.info.mNumSamples = &c.frames;
    c.info.mNumInputChannels = &c.nIn;
    c.info.mNumOutputChannels = &c.nOut;
    c.info.mPrivateData = &c.privateData;
  }
  void* const instances[] = {&contexts[0].info, &contexts[1].info};
  iplug::AAX_CIPlugParameters::HostProcessCallback(instances, instances + 2);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
  for (IACFUnknown* effect : made)
    effect->Release();
}

} // namespace
