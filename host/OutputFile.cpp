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
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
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

// What identifies a file: device and inode when it exists, else its path
// with the folder's links resolved.
struct FileKey
{
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const FileKey& other) const
  {
    return exists == other.exists && (exists ? device == other.device && inode == other.inode : path == other.path);
  }
};

FileKey KeyOf(const std::string& path)
{
  FileKey key;
  struct stat status{};
  if (stat(path.c_str(), &status) == 0)
  {
    key.exists = true;
    key.device = status.st_dev;
    key.inode = status.st_ino;
    return key;
  }
  std::string target;
  if (!FollowLinks(path, target))
    target = path;
  char* folder = realpath(DirectoryOf(target).c_str(), nullptr);
  if (folder)
  {
    key.path = std::string(folder) + "/" + BaseOf(target);
    std::free(folder);
  }
  else
    key.path = std::filesystem::absolute(target).lexically_normal().string();
  return key;
}

} // namespace

void InstallTerminationCleanup()
{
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
    keys.push_back(KeyOf(file.path));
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
  if (!FollowLinks(path, mTarget))
    Fail(std::strerror(errno));
  struct stat status{};
  const bool exists = stat(mTarget.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode))
    Fail(std::strerror(EISDIR));
  if (exists && !S_ISREG(status.st_mode))
  {
    // A device or a FIFO: written where it is, never replaced.
    mFd = open(mTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (mFd < 0)
      Fail(std::strerror(errno));
    mSeekable = lseek(mFd, 0, SEEK_CUR) >= 0;
    return;
  }
  // A file the user could not write in place is not replaced either.
  if (exists && access(mTarget.c_str(), W_OK) != 0)
    Fail(std::strerror(errno));

  std::string pattern = DirectoryOf(mTarget) + "/.velm-host-XXXXXX";
  {
    std::lock_guard<std::mutex> lock(gTemporariesMutex);
    mFd = mkostemp(pattern.data(), O_CLOEXEC);
    if (mFd < 0)
      Fail(std::strerror(errno));
    gTemporaries.push_back(pattern);
  }
  mTemporary = pattern;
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
      Fail(std::strerror(errno));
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

void OutputFile::Commit()
{
  if (mTemporary.empty())
    return;
  {
    std::lock_guard<std::mutex> lock(gTemporariesMutex);
    if (rename(mTemporary.c_str(), mTarget.c_str()) != 0)
      Fail(std::strerror(errno));
    Unregister(mTemporary);
  }
  mTemporary.clear();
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
  for (const auto& file : mFiles)
    file->Commit();
}

} // namespace vhost
