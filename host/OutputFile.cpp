#include "OutputFile.h"

#include "HostError.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vhost {

namespace {

// The temporary files that exist at this moment. Taken by the thread that
// creates, renames or removes one, and by the termination thread before it
// removes them all, so that a signal never finds a file half registered.
std::mutex gTemporariesMutex;
std::vector<std::string> gTemporaries;

// The permissions a new file gets (0666 less the process's umask), read once at start-up.
mode_t gNewFileMode = 0644;

void Unregister(const std::string& path)
{
  for (auto it = gTemporaries.begin(); it != gTemporaries.end(); ++it)
    if (*it == path)
    {
      gTemporaries.erase(it);
      return;
    }
}

sigset_t TerminationSignals()
{
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&set, number);
  return set;
}

void* TerminationThread(void*)
{
  const sigset_t set = TerminationSignals();
  int number = 0;
  while (sigwait(&set, &number) != 0)
  {
  }
  gTemporariesMutex.lock(); // held until the end: nothing new is created meanwhile
  for (const std::string& path : gTemporaries)
    unlink(path.c_str());
  // Ends the program the way the signal would have.
  std::signal(number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, number);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(number);
  _exit(128 + number);
}

std::string DirectoryOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every symbolic link at its end followed (the link's own
// folder is kept as it is named). errno ELOOP after too many links.
bool FollowLinks(const std::string& path, std::string& target)
{
  target = path;
  for (int hops = 0; hops < 40; ++hops)
  {
    struct stat status{};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return true;
    std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(target.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<size_t>(length) >= text.size())
      return true; // changed meanwhile: the file calls that follow decide
    const std::string link(text.data(), static_cast<size_t>(length));
    target = link.front() == '/' ? link : DirectoryOf(target) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// What identifies a file: device and inode when it exists; for one that does
// not, its folder's device and inode and its final name; where the folder does
// not exist either, its normalised path.
struct FileKey
{
  enum class Kind
  {
    file,
    entry,
    path
  } kind = Kind::path;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const FileKey& other) const
  {
    if (kind != other.kind)
      return false;
    const bool sameNode = device == other.device && inode == other.inode;
    return kind == Kind::file ? sameNode : kind == Kind::entry ? sameNode && name == other.name : name == other.name;
  }
};

FileKey KeyOf(const NamedFile& file)
{
  FileKey key;
  struct stat status{};
  const bool standard = file.path == "-";
  if (standard ? fstat(file.written ? STDOUT_FILENO : STDIN_FILENO, &status) == 0
               : stat(file.path.c_str(), &status) == 0)
  {
    key.kind = FileKey::Kind::file;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    return key;
  }
  if (standard)
  {
    key.name = file.written ? "-out" : "-in"; // a closed descriptor: nothing else is it
    return key;
  }
  std::string target;
  if (!FollowLinks(file.path, target))
    target = file.path;
  if (stat(DirectoryOf(target).c_str(), &status) == 0)
  {
    key.kind = FileKey::Kind::entry;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    key.name = BaseOf(target);
  }
  else
    key.name = std::filesystem::absolute(target).lexically_normal().string();
  return key;
}

// Where the user may not replace an existing file (owner, mode) in its folder
// (folder): a sticky folder lets only the file's owner, the folder's owner and
// a privileged process rename over it or remove it.
bool StickyFolderForbids(const struct stat& file, const struct stat& folder)
{
  const uid_t user = geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && user != 0 && user != file.st_uid && user != folder.st_uid;
}

// A new file of a unique name (".velm-host-XXXXXX") in folder, registered so
// that a signal removes it; its path, or empty with errno set. Called with
// gTemporariesMutex held.
std::string CreateTemporary(const std::string& folder, int& fd)
{
  std::string pattern = folder + "/.velm-host-XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0)
    return {};
  gTemporaries.push_back(pattern);
  return pattern;
}

} // namespace

void InstallTerminationCleanup()
{
  std::signal(SIGPIPE, SIG_IGN);
  const mode_t mask = umask(0);
  umask(mask);
  gNewFileMode = 0666 & ~mask;

  const sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr); // every thread started later inherits it
  pthread_t thread;
  if (pthread_create(&thread, nullptr, TerminationThread, nullptr) == 0)
    pthread_detach(thread);
  else
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void RefuseSharedFiles(const std::vector<NamedFile>& files)
{
  std::vector<FileKey> keys;
  for (const NamedFile& file : files)
    keys.push_back(KeyOf(file));
  for (size_t j = 0; j < files.size(); ++j)
    for (size_t i = 0; i < j; ++i)
      if ((files[i].written || files[j].written) && keys[i] == keys[j])
      {
        const NamedFile& later = files[j].written ? files[j] : files[i];
        const NamedFile& other = files[j].written ? files[i] : files[j];
        throw HostError(later.what + " " + later.path + " is the same file as " + other.what + " " + other.path);
      }
}

OutputFile::OutputFile(const std::string& path, const std::string& what) : mPath(path), mWhat(what)
{
  struct stat status{};
  if (path == "-")
  {
    // Standard output, written in place as sox does: a pipe, or a file the shell opened.
    if (fstat(STDOUT_FILENO, &status) != 0)
      Fail(std::strerror(errno));
    if (isatty(STDOUT_FILENO))
      Fail("standard output is a terminal");
    mFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (mFd < 0)
      Fail(std::strerror(errno));
    // The header can be corrected only in a file the WAV starts, and one not opened to append (>>).
    mSeekable = S_ISREG(status.st_mode) && (fcntl(mFd, F_GETFL) & O_APPEND) == 0 && lseek(mFd, 0, SEEK_CUR) == 0;
    return;
  }
  // A device, FIFO or pipe (/dev/stdout, /dev/fd/N among them): written where
  // it is, never replaced. Asked before the links are followed by hand, since
  // the links of /proc name a pipe by no path.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
  {
    mFd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (mFd < 0)
      Fail(std::strerror(errno));
    mSeekable = lseek(mFd, 0, SEEK_CUR) >= 0;
    return;
  }
  if (!FollowLinks(path, mTarget))
    Fail(std::strerror(errno));
  const bool exists = stat(mTarget.c_str(), &status) == 0;
  // A name longer than the folder holds, a folder that cannot be searched:
  // known now, not at the rename after the work.
  if (!exists && errno != ENOENT)
    Fail(std::strerror(errno));
  const std::string folder = DirectoryOf(mTarget);
  const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (mTarget.size() >= PATH_MAX || BaseOf(mTarget).size() > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX))
    Fail(std::strerror(ENAMETOOLONG));
  if (exists && S_ISDIR(status.st_mode))
    Fail(std::strerror(EISDIR));
  if (exists && !S_ISREG(status.st_mode))
    Fail("it changed while it was opened");
  if (exists)
  {
    // A file the user could not write in place is not replaced either, nor
    // one that the folder's sticky bit keeps from being renamed over.
    if (access(mTarget.c_str(), W_OK) != 0)
      Fail(std::strerror(errno));
    struct stat folderStatus{};
    if (stat(folder.c_str(), &folderStatus) == 0 && StickyFolderForbids(status, folderStatus))
      Fail(std::strerror(EPERM));
  }

  {
    std::lock_guard<std::mutex> lock(gTemporariesMutex);
    mTemporary = CreateTemporary(folder, mFd);
    if (mTemporary.empty())
      Fail(std::strerror(errno));
  }
  mSeekable = true;
  mReplaces = exists;
  if (exists)
  {
    // The replacement keeps the owner and permissions of the file it replaces
    // (the owner only where this process may give it).
    if (fchown(mFd, status.st_uid, status.st_gid) != 0)
    {
    }
    fchmod(mFd, status.st_mode & 07777);
  }
  else
    fchmod(mFd, gNewFileMode);
}

OutputFile::~OutputFile()
{
  if (mFd >= 0)
    close(mFd);
  if (!mTemporary.empty())
  {
    std::lock_guard<std::mutex> lock(gTemporariesMutex);
    unlink(mTemporary.c_str());
    Unregister(mTemporary);
  }
}

void OutputFile::Fail(const std::string& reason) const
{
  throw HostError("cannot write " + mWhat + " " + mPath + ": " + reason);
}

void OutputFile::Write(const void* data, size_t size) { WriteAll(data, size, std::nullopt); }

void OutputFile::WriteAt(int64_t offset, const void* data, size_t size) { WriteAll(data, size, offset); }

void OutputFile::WriteAll(const void* data, size_t size, std::optional<int64_t> offset)
{
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0)
  {
    const ssize_t written =
      offset ? pwrite(mFd, bytes, size, static_cast<off_t>(*offset)) : write(mFd, bytes, size);
    if (written < 0)
    {
      if (errno == EINTR)
        continue;
      Fail(errno == EPIPE ? "output closed by its reader" : std::strerror(errno));
    }
    if (written == 0)
      Fail(std::strerror(ENOSPC));
    bytes += written;
    if (offset)
      *offset += written;
    size -= static_cast<size_t>(written);
  }
}

void OutputFile::Close()
{
  if (mFd < 0)
    return;
  // A file that replaces another reaches the disk before it takes its place,
  // so that a crash leaves the old file or the new one, never an empty one.
  // (A new file has nothing to lose, and is left to the system's own pace.)
  if (mReplaces && fsync(mFd) != 0)
    Fail(std::strerror(errno));
  const int fd = mFd;
  mFd = -1;
  if (close(fd) != 0)
    Fail(std::strerror(errno));
}

void OutputFile::Place()
{
  if (mTemporary.empty())
    return;
  if (mReplaces && PlaceByExchange())
    return;
  // A file that appeared meanwhile is the user's: never renamed over.
  if (renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_NOREPLACE) != 0)
  {
    if (errno != EINVAL && errno != ENOSYS)
      Fail(std::strerror(errno));
    if (rename(mTemporary.c_str(), mTarget.c_str()) != 0) // a file system that cannot tell
      Fail(std::strerror(errno));
  }
  Unregister(mTemporary);
  mTemporary.clear();
  mPlaced = true;
}

bool OutputFile::PlaceByExchange()
{
  // The new file and the one it replaces change places in one step, so the
  // target never goes missing; the old one is left under the temporary name.
  if (renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_EXCHANGE) == 0)
  {
    struct stat status{};
    if (lstat(mTemporary.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
      // The target became a folder meanwhile: it goes back untouched.
      renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_EXCHANGE);
      Fail(std::strerror(EISDIR));
    }
    Unregister(mTemporary);
    mReplaced = mTemporary;
    mTemporary.clear();
    mPlaced = true;
    return true;
  }
  if (errno == ENOENT)
    return false; // removed meanwhile: placed as a new file
  if (errno != EINVAL && errno != ENOSYS)
    Fail(std::strerror(errno));
  // A file system that cannot exchange: the old file is moved aside under a
  // unique name of its own, then the new one renamed in.
  int fd = -1;
  const std::string aside = CreateTemporary(DirectoryOf(mTarget), fd);
  if (aside.empty())
    Fail(std::strerror(errno));
  close(fd);
  if (rename(mTarget.c_str(), aside.c_str()) != 0)
  {
    const int error = errno;
    unlink(aside.c_str());
    Unregister(aside);
    Fail(std::strerror(error));
  }
  if (rename(mTemporary.c_str(), mTarget.c_str()) != 0)
  {
    const int error = errno;
    rename(aside.c_str(), mTarget.c_str());
    Unregister(aside);
    Fail(std::strerror(error));
  }
  Unregister(aside);
  Unregister(mTemporary);
  mReplaced = aside;
  mTemporary.clear();
  mPlaced = true;
  return true;
}

void OutputFile::PutBack()
{
  if (!mPlaced)
    return;
  // The replaced file over the new one, or the new file removed where it replaced none.
  if (mReplaced.empty())
    unlink(mTarget.c_str());
  else
    rename(mReplaced.c_str(), mTarget.c_str());
  mReplaced.clear();
  mPlaced = false;
}

void OutputFile::DropReplaced()
{
  if (!mReplaced.empty())
    unlink(mReplaced.c_str());
  mReplaced.clear();
}

OutputFile& OutputFiles::Open(const std::string& path, const std::string& what)
{
  mFiles.push_back(std::make_unique<OutputFile>(path, what));
  return *mFiles.back();
}

void OutputFiles::CommitAll()
{
  for (const auto& file : mFiles)
    file->Close();
  // Held throughout, so that a signal's cleanup finds every target either as
  // it was or committed, never half way.
  std::lock_guard<std::mutex> lock(gTemporariesMutex);
  size_t placed = 0;
  try
  {
    for (; placed < mFiles.size(); ++placed)
      mFiles[placed]->Place();
  }
  catch (...)
  {
    while (placed > 0)
      mFiles[--placed]->PutBack();
    throw;
  }
  for (const auto& file : mFiles)
    file->DropReplaced();
}

} // namespace vhost
