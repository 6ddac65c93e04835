#pragma once
// Drives a plug-in the way an AAX host does: creation, initialisation with a
// controller of our own (which records every latency report), parameter
// changes, and blocks of 32-bit float audio through the framework's render
// callback, mono or stereo.

#include "../shell/FakeController.h"
#include "../shell/PluginFixture.h"

#include "AAX_IACFEffectParameters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>


// One channel per vector.
using Channels = std::vector<std::vector<float>>;

class HostHarness
{
public:
  // channels: 1 (mono insert) or 2 (stereo).
  explicit HostHarness(int channels, double sampleRate = 48000.0)
    : mController(sampleRate), mChannels(channels)
  {
    mPlug->Initialize(&mController);
  }

  VELM& Plug() { return *mPlug; }
  FakeController& Controller() { return mController; }
  std::vector<int32_t> LatencyReports() { return mController.LatencyReports(); }

  // A value in the parameter's own unit, stored and handled as a host change does.
  void Set(int paramIdx, double value)
  {
    mPlug->ParamAt(paramIdx)->Set(value);
    mPlug->OnParamChange(paramIdx, iplug::kSourceHost);
  }
  void SetMasterBypass(bool on)
  {
    mPlug->SetParameterNormalizedValue(iplug::IPlugAAX::kMasterBypassID, on ? 1.0 : 0.0);
  }

  // One host block: every input channel must hold the same number of frames.
  Channels Render(const Channels& in)
  {
    const int nFrames = in.empty() ? 0 : static_cast<int>(in[0].size());
    Channels out(static_cast<size_t>(mChannels), std::vector<float>(static_cast<size_t>(nFrames)));
    std::vector<const float*> inPtrs;
    std::vector<float*> outPtrs;
    for (int c = 0; c < mChannels; ++c)
    {
      inPtrs.push_back(in[static_cast<size_t>(c)].data());
      outPtrs.push_back(out[static_cast<size_t>(c)].data());
    }
    mPlug->RenderAudio(inPtrs.data(), mChannels, outPtrs.data(), mChannels, nFrames);
    return out;
  }

  // Renders in as consecutive blocks of blockSize frames and joins the outputs.
  Channels RenderInBlocks(const Channels& in, size_t blockSize)
  {
    const size_t total = in[0].size();
    Channels out(in.size());
    for (size_t start = 0; start < total; start += blockSize)
    {
      const size_t n = std::min(blockSize, total - start);
      Channels block(in.size());
      for (size_t c = 0; c < in.size(); ++c)
        block[c].assign(in[c].begin() + static_cast<std::ptrdiff_t>(start),
                        in[c].begin() + static_cast<std::ptrdiff_t>(start + n));
      const Channels o = Render(block);
      for (size_t c = 0; c < in.size(); ++c)
        out[c].insert(out[c].end(), o[c].begin(), o[c].end());
    }
    return out;
  }

  int NumChannels() const { return mChannels; }

private:
  FakeController mController; // outlives the plug-in, which releases it
  PluginPtr mPlug = MakePlugin();
  int mChannels;
};

// Signals for the tests, 32-bit as a host delivers them.
std::vector<float> Sine(size_t n, double freqHz, double amplitude, double sampleRate = 48000.0);
std::vector<float> Impulse(size_t n, size_t at, float value);
std::vector<float> Noise(size_t n, float amplitude, uint32_t seed);
