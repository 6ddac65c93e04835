#pragma once
// The commands of velm-host. Each takes its arguments after the command
// name, writes its result (stdout, files) and returns the exit status;
// a HostError ends the command with its message and status 2.

#include <string>
#include <vector>

namespace vhost {

// Dispatches argv[1] to its command; the whole program's behaviour.
int RunVelmHost(int argc, char** argv);

int DescribeCommand(const std::vector<std::string>& args);
int RenderCommand(const std::vector<std::string>& args);
int EditorCommand(const std::vector<std::string>& args);
int ToneCommand(const std::vector<std::string>& args);

} // namespace vhost
