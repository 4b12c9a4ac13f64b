#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace Spawn {

// Starts arguments[0] (a path, not looked up on PATH) with exactly that
// environment, its input and output on /dev/null and its errors written to
// errorPath, or left on ours when errorPath is empty. Throws when it cannot
// be started; waiting for it is the caller's.
pid_t start(std::vector<std::string> arguments, std::vector<std::string> environment,
    const std::string &errorPath = {});

} // namespace Spawn
