#pragma once

// Runs telmora-cli as a user would, with only the environment given (by
// default just LC_ALL=C: no display, no Qt settings), and catches its
// standard output and standard error in files of the test's folder.

#include "testing/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

struct TCliResult {
    // The exit status; -1 when it could not be started or did not exit.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Starts the program without waiting for it; its standard output and error
// go to CliOutPath(folder) and CliErrPath(folder). 0 when it could not be
// started.
inline std::string CliOutPath(const std::string& folder)
{
    return folder + "/stdout.txt";
}
inline std::string CliErrPath(const std::string& folder)
{
    return folder + "/stderr.txt";
}

inline pid_t StartCli(const std::string& program, const std::string& folder,
                      const std::vector<std::string>& args,
                      std::vector<std::string> environment = {"LC_ALL=C"})
{
    const std::string outPath = CliOutPath(folder);
    const std::string errPath = CliErrPath(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& variable : environment)
        env.push_back(variable.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for a program started by StartCli to end and gives what it did.
inline TCliResult WaitForCli(pid_t pid, const std::string& folder)
{
    TCliResult result;
    if (pid <= 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadFileBytes(CliOutPath(folder));
    result.Err = ReadFileBytes(CliErrPath(folder));
    return result;
}

inline TCliResult RunCli(const std::string& program, const std::string& folder,
                         const std::vector<std::string>& args,
                         std::vector<std::string> environment = {"LC_ALL=C"})
{
    return WaitForCli(StartCli(program, folder, args, std::move(environment)), folder);
}
