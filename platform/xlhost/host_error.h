// The failures that end xlhost with exit code 2: a wrong command line, a file that cannot be
// opened or saved, an add-in that cannot be loaded. The message is printed on one line.
#pragma once
#include <stdexcept>
#include <string>

namespace xlhost {

enum ExitCode : int { kExitOk = 0, kExitFailure = 2 };

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that does not fit the usage; --help is suggested with the message.
class UsageError : public HostError {
 public:
  using HostError::HostError;
};

}  // namespace xlhost
