/*
 * Wraps POSIX calls for the command-line tools. CatchStopSignals installs NoteStop, which only
 * sets the flag that StopRequested and PauseSeconds read. FlushStandardOutput and
 * CloseStandardOutput share StandardOutputError, which keeps the errno of the first failure, so
 * the closing report gives the earliest cause.
 */
#include "support/ProcessControl.h"

#include "support/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// volatile sig_atomic_t is the type a signal handler may write while the main flow reads it.
volatile std::sig_atomic_t Stopped = 0;
// The cause of the first failed flush of standard output; 0 for none yet.
int StandardOutputError = 0;

void NoteStop(int)
{
    Stopped = 1;
}

} // namespace

void FailWritesBeyondSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string RunningProgramPath()
{
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    return std::string(self, static_cast<std::size_t>(length));
}

int ReplaceProgram(const std::string& path, const std::vector<std::string>& args)
{
    // execv takes non-const char pointers, so the arguments are copied into words, which stay
    // alive until the call; the list ends with a null pointer.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return errno;
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a pause ends at once.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return Stopped != 0;
}

void PauseSeconds(double seconds)
{
    timespec rest{};
    rest.tv_sec = static_cast<std::time_t>(seconds);
    // The fractional part becomes nanoseconds: 1.25 seconds gives 1 s and 250000000 ns.
    rest.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // nanosleep writes the time left into rest, so after an interruption the loop sleeps only the
    // remainder, unless a stop has been noted.
    while (!Stopped && ::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

bool StandardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

TFileDescriptor OpenStreamForReading(const std::string& name, bool standardInput)
{
    // Standard input is duplicated, so closing the returned descriptor leaves descriptor 0 open.
    return TFileDescriptor(standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                         : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

bool IsStreamFile(const std::string& name)
{
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0
           && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode));
}

long ReadSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        // A read interrupted by a signal (EINTR) is retried; other failures and end of file are
        // returned as they are.
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

long ReadStandardInput(char* buffer, std::size_t size)
{
    return ReadSome(STDIN_FILENO, buffer, size);
}

TFileDescriptor UnnamedTemporaryFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    TFileDescriptor file(::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // Only the errors that mean O_TMPFILE is unsupported lead to the fallback; any other failure
    // is returned with its errno.
    if (file.IsOpen() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A file system without O_TMPFILE: a named file, removed at once.
    std::string pattern = where + "/telmora-XXXXXX";
    TFileDescriptor named(::mkstemp(pattern.data()));
    if (named.IsOpen())
        RemoveFile(pattern);
    return named;
}

std::string OpenFilePath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

void FlushStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && StandardOutputError == 0)
        StandardOutputError = errno;
}

bool StandardOutputFailed()
{
    return std::ferror(stdout) != 0;
}

bool CloseStandardOutput(int& error)
{
    // A write that failed inside the buffer leaves only the error flag; the
    // flush of what is left usually fails the same way and tells why.
    const bool failedBefore = std::ferror(stdout) != 0;
    FlushStandardOutput();
    const bool flushed = std::ferror(stdout) == 0;
    errno = 0;
    // The close is checked too, as it can report a failure the flush did not.
    const bool closed = std::fclose(stdout) == 0;
    if (!closed && StandardOutputError == 0)
        StandardOutputError = errno;
    error = StandardOutputError;
    return !failedBefore && flushed && closed;
}
