#pragma once
// Audio files through libsndfile: interleaved 32-bit float frames.

#include <cstdint>
#include <string>
#include <vector>

namespace vhost {

struct AudioData
{
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples; // interleaved

  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
  // Largest magnitude in dBFS; -inf for silence.
  double PeakDb() const;
};

// Throws HostError for a missing, unreadable or non-audio file.
AudioData ReadAudioFile(const std::string& path);
// Writes a 32-bit float WAV file. The file appears complete or not at all:
// it is written beside the target and renamed over it. Throws HostError.
void WriteFloatWav(const std::string& path, const AudioData& audio);

} // namespace vhost
