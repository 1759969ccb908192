/*
 * Carries SIGTERM, SIGHUP and SIGINT into the Qt event loop through a socket pair. The handler
 * writes the signal number as one byte into one end. A QSocketNotifier on the other end calls
 * Received, which drains every waiting byte and calls the stored callback once. The sockets are
 * file-scope, which is why only one instance may exist.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

// [0] is written by the handler, [1] read by the event loop.
int SignalSockets[2] = {-1, -1};

void WriteSignal(int signal)
{
    // write can change errno, and restoring it keeps the code that the signal interrupted from
    // seeing a changed errno.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full socket already holds a quit request: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(SignalSockets[0], &number, 1);
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal))
{
    // Non-blocking, so the handler's write never blocks and Received's read loop stops once the
    // socket is empty. The pair exists before any handler is installed, so the handler never
    // writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalSockets) != 0)
        throw std::runtime_error("Cannot set up the handling of quit signals");
    FNotifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::Received);

    struct sigaction action{};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : QuitSignalNumbers)
        ::sigaction(signal, &action, nullptr);
}

TQuitSignals::~TQuitSignals()
{
    // The default actions come back before the sockets are closed, so a late signal cannot reach a
    // closed descriptor.
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : QuitSignalNumbers)
        ::sigaction(signal, &action, nullptr);
    delete FNotifier;
    ::close(SignalSockets[0]);
    ::close(SignalSockets[1]);
    SignalSockets[0] = SignalSockets[1] = -1;
}

void TQuitSignals::Received()
{
    unsigned char number = 0;
    int last = 0;
    // Several signals waiting together collapse into one callback, carrying the number of the last
    // one.
    while (::read(SignalSockets[1], &number, 1) == 1)
        last = number;
    if (last != 0 && FOnSignal)
        FOnSignal(last);
}
