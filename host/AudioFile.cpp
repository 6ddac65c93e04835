#include "AudioFile.h"

#include "HostError.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void SampleStats::Add(const float* samples, size_t count)
{
  float peak = this->peak;
  int64_t bad = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen samples per step in four independent lanes of four, on their
  // bit patterns: |x| is the pattern less its sign bit (0 .. 0x7FFFFFFF, so
  // signed comparisons hold), finite exactly when at most that of the
  // largest float, a NaN when above that of infinity. A non-finite sample
  // counts as 0 for the peak. The largest of non-negative floats does not
  // depend on the order taken: the same peak as the scalar loop below.
  const __m128i magnitudeMask = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i largestFinite = _mm_set1_epi32(0x7F7FFFFF);
  const __m128i infinity = _mm_set1_epi32(0x7F800000);
  __m128 peaks[4];
  for (__m128& p : peaks)
    p = _mm_set1_ps(peak);
  __m128i nans = _mm_setzero_si128();
  const auto step = [&](const float* x, __m128& lanePeak, __m128i& laneBad) __attribute__((always_inline)) {
    const __m128i bits = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(x)), magnitudeMask);
    const __m128i nonFinite = _mm_cmpgt_epi32(bits, largestFinite);
    nans = _mm_or_si128(nans, _mm_cmpgt_epi32(bits, infinity));
    laneBad = _mm_sub_epi32(laneBad, nonFinite); // -1 per non-finite sample
    lanePeak = _mm_max_ps(lanePeak, _mm_castsi128_ps(_mm_andnot_si128(nonFinite, bits)));
  };
  while (i + 4 <= count)
  {
    // The counts per lane in 32 bits: at most 2^28 samples before they are added up.
    const size_t end = i + std::min<size_t>((count - i) & ~size_t{3}, size_t{1} << 28);
    __m128i bads[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    for (; i + 16 <= end; i += 16)
      for (int k = 0; k < 4; ++k)
        step(samples + i + 4 * k, peaks[k], bads[k]);
    for (; i < end; i += 4)
      step(samples + i, peaks[0], bads[0]);
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                    _mm_add_epi32(_mm_add_epi32(bads[0], bads[1]), _mm_add_epi32(bads[2], bads[3])));
    bad += static_cast<int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(peaks[0], peaks[1]), _mm_max_ps(peaks[2], peaks[3])));
  peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  anyNan = anyNan || _mm_movemask_epi8(nans) != 0;
#endif
  for (; i < count; ++i)
  {
    const float magnitude = std::fabs(samples[i]);
    if (magnitude <= std::numeric_limits<float>::max())
      peak = std::max(peak, magnitude);
    else
    {
      ++bad;
      anyNan = anyNan || std::isnan(magnitude);
    }
  }
  this->peak = peak;
  nonFinite += bad;
}

std::string SampleStats::Text() const
{
  char text[64];
  if (nonFinite > 0)
    std::snprintf(text, sizeof text, "%s, %lld non-finite sample%s", anyNan ? "nan" : "inf",
                  static_cast<long long>(nonFinite), nonFinite == 1 ? "" : "s");
  else if (peak > 0.0f)
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  else
    std::snprintf(text, sizeof text, "-inf dBFS");
  return text;
}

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
  mDeclaredFrames = mFrames;
  mRegular = S_ISREG(status.st_mode);
  if (HasFixedFrameSize(info.format) && mRegular)
    mDeclaredFrames = std::max(mDeclaredFrames, DeclaredWavFrames(standardInput ? "/dev/stdin" : path));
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
  // A pipe or FIFO whose length is not known for certain gets a header that
  // says so, since it can never be corrected.
  mStreaming = !exact && !mFile.Seekable();
  const std::vector<unsigned char> header = Header(expectedFrames);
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
