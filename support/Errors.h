#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

// The system's text for an errno value and the value itself, e.g.
// "No space left on device (error 28)".
inline std::string SystemErrorText(int code)
{
    return std::string(std::strerror(code)) + " (error " + std::to_string(code) + ")";
}

// A file or device operation failed. Carries the operating system's error
// code (errno) next to a message that names the file and the cause.
class EInOutError : public std::runtime_error {
public:
    EInOutError(const std::string& message, int errorCode)
        : std::runtime_error(message), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// Raises EInOutError "<what> <fileName>: <cause> (error <code>)", e.g.
// "Cannot write /data/a.csv: No space left on device (error 28)".
[[noreturn]] inline void RaiseFileError(std::string_view what, const std::string& fileName,
                                        int code)
{
    throw EInOutError(std::string(what) + " " + fileName + ": " + SystemErrorText(code), code);
}

// A text could not be converted to a number. The message is the user's
// text, e.g. "'abc' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file refused a write ("Unable to write to <path>").
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
