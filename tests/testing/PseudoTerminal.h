#pragma once

// A pseudo-terminal standing in for the receiver: the test writes receiver
// bytes on the master side; the program opens the slave side (directly, or
// through a symbolic link).

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

class TPty {
public:
    TPty()
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            return;
        // Raw, or the line discipline turns CR into LF and echoes.
        termios settings {};
        ::tcgetattr(FMaster, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(FMaster, TCSANOW, &settings);
        FSlave = ::ptsname(FMaster);
    }
    ~TPty() { Close(); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    bool IsValid() const { return FMaster >= 0 && !FSlave.empty(); }
    const std::string& Slave() const { return FSlave; }
    int Master() const { return FMaster; }

    bool Send(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The receiver is unplugged: the slave side hangs up.
    void Close()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }

private:
    int FMaster = -1;
    std::string FSlave;
};

