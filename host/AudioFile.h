#pragma once
// Audio files in blocks of interleaved 32-bit float frames: read through
// libsndfile, written as 32-bit float WAV files.

#include "OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace vhost {

class AudioFileReader
{
public:
  // Throws HostError for a missing, unreadable or non-audio file.
  explicit AudioFileReader(const std::string& path);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  const std::string& Path() const { return mPath; }
  int Channels() const { return mChannels; }
  int SampleRate() const { return mSampleRate; }
  // The frames the file's data holds, as far as its length allows.
  int64_t Frames() const { return mFrames; }
  // The frames the header of a WAV file declares; -1 where the header leaves
  // the length open (a writer that could not seek) or the format does not tell it.
  int64_t DeclaredFrames() const { return mDeclaredFrames; }
  // A regular file, whose length Frames() is for certain (not a pipe's header).
  bool IsRegularFile() const { return mRegular; }

  // Reads up to frames frames (fewer only at the end of the file). Throws HostError on a read error.
  int64_t Read(float* interleaved, int64_t frames);
  // Back to the first frame; false where the file cannot seek.
  bool Rewind();
  // Once the end has been read: one line when the file ended before the
  // frames its header declares, else empty (always where it declares none).
  std::string ShortfallWarning() const;

private:
  std::string mPath;
  sf_private_tag* mFile = nullptr;
  int mChannels = 0;
  int mSampleRate = 0;
  int64_t mFrames = 0;
  int64_t mDeclaredFrames = -1;
  int64_t mFramesRead = 0; // since the last rewind
  bool mRegular = false;
};

// A 32-bit float WAV file (a plain IEEE float format chunk with its size
// field, a fact chunk and the data) written in blocks. The header gives the
// expected length from the start, so that a target that cannot seek (a FIFO)
// gets a whole file; where the length comes out different it is corrected at
// the end. A target that cannot seek, of a length not known for certain, gets
// the size a streaming writer leaves open instead.
class FloatWavWriter
{
public:
  // exact: expectedFrames is the length for certain, and one that would not
  // fit a WAV file throws HostError here; otherwise the length is only
  // checked as the frames come.
  FloatWavWriter(OutputFile& file, int channels, int sampleRate, int64_t expectedFrames, bool exact);
  // Throws HostError.
  void Write(const float* interleaved, int64_t frames);
  // Corrects the header where the length came out different; throws HostError.
  void Finish();
  int64_t FramesWritten() const { return mFrames; }

private:
  std::vector<unsigned char> Header(int64_t frames) const;

  OutputFile& mFile;
  int mChannels;
  int mSampleRate;
  int64_t mExpectedFrames;
  int64_t mFrames = 0;
  bool mStreaming = false; // the header leaves the length open
};

} // namespace vhost
