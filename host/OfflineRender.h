#pragma once
// Renders a whole file through one instance the way a host plays it: blocks
// on an audio thread while the calling (UI) thread runs its message loop,
// which carries the plug-in's timer. The file is read, rendered and written
// a stretch at a time, so memory does not grow with its length.

#include "AudioFile.h"
#include "HostInstance.h"
#include "SampleStats.h"

namespace vhost {

struct RenderOutcome
{
  int64_t frames = 0; // written to the output
  int latency = 0;    // the latency the plug-in reported, in frames
  SampleStats in;
  SampleStats out;
};

// Host/UI thread; the instance was created on this thread. The plug-in gets
// blocks of blockSize frames, the last one of the input shorter. With
// compensate the input is followed by latency frames of silence (in blocks
// of their own) and the first latency output frames are dropped, so output
// and input line up and have the same length; without it the output is that
// of the input alone. output null: the output is only looked at. Reads to
// the end of input; throws HostError.
RenderOutcome RenderOffline(HostInstance& instance, AudioFileReader& input, int blockSize, bool compensate,
                            FloatWavWriter* output);

} // namespace vhost
