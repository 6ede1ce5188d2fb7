// Reads a linear program in (free or fixed) MPS format into the fake host's dense problem.
// The first N row is the objective; further N rows are dropped.
#pragma once

#include <string>

#include "engines/host/fake_host.h"

namespace fakehost {

// False with a message when the file cannot be read or is malformed.
bool ReadMps(const std::string& path, Problem& problem, std::string& error);

}  // namespace fakehost
