// velm-host as a user runs it: the plug-in library's exports, its
// description, rendering that lines up with the input, and every error.

#include "HostTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using namespace velm_test;

// One run of the executable: its exit status (-1 when it did not exit normally) and all it wrote
// to standard output and standard error.
struct Result
{
  int status;
  std::string out;
  std::string err;
};

// A sound file held in memory; format keeps libsndfile's format word as read, so a test can check
// the container and sample type of an output.
struct Audio
{
  int channels = 0;
  int rate = 0;
  int format = 0;
  std::vector<float> samples; // interleaved
  // A zero channel count, as a failed ReadWav leaves it, gives 0 frames instead of dividing by
  // zero.
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Writes 32-bit float WAV unless another libsndfile format is given; an ASSERT inside this void
// helper ends only the helper, so the calling test goes on after a failed open.
void WriteWav(const fs::path& path, const Audio& audio, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
  SF_INFO info{};
  info.channels = audio.channels;
  info.samplerate = audio.rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.Frames()));
  sf_close(file);
}

// A file that cannot be opened adds a test failure and returns an Audio with 0 channels and no
// samples, which callers then see as 0 frames.
Audio ReadWav(const fs::path& path)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Audio audio;
  if (!file)
  {
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return audio;
  }
  audio.channels = info.channels;
  audio.rate = info.samplerate;
  audio.format = info.format;
  // frames times channels floats, interleaved as libsndfile delivers them.
  audio.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

// Every channel carries the same sine. The level becomes a linear amplitude, e.g. -12 dB gives
// 10^(-0.6), about 0.251; the frame count truncates seconds * rate, so 0.1 s at 48000 Hz gives
// 4800 frames.
Audio Sine(double frequency, double levelDb, int channels, int rate, double seconds)
{
  Audio audio;
  audio.channels = channels;
  audio.rate = rate;
  const double amplitude = std::pow(10.0, levelDb / 20.0);
  const auto frames = static_cast<size_t>(seconds * rate);
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      audio.samples.push_back(
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate)));
  return audio;
}

class VelmHost : public ::testing::Test
{
protected:
  // mkdtemp replaces the XXXXXX in pattern in place, so each test gets a fresh folder of its own;
  // TearDown removes it with all it holds.
  void SetUp() override
  {
    char pattern[] = "/tmp/velm-host-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs in folder where one is given.
  Result Run(const std::vector<std::string>& args, const fs::path& folder = {})
  {
    // With a folder the command first changes into it, so relative names among args, such as a
    // state file named without a folder, resolve there.
    std::string command = (folder.empty() ? "" : "cd " + Quote(folder) + " && ") + Quote(VELM_HOST_EXE);
    for (const std::string& arg : args)
      command.append(" ").append(Quote(arg));
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    // Both outputs go to files in the test folder and standard input comes from /dev/null, so the
    // program never waits on the terminal.
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status: WEXITSTATUS is the exit code only after a normal exit;
    // death by a signal becomes -1, which no expected status matches.
    Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    // The capture files are removed before returning so that Files() never sees them when
    // comparing the folder before and after a run.
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  // The files in the test folder, for a check that an error leaves none behind.
  std::set<std::string> Files() const
  {
    // Only the names directly inside the folder, not inside subfolders.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.insert(entry.path().filename());
    return names;
  }

  fs::path dir;
};

TEST_F(VelmHost, LibraryExportsExactlyTheSevenEntryPoints)
{
  const fs::path listing = dir / "nm.txt";
  const std::string command =
    "nm -D --defined-only " + Quote(VELM_PLUGIN_PATH) + " >" + Quote(listing) + " 2>/dev/null";
  // nm -D --defined-only lists the dynamic symbols the library defines; the listing must succeed
  // before it is read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::set<std::string> symbols;
  std::istringstream lines(ReadFile(listing));
  for (std::string line; std::getline(lines, line);)
  {
    std::istringstream fields(line);
    std::string address, type, name;
    // Only lines that split into address, type and name add a symbol; others are skipped.
    if (fields >> address >> type >> name)
      symbols.insert(name);
  }
  // Set equality: one extra exported symbol, or one missing, fails the test.
  EXPECT_EQ(symbols, (std::set<std::string>{"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                            "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"}));
}

TEST_F(VelmHost, DescribePrintsTheRegistrationAndTheHostParameters)
{
  const Result r = Run({"describe"}); // the built library is the default
  ASSERT_EQ(r.status, 0) << r.err;
  std::string json;
  // Whitespace is dropped so the expected JSON fragments below need not follow the program's
  // indentation or line breaks.
  for (char c : r.out)
    if (!std::isspace(static_cast<unsigned char>(c)))
      json += c;

  EXPECT_THAT(json, HasSubstr(R"({"result":0,"bundle_names":["VELM"],"maker":"MarrowTonefield",)"
                              R"("version":393216,"asserts":[],"effects":[{"id":"com.marrowtonefield.aax.VELM",)"
                              R"("names":["VELM"],"category":1,"create_procs":[0,1],"components":[)"));
  // Each component is matched as a complete object, closing braces included, so an added or
  // dropped property fails the match.
  EXPECT_THAT(json, HasSubstr(R"({"input_stem":1,"output_stem":1,"manufacturer":"Mrwt","product":"Vel1",)"
                              R"("native_type":"IEF1","audiosuite_type":"IEA1","properties":{"11":1299347316,)"
                              R"("12":1449487409,"13":1229276721,"14":1229275441,"51":1,"52":1,"56":0,"60":1,)"
                              R"("306":1}})"));
  EXPECT_THAT(json, HasSubstr(R"({"input_stem":65538,"output_stem":65538,"manufacturer":"Mrwt","product":"Vel1",)"
                              R"("native_type":"IEF2","audiosuite_type":"IEA2","properties":{"11":1299347316,)"
                              R"("12":1449487409,"13":1229276722,"14":1229275442,"51":65538,"52":65538,"56":0,)"
                              R"("60":1,"306":1}})"));
  // The framework's own bypass first, then "1".."13"; no "14" for the meter.
  EXPECT_THAT(json, HasSubstr(R"("parameters":[{"id":"MasterBypass","name":"MasterBypass","type":"bool",)"
                              R"("default":0,"min":0,"max":1,"steps":2,"automatable":true,"unit":""},)"
                              R"({"id":"1","name":"Input","type":"double","default":0,"min":-15,"max":15,)"
                              R"("steps":128,"automatable":true,"unit":"dB"})"));
  EXPECT_THAT(json, HasSubstr(R"({"id":"6","name":"HighMidFrequency","type":"double","default":5,"min":1,)"
                              R"("max":15,"steps":128,"automatable":true,"unit":"kHz"})"));
  EXPECT_THAT(json, HasSubstr(R"({"id":"13","name":"Oversampling","type":"int","default":0,"min":0,"max":1,)"
                              R"("steps":128,"automatable":true,"unit":""}]})"));
  // The meter's id must appear nowhere in the output.
  EXPECT_THAT(json, ::testing::Not(HasSubstr(R"("id":"14")")));
}

// At unity settings a 1 kHz sine at -12 dBFS comes out as the same sine,
// aligned and of the same length, whatever latency the plug-in reports. The
// tolerance leaves room for the real chain: its 2 Hz high-pass turns this
// sine by about 0.004 rad (about 1e-3 at this level) and the saturator bends
// its peaks by about 5e-4; a misalignment of a single frame would give 0.033.
TEST_F(VelmHost, RenderAtUnitySettingsGivesTheSameSineAligned)
{
  struct Case
  {
    int channels;
    int rate;
    int block;
  };
  // Block 37 leaves 33 frames over at 44100 frames (37 * 1191 = 44067) and 4096 leaves part of a
  // block at 96000, so both end on a partial block; 512 at 48000 does too.
  for (const Case& c : {Case{2, 48000, 512}, Case{1, 44100, 37}, Case{2, 96000, 4096}})
  {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.rate) + " Hz, block " +
                 std::to_string(c.block));
    const Audio input = Sine(1000.0, -12.0, c.channels, c.rate, 1.0);
    WriteWav(dir / "in.wav", input);
    const Result r = Run({"render", "--block", std::to_string(c.block), (dir / "in.wav").string(),
                          (dir / "out.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The report on standard error carries the frame count and the input's peak level.
    EXPECT_THAT(r.err, HasSubstr("frames " + std::to_string(input.Frames())));
    EXPECT_THAT(r.err, HasSubstr("peak in -12.00 dBFS"));

    const Audio output = ReadWav(dir / "out.wav");
    EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(output.channels, input.channels);
    EXPECT_EQ(output.rate, input.rate);
    ASSERT_EQ(output.Frames(), input.Frames());
    // rate / 10 frames times the channel count of interleaved samples, e.g. 4800 * 2 = 9600 at
    // 48000 Hz stereo; only samples from there on are compared.
    const size_t settle = static_cast<size_t>(c.rate / 10) * static_cast<size_t>(c.channels); // 0.1 s
    double worst = 0.0;
    for (size_t i = settle; i < input.samples.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(output.samples[i]) - input.samples[i]));
    EXPECT_LT(worst, 2e-3);
  }
}

TEST_F(VelmHost, RawOutputIsTheInputDelayedByTheReportedLatency)
{
  const Audio input = Sine(1000.0, -12.0, 2, 48000, 0.5);
  WriteWav(dir / "in.wav", input);
  const Result r = Run({"render", "--raw", (dir / "in.wav").string(), (dir / "raw.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch match;
  // The latency comes from the program's report; without one the test stops here instead of
  // comparing at a wrong offset.
  ASSERT_TRUE(std::regex_search(r.err, match, std::regex("latency (\\d+)"))) << r.err;
  const size_t latency = std::stoul(match[1]);

  const Audio raw = ReadWav(dir / "raw.wav");
  ASSERT_EQ(raw.Frames(), input.Frames());
  double worst = 0.0;
  // Output frame n + latency is compared with input frame n from frame 4800 (0.1 s) on; the last
  // latency input frames have no counterpart in an output of the same length.
  for (size_t n = 4800; n + latency < input.Frames(); ++n)
    for (size_t ch = 0; ch < 2; ++ch)
      worst = std::max(worst, std::fabs(static_cast<double>(raw.samples[(n + latency) * 2 + ch]) -
                                        input.samples[n * 2 + ch]));
  EXPECT_LT(worst, 2e-3);
}

TEST_F(VelmHost, SettingsAreAppliedThroughTheHostPath)
{
  // The framework's own bypass copies the input, delayed by the latency that compensation removes.
  const Audio input = Sine(440.0, -6.0, 1, 48000, 0.25);
  WriteWav(dir / "in.wav", input);
  const Result r = Run({"render", "--set", "Master Bypass=1", "--set", "High Mid Frequency=7.5", "--set",
                        "Low Gain=-15", (dir / "in.wav").string(), (dir / "out.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Audio output = ReadWav(dir / "out.wav");
  // Exact equality, not a tolerance: the low gain and frequency set alongside the bypass must
  // leave no trace in any sample.
  EXPECT_EQ(output.samples, input.samples);
}

// The whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> ReadBytes(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Value number index of a saved state: 8 little-endian bytes after the 12-byte editor block, so
// index 0 starts at byte 12 and index 12 at 12 + 96 = 108; at() throws if the state is shorter.
double StoredValue(const std::vector<unsigned char>& state, size_t index)
{
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i)
    bits |= static_cast<uint64_t>(state.at(12 + 8 * index + i)) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Where the Input and Oversampling values sit among the stored values.
constexpr size_t kInputIndex = 0, kOversamplingIndex = 12;

TEST_F(VelmHost, StateIsSavedAfterTheLastBlockAndRestoredBeforeTheSettings)
{
  WriteWav(dir / "in.wav", Sine(1000.0, -12.0, 2, 48000, 0.25));
  const std::string in = (dir / "in.wav").string();
  Result r = Run({"render", "--set", "Input=6", "--set", "Oversampling=1", "--save-state", (dir / "a.state").string(),
                  in, (dir / "a.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<unsigned char> a = ReadBytes(dir / "a.state");
  ASSERT_EQ(a.size(), 124u);
  EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 12), std::vector<unsigned char>(12, 0)); // no editor
  EXPECT_EQ(StoredValue(a, kInputIndex), 6.0);
  EXPECT_EQ(StoredValue(a, kOversamplingIndex), 1.0);
  // The same latency is expected again after the restore below.
  EXPECT_THAT(r.err, HasSubstr("latency 80"));

  // Restored, the same state renders the same audio and saves the same bytes.
  r = Run({"render", "--load-state", (dir / "a.state").string(), "--save-state", (dir / "b.state").string(), in,
           (dir / "b.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("latency 80"));
  // Byte-for-byte equal state and sample-for-sample equal audio show the restore brought back
  // every value the first run saved.
  EXPECT_EQ(ReadBytes(dir / "b.state"), a);
  EXPECT_EQ(ReadWav(dir / "b.wav").samples, ReadWav(dir / "a.wav").samples);

  // --set comes after the state and overrides it; the rest of the state stays.
  r = Run({"render", "--load-state", (dir / "a.state").string(), "--set", "Input=-3", "--save-state",
           (dir / "c.state").string(), in, (dir / "c.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<unsigned char> c = ReadBytes(dir / "c.state");
  EXPECT_EQ(StoredValue(c, kInputIndex), -3.0);
  // Oversampling keeps the loaded 1 while Input takes the --set value.
  EXPECT_EQ(StoredValue(c, kOversamplingIndex), 1.0);
}

// A short state restores the values it holds whole, with a warning; an empty
// or a longer file, or an audio file, cannot be a saved state and is refused.
TEST_F(VelmHost, ShortStateFilesAreAppliedOthersRefused)
{
  WriteWav(dir / "in.wav", Sine(1000.0, -12.0, 1, 48000, 0.1));
  const std::string in = (dir / "in.wav").string();
  const std::string out = (dir / "out.wav").string();
  ASSERT_EQ(Run({"render", "--save-state", (dir / "fresh.state").string(), in, out}).status, 0);
  ASSERT_EQ(Run({"render", "--set", "Low Gain=-4.5", "--save-state", (dir / "moved.state").string(), in, out}).status, 0);
  const std::vector<unsigned char> fresh = ReadBytes(dir / "fresh.state");
  const std::vector<unsigned char> moved = ReadBytes(dir / "moved.state");

  // Cut inside the values: only the complete ones are restored, here none of the moved one.
  std::ofstream(dir / "short.state", std::ios::binary)
    .write(reinterpret_cast<const char*>(moved.data()), 12 + 8 * 2 + 3);
  // One extra byte makes 125, one past the size of a saved state.
  std::vector<unsigned char> longer = moved;
  longer.push_back(0xff);
  std::ofstream(dir / "long.state", std::ios::binary)
    .write(reinterpret_cast<const char*>(longer.data()), static_cast<std::streamsize>(longer.size()));
  // Constructing the stream and dropping it leaves an empty file.
  std::ofstream(dir / "empty.state", std::ios::binary);
  // The FLAC signature and 30 zero bytes make 34 bytes, fewer than a state, so the refusal must
  // come from the leading bytes and not from the size.
  std::ofstream(dir / "tiny.flac", std::ios::binary) << "fLaC" << std::string(30, '\0');

  struct Case
  {
    const char* file;
    int status;
    const char* message;
    const std::vector<unsigned char>* expected; // the state saved after the render
  };
  // short.state holds 12 + 8 * 2 + 3 = 31 bytes; the Low Gain value lies past them, so the render
  // saves the same state as a fresh one.
  const Case cases[] = {
    {"short.state", 0, "warning: state file short.state holds 31 of the 124 bytes of a saved state", &fresh},
    {"moved.state", 0, "", &moved},
    {"long.state", 2, "state file long.state holds 125 bytes, more than the 124 bytes of a saved state", nullptr},
    {"empty.state", 2, "state file empty.state is empty", nullptr},
    {"in.wav", 2, "state file in.wav is an audio file (it starts with \"RIFF\"), not a saved state", nullptr},
    {"tiny.flac", 2, "state file tiny.flac is an audio file (it starts with \"fLaC\")", nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    // Removed before each case so a saved.state left by the previous case cannot pass for this
    // one's.
    fs::remove(dir / "saved.state");
    // Run inside the test folder so the bare names in the arguments, and the names the messages
    // quote, refer to files there.
    const Result r = Run({"render", "--load-state", c.file, "--save-state", "saved.state", in, out}, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    if (c.expected)
      EXPECT_EQ(ReadBytes(dir / "saved.state"), *c.expected);
    else
    {
      // A refused state file gives exactly one line on standard error and no state is written.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(dir / "saved.state"));
    }
  }
}

TEST_F(VelmHost, ToneWritesTheTestSignal)
{
  const Result r = Run({"tone", "--freq", "500", "--level", "-6", "--seconds", "0.5", "--rate", "44100",
                        "--channels", "1", (dir / "tone.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Audio tone = ReadWav(dir / "tone.wav");
  const Audio expected = Sine(500.0, -6.0, 1, 44100, 0.5);
  EXPECT_EQ(tone.rate, 44100);
  ASSERT_EQ(tone.samples.size(), expected.samples.size());
  // Each sample must lie within 1e-6 of the sine computed here; the index is printed and the first
  // miss ends the test.
  for (size_t i = 0; i < tone.samples.size(); ++i)
    ASSERT_NEAR(tone.samples[i], expected.samples[i], 1e-6) << i;
}

// --help, alone or after a command (wherever it stands among the options),
// prints the synopsis on standard output and exits 0.
TEST_F(VelmHost, HelpPrintsTheSynopsis)
{
  struct Case
  {
    std::vector<std::string> args;
    std::vector<const char*> shown;
  };
  // In the third case -h stands after an option and before an input name that does not exist in
  // the current folder, so status 0 and empty standard error show help is taken before any
  // rendering.
  const Case cases[] = {
    {{"--help"}, {"describe", "render", "editor", "tone"}},
    {{"render", "--help"}, {"usage: velm-host render [--plugin PATH]", "--save-state FILE] INPUT.wav OUTPUT.wav"}},
    {{"render", "--set", "Input=3", "-h", "in.wav"}, {"usage: velm-host render"}},
    {{"describe", "--help"}, {"usage: velm-host describe [--plugin PATH]"}},
    {{"editor", "--help"}, {"usage: velm-host editor [--plugin PATH]", "usage: velm-host editor --snapshot OUT.png"}},
    {{"tone", "--seconds", "2", "--help"}, {"usage: velm-host tone [--freq HZ]"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* text : c.shown)
      EXPECT_THAT(r.out, HasSubstr(text));
  }
  // A command's help covers only that command: render's text must not mention tone.
  EXPECT_THAT(Run({"render", "--help"}).out, ::testing::Not(HasSubstr("tone")));
}

// A plug-in named without a folder is the file in the current folder, not one
// on the library search path.
TEST_F(VelmHost, PluginPathWithoutFolderIsInTheCurrentFolder)
{
  // The link gives the library a bare name in the test folder, the only place the program can find
  // it under that name when run from there.
  fs::create_symlink(VELM_PLUGIN_PATH, dir / "P.so");
  const Result r = Run({"describe", "--plugin", "P.so"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // Here the output's own spacing is kept, a space after the colon, unlike the whitespace-stripped
  // match of the describe test.
  EXPECT_THAT(r.out, HasSubstr("\"maker\": \"Marrow Tonefield\""));
}

TEST_F(VelmHost, EveryErrorExitsWithStatusTwoAndLeavesNoOutput)
{
  const std::string in = (dir / "in.wav").string();
  const std::string out = (dir / "out.wav").string();
  WriteWav(in, Sine(1000.0, -12.0, 2, 48000, 0.1));
  // Three channels, for the channel-count refusal.
  Audio three = Sine(1000.0, -12.0, 3, 48000, 0.1);
  WriteWav(dir / "three.wav", three);
  // A mono file at 4000 Hz, for the sample-rate refusal.
  WriteWav(dir / "slow.wav", Sine(100.0, -12.0, 1, 4000, 0.1));
  // Text under a .wav name, to be refused by its content.
  std::ofstream(dir / "text.wav") << "not audio\n";
  // A folder named like a WAV file, refused both as input and as a state file.
  fs::create_directory(dir / "folder.wav");
  // The folder's names before any case; every refused run must leave exactly these.
  const std::set<std::string> before = Files();

  struct Case
  {
    std::vector<std::string> args;
    const char* message;
  };
  // The block size is accepted from 1 to 65536: 0 and 65537 lie just outside each end, and 12x
  // fails as not whole; --load-state last on the line must be reported as lacking a value.
  const Case cases[] = {
    {{}, "no command"},
    {{"bogus"}, "unknown command \"bogus\""},
    {{"render", "--frob", in, out}, "unknown option --frob"},
    {{"describe", "--frob"}, "unknown option --frob"},
    {{"render", in}, "needs INPUT.wav and OUTPUT.wav"},
    {{"render", (dir / "missing.wav").string(), out}, "does not exist"},
    {{"render", (dir / "folder.wav").string(), out}, "is a directory"},
    {{"render", (dir / "text.wav").string(), out}, "is not an audio file"},
    {{"render", (dir / "three.wav").string(), out}, "has 3 channels"},
    {{"render", (dir / "slow.wav").string(), out}, "sample rate 4000 Hz"},
    {{"render", "--set", "Treble=3", in, out},
     "unknown parameter \"Treble\" (the parameters are \"Master Bypass\", \"Input\", \"Output\", \"Low Gain\","},
    {{"render", "--set", "Bypass=0.3", in, out}, "value 0.3 of Bypass is not 0 or 1"},
    {{"render", "--set", "Low Gain", in, out}, "--set needs \"NAME=VALUE\""},
    {{"render", "--set", "Low Gain=loud", in, out}, "is not a number"},
    {{"render", "--set", "Low Gain=15.5", in, out}, "lies outside -15..15"},
    {{"render", "--set", "High Mid Frequency=0.5", in, out}, "lies outside 1..15"},
    {{"render", "--block", "0", in, out}, "block size 0 lies outside 1..65536"},
    {{"render", "--block", "65537", in, out}, "block size 65537 lies outside 1..65536"},
    {{"render", "--block", "12x", in, out}, "is not a whole number"},
    {{"render", "--load-state", (dir / "missing.state").string(), in, out}, "missing.state does not exist"},
    {{"render", "--load-state", (dir / "folder.wav").string(), in, out}, "is a directory"},
    {{"render", "--load-state", in, "--load-state"}, "option --load-state needs a value"},
    {{"render", "--save-state", (dir / "no" / "such.state").string(), in, out}, "cannot write state file"},
    {{"render", "--plugin", (dir / "none.so").string(), in, out}, "cannot load plug-in library"},
    {{"render", "--plugin", VELM_NOT_A_PLUGIN_PATH, in, out}, "exports no entry points"},
    {{"describe", "--plugin", VELM_NOT_A_PLUGIN_PATH}, "exports no entry points"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // Exactly one newline: each error is a single line on standard error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Checked after every case, so a failure found late, such as an unwritable state file after
    // rendering, must not leave out.wav behind.
    EXPECT_EQ(Files(), before);
  }
}

} // namespace
