#pragma once
// Plays a file through an instance in real time, on an audio thread of its
// own: blocks at the pace of the file's sample rate, from the start again at
// its end, until stopped. There is no audio device: the output goes nowhere,
// but the plug-in's meter (and an open editor's needle) follow the signal.

#include "AudioFile.h"
#include "HostInstance.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vhost {

class RealtimePlayer
{
public:
  // Host/UI thread; starts playing. input has 1 or 2 channels; an empty file
  // plays silence.
  RealtimePlayer(HostInstance& instance, const AudioData& input, int blockSize);
  // Stops and waits for the audio thread.
  ~RealtimePlayer();
  RealtimePlayer(const RealtimePlayer&) = delete;
  RealtimePlayer& operator=(const RealtimePlayer&) = delete;

  void Stop();
  // Frames rendered so far, any thread.
  int64_t FramesPlayed() const { return mFramesPlayed.load(std::memory_order_relaxed); }

private:
  void Run();

  static constexpr int kMaxChannels = 2;
  HostInstance& mInstance;
  const AudioData& mInput;
  int mBlockSize;
  std::vector<float> mIn[kMaxChannels];
  std::vector<float> mOut[kMaxChannels];
  std::atomic<bool> mStop{false};
  std::atomic<int64_t> mFramesPlayed{0};
  std::thread mThread;
};

} // namespace vhost
