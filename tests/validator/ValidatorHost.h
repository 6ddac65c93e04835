#pragma once
// What a strict plug-in validator needs around the built plug-in library:
// the library loaded through its exported entry points, stereo instances at a
// given rate, the settings and test signals it sweeps, block-wise rendering
// of 32-bit channels, and the checks it makes on every output sample.

#include <HostInstance.h>
#include <PluginLibrary.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace validator {

// One vector per channel, 32-bit as the host exchanges them.
using Channels = std::vector<std::vector<float>>;

constexpr int kChannels = 2;

// The library, loaded once per test program, and its stereo component.
class Library
{
public:
  static Library& Get()
  {
    static Library library;
    return library;
  }

  std::unique_ptr<vhost::HostInstance> NewInstance(double sampleRate) const
  {
    return std::make_unique<vhost::HostInstance>(*mEffect, *mStereo, sampleRate);
  }

private:
  Library() : mLibrary(VELM_PLUGIN_PATH), mRegistration(mLibrary.Register())
  {
    for (const vhost::EffectRecord& effect : mRegistration.description.effects)
      for (const vhost::ComponentRecord& component : effect.components)
        if (!mStereo && AAX_STEM_FORMAT_CHANNEL_COUNT(component.InputStem()) == kChannels &&
            AAX_STEM_FORMAT_CHANNEL_COUNT(component.OutputStem()) == kChannels)
        {
          mEffect = &effect;
          mStereo = &component;
        }
    if (!mStereo)
      throw std::runtime_error("the plug-in registered no stereo component");
  }

  vhost::PluginLibrary mLibrary;
  vhost::PluginLibrary::Registration mRegistration;
  const vhost::EffectRecord* mEffect = nullptr;
  const vhost::ComponentRecord* mStereo = nullptr;
};

// Host thread: a host parameter set to a value in its own unit.
inline void SetValue(vhost::HostInstance& instance, const std::string& name, double value)
{
  const vhost::HostParameter* parameter = instance.FindParameterByName(name);
  ASSERT_NE(parameter, nullptr) << name;
  const double normalized = (value - parameter->info.mMin) / (parameter->info.mMax - parameter->info.mMin);
  ASSERT_EQ(instance.SetParameterNormalized(*parameter, normalized), AAX_SUCCESS) << name;
}

// Renders in as consecutive blocks of at most blockSize frames.
inline Channels RenderInBlocks(vhost::HostInstance& instance, const Channels& in, int blockSize)
{
  const size_t total = in[0].size();
  Channels out(kChannels, std::vector<float>(total));
  for (size_t start = 0; start < total; start += static_cast<size_t>(blockSize))
  {
    const int n = static_cast<int>(std::min(static_cast<size_t>(blockSize), total - start));
    const float* inPtrs[kChannels];
    float* outPtrs[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
      inPtrs[c] = in[static_cast<size_t>(c)].data() + start;
      outPtrs[c] = out[static_cast<size_t>(c)].data() + start;
    }
    instance.Render(inPtrs, outPtrs, n);
  }
  return out;
}

// A plain sample: finite and not subnormal (zero is fine).
inline bool IsPlain(float v) { return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL; }

// Empty when every sample is plain, else where the first one that is not lies.
inline std::string FirstBadSample(const Channels& out)
{
  for (size_t c = 0; c < out.size(); ++c)
    for (size_t i = 0; i < out[c].size(); ++i)
      if (!IsPlain(out[c][i]))
      {
        const float v = out[c][i];
        const char* what = std::isnan(v) ? "NaN" : std::isinf(v) ? "Inf" : "subnormal";
        return std::string(what) + " at channel " + std::to_string(c) + " frame " + std::to_string(i);
      }
  return {};
}

// Empty when both are bit for bit the same, else the first difference.
inline std::string FirstDifference(const Channels& a, const Channels& b)
{
  for (size_t c = 0; c < a.size(); ++c)
    for (size_t i = 0; i < a[c].size(); ++i)
      if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0)
      {
        std::ostringstream text;
        text << "channel " << c << " frame " << i << ": " << std::setprecision(9) << a[c][i] << " vs " << b[c][i];
        return text.str();
      }
  return {};
}

// Deterministic white noise, uniform in [-amplitude, amplitude).
inline std::vector<float> Noise(size_t n, float amplitude, uint32_t seed)
{
  std::vector<float> v(n);
  uint32_t state = seed * 2654435761u + 1u;
  for (float& s : v)
  {
    state = state * 1664525u + 1013904223u;
    s = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

} // namespace validator
