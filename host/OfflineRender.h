#pragma once
// Renders a whole file through one instance the way a host plays it: blocks
// on an audio thread while the calling (UI) thread runs its message loop,
// which carries the plug-in's timer.

#include "AudioFile.h"
#include "HostInstance.h"

namespace vhost {

struct RenderOutcome
{
  AudioData output;
  int latency = 0; // the latency the plug-in reported, in frames
};

// Host/UI thread; the instance was created on this thread. With compensate
// the input is followed by latency frames of silence and the first latency
// output frames are dropped, so output and input line up and have the same
// length; without it the output is that of the input alone.
RenderOutcome RenderOffline(HostInstance& instance, const AudioData& input, int blockSize, bool compensate);

} // namespace vhost
