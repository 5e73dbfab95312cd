// Running an outside program from a test (an oracle such as LibreOffice, pandoc or pdftoppm).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pendrel {

// Runs a program found on the PATH, without a shell. Its standard output goes into Out when
// given (else nowhere); its errors go nowhere unless ShowErrors. False when it fails to start
// or does not exit with 0.
inline bool RunProgram(const std::vector<std::string>& Args, std::string* Out = nullptr, bool ShowErrors = false)
{
    const std::string out = Out ? std::filesystem::temp_directory_path().string() + "/pendrel-run-" +
                                      std::to_string(::getpid()) + ".out"
                                : std::string("/dev/null");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!ShowErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = Args;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (Out) {
            std::ifstream in(out, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            *Out = ss.str();
        }
    }
    if (Out)
        std::remove(out.c_str());
    return ok;
}

} // namespace pendrel
