/*
 * Implements the velm-host command line: one dispatcher picks describe, render, editor or tone by
 * the first argument and hands the remaining arguments to that command's function. Each command
 * declares its options as OptionSpec entries whose lambdas fill local variables, and ParseOptions
 * applies them and returns the positional arguments. Render and editor then follow the same order:
 * refuse shared file paths, open the input and read any state file, load and register the plug-in
 * library, create one instance, load the state, apply --set values, open every output, do the
 * work, and commit all outputs together. Every failure is a HostError that RunVelmHost turns into
 * a message on standard error and exit code 2.
 */
#include "Commands.h"

#include "AudioFile.h"
#include "HostEditor.h"
#include "HostError.h"
#include "HostInstance.h"
#include "HostWindow.h"
#include "Json.h"
#include "OfflineRender.h"
#include "OutputFile.h"
#include "PluginLibrary.h"
#include "RealtimePlayer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <Win.h>
#include <stb_image_write.h>

#ifndef VELM_DEFAULT_PLUGIN
// Used whenever --plugin is not given; a build can override it by defining the macro before this
// point.
#define VELM_DEFAULT_PLUGIN "VELM.aaxplugin/Contents/x86_64-linux/VELM.so"
#endif

namespace vhost {

namespace {

// Bounds for the sample rate of an input file and of the tone command's --rate.
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 384000;
// Upper bound accepted for render --block; the lower bound is 1.
constexpr int kMaxBlockSize = 65536;
// Used by describe, and by editor when no --input supplies a file rate.
constexpr double kDescribeSampleRate = 48000.0;
// Screen scales of the displays the editor snapshot stands in for.
constexpr double kMinScreenScale = 0.5;
// Checked only by editor --scale, which refuses a value outside 0.5..4.
constexpr double kMaxScreenScale = 4.0;
// Waiting for the plug-in's 20 ms timer after a render.
constexpr int kTickWaitStepMs = 25;
// At most 500 / 25 = 20 pump calls are made before the snapshot is taken anyway.
constexpr int kMaxTickWaitMs = 500;
// The editor window's message loop: the longest wait for an event or a timer
// before the close request is looked at again.
constexpr int kWindowLoopWaitMs = 50;
// Block size for real-time playback in the editor window and for the render that feeds the
// snapshot.
constexpr int kRealtimeBlockSize = 512;
// The state chunk VELM saves: the editor's width, height and scale (12 bytes)
// and its fourteen parameter values as 64-bit floats.
constexpr size_t kStateChunkBytes = 124;

// Every synopsis starts with exactly two spaces and the command name, and its continuation and
// description lines are indented further; CommandUsage relies on this layout to cut out one
// command's part.
const char* const kUsage =
  "usage: velm-host COMMAND [OPTIONS]\n"
  "\n"
  "commands:\n"
  "  describe [--plugin PATH]\n"
  "      Registers the plug-in library and prints, as JSON, everything it described\n"
  "      and the host parameters of one instance initialised at 48 kHz.\n"
  "  render [--plugin PATH] [--load-state FILE] [--set \"NAME=VALUE\"]... [--block N] [--raw]\n"
  "         [--save-state FILE] INPUT.wav OUTPUT.wav\n"
  "      Renders a mono or stereo file through one instance at the file's rate, in\n"
  "      blocks of N frames (default 512), into a 32-bit float WAV file. --load-state\n"
  "      restores a saved state chunk first; --set then sets a host parameter by name,\n"
  "      VALUE in its unit. --save-state writes the state chunk after the last block.\n"
  "      The output is latency-compensated (aligned with the input, same length)\n"
  "      unless --raw is given. An INPUT or OUTPUT of - is standard input or output.\n"
  "  editor [--plugin PATH] [--set \"NAME=VALUE\"]... [--load-state FILE] [--input IN.wav]\n"
  "         [--save-state FILE]\n"
  "      Opens one instance's editor in a window on the X display named in DISPLAY\n"
  "      and runs until the window is closed. The state file (a saved chunk's data)\n"
  "      is restored and the settings are applied first; with --input the file is\n"
  "      played through the instance in real time, over and over, so that the\n"
  "      needle moves. --save-state writes the state chunk once the editor closed.\n"
  "  editor --snapshot OUT.png [--plugin PATH] [--scale S] [--set \"NAME=VALUE\"]...\n"
  "         [--load-state FILE] [--input IN.wav] [--save-state FILE]\n"
  "      Opens the editor off screen on a display of S pixels per point (default 1,\n"
  "      0.5..4) instead and writes what it shows as a PNG image; with --input the\n"
  "      file is rendered through the instance while the editor is open, so that\n"
  "      the needle shows the meter.\n"
  "  tone [--freq HZ] [--level DBFS] [--seconds S] [--rate HZ] [--channels N] OUTPUT.wav\n"
  "      Writes a sine test signal (default 1000 Hz, -12 dBFS, 1 s, 48000 Hz, 2 channels).\n"
  "\n"
  "  --help   prints this text (COMMAND --help: that command's part of it)\n";

// velm-host COMMAND --help: the command's lines of the text above, each
// synopsis as a usage line.
std::string CommandUsage(const std::string& command)
{
  // Collects the lines that belong to the command; it stays empty for a name that has no synopsis.
  std::string text;
  // True from a synopsis line of this command until the next synopsis line of any other; both
  // editor synopses therefore match.
  bool ours = false;
  std::istringstream lines(kUsage);
  for (std::string line; std::getline(lines, line);)
  {
    // A line is a synopsis when it is two spaces followed by a non-space, e.g. "  render [--plugin
    // PATH]...", while "         [--save-state FILE]" and the six-space description lines are not.
    const bool synopsis = line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ';
    // Comparing the name plus a space keeps a command from matching another whose name it
    // prefixes.
    if (synopsis)
      ours = line.compare(2, command.size() + 1, command + " ") == 0;
    if (ours)
      text += (synopsis ? "usage: velm-host " + line.substr(2) : line) + '\n';
  }
  // Falls back to the whole text when nothing matched.
  return text.empty() ? kUsage : text;
}

// Also accepts the short form -h.
bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Thrown by ParseOptions where the user asked for the command's synopsis.
struct HelpRequested
{
};

// One option of a command: its name, whether it takes a value, what it does.
struct OptionSpec
{
  const char* name;
  bool takesValue;
  std::function<void(const std::string& value)> apply;
};

// Linear search by exact name; returns nullptr for anything not declared, including positional
// arguments.
const OptionSpec* FindOption(const std::vector<OptionSpec>& specs, const std::string& arg)
{
  for (const OptionSpec& s : specs)
    if (arg == s.name)
      return &s;
  return nullptr;
}

// Applies the options in order; returns the other arguments. Throws
// HelpRequested, before any option is applied, where --help stands among them.
std::vector<std::string> ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs)
{
  // First pass only looks for --help, stepping over each declared option's value so that a value
  // spelled "--help" (as in --set --help) is not taken for the request; no option is applied yet,
  // so help never runs a lambda that could throw first.
  for (size_t i = 0; i < args.size(); ++i)
  {
    if (IsHelp(args[i]))
      throw HelpRequested{};
    const OptionSpec* option = FindOption(specs, args[i]);
    if (option && option->takesValue)
      ++i; // its value, whatever it reads
  }
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg = args[i];
    // An argument shorter than two characters, or not starting with '-', is positional; so "-"
    // alone passes through as a file name for standard input or output.
    if (arg.size() < 2 || arg[0] != '-')
    {
      positional.push_back(arg);
      continue;
    }
    const OptionSpec* option = FindOption(specs, arg);
    if (!option)
      throw HostError("unknown option " + arg);
    if (!option->takesValue)
    {
      // Flag options receive an empty string.
      option->apply({});
      continue;
    }
    if (i + 1 >= args.size())
      throw HostError("option " + arg + " needs a value");
    // Options are applied in command-line order, so a repeated option such as --plugin keeps its
    // last value while --set accumulates.
    option->apply(args[++i]);
  }
  return positional;
}

// A whole, finite number; throws HostError naming what.
double ParseNumber(const std::string& text, const std::string& what)
{
  // strtod reports range errors only through errno, so it is cleared before the call.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Rejects empty text, trailing characters (e.g. "3dB"), values out of double range, and inf or
  // nan, which strtod would otherwise accept.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    throw HostError(what + " \"" + text + "\" is not a number");
  return value;
}

int ParseInteger(const std::string& text, const std::string& what, long min, long max)
{
  errno = 0;
  char* end = nullptr;
  // Base 10 only, so "0x10" fails on its trailing characters.
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw HostError(what + " \"" + text + "\" is not a whole number");
  if (value < min || value > max)
    throw HostError(what + " " + text + " lies outside " + std::to_string(min) + ".." + std::to_string(max));
  return static_cast<int>(value);
}

std::string FourCharText(int32_t code)
{
  // Reinterpreted as unsigned so the shifts are well defined for codes with the top bit set.
  const auto value = static_cast<uint32_t>(code);
  std::string text;
  // Emits the most significant byte first, so 0x41424344 yields the bytes 0x41, 0x42, 0x43, 0x44
  // in that order.
  for (int shift = 24; shift >= 0; shift -= 8)
    text += static_cast<char>((value >> shift) & 0xFF);
  return text;
}

const char* TypeName(AAX_EParameterType type)
{
  switch (type)
  {
  case AAX_eParameterType_Bool: return "bool";
  case AAX_eParameterType_Int: return "int";
  case AAX_eParameterType_Double: return "double";
  }
  // Any type value the switch does not list is reported as "double" as well.
  return "double";
}

// The first bytes of the audio files libsndfile reads most often: such a
// file given as a state is a mistake, not a chunk to restore.
constexpr const char* kAudioMagic[] = {"RIFF", "RIFX", "RF64", "riff", "FORM", "fLaC",
                                       "OggS", ".snd", "caff", "ID3",  "NIST"};

// The whole of a state file as the plug-in saved it: 1 to kStateChunkBytes
// bytes; throws HostError naming the file and why it cannot be a state. A
// short one is restored as far as it goes, with a warning.
std::vector<unsigned char> ReadStateFile(const std::string& path)
{
  // stat runs first so that a missing path and a directory each get their own message before any
  // open is tried.
  struct stat status{};
  if (stat(path.c_str(), &status) != 0)
    throw HostError("state file " + path + " does not exist");
  if (S_ISDIR(status.st_mode))
    throw HostError("state file " + path + " is a directory");
  // access gives errno text for a permission failure, which the ifstream check below could not
  // report.
  if (access(path.c_str(), R_OK) != 0)
    throw HostError("state file " + path + " is not readable: " + std::strerror(errno));
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw HostError("state file " + path + " is not readable");
  // One byte more than a state holds tells a longer file (a FIFO has no size to look at).
  std::vector<unsigned char> data(kStateChunkBytes + 1);
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (file.bad())
    throw HostError("state file " + path + " is not readable");
  // After the read data holds exactly the bytes obtained, at most 125; a read that stops at end of
  // file sets failbit but not bad, so it is not an error.
  data.resize(static_cast<size_t>(file.gcount()));
  // Each magic string is compared only when the data is at least as long as it, so the three-byte
  // "ID3" works and a short state is not read past its end.
  const auto starts = [&](const char* magic) {
    return data.size() >= std::strlen(magic) && std::memcmp(data.data(), magic, std::strlen(magic)) == 0;
  };
  // The audio check comes before the size checks, so a WAV given by mistake is named as audio
  // rather than as too long.
  for (const char* magic : kAudioMagic)
    if (starts(magic))
      throw HostError("state file " + path + " is an audio file (it starts with \"" + magic +
                      "\"), not a saved state");
  if (data.empty())
    throw HostError("state file " + path + " is empty");
  // Holding all 125 bytes means the file is longer than a state; the exact size is quoted only for
  // regular files, since a pipe has none.
  if (data.size() > kStateChunkBytes)
    throw HostError("state file " + path + " holds " +
                    (S_ISREG(status.st_mode) ? std::to_string(status.st_size) + " bytes, more than the "
                                             : std::string("more than the ")) +
                    std::to_string(kStateChunkBytes) + " bytes of a saved state");
  // A file of 1 to 123 bytes is accepted and returned; only this warning marks it as short.
  if (data.size() < kStateChunkBytes)
    std::fprintf(stderr,
                 "velm-host: warning: state file %s holds %zu of the %zu bytes of a saved state; only the values it "
                 "holds whole are restored\n",
                 path.c_str(), data.size(), kStateChunkBytes);
  return data;
}

// Used by render and editor, which need an effect to instantiate; describe calls Register directly
// so that an empty description is still printed.
PluginLibrary::Registration RegisterOrFail(PluginLibrary& library)
{
  PluginLibrary::Registration registration = library.Register();
  if (registration.description.effects.empty())
    throw HostError("plug-in library " + library.Path() + " registered no effect (result " +
                    std::to_string(registration.description.result) + ")");
  return registration;
}

// The component whose input and output stems have the given channel count.
const ComponentRecord* FindComponent(const EffectRecord& effect, int channels)
{
  // Returns the first component whose input and output stems both carry the channel count, e.g. 2
  // for a stereo file; nullptr when none does.
  for (const ComponentRecord& component : effect.components)
    if (AAX_STEM_FORMAT_CHANNEL_COUNT(component.InputStem()) == channels &&
        AAX_STEM_FORMAT_CHANNEL_COUNT(component.OutputStem()) == channels)
      return &component;
  return nullptr;
}

void WriteEffect(JsonWriter& json, const EffectRecord& effect)
{
  json.BeginObject();
  json.Key("id").String(effect.id);
  json.Key("names").BeginArray();
  for (const std::string& name : effect.names)
    json.String(name);
  json.EndArray();
  json.Key("category").Int(effect.category);
  json.Key("create_procs").BeginArray();
  // Only the ids of the creation procedures are written, in the container's order.
  for (const auto& [id, proc] : effect.createProcs)
    json.Int(id);
  json.EndArray();
  json.Key("components").BeginArray();
  for (const ComponentRecord& component : effect.components)
  {
    json.BeginObject();
    json.Key("input_stem").Int(component.InputStem());
    json.Key("output_stem").Int(component.OutputStem());
    json.Key("manufacturer").String(FourCharText(component.Property(AAX_eProperty_ManufacturerID)));
    json.Key("product").String(FourCharText(component.Property(AAX_eProperty_ProductID)));
    json.Key("native_type").String(FourCharText(component.Property(AAX_eProperty_PlugInID_Native)));
    json.Key("audiosuite_type")
      .String(FourCharText(component.Property(AAX_eProperty_PlugInID_AudioSuite, AAX_CTypeID_None)));
    json.Key("properties").BeginObject();
    for (const auto& [number, value] : component.properties)
      json.Key(std::to_string(number)).Int(value);
    json.EndObject();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteParameters(JsonWriter& json, const std::vector<HostParameter>& parameters)
{
  json.BeginArray();
  for (const HostParameter& p : parameters)
  {
    json.BeginObject();
    json.Key("id").String(p.id);
    json.Key("name").String(p.name);
    json.Key("type").String(TypeName(p.info.mType));
    json.Key("default").Number(p.info.mDefault);
    json.Key("min").Number(p.info.mMin);
    json.Key("max").Number(p.info.mMax);
    json.Key("steps").Int(p.info.mNumSteps);
    json.Key("automatable").Bool(p.info.mAutomatable != 0);
    json.Key("unit").String(p.info.mUnit);
    json.EndObject();
  }
  json.EndArray();
}

std::string FormatNumber(double value)
{
  char text[32];
  // %g gives short forms such as "-24" or "0.5" for the range messages; 32 characters hold any
  // double in this format.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

struct Setting
{
  std::string name;
  std::string value;
};

// --set "NAME=VALUE".
Setting ParseSetting(const std::string& v)
{
  const size_t eq = v.find('=');
  // An empty name ("=3") is refused, but an empty value is left to ParseNumber to reject.
  if (eq == std::string::npos || eq == 0)
    throw HostError("--set needs \"NAME=VALUE\", not \"" + v + "\"");
  return {v.substr(0, eq), v.substr(eq + 1)};
}

// Every setting is checked before any is applied.
void ApplySettings(HostInstance& instance, const std::vector<Setting>& settings)
{
  // Collected first so that a bad setting anywhere in the list leaves the instance unchanged.
  std::vector<std::pair<const HostParameter*, double>> writes;
  for (const Setting& setting : settings)
  {
    const HostParameter* parameter = instance.FindParameterByName(setting.name);
    if (!parameter)
    {
      std::string names;
      for (const HostParameter& known : instance.Parameters())
        names += (names.empty() ? "\"" : ", \"") + known.name + "\"";
      throw HostError("unknown parameter \"" + setting.name + "\" (the parameters are " + names + ")");
    }
    const double value = ParseNumber(setting.value, "value of " + setting.name);
    const double min = parameter->info.mMin;
    const double max = parameter->info.mMax;
    // Range is checked in the parameter's own unit, before normalisation.
    if (value < min || value > max)
      throw HostError("value " + setting.value + " of " + setting.name + " lies outside " + FormatNumber(min) + ".." +
                      FormatNumber(max));
    // A switch or a stepped parameter takes whole values only.
    if (parameter->info.mType != AAX_eParameterType_Double && value != std::floor(value))
      throw HostError("value " + setting.value + " of " + setting.name +
                      (min == 0.0 && max == 1.0 ? " is not 0 or 1 (it is a switch)" : " is not a whole number"));
    // Maps the value linearly onto 0..1, e.g. 6 in -24..24 gives (6 + 24) / 48 = 0.625; a
    // parameter with max not above min is sent 0.
    writes.emplace_back(parameter, max > min ? (value - min) / (max - min) : 0.0);
  }
  // A refusal here can follow earlier writes from this loop that were already accepted.
  for (const auto& [parameter, normalized] : writes)
    if (instance.SetParameterNormalized(*parameter, normalized) != AAX_SUCCESS)
      throw HostError("the plug-in refused the value of " + parameter->name);
}

// A mono or stereo file at a rate the host runs, open to be read.
std::unique_ptr<AudioFileReader> OpenInputFile(const std::string& inputPath)
{
  auto input = std::make_unique<AudioFileReader>(inputPath);
  // Only one and two channels are accepted, matching the 1-1 and 2-2 components FindComponent
  // looks for.
  if (input->Channels() < 1 || input->Channels() > 2)
    throw HostError("input file " + inputPath + " has " + std::to_string(input->Channels()) +
                    " channels; only mono and stereo are rendered");
  if (input->SampleRate() < kMinSampleRate || input->SampleRate() > kMaxSampleRate)
    throw HostError("input file " + inputPath + " has sample rate " + std::to_string(input->SampleRate()) +
                    " Hz, outside " + std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
  return input;
}

// The files a command names, for the check that none is written over another.
class FileList
{
public:
  // Empty paths mean the option was not given and are left out; both adders return the list so
  // calls chain.
  FileList& Read(const std::string& path, const char* what)
  {
    if (!path.empty())
      mFiles.push_back({path, what, false});
    return *this;
  }
  FileList& Written(const std::string& path, const char* what)
  {
    if (!path.empty())
      mFiles.push_back({path, what, true});
    return *this;
  }
  // The shared-path check itself is done by RefuseSharedFiles over the entries gathered here.
  void RefuseShared() const { RefuseSharedFiles(mFiles); }

private:
  std::vector<NamedFile> mFiles;
};

void WriteBytes(OutputFile& file, const std::vector<unsigned char>& data) { file.Write(data.data(), data.size()); }

// The reader's warning as its own line, once the input has been read.
void PrintShortfall(const AudioFileReader& input)
{
  // Printed only after the whole input was consumed, since that is when any shortfall is known.
  const std::string warning = input.ShortfallWarning();
  if (!warning.empty())
    std::fprintf(stderr, "velm-host: warning: %s\n", warning.c_str());
}

const ComponentRecord& ComponentOrFail(const EffectRecord& effect, int channels)
{
  const ComponentRecord* component = FindComponent(effect, channels);
  if (!component)
    throw HostError("effect " + effect.id + " has no " + std::to_string(channels) + "-" + std::to_string(channels) +
                    " configuration");
  return *component;
}

} // namespace

int DescribeCommand(const std::vector<std::string>& args)
{
  // Only --plugin is accepted; any positional argument is an error.
  std::string pluginPath = VELM_DEFAULT_PLUGIN;
  const std::vector<std::string> rest =
    ParseOptions(args, {{"--plugin", true, [&](const std::string& v) { pluginPath = v; }}});
  if (!rest.empty())
    throw HostError("describe takes no argument \"" + rest.front() + "\"");

  PluginLibrary library(pluginPath);
  const PluginLibrary::Registration registration = library.Register();
  const Description& description = registration.description;

  std::vector<HostParameter> parameters;
  // Parameters are listed only when at least one effect with at least one component exists;
  // otherwise the "parameters" array is empty.
  if (!description.effects.empty() && !description.effects.front().components.empty())
  {
    const EffectRecord& effect = description.effects.front();
    // The instance uses the first effect's last component, at 48 kHz.
    HostInstance instance(effect, effect.components.back(), kDescribeSampleRate);
    parameters = instance.Parameters();
  }

  JsonWriter json;
  json.BeginObject();
  json.Key("result").Int(description.result);
  json.Key("bundle_names").BeginArray();
  for (const std::string& name : description.bundleNames)
    json.String(name);
  json.EndArray();
  json.Key("maker").String(description.maker);
  json.Key("version").Int(description.version);
  json.Key("asserts").BeginArray();
  for (const AssertRecord& report : registration.asserts)
  {
    json.BeginObject();
    json.Key("line").Int(report.line);
    json.Key("condition").String(report.condition);
    json.EndObject();
  }
  json.EndArray();
  json.Key("effects").BeginArray();
  for (const EffectRecord& effect : description.effects)
    WriteEffect(json, effect);
  json.EndArray();
  json.Key("parameters");
  WriteParameters(json, parameters);
  json.EndObject();
  // The JSON goes to standard output on one line, followed by a newline.
  std::printf("%s\n", json.Text().c_str());
  return 0;
}

int RenderCommand(const std::vector<std::string>& args)
{
  std::string pluginPath = VELM_DEFAULT_PLUGIN;
  std::vector<Setting> settings;
  // Default block size, replaced by --block within 1..65536.
  int blockSize = 512;
  bool raw = false;
  std::string loadStatePath, saveStatePath;

  const std::vector<OptionSpec> options = {
    {"--plugin", true, [&](const std::string& v) { pluginPath = v; }},
    {"--load-state", true, [&](const std::string& v) { loadStatePath = v; }},
    {"--save-state", true, [&](const std::string& v) { saveStatePath = v; }},
    {"--set", true, [&](const std::string& v) { settings.push_back(ParseSetting(v)); }},
    {"--block", true, [&](const std::string& v) { blockSize = ParseInteger(v, "block size", 1, kMaxBlockSize); }},
    {"--raw", false, [&](const std::string&) { raw = true; }},
  };
  const std::vector<std::string> files = ParseOptions(args, options);
  if (files.size() != 2)
    throw HostError("render needs INPUT.wav and OUTPUT.wav");
  const std::string& inputPath = files[0];
  const std::string& outputPath = files[1];

  // Paths are checked before any file is opened or the library is loaded, so a clash fails without
  // side effects.
  FileList()
    .Read(inputPath, "input file")
    .Read(loadStatePath, "state file")
    .Read(pluginPath, "plug-in library")
    .Written(outputPath, "output file")
    .Written(saveStatePath, "state file")
    .RefuseShared();

  // Input and state are read before the library is loaded, so a bad file is reported without
  // running plug-in code.
  const std::unique_ptr<AudioFileReader> input = OpenInputFile(inputPath);
  const std::vector<unsigned char> state = loadStatePath.empty() ? std::vector<unsigned char>{}
                                                                 : ReadStateFile(loadStatePath);

  PluginLibrary library(pluginPath);
  const PluginLibrary::Registration registration = RegisterOrFail(library);
  const EffectRecord& effect = registration.description.effects.front();
  // The component must match the input's channel count, and the instance runs at the file's own
  // rate.
  HostInstance instance(effect, ComponentOrFail(effect, input->Channels()), input->SampleRate());
  // The state first, so that every --set overrides it.
  if (!loadStatePath.empty())
    instance.LoadState(state);
  ApplySettings(instance, settings);

  // Every output is opened before the render, so that one that cannot be
  // written fails the command before the work; none replaces a file before all are complete.
  OutputFiles outputs;
  OutputFile& audioFile = outputs.Open(outputPath, "output file");
  // No state output is opened unless --save-state was given.
  OutputFile* stateFile = saveStatePath.empty() ? nullptr : &outputs.Open(saveStatePath, "state file");
  FloatWavWriter writer(audioFile, input->Channels(), input->SampleRate(), input->Frames(),
                        input->IsRegularFile());
  // The fourth argument is true unless --raw, asking for latency compensation.
  const RenderOutcome outcome = RenderOffline(instance, *input, blockSize, !raw, &writer);
  // Finished before the state is saved and before CommitAll, so the audio output is complete when
  // it is committed.
  writer.Finish();
  if (stateFile)
    WriteBytes(*stateFile, instance.SaveState());
  outputs.CommitAll();

  // The summary goes to standard error, so standard output stays free for a WAV written to "-".
  PrintShortfall(*input);
  std::fprintf(stderr, "frames %lld, rate %d Hz, channels %d, latency %d, peak in %s, peak out %s\n",
               static_cast<long long>(outcome.frames), input->SampleRate(), input->Channels(), outcome.latency,
               outcome.in.Text().c_str(), outcome.out.Text().c_str());
  return 0;
}

namespace {

// Opens the editor in a host window and runs the UI thread's message loop
// (the plug-in's timer, the editor's events and redraws) until the window is
// closed or the connection to the X server is lost; with input, plays it in
// real time meanwhile. Closes the editor. Returns whether the connection was lost.
bool RunEditorWindow(const EffectRecord& effect, HostInstance& instance, AudioFileReader* input)
{
  // The window is made at the editor's view size.
  EditorWindow editor(effect, instance, "VELM");
  // Declared after the editor so that it is destroyed first; playback exists only when an input
  // file was given.
  std::unique_ptr<RealtimePlayer> player;
  if (input)
    player = std::make_unique<RealtimePlayer>(instance, *input, kRealtimeBlockSize);
  // Each pump waits up to 50 ms, so a close request is seen within about that long.
  while (!editor.Window().CloseRequested())
    PumpMessages(kWindowLoopWaitMs);
  // Playback is stopped explicitly before the editor closes and before the result is read.
  player.reset();
  return editor.Window().ConnectionLost();
}

} // namespace

int EditorCommand(const std::vector<std::string>& args)
{
  std::string pluginPath = VELM_DEFAULT_PLUGIN;
  std::string snapshotPath;
  std::string statePath;
  std::string saveStatePath;
  std::string inputPath;
  // The default of one pixel per point; scaleGiven records whether --scale was used, since its
  // value alone cannot tell.
  double scale = 1.0;
  bool scaleGiven = false;
  std::vector<Setting> settings;
  const std::vector<OptionSpec> options = {
    {"--plugin", true, [&](const std::string& v) { pluginPath = v; }},
    {"--snapshot", true, [&](const std::string& v) { snapshotPath = v; }},
    {"--scale", true,
     [&](const std::string& v) {
       // Validated during option parsing, so an out-of-range scale fails before any file is
       // touched.
       scale = ParseNumber(v, "screen scale");
       if (scale < kMinScreenScale || scale > kMaxScreenScale)
         throw HostError("screen scale " + v + " lies outside " + FormatNumber(kMinScreenScale) + ".." +
                         FormatNumber(kMaxScreenScale));
       scaleGiven = true;
     }},
    {"--set", true, [&](const std::string& v) { settings.push_back(ParseSetting(v)); }},
    {"--load-state", true, [&](const std::string& v) { statePath = v; }},
    {"--save-state", true, [&](const std::string& v) { saveStatePath = v; }},
    {"--input", true, [&](const std::string& v) { inputPath = v; }},
  };
  const std::vector<std::string> rest = ParseOptions(args, options);
  if (!rest.empty())
    throw HostError("editor takes no argument \"" + rest.front() + "\"");
  // No --snapshot means a real window; a snapshot takes its scale from the option instead.
  const bool inWindow = snapshotPath.empty();
  if (inWindow && scaleGiven)
    throw HostError("--scale needs --snapshot (a window takes its display's scale)");

  FileList()
    .Read(inputPath, "input file")
    .Read(statePath, "state file")
    .Read(pluginPath, "plug-in library")
    .Written(snapshotPath, "snapshot")
    .Written(saveStatePath, "state file")
    .RefuseShared();

  std::unique_ptr<AudioFileReader> input;
  if (!inputPath.empty())
    input = OpenInputFile(inputPath);
  const std::vector<unsigned char> state = statePath.empty() ? std::vector<unsigned char>{} : ReadStateFile(statePath);

  PluginLibrary library(pluginPath);
  const PluginLibrary::Registration registration = RegisterOrFail(library);
  const EffectRecord& effect = registration.description.effects.front();
  // Without an input the instance is stereo at 48 kHz; with one it follows the file's channels and
  // rate.
  const int channels = input ? input->Channels() : 2;
  HostInstance instance(effect, ComponentOrFail(effect, channels),
                        input ? static_cast<double>(input->SampleRate()) : kDescribeSampleRate);
  // As in render, the state loads before the settings, so --set overrides it.
  if (!statePath.empty())
    instance.LoadState(state);
  ApplySettings(instance, settings);

  OutputFiles outputs;
  // A snapshot output is opened only in off-screen mode; the else branch below is the only user of
  // it.
  OutputFile* snapshotFile = inWindow ? nullptr : &outputs.Open(snapshotPath, "snapshot");
  OutputFile* stateFile = saveStatePath.empty() ? nullptr : &outputs.Open(saveStatePath, "state file");

  // Stays empty in window mode, so the final fputs prints nothing there.
  char summary[96] = "";
  bool connectionLost = false;
  if (inWindow)
    connectionLost = RunEditorWindow(effect, instance, input.get());
  else
  {
    HostEditor editor(effect, instance, static_cast<float>(scale));
    if (input)
    {
      // Rendered with no writer and without compensation; only the effect on the instance's meter
      // matters here.
      RenderOffline(instance, *input, kRealtimeBlockSize, false, nullptr);
      // One tick of the plug-in's timer moves the last meter value to the needle.
      for (int waited = 0; waited < kMaxTickWaitMs && PumpMessages(kTickWaitStepMs) == 0;
           waited += kTickWaitStepMs)
      {
      }
    }
    const ViewPixels view = editor.Snapshot();
    std::vector<unsigned char> png;
    // A captureless lambda converts to the plain function pointer stb expects; it appends each
    // encoded piece to the vector passed as context.
    const auto append = [](void* context, void* data, int size) {
      auto* bytes = static_cast<unsigned char*>(data);
      static_cast<std::vector<unsigned char>*>(context)->insert(
        static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
    };
    // Four bytes per pixel, RGBA, with a row stride of width * 4 bytes.
    if (!stbi_write_png_to_func(append, &png, view.width, view.height, 4, view.rgba.data(), view.width * 4))
      snapshotFile->Fail("the image could not be encoded");
    WriteBytes(*snapshotFile, png);
    std::snprintf(summary, sizeof summary, "editor %d x %d pixels at screen scale %g\n", view.width, view.height,
                  scale);
  }
  // The editor has closed: the state holds the size and scale it closed at.
  if (stateFile)
    WriteBytes(*stateFile, instance.SaveState());
  // Outputs are committed before the lost-connection error is raised.
  outputs.CommitAll();
  // The state is saved all the same: only the window went with the server.
  if (connectionLost)
    throw HostError("lost the connection to the X display; the editor closed");
  // Only the off-screen render reads the input through once; looped playback has no single end to
  // report on.
  if (input && !inWindow)
    PrintShortfall(*input);
  std::fputs(summary, stderr);
  return 0;
}

int ToneCommand(const std::vector<std::string>& args)
{
  double frequency = 1000.0;
  double levelDb = -12.0;
  double seconds = 1.0;
  int sampleRate = 48000;
  int channels = 2;
  const std::vector<std::string> files = ParseOptions(
    args, {
            {"--freq", true, [&](const std::string& v) { frequency = ParseNumber(v, "frequency"); }},
            {"--level", true, [&](const std::string& v) { levelDb = ParseNumber(v, "level"); }},
            {"--seconds", true, [&](const std::string& v) { seconds = ParseNumber(v, "duration"); }},
            {"--rate", true,
             [&](const std::string& v) { sampleRate = ParseInteger(v, "sample rate", kMinSampleRate, kMaxSampleRate); }},
            {"--channels", true, [&](const std::string& v) { channels = ParseInteger(v, "channel count", 1, 2); }},
          });
  if (files.size() != 1)
    throw HostError("tone needs OUTPUT.wav");
  // Written as a negation so that a NaN could not pass; the bound is half the rate, e.g. below
  // 24000 Hz at 48 kHz.
  if (!(frequency > 0.0 && frequency < sampleRate / 2.0))
    throw HostError("frequency must lie between 0 and half the sample rate");
  if (levelDb > 0.0)
    throw HostError("level must not exceed 0 dBFS");
  // Caps the duration at 600 s; for example 1 s at 48000 Hz gives llround(48000) = 48000 frames.
  if (!(seconds > 0.0 && seconds <= 600.0))
    throw HostError("duration must lie between 0 and 600 seconds");

  OutputFiles outputs;
  const auto frames = static_cast<int64_t>(std::llround(seconds * sampleRate));
  FloatWavWriter writer(outputs.Open(files[0], "output file"), channels, sampleRate, frames, true);
  // Converts dBFS to linear amplitude: -12 dB gives 10^(-0.6), about 0.251.
  const double amplitude = std::pow(10.0, levelDb / 20.0);
  // Frames are generated in interleaved stretches of 8192, so 48000 frames are five full stretches
  // plus one of 7040.
  constexpr int64_t kStretchFrames = 8192;
  std::vector<float> stretch(static_cast<size_t>(kStretchFrames * channels));
  for (int64_t start = 0; start < frames; start += kStretchFrames)
  {
    const int64_t n = std::min(kStretchFrames, frames - start);
    for (int64_t i = 0; i < n; ++i)
    {
      // The phase comes from the absolute frame index start + i, so the sine runs on unbroken
      // across stretch boundaries.
      const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(start + i) / sampleRate;
      const auto sample = static_cast<float>(amplitude * std::sin(phase));
      for (int c = 0; c < channels; ++c)
        stretch[static_cast<size_t>(i * channels + c)] = sample;
    }
    writer.Write(stretch.data(), n);
  }
  writer.Finish();
  outputs.CommitAll();
  return 0;
}

int RunVelmHost(int argc, char** argv)
{
  // Skips the program name and the command; with no command, begin and end are both argv + argc
  // and the list is empty.
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  // Installed before any command runs, so it covers every command's work.
  InstallTerminationCleanup();
  try
  {
    // "help", "--help" and "-h" as the command print the whole text; "COMMAND --help" reaches the
    // HelpRequested handler instead.
    if (IsHelp(command) || command == "help")
    {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (command == "describe")
      return DescribeCommand(args);
    if (command == "render")
      return RenderCommand(args);
    if (command == "editor")
      return EditorCommand(args);
    if (command == "tone")
      return ToneCommand(args);
    throw HostError(command.empty() ? "no command given (velm-host --help lists them)"
                                    : "unknown command \"" + command + "\" (velm-host --help lists them)");
  }
  catch (const HelpRequested&)
  {
    // Only known commands reach ParseOptions, so command here always names a synopsis in the usage
    // text.
    std::fputs(CommandUsage(command).c_str(), stdout);
    return 0;
  }
  catch (const std::exception& error)
  {
    std::fprintf(stderr, "velm-host: %s\n", error.what());
    // Every error exits with 2, help and success with 0.
    return 2;
  }
}

} // namespace vhost
