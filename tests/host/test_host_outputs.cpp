// velm-host and the user's files: an output that is an input, a failure late
// in a command, targets that are read-only, folders, devices, FIFOs, pipes or
// symbolic links, a full disk, a signal in the middle of a render, long
// names, truncated input and non-finite output. Each case runs in a fixture
// folder of its own; a failing command must leave its folder as it was.

#include "HostTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using namespace velm_test;

void WriteBytes(const fs::path& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteWav(const fs::path& path, int channels, const std::vector<float>& samples)
{
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = 48000;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels)));
  sf_close(file);
}

std::vector<float> Sine(int channels, size_t frames)
{
  std::vector<float> samples;
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<float>(0.25 * std::sin(0.05 * static_cast<double>(n))));
  return samples;
}

struct Audio
{
  int channels = 0;
  int64_t frames = -1; // -1: not readable
  std::vector<float> samples;
};

Audio ReadWav(const fs::path& path)
{
  SF_INFO info{};
  Audio audio;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return audio;
  audio.channels = info.channels;
  audio.frames = info.frames;
  audio.samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

// Everything in a folder: a file's bytes, a link's target, or its kind.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
  {
    const std::string name = fs::relative(entry.path(), folder).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status))
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (fs::is_regular_file(status))
      tree[name] = ReadFile(entry.path());
    else
      tree[name] = fs::is_directory(status) ? "folder" : "special";
  }
  return tree;
}

bool HasTemporary(const fs::path& folder)
{
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().rfind(".velm-host-", 0) == 0)
      return true;
  return false;
}

bool MakeFullDevice(const fs::path& path)
{
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; // Linux's full device: writes fail with ENOSPC
}

int Shell(const std::string& script)
{
  const int raw = std::system(("sh -c " + Quote(script)).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// How a case's command has to run; a case the machine cannot give is skipped with the reason.
enum class Needs
{
  nothing,
  unprivileged, // as a user that is not root: "$AS" prefixes the command
  mountNamespace, // a private tmpfs: root and unshare
  deviceFull,     // a node of the full device ("full" in the fixture): root, and a file system that allows devices
  sox,            // sox reads the output
};

struct FileCase
{
  const char* name;
  std::function<void(const fs::path&)> setup; // the fixture, in the case's folder
  std::string command;                        // run in the case's folder; "$H" is velm-host
  int status;
  const char* message; // in standard error (a single line when the status is 2)
  std::function<void(const fs::path&)> check; // besides: a failure leaves the folder as it was
  Needs needs = Needs::nothing;
};

class HostOutputs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/velm-outputs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::permissions(dir, fs::perms::all); // other users' cases run in it
  }
  void TearDown() override
  {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

  // Why a case cannot run here, or empty.
  std::string Unavailable(Needs needs)
  {
    switch (needs)
    {
    case Needs::nothing: return {};
    case Needs::unprivileged:
      if (geteuid() != 0)
        return {};
      if (Shell("command -v setpriv >/dev/null && setpriv --reuid=nobody --regid=nogroup --clear-groups " +
                Quote(VELM_HOST_EXE) + " describe >/dev/null 2>&1") != 0)
        return "cannot run velm-host as user nobody (setpriv missing, or the build not readable to others)";
      return {};
    case Needs::mountNamespace:
      if (Shell("unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs " + dir.string() + "' >/dev/null 2>&1") != 0)
        return "cannot mount a tmpfs in a private mount namespace here (needs root and unshare)";
      return {};
    case Needs::deviceFull:
    {
      // A copy of the node, so that no fault can touch the system's own /dev/full.
      const fs::path probe = dir / "full-probe";
      const bool made = MakeFullDevice(probe);
      const int fd = made ? open(probe.c_str(), O_WRONLY) : -1;
      const bool full = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
      if (fd >= 0)
        close(fd);
      fs::remove(probe);
      return full ? std::string() : "cannot make a working node of the full device here (needs root)";
    }
    case Needs::sox: return Shell("command -v sox >/dev/null") == 0 ? std::string() : "no sox on this machine";
    }
    return {};
  }

  void RunCase(const FileCase& c)
  {
    SCOPED_TRACE(c.name);
    const std::string reason = Unavailable(c.needs);
    if (!reason.empty())
    {
      std::printf("case \"%s\" not run: %s\n", c.name, reason.c_str());
      return;
    }
    const fs::path folder = dir / c.name;
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    WriteWav(folder / "in.wav", 2, Sine(2, 4800));
    c.setup(folder);
    const auto before = Tree(folder);
    const fs::path err = dir / (std::string(c.name) + ".err");
    const std::string as =
      geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "";
    // $SHIM: a library to preload into velm-host (LD_PRELOAD) that logs and fails the steps of a commit.
    const int status = Shell("cd " + Quote(folder) + " && export H=" + Quote(VELM_HOST_EXE) + " AS=" + Quote(as) +
                             " SHIM=" + Quote(VELM_SYSCALL_SHIM) + "; (" + c.command + ") 2>" + Quote(err) +
                             " </dev/null >/dev/null");
    const std::string messages = ReadFile(err);
    EXPECT_EQ(status, c.status) << messages;
    EXPECT_THAT(messages, HasSubstr(c.message));
    if (c.status == 2)
    {
      EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
      EXPECT_TRUE(Tree(folder) == before) << "the failed command changed its folder";
    }
    EXPECT_FALSE(HasTemporary(folder));
    if (c.check)
      c.check(folder);
  }

  fs::path dir;
};

const auto kNoSetup = [](const fs::path&) {};

void ExpectSameAudio(const fs::path& a, const fs::path& b)
{
  const Audio x = ReadWav(a);
  const Audio y = ReadWav(b);
  EXPECT_GT(x.frames, 0) << a;
  EXPECT_EQ(x.samples, y.samples) << a << " and " << b;
}

// The shim's log of a commit: every file put in a target's place was flushed
// to the disk (under its temporary name) before the rename that put it there.
void ExpectSyncedBeforePlaced(const fs::path& log, const std::vector<std::string>& targets)
{
  std::vector<std::vector<std::string>> calls;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);)
  {
    std::istringstream fields(line);
    std::vector<std::string> call;
    for (std::string field; fields >> field;)
      call.push_back(field);
    calls.push_back(call);
  }
  for (const std::string& target : targets)
  {
    SCOPED_TRACE(target);
    const auto placed = std::find_if(calls.begin(), calls.end(), [&](const std::vector<std::string>& call) {
      return call.size() == 3 && call[0] != "sync" && call[2] == target && call[1].rfind(".velm-host-", 0) == 0;
    });
    ASSERT_NE(placed, calls.end()) << ReadFile(log);
    const std::vector<std::string> sync = {"sync", (*placed)[1]};
    EXPECT_NE(std::find(calls.begin(), placed, sync), placed) << "not flushed before its rename:\n" << ReadFile(log);
  }
}

TEST_F(HostOutputs, EveryTargetIsWrittenSafelyOrRefusedBeforeAnythingIsDone)
{
  const std::string old = "an old file the user keeps\n";
  const std::string longStateMessage = "cannot write state file " + std::string(250, 's') + ".state: File name too long";
  const FileCase cases[] = {
    // An output that is an input, or another output.
    {"input-as-output", kNoSetup, "\"$H\" render in.wav ./in.wav", 2,
     "output file ./in.wav is the same file as input file in.wav", nullptr},
    {"input-as-output-hard-link", [](const fs::path& d) { fs::create_hard_link(d / "in.wav", d / "twin.wav"); },
     "\"$H\" render in.wav twin.wav", 2, "output file twin.wav is the same file as input file in.wav", nullptr},
    {"input-as-output-through-link", [](const fs::path& d) { fs::create_symlink("in.wav", d / "link.wav"); },
     "\"$H\" render in.wav link.wav", 2, "is the same file as input file", nullptr},
    {"state-as-input", kNoSetup, "\"$H\" render --save-state in.wav in.wav o.wav", 2,
     "state file in.wav is the same file as input file in.wav", nullptr},
    {"loaded-state-as-output", [&](const fs::path& d) { WriteBytes(d / "s.state", old); },
     "\"$H\" render --load-state s.state in.wav s.state", 2,
     "output file s.state is the same file as state file s.state", nullptr},
    {"state-as-new-output", [](const fs::path& d) { fs::create_directory(d / "sub"); },
     "\"$H\" render --save-state sub/../o.wav in.wav o.wav", 2,
     "state file sub/../o.wav is the same file as output file o.wav",
     nullptr},
    {"snapshot-as-input", kNoSetup, "\"$H\" editor --snapshot in.wav --input in.wav", 2,
     "snapshot in.wav is the same file as input file in.wav", nullptr},
    {"plug-in-library-as-output", [](const fs::path& d) { fs::copy_file(VELM_PLUGIN_PATH, d / "P.so"); },
     "\"$H\" render --plugin ./P.so in.wav P.so", 2, "output file P.so is the same file as plug-in library ./P.so",
     nullptr},
    {"dangling-state-link-to-output", [](const fs::path& d) { fs::create_symlink("o.wav", d / "s.state"); },
     "\"$H\" render --save-state s.state in.wav o.wav", 2, "state file s.state is the same file as output file o.wav",
     nullptr},
    {"standard-output-is-input", kNoSetup, "\"$H\" render in.wav - >>in.wav", 2,
     "output file - is the same file as input file in.wav", nullptr},
    // Two names of one folder through a bind mount, for a file not there yet.
    {"bind-mounted-folder",
     [](const fs::path& d) {
       fs::create_directory(d / "a");
       fs::create_directory(d / "b");
     },
     "unshare -m sh -c 'mount --bind a b && \"$H\" render --save-state b/o.wav in.wav a/o.wav'", 2,
     "state file b/o.wav is the same file as output file a/o.wav", nullptr, Needs::mountNamespace},

    // A failure after the output was written keeps the files that were there.
    {"state-fails-after-render",
     [&](const fs::path& d) {
       WriteBytes(d / "o.wav", old);
       ASSERT_TRUE(MakeFullDevice(d / "full"));
     },
     "\"$H\" render --save-state full in.wav o.wav", 2, "cannot write state file full: No space left on device",
     nullptr, Needs::deviceFull},
    {"snapshot-kept-when-state-fails",
     [&](const fs::path& d) {
       WriteBytes(d / "shot.png", old);
       ASSERT_TRUE(MakeFullDevice(d / "full"));
     },
     "\"$H\" editor --snapshot shot.png --input in.wav --save-state full", 2, "cannot write state file full",
     nullptr, Needs::deviceFull},
    {"state-folder-missing", [&](const fs::path& d) { WriteBytes(d / "o.wav", old); },
     "\"$H\" render --save-state nodir/s.state in.wav o.wav", 2,
     "cannot write state file nodir/s.state: No such file or directory", nullptr},
    // Known before the render, so refused before it: a name longer than a
    // folder holds, a file a sticky folder keeps. The shim's log shows that
    // no output was completed.
    {"state-name-too-long", [&](const fs::path& d) { WriteBytes(d / "o.wav", old); },
     "LD_PRELOAD=\"$SHIM\" VELM_SHIM_LOG=../too-long.log \"$H\" render --save-state " + std::string(250, 's') +
       ".state in.wav o.wav",
     2, longStateMessage.c_str(), [](const fs::path& d) { EXPECT_EQ(ReadFile(d.parent_path() / "too-long.log"), ""); }},
    {"state-of-other-user-in-sticky-folder",
     [&](const fs::path& d) {
       // Both writable by all; o.wav in a plain folder, which lets nobody replace it.
       const auto readWriteAll = static_cast<fs::perms>(0666);
       WriteBytes(d / "o.wav", old);
       fs::permissions(d / "o.wav", readWriteAll);
       fs::create_directory(d / "sticky");
       fs::permissions(d / "sticky", fs::perms::all | fs::perms::sticky_bit);
       WriteBytes(d / "sticky" / "s.state", old);
       fs::permissions(d / "sticky" / "s.state", readWriteAll);
     },
     "$AS env LD_PRELOAD=\"$SHIM\" VELM_SHIM_LOG=../sticky.log \"$H\" render --save-state sticky/s.state in.wav o.wav",
     2, "cannot write state file sticky/s.state: Operation not permitted",
     [](const fs::path& d) { EXPECT_EQ(ReadFile(d.parent_path() / "sticky.log"), ""); }, Needs::unprivileged},
    // A rename that fails at the commit puts back every target as it was:
    // exchanged in place, moved aside where the file system cannot exchange,
    // and a new output removed again.
    {"late-rename-fails",
     [&](const fs::path& d) {
       WriteBytes(d / "o.wav", old);
       WriteBytes(d / "s.state", old);
     },
     "LD_PRELOAD=\"$SHIM\" VELM_SHIM_FAIL_RENAME_TO=s.state \"$H\" render --save-state s.state in.wav o.wav", 2,
     "cannot write state file s.state: Input/output error", nullptr},
    {"late-rename-fails-without-exchange", [&](const fs::path& d) { WriteBytes(d / "o.wav", old); },
     "LD_PRELOAD=\"$SHIM\" VELM_SHIM_NO_RENAMEAT2=1 VELM_SHIM_FAIL_RENAME_TO=s.state"
     " \"$H\" render --save-state s.state in.wav o.wav",
     2, "cannot write state file s.state: Input/output error", nullptr},
    {"late-rename-fails-after-new-output", [&](const fs::path& d) { WriteBytes(d / "s.state", old); },
     "LD_PRELOAD=\"$SHIM\" VELM_SHIM_FAIL_RENAME_TO=s.state \"$H\" render --save-state s.state in.wav o.wav", 2,
     "cannot write state file s.state: Input/output error", nullptr},
    // A file that appears at the target's name during the render (the input
    // waits in a FIFO meanwhile) is the user's: kept, and the command fails.
    {"target-appears-during-render", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "in.fifo").c_str(), 0666), 0); },
     "\"$H\" render in.fifo o.wav & { head -c 20000 in.wav; until ls -A | grep -q '^[.]velm-host-'; do sleep 0.02;"
     " done; echo mine >o.wav; tail -c +20001 in.wav; } >in.fifo; wait $!; s=$?; grep -qx mine o.wav && rm o.wav;"
     " exit $s",
     2, "cannot write output file o.wav: File exists", nullptr},
    // A file that replaces another reaches the disk before it takes its place.
    {"replacement-flushed-before-rename",
     [&](const fs::path& d) {
       WriteBytes(d / "o.wav", old);
       WriteBytes(d / "s.state", old);
     },
     "LD_PRELOAD=\"$SHIM\" VELM_SHIM_LOG=../flushed.log \"$H\" render --save-state s.state in.wav o.wav &&"
     " LD_PRELOAD=\"$SHIM\" VELM_SHIM_LOG=../flushed-aside.log VELM_SHIM_NO_RENAMEAT2=1"
     " \"$H\" render --save-state s.state in.wav o.wav",
     0, "frames 4800",
     [](const fs::path& d) {
       ExpectSyncedBeforePlaced(d.parent_path() / "flushed.log", {"o.wav", "s.state"});
       ExpectSyncedBeforePlaced(d.parent_path() / "flushed-aside.log", {"o.wav", "s.state"});
       EXPECT_EQ(ReadWav(d / "o.wav").frames, 4800);
       EXPECT_EQ(fs::file_size(d / "s.state"), 124u);
     }},

    // Read-only targets and folders.
    {"read-only-output",
     [&](const fs::path& d) {
       WriteBytes(d / "o.wav", old);
       fs::permissions(d / "o.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     "$AS \"$H\" render in.wav o.wav", 2, "cannot write output file o.wav: Permission denied", nullptr,
     Needs::unprivileged},
    {"read-only-state",
     [&](const fs::path& d) {
       WriteBytes(d / "s.state", old);
       fs::permissions(d / "s.state", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     "$AS \"$H\" render --save-state s.state in.wav o.wav", 2, "cannot write state file s.state: Permission denied",
     nullptr, Needs::unprivileged},
    {"read-only-folder",
     [](const fs::path& d) {
       fs::create_directory(d / "locked");
       fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     },
     "$AS \"$H\" render in.wav locked/o.wav", 2, "cannot write output file locked/o.wav: Permission denied",
     nullptr, Needs::unprivileged},
    {"folder-as-output", [](const fs::path& d) { fs::create_directory(d / "o.wav"); },
     "\"$H\" render in.wav o.wav", 2, "cannot write output file o.wav: Is a directory", nullptr},
    {"empty-folder-as-state", [](const fs::path& d) { fs::create_directory(d / "s.state"); },
     "\"$H\" render --save-state s.state in.wav o.wav", 2, "cannot write state file s.state: Is a directory",
     nullptr},

    // Devices, FIFOs and links are written through, never replaced.
    {"fifo-with-reader", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0666), 0); },
     "timeout 60 cat pipe >got.wav & \"$H\" render in.wav pipe; s=$?; wait; exit $s", 0, "frames 4800",
     [](const fs::path& d) {
       EXPECT_TRUE(fs::is_fifo(d / "pipe"));
       const Audio got = ReadWav(d / "got.wav");
       EXPECT_EQ(got.channels, 2);
       EXPECT_EQ(got.frames, 4800);
     }},
    // The reader of a FIFO quits: one line, and the state's temporary removed.
    {"fifo-reader-quits",
     [](const fs::path& d) {
       WriteWav(d / "long.wav", 2, Sine(2, 480000)); // 3.8 MB out: far more than a pipe holds
       ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0666), 0);
     },
     "timeout 60 head -c 1000 pipe >/dev/null & \"$H\" render --save-state s.state long.wav pipe; s=$?; wait; exit $s",
     2, "cannot write output file pipe: output closed by its reader", nullptr},
    // "-" is standard output and standard input; /dev/stdout and a FIFO
    // written for sox: the same samples as a file through sox, headers sox reads without a word.
    {"pipes-and-standard-streams",
     [](const fs::path& d) {
       ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0666), 0);
       // As a streaming writer leaves it: a data size that says nothing of the length.
       std::string bytes = ReadFile(d / "in.wav");
       const size_t data = bytes.find("data");
       ASSERT_NE(data, std::string::npos);
       bytes.replace(data + 4, 4, std::string("\x00\xf0\xff\x7f", 4));
       WriteBytes(d / "stream.wav", bytes);
     },
     "\"$H\" render in.wav ref.wav && sox ref.wav ref-sox.wav && \"$H\" render in.wav - | sox -t wav - a.wav &&"
     " \"$H\" render in.wav /dev/stdout | sox -t wav - b.wav && \"$H\" render - c.wav <in.wav &&"
     " cat in.wav | \"$H\" render - - | sox -t wav - d.wav &&"
     " cat stream.wav | \"$H\" render - - | sox -t wav - f.wav &&"
     " { timeout 60 sox -t wav pipe e.wav & \"$H\" render in.wav pipe; s=$?; wait; exit $s; }",
     0, "frames 4800",
     [](const fs::path& d) {
       // sox rounds float samples through its own 32-bit integers: compared with the file it copied.
       for (const char* name : {"a.wav", "b.wav", "d.wav", "e.wav", "f.wav"})
         ExpectSameAudio(d / "ref-sox.wav", d / name);
       ExpectSameAudio(d / "ref.wav", d / "c.wav");
       const std::string err = ReadFile(d.parent_path() / "pipes-and-standard-streams.err");
       int summaries = 0; // on standard error, every one of them
       for (size_t at = err.find("frames 4800, "); at != std::string::npos; at = err.find("frames 4800, ", at + 1))
         ++summaries;
       EXPECT_EQ(summaries, 7) << err;
       EXPECT_THAT(err, ::testing::Not(HasSubstr("WARN"))) << err; // sox read every header without a word
     },
     Needs::sox},
    {"null-device-unprivileged", kNoSetup, "$AS \"$H\" render in.wav /dev/null", 0, "frames 4800",
     [](const fs::path&) {
       struct stat status{};
       ASSERT_EQ(stat("/dev/null", &status), 0);
       EXPECT_TRUE(S_ISCHR(status.st_mode));
     },
     Needs::unprivileged},
    {"symlink-output",
     [&](const fs::path& d) {
       WriteBytes(d / "real.wav", old);
       fs::create_symlink("real.wav", d / "link.wav");
       fs::create_symlink("fresh.wav", d / "dangling.wav");
     },
     "\"$H\" render in.wav link.wav && \"$H\" render in.wav dangling.wav", 0, "frames 4800",
     [](const fs::path& d) {
       EXPECT_EQ(fs::read_symlink(d / "link.wav"), "real.wav");
       EXPECT_EQ(fs::read_symlink(d / "dangling.wav"), "fresh.wav");
       EXPECT_EQ(ReadWav(d / "real.wav").frames, 4800);
       ExpectSameAudio(d / "real.wav", d / "fresh.wav");
     }},

    // A full disk, in a tmpfs of a private mount namespace; the listing and a
    // comparison are taken before the namespace and its tmpfs go away.
    {"full-disk-render",
     [&](const fs::path& d) {
       fs::create_directory(d / "full");
       WriteBytes(d / "old.wav", old);
     },
     "unshare -m sh -c 'mount -t tmpfs -o size=16k tmpfs full && cp old.wav full/o.wav &&"
     " \"$H\" render in.wav full/o.wav; s=$?; ls -A full >../full-disk-render.txt;"
     " cmp -s old.wav full/o.wav || echo changed >>../full-disk-render.txt; exit $s'",
     2, "cannot write output file full/o.wav: No space left on device",
     [](const fs::path& d) { EXPECT_EQ(ReadFile(d.parent_path() / "full-disk-render.txt"), "o.wav\n"); }, Needs::mountNamespace},
    {"full-disk-snapshot", [](const fs::path& d) { fs::create_directory(d / "full"); },
     "unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs full && \"$H\" editor --snapshot full/shot.png;"
     " s=$?; ls -A full >../full-disk-snapshot.txt; exit $s'",
     2, "cannot write snapshot full/shot.png: No space left on device",
     [](const fs::path& d) { EXPECT_EQ(ReadFile(d.parent_path() / "full-disk-snapshot.txt"), ""); }, Needs::mountNamespace},

    // The longest name a folder holds, for the audio and the state.
    {"name-of-255-characters", kNoSetup,
     "\"$H\" render --save-state " + std::string(249, 's') + ".state in.wav " + std::string(251, 'o') + ".wav", 0,
     "frames 4800",
     [](const fs::path& d) {
       EXPECT_EQ(ReadWav(d / (std::string(251, 'o') + ".wav")).frames, 4800);
       EXPECT_EQ(fs::file_size(d / (std::string(249, 's') + ".state")), 124u);
     }},
  };
  for (const FileCase& c : cases)
    RunCase(c);
}

void PutLittle32(std::string& bytes, size_t at, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

uint32_t Little32(const std::string& bytes, size_t at)
{
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)))) << (8 * i);
  return value;
}

// A 32-bit float WAV file from libsndfile (fmt, fact and PEAK chunks before
// the data), edited as a case needs.
std::string FloatWav(const fs::path& folder, int channels, size_t frames)
{
  WriteWav(folder / "whole.wav", channels, Sine(channels, frames));
  const std::string bytes = ReadFile(folder / "whole.wav");
  fs::remove(folder / "whole.wav");
  return bytes;
}

size_t DataStart(const std::string& wav) { return wav.find("data") + 8; }

// The RIFF and data size fields as a writer that cannot seek back leaves them.
std::string WithSizes(std::string wav, uint32_t riff, uint32_t data)
{
  PutLittle32(wav, 4, riff);
  PutLittle32(wav, DataStart(wav) - 4, data);
  return wav;
}

// The output's header states the frames it holds: the RIFF size is the file
// less its first 8 bytes, the data size the rest after the header.
void ExpectHeaderStates(const fs::path& path, uint32_t frames, uint32_t channels)
{
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 58u + frames * channels * 4) << path;
  EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8) << path;
  EXPECT_EQ(Little32(bytes, 46), frames) << path; // the fact chunk
  EXPECT_EQ(Little32(bytes, 54), bytes.size() - 58) << path;
  EXPECT_EQ(ReadWav(path).frames, frames) << path;
}

// The case's standard error holds no warning.
void ExpectNoWarning(const fs::path& d)
{
  const std::string err = ReadFile(d.parent_path() / (d.filename().string() + ".err"));
  EXPECT_THAT(err, ::testing::Not(HasSubstr("warning"))) << err;
}

// A warning where the data ends before the frames the header declares, the
// frame size taken from the format; none where the header leaves the length
// open, or for a format whose length the header does not tell for certain.
TEST_F(HostOutputs, TruncatedInputRendersWhatItHoldsWithOneWarning)
{
  const FileCase cases[] = {
    {"truncated",
     [](const fs::path& d) {
       // The header and 250 frames of 32-bit float samples.
       const std::string bytes = FloatWav(d, 1, 24000);
       WriteBytes(d / "cut.wav", bytes.substr(0, DataStart(bytes) + 250 * 4));
     },
     "\"$H\" render cut.wav out.wav", 0,
     "velm-host: warning: input file cut.wav ends after 250 of its 24000 declared frames\n"
     "frames 250, rate 48000 Hz, channels 1",
     [](const fs::path& d) { ExpectHeaderStates(d / "out.wav", 250, 1); }},
    // A chunk of odd size is followed by a pad byte that its size does not count.
    {"truncated-after-odd-chunk",
     [](const fs::path& d) {
       std::string bytes = FloatWav(d, 1, 24000);
       const size_t data = DataStart(bytes) - 8;
       bytes.insert(data, std::string("LIST\x03\0\0\0abc\0", 12));
       PutLittle32(bytes, 4, Little32(bytes, 4) + 12);
       WriteBytes(d / "cut.wav", bytes.substr(0, data + 12 + 8 + 250 * 4));
     },
     "\"$H\" render cut.wav out.wav", 0, "input file cut.wav ends after 250 of its 24000 declared frames\n", nullptr},
    // The block-align field is not what the frames are counted in.
    {"block-align-too-large",
     [](const fs::path& d) {
       std::string bytes = FloatWav(d, 2, 4800);
       bytes[32] = 16; // should be 8
       WriteBytes(d / "cut.wav", bytes.substr(0, DataStart(bytes) + 3000 * 8));
     },
     "\"$H\" render cut.wav out.wav", 0, "input file cut.wav ends after 3000 of its 4800 declared frames\n", nullptr},
    {"block-align-too-small-complete",
     [](const fs::path& d) {
       std::string bytes = FloatWav(d, 2, 4800);
       bytes[32] = 4;
       WriteBytes(d / "whole.wav", bytes);
     },
     "\"$H\" render whole.wav out.wav", 0, "frames 4800, rate 48000 Hz, channels 2", ExpectNoWarning},
    // Cut short through a pipe: the seekable output's header states what was written.
    {"truncated-through-pipe",
     [](const fs::path& d) {
       const std::string bytes = FloatWav(d, 2, 4800);
       WriteBytes(d / "cut.wav", bytes.substr(0, DataStart(bytes) + 1000 * 8 + 5));
     },
     "cat cut.wav | \"$H\" render --block 300 /dev/stdin out.wav", 0,
     "input file /dev/stdin ends after 1000 of its 4800 declared frames\nframes 1000,",
     [](const fs::path& d) { ExpectHeaderStates(d / "out.wav", 1000, 2); }},
    // Sizes left open (as a FIFO's reader, ffmpeg, sox, and a writer stopped
    // before it could seek back leave them), through a pipe and as files.
    {"open-sizes",
     [](const fs::path& d) {
       const std::string bytes = FloatWav(d, 2, 4800);
       WriteBytes(d / "ff.wav", WithSizes(bytes, 0xFFFFFFFF, 0xFFFFFFFF));
       const auto header = static_cast<uint32_t>(DataStart(bytes));
       WriteBytes(d / "sox.wav", WithSizes(bytes, 0x7FFFF000 + header - 8, 0x7FFFF000));
       WriteBytes(d / "unclosed.wav", WithSizes(bytes, 8, 0));
       WriteBytes(d / "zero.wav", WithSizes(bytes, 0, 0));
     },
     "for f in ff sox unclosed; do cat $f.wav | \"$H\" render /dev/stdin pipe-$f.wav || exit 1; done;"
     " for f in ff sox unclosed zero; do \"$H\" render $f.wav file-$f.wav || exit 1; done",
     0, "frames 4800, rate 48000 Hz, channels 2",
     [](const fs::path& d) {
       ExpectNoWarning(d);
       for (const char* f :
            {"pipe-ff", "pipe-sox", "pipe-unclosed", "file-ff", "file-sox", "file-unclosed", "file-zero"})
         ExpectHeaderStates(d / (std::string(f) + ".wav"), 4800, 2);
       ExpectSameAudio(d / "file-zero.wav", d / "file-ff.wav");
     }},
    // An AIFF file through a pipe whose header gives a length it does not hold.
    {"other-format-through-pipe",
     [](const fs::path& d) {
       SF_INFO info{};
       info.channels = 2;
       info.samplerate = 48000;
       info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
       SNDFILE* file = sf_open((d / "in.aiff").c_str(), SFM_WRITE, &info);
       ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
       const std::vector<float> samples = Sine(2, 4800);
       sf_writef_float(file, samples.data(), 4800);
       sf_close(file);
       std::string bytes = ReadFile(d / "in.aiff");
       const size_t frames = bytes.find("COMM") + 10, sound = bytes.find("SSND") + 4;
       for (const size_t at : {frames, sound})
         bytes.replace(at, 4, "\x7f\0\0\0", 4); // big-endian 0x7F000000
       WriteBytes(d / "in.aiff", bytes);
     },
     "cat in.aiff | \"$H\" render /dev/stdin out.wav", 0, "frames 4800, rate 48000 Hz, channels 2",
     ExpectNoWarning},
  };
  for (const FileCase& c : cases)
    RunCase(c);
}

TEST_F(HostOutputs, SummaryCountsNonFiniteOutput)
{
  const FileCase c{"nan",
                   [](const fs::path& d) {
                     std::vector<float> samples = Sine(2, 4800);
                     samples[2000] = std::numeric_limits<float>::quiet_NaN();
                     WriteWav(d / "nan.wav", 2, samples);
                   },
                   "\"$H\" render nan.wav out.wav", 0, "peak in nan, 1 non-finite sample, peak out nan, ",
                   [](const fs::path& d) {
                     const std::string err = ReadFile(d.parent_path() / "nan.err");
                     std::smatch match;
                     ASSERT_TRUE(std::regex_search(err, match, std::regex("peak out nan, (\\d+) non-finite samples\n")))
                       << err;
                     const Audio out = ReadWav(d / "out.wav");
                     EXPECT_EQ(std::stol(match[1]), std::count_if(out.samples.begin(), out.samples.end(),
                                                                  [](float s) { return !std::isfinite(s); }));
                     // The NaN runs on to the end of its block, after which the engine clears the channel.
                     EXPECT_GT(std::stol(match[1]), 1);
                   }};
  RunCase(c);
}

// Two renders of one input are the same file, one sox reads without a warning.
TEST_F(HostOutputs, RendersAreReproducibleFilesSoxReadsCleanly)
{
  const FileCase c{"reproducible", kNoSetup,
                   "\"$H\" render in.wav a.wav && sleep 1 && \"$H\" render in.wav b.wav && cmp a.wav b.wav", 0,
                   "frames 4800", [](const fs::path& d) {
                     if (Shell("command -v soxi >/dev/null") != 0)
                     {
                       std::printf("sox check not run: no soxi on this machine\n");
                       return;
                     }
                     const fs::path log = d / "soxi.txt";
                     ASSERT_EQ(Shell("soxi " + Quote(d / "a.wav") + " >" + Quote(log) + " 2>&1"), 0);
                     const std::string text = ReadFile(log);
                     EXPECT_THAT(text, HasSubstr("32-bit Floating Point PCM"));
                     EXPECT_THAT(text, ::testing::Not(HasSubstr("WARN")));
                   }};
  RunCase(c);
}

// A signal in the middle of a render (an interrupt, a kill, the terminal
// closed, a quit): the program ends by it and leaves no temporary file. The
// input comes through a FIFO and stops halfway, so the render is still
// waiting for it when the signal comes.
TEST_F(HostOutputs, SignalMidRenderLeavesNoTemporaryFile)
{
  WriteWav(dir / "whole.wav", 2, Sine(2, 48000));
  const std::string whole = ReadFile(dir / "whole.wav");
  std::signal(SIGPIPE, SIG_IGN); // the child may go before the FIFO is closed
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
  {
    SCOPED_TRACE(signal);
    ASSERT_EQ(mkfifo((dir / "in.wav").c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
      const rlimit noCore{0, 0}; // SIGQUIT would leave a core file
      setrlimit(RLIMIT_CORE, &noCore);
      execl(VELM_HOST_EXE, VELM_HOST_EXE, "render", (dir / "in.wav").c_str(), (dir / "out.wav").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const int fifo = open((dir / "in.wav").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const size_t half = whole.size() / 2;
    EXPECT_EQ(write(fifo, whole.data(), half), static_cast<ssize_t>(half));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HasTemporary(dir) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(HasTemporary(dir)) << "the render made no temporary file";
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(fifo);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended before the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(HasTemporary(dir));
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    fs::remove(dir / "in.wav");
  }
  std::signal(SIGPIPE, SIG_DFL);
}

} // namespace
