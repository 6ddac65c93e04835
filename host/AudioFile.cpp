#include "AudioFile.h"

#include "HostError.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vhost {

namespace {

// The samples go to the file as they lie in memory: a WAV file is little-endian.
static_assert(std::endian::native == std::endian::little);

constexpr size_t kWavHeaderBytes = 58;
// The RIFF size field counts the file less its first 8 bytes.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

uint32_t LittleEndian32(const unsigned char* p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The frames the data chunk of a RIFF WAV file of fixed-size frames declares,
// or 0 where it does not tell (no such chunk, a size left open by a writer
// that could not seek). Reads only the chunk headers before the data.
int64_t DeclaredWavFrames(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  int64_t frames = 0;
  unsigned char head[12];
  uint32_t blockAlign = 0;
  off_t offset = 12;
  if (pread(fd, head, 12, 0) == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
  {
    for (int chunk = 0; chunk < 1000; ++chunk)
    {
      unsigned char header[8];
      if (pread(fd, header, 8, offset) != 8)
        break;
      const uint32_t size = LittleEndian32(header + 4);
      if (std::memcmp(header, "fmt ", 4) == 0)
      {
        unsigned char format[14];
        if (size < 14 || pread(fd, format, 14, offset + 8) != 14)
          break;
        blockAlign = static_cast<uint32_t>(format[12]) | static_cast<uint32_t>(format[13]) << 8;
      }
      else if (std::memcmp(header, "data", 4) == 0)
      {
        if (blockAlign > 0 && size != 0 && size != 0xFFFFFFFFu)
          frames = size / blockAlign;
        break;
      }
      offset += 8 + static_cast<off_t>(size) + (size & 1);
    }
  }
  close(fd);
  return frames;
}

bool HasFixedFrameSize(int format)
{
  const int major = format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
    return false;
  switch (format & SF_FORMAT_SUBMASK)
  {
  case SF_FORMAT_PCM_U8:
  case SF_FORMAT_PCM_16:
  case SF_FORMAT_PCM_24:
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT:
  case SF_FORMAT_DOUBLE:
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW: return true;
  default: return false;
  }
}

void Put16(unsigned char*& p, uint32_t value)
{
  *p++ = static_cast<unsigned char>(value);
  *p++ = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char*& p, uint32_t value)
{
  Put16(p, value & 0xFFFF);
  Put16(p, value >> 16);
}

void PutId(unsigned char*& p, const char* id)
{
  std::memcpy(p, id, 4);
  p += 4;
}

} // namespace

AudioFileReader::AudioFileReader(const std::string& path) : mPath(path)
{
  if (access(path.c_str(), F_OK) != 0)
    throw HostError("input file " + path + " does not exist");
  struct stat status{};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    throw HostError("input file " + path + " is a directory");
  if (access(path.c_str(), R_OK) != 0)
    throw HostError("input file " + path + " is not readable: " + std::strerror(errno));

  SF_INFO info{};
  mFile = sf_open(path.c_str(), SFM_READ, &info);
  if (!mFile)
    throw HostError("input file " + path + " is not an audio file: " + sf_strerror(nullptr));
  mChannels = info.channels;
  mSampleRate = info.samplerate;
  mFrames = std::max<sf_count_t>(0, info.frames);
  mDeclaredFrames = mFrames;
  mRegular = S_ISREG(status.st_mode);
  if (HasFixedFrameSize(info.format) && mRegular)
    mDeclaredFrames = std::max(mDeclaredFrames, DeclaredWavFrames(path));
}

AudioFileReader::~AudioFileReader()
{
  if (mFile)
    sf_close(mFile);
}

int64_t AudioFileReader::Read(float* interleaved, int64_t frames)
{
  int64_t done = 0;
  while (done < frames)
  {
    const sf_count_t got = sf_readf_float(mFile, interleaved + done * mChannels, frames - done);
    if (got <= 0)
      break;
    done += got;
  }
  if (done < frames && sf_error(mFile) != SF_ERR_NO_ERROR)
    throw HostError("cannot read input file " + mPath + ": " + sf_strerror(mFile));
  mFramesRead += done;
  return done;
}

bool AudioFileReader::Rewind()
{
  if (sf_seek(mFile, 0, SEEK_SET) != 0)
    return false;
  mFramesRead = 0;
  return true;
}

std::string AudioFileReader::ShortfallWarning() const
{
  if (mFramesRead >= mDeclaredFrames)
    return {};
  return "input file " + mPath + " ends after " + std::to_string(mFramesRead) + " of its " +
         std::to_string(mDeclaredFrames) + " declared frames";
}

FloatWavWriter::FloatWavWriter(OutputFile& file, int channels, int sampleRate, int64_t expectedFrames, bool exact)
  : mFile(file), mChannels(channels), mSampleRate(sampleRate), mExpectedFrames(expectedFrames)
{
  const auto maxFrames = static_cast<int64_t>(kMaxWavDataBytes / (static_cast<uint64_t>(channels) * 4));
  if (exact && expectedFrames > maxFrames)
    mFile.Fail(std::to_string(expectedFrames) + " frames are more than a WAV file holds");
  mExpectedFrames = std::min(expectedFrames, maxFrames);
  const std::vector<unsigned char> header = Header(expectedFrames);
  mFile.Write(header.data(), header.size());
}

std::vector<unsigned char> FloatWavWriter::Header(int64_t frames) const
{
  const auto blockAlign = static_cast<uint32_t>(mChannels) * 4;
  const auto dataBytes = static_cast<uint32_t>(static_cast<uint64_t>(frames) * blockAlign);
  std::vector<unsigned char> header(kWavHeaderBytes);
  unsigned char* p = header.data();
  PutId(p, "RIFF");
  Put32(p, static_cast<uint32_t>(kWavHeaderBytes - 8) + dataBytes);
  PutId(p, "WAVE");
  PutId(p, "fmt ");
  Put32(p, 18);
  Put16(p, 3); // IEEE float
  Put16(p, static_cast<uint32_t>(mChannels));
  Put32(p, static_cast<uint32_t>(mSampleRate));
  Put32(p, static_cast<uint32_t>(mSampleRate) * blockAlign);
  Put16(p, blockAlign);
  Put16(p, 32);
  Put16(p, 0); // no extension
  PutId(p, "fact");
  Put32(p, 4);
  Put32(p, static_cast<uint32_t>(frames));
  PutId(p, "data");
  Put32(p, dataBytes);
  return header;
}

void FloatWavWriter::Write(const float* interleaved, int64_t frames)
{
  if (static_cast<uint64_t>(mFrames + frames) * static_cast<uint64_t>(mChannels) * 4 > kMaxWavDataBytes)
    mFile.Fail("more frames than a WAV file holds");
  // The callers hand over whole stretches of frames: written as they come.
  mFile.Write(interleaved, static_cast<size_t>(frames) * static_cast<size_t>(mChannels) * sizeof(float));
  mFrames += frames;
}

void FloatWavWriter::Finish()
{
  if (mFrames == mExpectedFrames)
    return;
  if (!mFile.Seekable())
    mFile.Fail("the header promised " + std::to_string(mExpectedFrames) + " frames and " +
               std::to_string(mFrames) + " came");
  const std::vector<unsigned char> header = Header(mFrames);
  mFile.WriteAt(0, header.data(), header.size());
}

} // namespace vhost
