#pragma once
// Writing a command's output files so that a user's file is never lost.
//
// A regular target (or one that does not exist yet) is written to a new
// temporary file of a unique name in the target's own folder and put in the
// target's place only once the whole command has succeeded; on a failure, or
// when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program, only those
// temporary files are removed. Everything that can refuse a target (its name
// and path length, the folder's write and sticky-bit rules, a file the user
// may not replace) is checked when it is opened, before any work. A target
// that is a device, a FIFO or a pipe is written in place ("-" is standard
// output); a symbolic link's target is written and the link kept. A folder is
// never a target.
// Every call here is made on the host/UI thread, except Write and WriteAt,
// which the offline render calls on its audio thread while the UI thread waits.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vhost {

// Once at start-up, before any other thread exists: SIGINT, SIGTERM, SIGHUP
// and SIGQUIT go to one thread of their own that removes the temporary files
// registered at that moment and then ends the program by the same signal.
// SIGPIPE is ignored: a write into a pipe whose reader has gone fails instead.
void InstallTerminationCleanup();

// A file a command reads or writes, with what the user calls it in messages
// ("output file", "state file", "input file", "plug-in library"). "-" is
// standard input for a file read, standard output for one written.
struct NamedFile
{
  std::string path;
  std::string what;
  bool written;
};

// Throws HostError (one line, before anything is done) when an output is the
// same file as an input or as another output: the same device and inode for
// files that exist; for one that does not, the same final name in the same
// folder (its device and inode, which also sees through bind mounts).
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

  const std::string& Path() const { return mPath; }
  [[noreturn]] void Fail(const std::string& reason) const;

private:
  friend class OutputFiles;
  // The three steps of a commit, taken with the registry of temporary files
  // held. Place puts the closed temporary file in the target's place and keeps
  // the file it replaces under a unique name of its own (throws HostError);
  // PutBack undoes that; DropReplaced removes the replaced file for good.
  void Place();
  bool PlaceByExchange(); // false where the replaced file has gone meanwhile
  void PutBack();
  void DropReplaced();

  // Every byte of data, retried after a signal: at offset from the start, or
  // at the current end where there is none.
  void WriteAll(const void* data, size_t size, std::optional<int64_t> offset);

  std::string mPath;   // as the user named it
  std::string mWhat;
  std::string mTarget; // symbolic links followed
  std::string mTemporary; // empty when written in place, and once placed
  std::string mReplaced;  // where the file it replaced lies once placed
  bool mReplaces = false;  // the temporary file takes the place of an existing one
  bool mPlaced = false;
  int mFd = -1;
  bool mSeekable = false;
};

// The outputs of one command, committed together once it has succeeded.
class OutputFiles
{
public:
  OutputFile& Open(const std::string& path, const std::string& what);
  // Closes every file, then puts every temporary file in its target's place.
  // All or nothing: when one step fails, every target is put back as it was
  // before the error is thrown (HostError).
  void CommitAll();

private:
  std::vector<std::unique_ptr<OutputFile>> mFiles;
};

} // namespace vhost
