#pragma once
// A virtual X server for the window tests: starts Xvfb on a display number it
// picks itself, points DISPLAY at it, and stops it again. Where no server can
// be started, Start() says why and the test skips.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velm_test {

class XvfbServer
{
public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  // Empty on success, else the reason no server runs.
  std::string Start(const char* screen = "1280x1024x24")
  {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return std::string("pipe: ") + std::strerror(errno);
    // The write end stays open in the server, which writes its display number
    // there once it accepts connections.
    const int writeFd = fcntl(fds[1], F_DUPFD, 3);
    close(fds[1]);
    const std::string fdArg = std::to_string(writeFd);
    const char* argv[] = {"Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writeFd);
    if (rc != 0)
    {
      close(fds[0]);
      mPid = -1;
      return rc == ENOENT ? "Xvfb is not installed (Debian package xvfb)" : std::string("Xvfb: ") + std::strerror(rc);
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (number.empty())
    {
      Stop();
      return "Xvfb did not start";
    }
    mDisplay = ":" + number;
    setenv("DISPLAY", mDisplay.c_str(), 1);
    return {};
  }

  void Stop()
  {
    if (mPid > 0)
    {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
  }

  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};

} // namespace velm_test
