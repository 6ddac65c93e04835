#include "AudioFile.h"

#include "HostError.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vhost {

double AudioData::PeakDb() const
{
  float peak = 0.0f;
  for (float s : samples)
    peak = std::max(peak, std::fabs(s));
  return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -std::numeric_limits<double>::infinity();
}

AudioData ReadAudioFile(const std::string& path)
{
  if (access(path.c_str(), F_OK) != 0)
    throw HostError("input file " + path + " does not exist");
  struct stat status{};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    throw HostError("input file " + path + " is a directory");
  if (access(path.c_str(), R_OK) != 0)
    throw HostError("input file " + path + " is not readable: " + std::strerror(errno));

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    throw HostError("input file " + path + " is not an audio file: " + sf_strerror(nullptr));
  AudioData audio;
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  if (info.channels >= 1 && info.channels <= 2 && info.frames > 0)
  {
    audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
    audio.samples.resize(static_cast<size_t>(read < 0 ? 0 : read) * static_cast<size_t>(info.channels));
  }
  sf_close(file);
  return audio;
}

void WriteFloatWav(const std::string& path, const AudioData& audio)
{
  const std::string temporary = path + ".part";
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = audio.sampleRate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (!file)
    throw HostError("cannot write output file " + path + ": " + sf_strerror(nullptr));
  const sf_count_t written = sf_writef_float(file, audio.samples.data(), audio.Frames());
  const int closed = sf_close(file);
  if (written != audio.Frames() || closed != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)
  {
    std::remove(temporary.c_str());
    throw HostError("cannot write output file " + path);
  }
}

} // namespace vhost
