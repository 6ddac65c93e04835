#pragma once
// The host's side of one instance: its sample rate, the latency it was told
// and the values the plug-in posted for automation. Owned by the test; the
// reference count only tells whether the plug-in gave back what it took.

#include "AAX_IACFEffectParameters.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class FakeController : public AAX_IACFController
{
public:
  explicit FakeController(double sampleRate = 44100.0) : mSampleRate(sampleRate) {}
  ~FakeController() override = default;

  ACFRESULT QueryInterface(const acfIID& iid, void** out) override
  {
    if (!out)
      return ACF_E_INVALIDARG;
    if (iid == IID_IAAXControllerV1 || iid == IID_IACFUnknown)
    {
      *out = static_cast<AAX_IACFController*>(this);
      AddRef();
      return ACF_OK;
    }
    *out = nullptr;
    return ACF_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++mRefs; }
  uint32_t Release() override { return --mRefs; }

  AAX_Result GetSampleRate(AAX_CSampleRate* sampleRate) const override
  {
    *sampleRate = mSampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t numSamples) override
  {
    mLatency = numSamples;
    std::lock_guard<std::mutex> lock(mMutex);
    mLatencyReports.push_back(numSamples);
    return AAX_SUCCESS;
  }
  AAX_Result GetSignalLatency(int32_t* numSamples) const override
  {
    *numSamples = mLatency;
    return AAX_SUCCESS;
  }
  AAX_Result PostCurrentValue(AAX_CParamID id, double normalizedValue) override
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mPosted.emplace_back(id, normalizedValue);
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }

  std::vector<std::pair<std::string, double>> Posted()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPosted;
  }
  // Every latency the plug-in reported, oldest first.
  std::vector<int32_t> LatencyReports()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLatencyReports;
  }
  uint32_t Refs() const { return mRefs; }

private:
  double mSampleRate;
  std::atomic<int32_t> mLatency{0};
  std::atomic<uint32_t> mRefs{0};
  std::mutex mMutex;
  std::vector<std::pair<std::string, double>> mPosted;
  std::vector<int32_t> mLatencyReports;
};
