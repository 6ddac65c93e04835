#include "AudioFile.h"

#include "HostError.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vhost {

namespace {

// The samples go to the file as they lie in memory: a WAV file is little-endian.
static_assert(std::endian::native == std::endian::little);

constexpr size_t kWavHeaderBytes = 58;
// The RIFF size field counts the file less its first 8 bytes.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);
// The data size a writer that cannot seek gives when it cannot know the
// length: sox's "unspecified" size, which sox and libsndfile read to the end.
constexpr uint32_t kStreamingDataBytes = 0x7FFFF000;

uint32_t Read32(const unsigned char* p, bool bigEndian)
{
  if (bigEndian)
    return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[0]) << 24;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Where the data chunk of a RIFF (or big-endian RIFX) WAVE file stands.
struct WavData
{
  uint32_t size;  // as its size field says
  off_t start;    // of the samples
  bool bigEndian; // RIFX
};

// The data chunk of a WAVE file, or none where no data chunk lies within the
// file. Reads only the chunk headers before the data; a chunk of odd size is
// followed by a pad byte.
std::optional<WavData> FindWavData(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::optional<WavData> data;
  unsigned char head[12];
  if (pread(fd, head, 12, 0) == 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0) &&
      std::memcmp(head + 8, "WAVE", 4) == 0)
  {
    const bool bigEndian = head[3] == 'X';
    off_t offset = 12;
    for (int chunk = 0; chunk < 1000; ++chunk)
    {
      unsigned char header[8];
      if (pread(fd, header, 8, offset) != 8)
        break;
      const uint32_t size = Read32(header + 4, bigEndian);
      if (std::memcmp(header, "data", 4) == 0)
      {
        data = WavData{size, offset + 8, bigEndian};
        break;
      }
      offset += 8 + static_cast<off_t>(size) + (size & 1);
    }
  }
  close(fd);
  return data;
}

// The bytes of one frame of a WAV file of fixed-size frames, from its format
// as libsndfile counts them (channels x bytes per sample; the header's
// block-align field is not trusted); 0 for any other file.
uint64_t WavFrameBytes(const SF_INFO& info)
{
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
    return 0;
  uint64_t sampleBytes = 0;
  switch (info.format & SF_FORMAT_SUBMASK)
  {
  case SF_FORMAT_PCM_U8:
  case SF_FORMAT_ULAW:
  case SF_FORMAT_ALAW: sampleBytes = 1; break;
  case SF_FORMAT_PCM_16: sampleBytes = 2; break;
  case SF_FORMAT_PCM_24: sampleBytes = 3; break;
  case SF_FORMAT_PCM_32:
  case SF_FORMAT_FLOAT: sampleBytes = 4; break;
  case SF_FORMAT_DOUBLE: sampleBytes = 8; break;
  default: return 0;
  }
  return sampleBytes * static_cast<uint64_t>(std::max(info.channels, 0));
}

// Data sizes that a writer which could not seek back leaves in the header,
// meaning "to the end of the file": 0, 0xFFFFFFFF, and sox's open size,
// which our own writer gives a pipe too.
constexpr uint32_t kOpenDataSizes[] = {0, 0xFFFFFFFFu, kStreamingDataBytes};

bool LeftOpen(uint32_t dataSize)
{
  return std::find(std::begin(kOpenDataSizes), std::end(kOpenDataSizes), dataSize) != std::end(kOpenDataSizes);
}

// The frames the header of a WAV file declares, or -1 where it does not tell
// (another format, a size left open). data: a regular file's data chunk
// (libsndfile counts only the frames its length allows); without it, through
// a pipe, libsndfile's count is the header's, in the same frames.
int64_t DeclaredWavFrames(const SF_INFO& info, uint64_t frameBytes, const std::optional<WavData>& data, bool regular)
{
  if (frameBytes == 0)
    return -1;
  if (regular)
    return !data || LeftOpen(data->size) ? -1 : static_cast<int64_t>(data->size / frameBytes);
  // libsndfile makes up a length where the size reads 0 and the RIFF size 8: far beyond any 32-bit size.
  const auto frames = static_cast<uint64_t>(std::max<sf_count_t>(info.frames, 0));
  for (const uint32_t open : kOpenDataSizes)
    if (frames == open / frameBytes)
      return -1;
  return frames > 0xFFFFFFFFu / frameBytes ? -1 : static_cast<int64_t>(frames);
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
  // "-" is standard input, as sox has it.
  const bool standardInput = path == "-";
  struct stat status{};
  if (standardInput)
  {
    if (fstat(STDIN_FILENO, &status) != 0)
      throw HostError("input file - (standard input) is not open: " + std::string(std::strerror(errno)));
  }
  else
  {
    if (access(path.c_str(), F_OK) != 0)
      throw HostError("input file " + path + " does not exist");
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
      throw HostError("input file " + path + " is a directory");
    if (access(path.c_str(), R_OK) != 0)
      throw HostError("input file " + path + " is not readable: " + std::strerror(errno));
  }

  SF_INFO info{};
  mFile = standardInput ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE) : sf_open(path.c_str(), SFM_READ, &info);
  if (!mFile)
    throw HostError("input file " + path + " is not an audio file: " + sf_strerror(nullptr));
  mChannels = info.channels;
  mSampleRate = info.samplerate;
  mFrames = std::max<sf_count_t>(0, info.frames);
  mRegular = S_ISREG(status.st_mode);
  // Standard input redirected from a regular file is read again by its name.
  const std::string openPath = standardInput ? "/dev/stdin" : path;
  const uint64_t frameBytes = WavFrameBytes(info);
  const std::optional<WavData> data = mRegular && frameBytes > 0 ? FindWavData(openPath) : std::nullopt;
  mDeclaredFrames = DeclaredWavFrames(info, frameBytes, data, mRegular);

  // A data size of 0 left by a writer that stopped before it could seek
  // back: libsndfile reads none of it, so the samples after the chunk header
  // are read as they lie, to the end of the file.
  if (data && data->size == 0 && info.frames == 0 && status.st_size > data->start)
  {
    SF_INFO raw{};
    raw.samplerate = info.samplerate;
    raw.channels = info.channels;
    raw.format =
      SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) | (data->bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    SNDFILE* file = sf_open(openPath.c_str(), SFM_READ, &raw);
    sf_count_t start = data->start;
    // The new start takes effect with the next seek.
    if (file && sf_command(file, SFC_SET_RAW_START_OFFSET, &start, sizeof start) == 0 &&
        sf_seek(file, 0, SEEK_SET) == 0)
    {
      sf_close(mFile);
      mFile = file;
      mFrames = static_cast<int64_t>(static_cast<uint64_t>(status.st_size - data->start) / frameBytes);
    }
    else if (file)
      sf_close(file);
  }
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
  if (mDeclaredFrames < 0 || mFramesRead >= mDeclaredFrames)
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
  // A pipe or FIFO whose length is not known for certain gets a header that
  // says so, since it can never be corrected.
  mStreaming = !exact && !mFile.Seekable();
  // The length that Finish compares with: the header never states more than a WAV file holds.
  const std::vector<unsigned char> header = Header(mExpectedFrames);
  mFile.Write(header.data(), header.size());
}

std::vector<unsigned char> FloatWavWriter::Header(int64_t frames) const
{
  const auto blockAlign = static_cast<uint32_t>(mChannels) * 4;
  if (mStreaming)
    frames = kStreamingDataBytes / blockAlign;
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
  if (mFrames == mExpectedFrames || mStreaming)
    return;
  if (!mFile.Seekable())
    mFile.Fail("the header promised " + std::to_string(mExpectedFrames) + " frames and " +
               std::to_string(mFrames) + " came");
  const std::vector<unsigned char> header = Header(mFrames);
  mFile.WriteAt(0, header.data(), header.size());
}

} // namespace vhost
