#pragma once

// The receiver's end of a serial line: a pseudo-terminal whose other end
// (the slave device, e.g. /dev/pts/5) the reader opens as its serial port,
// and an optional symbolic link with a stable name for it. The simulator
// and the tests both stand in for the receiver with it.

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

using TSimClock = std::chrono::steady_clock;

class TPseudoTerminal {
public:
    // Creates the pair with the receiver's line settings (raw, 9600 8N1).
    // Raises std::system_error naming the step that failed.
    TPseudoTerminal();
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    // The device a reader opens.
    const std::string& Path() const { return FPath; }
    // The receiver's side, e.g. for looking at the line settings the
    // reader made (a pseudo-terminal shares one set); -1 after HangUp.
    int Master() const { return FMaster; }

    // Whether someone holds the device open now.
    bool ReaderPresent();

    // Waits until the deadline while the reader stays; returns false as soon
    // as it has gone (or at once when there is none). Whatever the reader
    // sends is read and dropped, so its writes never block.
    bool WaitWithReader(TSimClock::time_point deadline, const volatile std::sig_atomic_t& stop);

    enum class TWriteResult { Written, ReaderGone, Stopped };
    // Writes all of text, waiting for room as needed. A line is only whole
    // when the result is Written.
    TWriteResult WriteAll(std::string_view text, const volatile std::sig_atomic_t& stop);

    // WriteAll without a stop request; true when all of bytes was written.
    bool Send(std::string_view bytes);

    // The receiver goes away (cable pulled): the reader's side hangs up.
    void HangUp();

    // Gives the reader up to timeout to take what was written, so that
    // closing the device (which discards unread input on the reader's side)
    // loses no line.
    void WaitUntilTaken(std::chrono::milliseconds timeout);

private:
    // poll() on the master; drops what the reader sent. Returns the revents.
    short PollMaster(short events, int timeoutMs);

    int FMaster = -1;
    std::string FPath;
};

// A symbolic link that points at the current device. It is replaced in one
// step (a new link under a temporary name renamed over it), so a reader
// never finds it dangling longer than needed.
class TDeviceLink {
public:
    // An existing entry of that name is only ever replaced when it is a
    // symbolic link; anything else raises std::runtime_error.
    explicit TDeviceLink(std::string linkPath);
    ~TDeviceLink();
    TDeviceLink(const TDeviceLink&) = delete;
    TDeviceLink& operator=(const TDeviceLink&) = delete;

    const std::string& Path() const { return FLinkPath; }
    // Raises std::system_error when the link cannot be made.
    void PointAt(const std::string& target);
    // Removes the link when it still points at our device: another program
    // may have taken the name since.
    void Remove();

private:
    std::string FLinkPath;
    std::string FTarget;
};
