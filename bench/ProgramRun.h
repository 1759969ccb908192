#pragma once

// Timing whole programs for the benchmarks: wall time and peak memory of a
// program run with its output thrown away, and the machine's load.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace benchdata {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point since)
{
    return std::chrono::duration<double>(TClock::now() - since).count();
}

// A program's run: its wall time and the high-water mark of its resident
// memory.
struct TProgramRun {
    double Seconds = 0;
    long PeakKiB = 0;
};

// Runs a program with its output thrown away; on one processor only when
// oneProcessor is set.
inline TProgramRun RunProgram(std::vector<std::string> args, bool oneProcessor = false)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const auto started = TClock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        if (oneProcessor) {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(sched_getcpu(), &cpus);
            ::sched_setaffinity(0, sizeof cpus, &cpus);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    const pid_t waited = pid > 0 ? ::wait4(pid, &status, 0, &usage) : -1;
    TProgramRun run;
    run.Seconds = Seconds(started);
    run.PeakKiB = usage.ru_maxrss;
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return run;
}

inline std::string LoadAverage()
{
    char text[64] = "?";
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fgets(text, sizeof text, file) != nullptr)
            text[std::strcspn(text, "\n")] = '\0';
        std::fclose(file);
    }
    return text;
}

} // namespace benchdata
