// Loaded into velm-host with LD_PRELOAD by the file tests, to see the order of
// a commit and to fail one of its steps on purpose:
// - VELM_SHIM_LOG names a file that gets one line per call: "sync NAME" for
//   fsync and fdatasync (the file's final name), "rename FROM TO" and
//   "exchange FROM TO" (final names as passed);
// - VELM_SHIM_FAIL_RENAME_TO makes the first rename onto that final name fail
//   with EIO;
// - VELM_SHIM_NO_RENAMEAT2 makes renameat2 fail with EINVAL, as on a file
//   system that knows none of its flags.
// Every call is passed on to the C library's own.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Base(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void Log(const std::string& line)
{
  const char* path = std::getenv("VELM_SHIM_LOG");
  if (!path)
    return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  if (write(fd, line.data(), line.size()) < 0)
  {
  }
  close(fd);
}

std::string NameOf(int fd)
{
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? Base(std::string(target, static_cast<size_t>(length)).c_str()) : "?";
}

std::atomic<bool> gFailed{false};

// Logs the rename; true when it is the one to fail.
bool Renamed(const char* kind, const char* from, const char* to)
{
  Log(std::string(kind) + " " + Base(from) + " " + Base(to) + "\n");
  const char* name = std::getenv("VELM_SHIM_FAIL_RENAME_TO");
  return name && Base(to) == name && !gFailed.exchange(true);
}

template <typename Function>
Function Next(const char* name)
{
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
  Log("sync " + NameOf(fd) + "\n");
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
  Log("sync " + NameOf(fd) + "\n");
  return Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) noexcept
{
  if (Renamed("rename", from, to))
  {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
  if (Renamed("rename", from, to))
  {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
  if (std::getenv("VELM_SHIM_NO_RENAMEAT2"))
  {
    errno = EINVAL;
    return -1;
  }
  if (Renamed((flags & RENAME_EXCHANGE) ? "exchange" : "rename", from, to))
  {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from, toFolder, to,
                                                                                  flags);
}

} // extern "C"
