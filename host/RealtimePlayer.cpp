#include "RealtimePlayer.h"

#include <algorithm>
#include <chrono>

namespace vhost {

RealtimePlayer::RealtimePlayer(HostInstance& instance, const AudioData& input, int blockSize)
  : mInstance(instance), mInput(input), mBlockSize(std::max(1, blockSize))
{
  for (int c = 0; c < kMaxChannels; ++c)
  {
    mIn[c].assign(static_cast<size_t>(mBlockSize), 0.0f);
    mOut[c].assign(static_cast<size_t>(mBlockSize), 0.0f);
  }
  mThread = std::thread([this] { Run(); });
}

RealtimePlayer::~RealtimePlayer() { Stop(); }

void RealtimePlayer::Stop()
{
  mStop.store(true, std::memory_order_relaxed);
  if (mThread.joinable())
    mThread.join();
}

void RealtimePlayer::Run()
{
  using Clock = std::chrono::steady_clock;
  const int channels = std::clamp(mInput.channels, 1, kMaxChannels);
  const int64_t fileFrames = mInput.Frames();
  const double rate = mInput.sampleRate > 0 ? mInput.sampleRate : 48000.0;
  float* inPtrs[kMaxChannels] = {mIn[0].data(), mIn[1].data()};
  float* outPtrs[kMaxChannels] = {mOut[0].data(), mOut[1].data()};
  const auto start = Clock::now();
  int64_t played = 0;
  int64_t pos = 0;  // read position in the file, frames
  while (!mStop.load(std::memory_order_relaxed))
  {
    for (int i = 0; i < mBlockSize; ++i)
    {
      for (int c = 0; c < channels; ++c)
        mIn[c][static_cast<size_t>(i)] =
          fileFrames > 0 ? mInput.samples[static_cast<size_t>(pos * mInput.channels + c)] : 0.0f;
      if (fileFrames > 0 && ++pos == fileFrames)
        pos = 0;
    }
    mInstance.Render(inPtrs, outPtrs, mBlockSize);
    played += mBlockSize;
    mFramesPlayed.store(played, std::memory_order_relaxed);
    // The next block is due when the frames played so far have sounded.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(static_cast<double>(played) / rate)));
  }
}

} // namespace vhost
