#include "OfflineRender.h"

#include "Win.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace vhost {

namespace {

// Blocks of at most blockSize frames, channel-separated for the plug-in.
class BlockRenderer
{
public:
  BlockRenderer(HostInstance& instance, int channels, int blockSize)
    : mInstance(instance), mChannels(channels), mBlockSize(blockSize)
  {
    for (int c = 0; c < mChannels; ++c)
    {
      mIn[c].assign(static_cast<size_t>(blockSize), 0.0f);
      mOut[c].assign(static_cast<size_t>(blockSize), 0.0f);
      mInPtrs[c] = mIn[c].data();
      mOutPtrs[c] = mOut[c].data();
    }
  }

  // Renders frames of interleaved input (null: silence) and appends them to output.
  void Run(const float* input, int64_t frames, std::vector<float>& output)
  {
    for (int64_t done = 0; done < frames;)
    {
      const int n = static_cast<int>(std::min<int64_t>(mBlockSize, frames - done));
      for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < n; ++i)
          mIn[c][static_cast<size_t>(i)] = input ? input[(done + i) * mChannels + c] : 0.0f;
      mInstance.Render(mInPtrs, mOutPtrs, n);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < mChannels; ++c)
          output.push_back(mOut[c][static_cast<size_t>(i)]);
      done += n;
    }
  }

private:
  static constexpr int kMaxChannels = 2;
  HostInstance& mInstance;
  int mChannels;
  int mBlockSize;
  std::vector<float> mIn[kMaxChannels];
  std::vector<float> mOut[kMaxChannels];
  float* mInPtrs[kMaxChannels] = {};
  float* mOutPtrs[kMaxChannels] = {};
};

} // namespace

RenderOutcome RenderOffline(HostInstance& instance, const AudioData& input, int blockSize, bool compensate)
{
  RenderOutcome outcome;
  outcome.output.channels = input.channels;
  outcome.output.sampleRate = input.sampleRate;
  std::vector<float> rendered;
  rendered.reserve(input.samples.size());

  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread audio([&] {
    try
    {
      BlockRenderer renderer(instance, input.channels, blockSize);
      renderer.Run(input.samples.data(), input.Frames(), rendered);
      outcome.latency = std::max(0, instance.Latency()); // a negative report counts as none
      if (compensate)
        renderer.Run(nullptr, outcome.latency, rendered);
    }
    catch (...)
    {
      failure = std::current_exception();
    }
    finished.store(true, std::memory_order_release);
  });
  while (!finished.load(std::memory_order_acquire))
    PumpMessages(5);
  audio.join();
  if (failure)
    std::rethrow_exception(failure);

  const size_t drop = compensate ? static_cast<size_t>(outcome.latency) * static_cast<size_t>(input.channels) : 0;
  outcome.output.samples.assign(rendered.begin() + static_cast<std::ptrdiff_t>(drop), rendered.end());
  return outcome;
}

} // namespace vhost
