#pragma once
// Writing a command's output files so that a user's file is never lost.
//
// A regular target (or one that does not exist yet) is written to a new
// temporary file of a unique name in the target's own folder and renamed over
// the target only once the whole command has succeeded; on a failure, or when
// SIGINT or SIGTERM ends the program, only those temporary files are removed.
// A target that is a device or a FIFO is written in place; a symbolic link's
// target is written and the link kept. A folder is never a target.
// Every call here is made on the host/UI thread, except Write and WriteAt,
// which the offline render calls on its audio thread while the UI thread waits.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

// Once at start-up, before any other thread exists: SIGINT and SIGTERM go to
// one thread of their own that removes the temporary files registered at that
// moment and then ends the program by the same signal.
void InstallTerminationCleanup();

// A file a command reads or writes, with what the user calls it in messages
// ("output file", "state file", "input file"; empty for the snapshot).
struct NamedFile
{
  std::string path;
  std::string what;
  bool written;
};

// Throws HostError (one line, before anything is done) when an output is the
// same file as an input or as another output: the same device and inode for
// files that exist, the same normalised path for one that does not.
void RefuseSharedFiles(const std::vector<NamedFile>& files);

class OutputFile
{
public:
  // Opens the way the target is written (see above). Throws HostError
  // "cannot write WHAT PATH: reason" when the target cannot be written.
  OutputFile(const std::string& path, const std::string& what);
  ~OutputFile(); // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The whole of data at the current end; throws HostError.
  void Write(const void* data, size_t size);
  // Only where Seekable(): bytes at an offset from the start; throws HostError.
  void WriteAt(int64_t offset, const void* data, size_t size);
  bool Seekable() const { return mSeekable; }
  // Flushes to the disk and closes; throws HostError. The file is complete.
  void Close();
  // Puts a closed temporary file in the target's place; throws HostError.
  void Commit();

  const std::string& Path() const { return mPath; }
  [[noreturn]] void Fail(const std::string& reason) const;

private:
  // Every byte of data, retried after a signal: at offset from the start, or
  // at the current end where there is none.
  void WriteAll(const void* data, size_t size, std::optional<int64_t> offset);

  std::string mPath;   // as the user named it
  std::string mWhat;
  std::string mTarget; // symbolic links followed
  std::string mTemporary; // empty when written in place
  bool mReplaces = false;  // the temporary file takes the place of an existing one
  int mFd = -1;
  bool mSeekable = false;
};

// The outputs of one command, committed together once it has succeeded.
class OutputFiles
{
public:
  OutputFile& Open(const std::string& path, const std::string& what);
  // Closes every file, then renames every temporary file over its target.
  void CommitAll();

private:
  std::vector<std::unique_ptr<OutputFile>> mFiles;
};

} // namespace vhost
