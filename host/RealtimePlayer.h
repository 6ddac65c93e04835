#pragma once
// Plays a file through an instance in real time, on an audio thread of its
// own: blocks at the pace of the file's sample rate, from the start again at
// its end, until stopped. There is no audio device: the output goes nowhere,
// but the plug-in's meter (and an open editor's needle) follow the signal.
// The file is read a block at a time on that thread.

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
  // Host/UI thread; starts playing. input has 1 or 2 channels and belongs to
  // the player's thread until Stop; an empty file, or one that cannot go
  // back to its start, plays silence once it has ended. A warning or a read
  // error is printed as one line on standard error.
  RealtimePlayer(HostInstance& instance, AudioFileReader& input, int blockSize);
  // Stops and waits for the audio thread.
  ~RealtimePlayer();
  RealtimePlayer(const RealtimePlayer&) = delete;
  RealtimePlayer& operator=(const RealtimePlayer&) = delete;

  void Stop();
  // Frames rendered so far, any thread.
  int64_t FramesPlayed() const { return mFramesPlayed.load(std::memory_order_relaxed); }

private:
  void Run();
  // The next block of the file, looped, into mFrames; silence once it cannot go on.
  void FillBlock();

  static constexpr int kMaxChannels = 2;
  HostInstance& mInstance;
  AudioFileReader& mInput;
  int mBlockSize;
  int mChannels;
  std::vector<float> mFrames; // interleaved, one block
  std::vector<float> mIn[kMaxChannels];
  std::vector<float> mOut[kMaxChannels];
  int64_t mPassFrames = 0; // read since the file's start
  bool mEnded = false;     // reached the end once
  bool mSilent = false;
  std::atomic<bool> mStop{false};
  std::atomic<int64_t> mFramesPlayed{0};
  std::thread mThread;
};

} // namespace vhost
