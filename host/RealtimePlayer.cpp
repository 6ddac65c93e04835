/*
 * Runs one audio thread that, block by block, reads the looping file into an interleaved buffer
 * and splits it into per-channel arrays. It renders those through the instance, then sleeps until
 * that many frames would have sounded at the file's rate. The loop state in FillBlock
 * (mPassFrames, mEnded, mSilent) is touched only on the audio thread. mStop and mFramesPlayed are
 * the only state shared with other threads. The constructor sizes every buffer before it starts
 * the thread, because Run uses them at once.
 */
#include "RealtimePlayer.h"

#include "HostError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vhost {

RealtimePlayer::RealtimePlayer(HostInstance& instance, AudioFileReader& input, int blockSize)
  : mInstance(instance), mInput(input), mBlockSize(std::max(1, blockSize)),
    mChannels(std::clamp(input.Channels(), 1, kMaxChannels))
{
  mFrames.assign(static_cast<size_t>(mBlockSize) * static_cast<size_t>(mChannels), 0.0f);
  // Both planes are sized even for mono input, because Run hands both pointers to Render; the
  // unused plane stays zero.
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

void RealtimePlayer::FillBlock()
{
  int64_t filled = 0;
  try
  {
    // Reads until the block is full, rewinding at each end of file; with a 512-frame block and 300
    // frames left, one read gives 300 and the next, after a rewind, the remaining 212.
    while (filled < mBlockSize && !mSilent)
    {
      const int64_t got = mInput.Read(mFrames.data() + filled * mChannels, mBlockSize - filled);
      filled += got;
      mPassFrames += got;
      if (got > 0)
        continue;
      if (!mEnded)
      {
        mEnded = true;
        const std::string warning = mInput.ShortfallWarning();
        if (!warning.empty())
          std::fprintf(stderr, "velm-host: warning: %s\n", warning.c_str());
      }
      // A pass that read no frames means an empty file, which would loop forever without output;
      // that and a failed rewind turn the rest of the run silent.
      if (mPassFrames == 0 || !mInput.Rewind())
        mSilent = true;
      mPassFrames = 0;
    }
  }
  catch (const HostError& error)
  {
    std::fprintf(stderr, "velm-host: %s\n", error.what());
    mSilent = true;
  }
  // Whatever the reads did not fill, after silence or an error, is zeroed so no stale samples of
  // the last block are rendered again.
  std::fill(mFrames.begin() + filled * mChannels, mFrames.end(), 0.0f);
}

void RealtimePlayer::Run()
{
  using Clock = std::chrono::steady_clock;
  // A file reporting no usable rate is paced at 48000 frames per second.
  const double rate = mInput.SampleRate() > 0 ? mInput.SampleRate() : 48000.0;
  float* inPtrs[kMaxChannels] = {mIn[0].data(), mIn[1].data()};
  float* outPtrs[kMaxChannels] = {mOut[0].data(), mOut[1].data()};
  const auto start = Clock::now();
  int64_t played = 0;
  while (!mStop.load(std::memory_order_relaxed))
  {
    FillBlock();
    for (int i = 0; i < mBlockSize; ++i)
      for (int c = 0; c < mChannels; ++c)
        mIn[c][static_cast<size_t>(i)] = mFrames[static_cast<size_t>(i * mChannels + c)];
    mInstance.Render(inPtrs, outPtrs, mBlockSize);
    played += mBlockSize;
    mFramesPlayed.store(played, std::memory_order_relaxed);
    // The next block is due when the frames played so far have sounded.
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(static_cast<double>(played) / rate)));
  }
}

} // namespace vhost
