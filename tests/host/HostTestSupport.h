#pragma once
// Shared pieces of the tests that run velm-host as a command: an argument
// quoted for the shell, and a file read back whole.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velm_test {

// arg as one word for /bin/sh, whatever characters it holds.
inline std::string Quote(const std::string& arg)
{
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The file's bytes; empty where it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace velm_test
