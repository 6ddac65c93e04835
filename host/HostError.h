#pragma once
// A failure the host reports to its user as one line; the command exits with status 2.

#include <stdexcept>
#include <string>

namespace vhost {

class HostError : public std::runtime_error
{
public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vhost
