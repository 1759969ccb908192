#pragma once

// Which device a serial port number stands for, and the user's messages
// about opening and losing that device. Users speak of ports by number
// (COM1, COM2 ...); on Linux the settings file can map a number to any
// device, such as a USB adapter:
//
//   [Ports]
//   COM7=/dev/ttyUSB0
//
// A number without a mapping opens the matching on-board port
// /dev/ttyS<N-1>. On Windows the number opens COM<N>.

#include <functional>
#include <string>

// Section of the settings file that maps port numbers to devices.
constexpr const char* PortsSection = "Ports";

// The selected port number: section, key, default and range.
constexpr const char* CommsSection = "Comms";
constexpr const char* PortNumberKey = "Port";
constexpr int DefaultPortNumber = 1;
constexpr int MinPortNumber = 1;
constexpr int MaxPortNumber = 999;

// The stored port number, DefaultPortNumber when none is stored. A number
// outside the range is returned as stored; the port field corrects it.
int ReadPortNumber(const std::string& settingsFile);
// Raises EInOutError when the file cannot be written.
void WritePortNumber(const std::string& settingsFile, int comNumber);

// The device for a port number, as given to the port component.
using TComPortResolver = std::function<std::string(int comNumber)>;

// "COM" followed by the decimal number, e.g. "COM7".
std::string ComPortName(int comNumber);

// How messages name a port: "COM7 (/dev/ttyUSB0)", or "COM7" alone when
// the device is empty or is that name itself (Windows).
std::string ComPortLabel(int comNumber, const std::string& device);

// The device a port number opens when the settings file does not map it:
// /dev/ttyS<N-1> (COM<N> on Windows); "" for numbers below 1, which have
// no device.
std::string DefaultComPortDeviceName(int comNumber);

// The device that port comNumber opens: the value of key "COM<N>" in
// section "Ports" of settingsFile when it is present and not empty,
// otherwise DefaultComPortDeviceName. A value that is not an absolute path
// names a device in /dev ("ttyUSB0" is /dev/ttyUSB0), as the serial port
// layer itself would take it. The file is read afresh at every call.
std::string ComPortDeviceName(const std::string& settingsFile, int comNumber);

// Maps port comNumber to device in section "Ports" of settingsFile
// (COM<N>=device), as a hand edit of the file would. Raises EInOutError
// when the file cannot be written.
void WriteComPortDevice(const std::string& settingsFile, int comNumber, const std::string& device);

// A resolver that looks every number up in settingsFile at the moment the
// port opens, so that an edited mapping needs no restart.
TComPortResolver SettingsFileComPortResolver(const std::string& settingsFile);

// Name of the group through which the device can be given to a user: the
// group that owns it (symbolic links followed), when that group may read
// and write it and is not root. "" otherwise, and when the device cannot
// be examined or the group has no name: joining a group would not help.
std::string DeviceAccessGroup(const std::string& device);

// Why a port could not be opened.
enum class TPortOpenFailure {
    DeviceMissing,    // no such device (unplugged adapter, wrong mapping)
    PermissionDenied, // the user may not open the device
    DeviceBusy,       // another program holds the device
    Other,
};

// The user's message for a port that could not be opened. It names the
// port, the device and the cause (the system's error text), and tells what
// to do: for a missing device, check the cable or adapter and the COM<N>=
// line in tm.ini; for a refused device, join accessGroup (see
// DeviceAccessGroup) and log in again, or, without such a group, ask an
// administrator to give access; for a busy one, close the other program.
std::string PortOpenErrorMessage(int comNumber, const std::string& device,
                                 TPortOpenFailure failure, const std::string& cause,
                                 const std::string& accessGroup);

// The log and status text for a receiver that went away while the port was
// open (unplugged, hung up). While recording, the port is reopened as soon
// as the device is back; otherwise it is opened again by the next start.
std::string PortLostMessage(int comNumber, const std::string& device, const std::string& cause,
                            bool recording);

// The log and status text for a lost receiver that is back.
std::string PortBackMessage(int comNumber, const std::string& device);
