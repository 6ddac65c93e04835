#include "OfflineRender.h"

#include "HostError.h"

#include "Win.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vhost {

namespace {

// Frames read from the input at a time (rounded up to whole blocks).
constexpr int64_t kStretchFrames = 8192;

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

  // Renders frames of interleaved input into as many interleaved output frames.
  void Run(const float* input, int64_t frames, float* output)
  {
    for (int64_t done = 0; done < frames;)
    {
      const int n = static_cast<int>(std::min<int64_t>(mBlockSize, frames - done));
      Deinterleave(input + done * mChannels, n);
      mInstance.Render(mInPtrs, mOutPtrs, n);
      Interleave(output + done * mChannels, n);
      done += n;
    }
  }

private:
  // Pure copies of the samples: the order of the loops does not matter.
  void Deinterleave(const float* in, int n)
  {
    int i = 0;
    if (mChannels == 2)
    {
      float* left = mInPtrs[0];
      float* right = mInPtrs[1];
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4)
      {
        const __m128 a = _mm_loadu_ps(in + 2 * i);     // L0 R0 L1 R1
        const __m128 b = _mm_loadu_ps(in + 2 * i + 4); // L2 R2 L3 R3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      }
#endif
      for (; i < n; ++i)
      {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
      }
      return;
    }
    for (int c = 0; c < mChannels; ++c)
      for (i = 0; i < n; ++i)
        mInPtrs[c][i] = in[i * mChannels + c];
  }

  void Interleave(float* out, int n) const
  {
    int i = 0;
    if (mChannels == 2)
    {
      const float* left = mOutPtrs[0];
      const float* right = mOutPtrs[1];
#if defined(__SSE2__)
      for (; i + 4 <= n; i += 4)
      {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
      }
#endif
      for (; i < n; ++i)
      {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
      }
      return;
    }
    for (i = 0; i < n; ++i)
      for (int c = 0; c < mChannels; ++c)
        out[i * mChannels + c] = mOutPtrs[c][i];
  }

  static constexpr int kMaxChannels = 2;
  HostInstance& mInstance;
  int mChannels;
  int mBlockSize;
  std::vector<float> mIn[kMaxChannels];
  std::vector<float> mOut[kMaxChannels];
  float* mInPtrs[kMaxChannels] = {};
  float* mOutPtrs[kMaxChannels] = {};
};

// The output stream less its first frames (the latency).
class OutputStream
{
public:
  OutputStream(int channels, FloatWavWriter* writer, RenderOutcome& outcome)
    : mChannels(channels), mWriter(writer), mOutcome(outcome)
  {
  }
  void SetDrop(int64_t frames) { mDrop = frames; }
  void Put(const float* interleaved, int64_t frames)
  {
    const int64_t skip = std::min(mDrop, frames);
    mDrop -= skip;
    interleaved += skip * mChannels;
    frames -= skip;
    if (frames == 0)
      return;
    mOutcome.out.Add(interleaved, static_cast<size_t>(frames * mChannels));
    mOutcome.frames += frames;
    if (mWriter)
      mWriter->Write(interleaved, frames);
  }

private:
  int mChannels;
  FloatWavWriter* mWriter;
  RenderOutcome& mOutcome;
  int64_t mDrop = 0;
};

// An event descriptor registered with the calling thread's message loop:
// Raise, from any thread, makes a PumpMessages waiting on that thread return.
class FinishSignal
{
public:
  FinishSignal() : mFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
  {
    if (mFd >= 0)
      mSource = AddEventSource(mFd, &Drain, nullptr);
  }
  ~FinishSignal()
  {
    if (mSource)
      RemoveEventSource(mSource);
    if (mFd >= 0)
      close(mFd);
  }
  FinishSignal(const FinishSignal&) = delete;
  FinishSignal& operator=(const FinishSignal&) = delete;

  void Raise() const
  {
    if (mSource)
    {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(mFd, &one, sizeof one);
    }
  }

private:
  static void Drain(void*, int fd)
  {
    uint64_t count;
    [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
  }
  int mFd;
  UINT_PTR mSource = 0;
};

void Render(HostInstance& instance, AudioFileReader& input, int blockSize, bool compensate, FloatWavWriter* output,
            RenderOutcome& outcome)
{
  const int channels = input.Channels();
  const int64_t stretch = (kStretchFrames + blockSize - 1) / blockSize * blockSize;
  std::vector<float> in(static_cast<size_t>(stretch * channels));
  std::vector<float> out(in.size());
  BlockRenderer renderer(instance, channels, blockSize);
  OutputStream stream(channels, output, outcome);

  // The latency to compensate is the one reported once the input has been
  // rendered. It changes only with the parameters, which nothing moves during
  // a render; so the one reported after the first block is taken to drop the
  // first frames on the way, and the end checks that it stayed.
  int firstLatency = -1;
  // Whole stretches until the end of the file: every block but the last has blockSize frames.
  for (int64_t got; (got = input.Read(in.data(), stretch)) > 0;)
  {
    outcome.in.Add(in.data(), static_cast<size_t>(got * channels));
    if (firstLatency < 0)
    {
      renderer.Run(in.data(), std::min<int64_t>(got, blockSize), out.data());
      firstLatency = std::max(0, instance.Latency()); // a negative report counts as none
      stream.SetDrop(compensate ? firstLatency : 0);
      const int64_t first = std::min<int64_t>(got, blockSize);
      renderer.Run(in.data() + first * channels, got - first, out.data() + first * channels);
    }
    else
      renderer.Run(in.data(), got, out.data());
    stream.Put(out.data(), got);
  }
  outcome.latency = std::max(0, instance.Latency());
  if (!compensate)
    return;
  if (firstLatency < 0)
    stream.SetDrop(outcome.latency); // no input: the tail is all dropped
  else if (outcome.latency != firstLatency)
    throw HostError("the plug-in changed its latency during the render, from " + std::to_string(firstLatency) +
                    " to " + std::to_string(outcome.latency) + " frames");

  std::fill(in.begin(), in.end(), 0.0f);
  for (int64_t left = outcome.latency; left > 0;)
  {
    const int64_t n = std::min(left, stretch);
    renderer.Run(in.data(), n, out.data());
    stream.Put(out.data(), n);
    left -= n;
  }
}

} // namespace

RenderOutcome RenderOffline(HostInstance& instance, AudioFileReader& input, int blockSize, bool compensate,
                            FloatWavWriter* output)
{
  RenderOutcome outcome;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  // The end of the render wakes this thread's message loop at once rather
  // than at the end of its current wait (up to 5 ms). Without the descriptor
  // the loop still sees the flag within that wait.
  const FinishSignal signal;
  std::thread audio([&] {
    try
    {
      Render(instance, input, blockSize, compensate, output, outcome);
    }
    catch (...)
    {
      failure = std::current_exception();
    }
    finished.store(true, std::memory_order_release);
    signal.Raise();
  });
  while (!finished.load(std::memory_order_acquire))
    PumpMessages(5);
  audio.join();
  if (failure)
    std::rethrow_exception(failure);
  return outcome;
}

} // namespace vhost
