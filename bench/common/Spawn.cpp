/*
 * Starts a program through posix_spawn with redirected standard streams and returns its process id
 * without waiting. arguments must hold at least the program's path.
 */
#include "Spawn.h"

#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>

namespace Spawn {

pid_t start(
    std::vector<std::string> arguments, std::vector<std::string> environment, const std::string &errorPath)
{
    // These pointers lead into the strings of the by-value parameters, which must stay unchanged
    // until posix_spawn returns; a null pointer ends each array.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!errorPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so strerror takes spawned and not errno.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    return pid;
}

} // namespace Spawn
