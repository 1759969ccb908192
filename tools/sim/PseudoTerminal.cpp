#include "tools/sim/PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseSystemError(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

constexpr int MaxPollMs = 100;
constexpr std::chrono::milliseconds LockedReaderGrace(1000);

} // namespace

TPseudoTerminal::TPseudoTerminal()
{
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0)
        RaiseSystemError("cannot create a pseudo-terminal");
    try {
        if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            RaiseSystemError("cannot unlock the pseudo-terminal");
        char name[256];
        if (::ptsname_r(FMaster, name, sizeof name) != 0)
            RaiseSystemError("cannot name the pseudo-terminal");
        FPath = name;

        // Terminal settings made on the master apply to the device the
        // reader opens. Raw, or line editing would turn the CR of every
        // line into a second LF.
        termios settings{};
        if (::tcgetattr(FMaster, &settings) != 0)
            RaiseSystemError("cannot read the settings of " + FPath);
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, B9600);
        ::cfsetospeed(&settings, B9600);
        settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        if (::tcsetattr(FMaster, TCSANOW, &settings) != 0)
            RaiseSystemError("cannot set the line of " + FPath);

        const int flags = ::fcntl(FMaster, F_GETFL);
        if (flags < 0 || ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0)
            RaiseSystemError("cannot make " + FPath + " non-blocking");

        // The master reports a hang-up while nobody holds the device open,
        // but only once the device has been closed at least once.
        const int slave = ::open(FPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0)
            RaiseSystemError("cannot open " + FPath);
        ::close(slave);
    } catch (...) {
        ::close(FMaster);
        throw;
    }
}

TPseudoTerminal::~TPseudoTerminal()
{
    HangUp();
}

void TPseudoTerminal::HangUp()
{
    if (FMaster >= 0)
        ::close(FMaster);
    FMaster = -1;
}

bool TPseudoTerminal::Send(std::string_view bytes)
{
    static const volatile std::sig_atomic_t neverStop = 0;
    return FMaster >= 0 && WriteAll(bytes, neverStop) == TWriteResult::Written;
}

short TPseudoTerminal::PollMaster(short events, int timeoutMs)
{
    pollfd entry{FMaster, static_cast<short>(events | POLLIN), 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready <= 0)
        return 0;
    if ((entry.revents & POLLIN) && !(entry.revents & POLLHUP)) {
        char discard[4096];
        while (::read(FMaster, discard, sizeof discard) > 0) {
        }
    }
    return entry.revents;
}

bool TPseudoTerminal::ReaderPresent()
{
    return !(PollMaster(0, 0) & (POLLHUP | POLLERR | POLLNVAL));
}

bool TPseudoTerminal::WaitWithReader(TSimClock::time_point deadline,
                                     const volatile std::sig_atomic_t& stop)
{
    for (;;) {
        if (stop)
            return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TSimClock::now());
        const int timeoutMs = static_cast<int>(std::clamp<long long>(left.count(), 0, MaxPollMs));
        if (PollMaster(0, timeoutMs) & (POLLHUP | POLLERR | POLLNVAL))
            return false;
        if (TSimClock::now() >= deadline)
            return true;
    }
}

TPseudoTerminal::TWriteResult TPseudoTerminal::WriteAll(std::string_view text,
                                                        const volatile std::sig_atomic_t& stop)
{
    std::size_t done = 0;
    while (done < text.size()) {
        if (stop)
            return TWriteResult::Stopped;
        const ssize_t written = ::write(FMaster, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return TWriteResult::ReaderGone;
        // The reader is not keeping up: wait for room, or for it to leave.
        if (PollMaster(POLLOUT, MaxPollMs) & (POLLHUP | POLLERR | POLLNVAL))
            return TWriteResult::ReaderGone;
    }
    return TWriteResult::Written;
}

void TPseudoTerminal::WaitUntilTaken(std::chrono::milliseconds timeout)
{
    if (!ReaderPresent())
        return;
    // Only the device side can tell how much is still unread. Holding it
    // open for a moment does not disturb the reader.
    const auto deadline = TSimClock::now() + timeout;
    const int slave = ::open(FPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        // A reader that locked the device for itself (TIOCEXCL, as serial
        // port libraries do) keeps us out. One that keeps up takes its lines
        // within moments: give it that moment.
        static const volatile std::sig_atomic_t neverStop = 0;
        WaitWithReader(std::min(deadline, TSimClock::now() + LockedReaderGrace), neverStop);
        return;
    }
    int emptyChecks = 0;
    while (TSimClock::now() < deadline) {
        int unread = 0;
        if (::ioctl(slave, FIONREAD, &unread) != 0)
            break;
        // Bytes on their way from the master to the reader's queue are not
        // counted yet: trust an empty queue only when it stays empty.
        emptyChecks = unread == 0 ? emptyChecks + 1 : 0;
        if (emptyChecks >= 3)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(slave);
}

TDeviceLink::TDeviceLink(std::string linkPath) : FLinkPath(std::move(linkPath))
{
    struct stat info{};
    if (::lstat(FLinkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
        throw std::runtime_error(FLinkPath + " exists and is not a symbolic link; it is left alone");
}

TDeviceLink::~TDeviceLink()
{
    Remove();
}

void TDeviceLink::PointAt(const std::string& target)
{
    struct stat info{};
    if (::lstat(FLinkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode))
        throw std::runtime_error(FLinkPath + " exists and is not a symbolic link; it is left alone");
    const std::string temporary = FLinkPath + ".new" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        RaiseSystemError("cannot make the link " + FLinkPath);
    if (::rename(temporary.c_str(), FLinkPath.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        RaiseSystemError("cannot make the link " + FLinkPath);
    }
    FTarget = target;
}

void TDeviceLink::Remove()
{
    if (FTarget.empty())
        return;
    char current[4096];
    const ssize_t length = ::readlink(FLinkPath.c_str(), current, sizeof current);
    if (length >= 0 && std::string_view(current, static_cast<std::size_t>(length)) == FTarget)
        ::unlink(FLinkPath.c_str());
    FTarget.clear();
}
