#include "AutomaticUpdateStart.h"

#include "Model/AutomaticUpdates.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace vesmara {

std::filesystem::path commandLineNear(const std::filesystem::path& hostDirectory) {
    for (const auto& candidate : {hostDirectory / "vesmara-cli", hostDirectory / ".." / ".." / "bin" / "vesmara-cli"})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

bool startAutomaticUpdateIfDue(const platform::KeyValueStore& store,
                               const std::function<std::filesystem::path()>& findCommandLine, std::string& why) {
    if (!automatic::isDue(store, std::chrono::system_clock::now())) return true;
    const auto commandLine = findCommandLine();
    if (commandLine.empty()) {
        why = "no vesmara-cli next to the host";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Standard output carries the browser's frames: the run gets none of
    // the host's streams.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    // Nobody waits for it: it is reaped by the system.
    std::signal(SIGCHLD, SIG_IGN);
    std::string program = commandLine.string();
    char updates[] = "updates";
    char autoRun[] = "auto-run";
    char* argv[] = {program.data(), updates, autoRun, nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) {
        why = std::strerror(failed);
        return false;
    }
    return true;
}

} // namespace vesmara
