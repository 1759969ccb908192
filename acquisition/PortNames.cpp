/*
 * Maps user-facing port numbers to devices and builds the texts shown when a port cannot be
 * opened, is lost or comes back. On Linux, ComPortDeviceName reads the COM<N> key of the Ports
 * section from the settings file at every call and falls back to the on-board device. On Windows
 * the number itself names the port. All the message builders name the port through ComPortLabel,
 * so every text shows it the same way, and the selected number is kept under the Comms section.
 */
#include "acquisition/PortNames.h"

#include "support/FileHelpers.h"
#include "support/KestrixBasicLibrary.h"


namespace {

// An empty system error text would leave the message without a cause, so a fixed phrase stands in.
std::string CauseText(const std::string& cause)
{
    return cause.empty() ? std::string("unknown error") : cause;
}

} // namespace

std::string ComPortName(int comNumber)
{
    return "COM" + std::to_string(comNumber);
}

std::string ComPortLabel(int comNumber, const std::string& device)
{
    const std::string name = ComPortName(comNumber);
    // On Windows the device equals the COM name, so the label shows it only once.
    if (device.empty() || device == name)
        return name;
    return name + " (" + device + ")";
}

std::string DefaultComPortDeviceName(int comNumber)
{
    // Without this check COM0 would give /dev/ttyS-1.
    if (comNumber < 1)
        return {};
#ifdef _WIN32
    return ComPortName(comNumber);
#else
    // Example: COM1 opens /dev/ttyS0 and COM7 opens /dev/ttyS6.
    return "/dev/ttyS" + std::to_string(comNumber - 1);
#endif
}

std::string ComPortDeviceName(const std::string& settingsFile, int comNumber)
{
#ifdef _WIN32
    (void)settingsFile;
    return DefaultComPortDeviceName(comNumber);
#else
    const std::string mapped =
        IniReadString(settingsFile, PortsSection, ComPortName(comNumber), "");
    if (mapped.empty())
        return DefaultComPortDeviceName(comNumber);
    // A value such as ttyUSB0 is not a path, so it is taken as a name under /dev.
    if (mapped.front() == '/')
        return mapped;
    return "/dev/" + mapped;
#endif
}

void WriteComPortDevice(const std::string& settingsFile, int comNumber, const std::string& device)
{
    IniWriteString(settingsFile, PortsSection, ComPortName(comNumber), device);
}

TComPortResolver SettingsFileComPortResolver(const std::string& settingsFile)
{
    // The file name is captured by value, and each call reads the file again, so an edited mapping
    // applies at the next open.
    return [settingsFile](int comNumber) { return ComPortDeviceName(settingsFile, comNumber); };
}

std::string DeviceAccessGroup(const std::string& device)
{
    return ReadWriteGroupOf(device);
}

std::string PortOpenErrorMessage(int comNumber, const std::string& device,
                                 TPortOpenFailure failure, const std::string& cause,
                                 const std::string& accessGroup)
{
    std::string message = "Cannot open serial port " + ComPortLabel(comNumber, device) + ": "
                          + CauseText(cause) + ".";
    // The bare COM name, which the Linux hint uses to show the tm.ini line to check.
    const std::string port = ComPortName(comNumber);
    switch (failure) {
    case TPortOpenFailure::DeviceMissing:
#ifdef _WIN32
        message += " Check that the receiver's cable and USB adapter are plugged in.";
#else
        message += " Check that the receiver's cable and USB adapter are plugged in, and that "
                   "the line " + port + "= in section [" + PortsSection + "] of tm.ini names "
                   "its device (for example " + port + "=/dev/ttyUSB0).";
#endif
        break;
    case TPortOpenFailure::PermissionDenied:
        // Without a group that could grant access, the text asks an administrator to give access
        // instead of naming a group to join.
        if (accessGroup.empty())
            message += " Only an administrator can give your user account access to " + device
                       + " (for example with a udev rule that gives the device to the group "
                         "dialout, which your account then joins).";
        else
            message += " Your user account must be a member of the group \"" + accessGroup
                       + "\", which owns " + device + ": ask an administrator to add it "
                       "(adduser <user> " + accessGroup + "), then log out and log in again.";
        break;
    case TPortOpenFailure::DeviceBusy:
        message += " Another program may be using the port: close it and try again.";
        break;
    // Other failures get only the system's cause.
    case TPortOpenFailure::Other:
        break;
    }
    return message;
}

std::string PortLostMessage(int comNumber, const std::string& device, const std::string& cause,
                            bool recording)
{
    return "Receiver lost on " + ComPortLabel(comNumber, device) + ": " + CauseText(cause)
           + (recording ? ". Recording goes on; the port is reopened as soon as the device is back."
                        : ". The port is opened again when the next test starts.");
}

std::string PortBackMessage(int comNumber, const std::string& device)
{
    return "Receiver back on " + ComPortLabel(comNumber, device) + "; reading goes on.";
}

int ReadPortNumber(const std::string& settingsFile)
{
    return IniReadInteger(settingsFile, CommsSection, PortNumberKey, DefaultPortNumber);
}

void WritePortNumber(const std::string& settingsFile, int comNumber)
{
    IniWriteInteger(settingsFile, CommsSection, PortNumberKey, comNumber);
}
