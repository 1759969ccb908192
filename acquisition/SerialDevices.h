#pragma once

// The serial devices a receiver may be on, as the receiver picker lists
// them: those the system reports (USB adapters, on-board ports), the
// devices tm.ini maps port numbers to, and the simulated receivers: every
// running telmora-sim announces its device (its --link, or else its
// pseudo-terminal) in a folder of announcements, and scripts/demo.sh makes
// $TMPDIR/telmora-demo.XXXXXX/receiver point at its pseudo-terminal.

#include <string>
#include <vector>

struct TSerialDevice {
    // What a port number is mapped to when the device is chosen: a stable
    // name (/dev/serial/by-id/...) when there is one, else the device.
    std::string Path;
    // The device node itself (/dev/ttyUSB0, /dev/pts/5).
    std::string Device;
    std::string Description;
    std::string Manufacturer;
    std::string SerialNumber;
    // USB vendor and product id; -1 when not known.
    int VendorId = -1;
    int ProductId = -1;
    // The port numbers that open this device: those tm.ini maps to it, in
    // file order, and for an on-board port /dev/ttyS<N-1> its own number N
    // when tm.ini does not map N elsewhere.
    std::vector<int> Ports;
    // The current port number opens this device.
    bool Current = false;
};

// The folder that scripts/demo.sh makes its working folders in, and the
// name of the simulator's link there.
constexpr const char* SimulatorFolderPrefix = "telmora-demo.";
constexpr const char* SimulatorLinkName = "receiver";

// Links of running simulated receivers below tempFolder: every
// <tempFolder>/telmora-demo.*/receiver that leads to a device.
std::vector<std::string> SimulatorLinks(const std::string& tempFolder);

// The folder where running simulators announce their devices: 
// telmora-receivers in $XDG_RUNTIME_DIR, or in the temporary folder when
// that is not set.
std::string SimulatorAnnouncementFolder();
// A simulator's announcement in folder: a symbolic link named by its
// process number, pointing at the path a reader opens.
std::string SimulatorAnnouncementPath(const std::string& folder, int processId);
// The devices announced in folder by simulators still running, each as
// announced (the --link path, or the pseudo-terminal), when it leads to a
// device. Announcements of ended processes are ignored.
std::vector<std::string> AnnouncedSimulators(const std::string& folder);

// Every simulated receiver running: those announced, then those of the
// demo's folders below tempFolder.
std::vector<std::string> RunningSimulators(const std::string& announcementFolder,
                                           const std::string& tempFolder);

// How the picker names a simulated receiver.
constexpr const char* SimulatorDescription = "Simulator";

// The stable name of a device in byIdFolder (/dev/serial/by-id): the link
// there that leads to device; "" when none does.
std::string StableDeviceName(const std::string& device, const std::string& byIdFolder);

// The whole list: the system's devices, then every device that a port
// number of settingsFile maps to, then the simulators' links, each device
// once (the same device reached by two paths is listed under the first),
// with the port numbers mapped to it and the device of port number
// currentPort marked Current. A device that a simulator's link leads to
// is described as SimulatorDescription, however it is reached. Mapped
// devices and links that lead nowhere are left out.
std::vector<TSerialDevice> ListSerialDevices(std::vector<TSerialDevice> systemDevices,
                                             const std::string& settingsFile, int currentPort,
                                             const std::vector<std::string>& simulatorLinks);

// The port column of the picker: "COM3, COM5 (current)"; "" for none.
std::string PortsText(const TSerialDevice& device, int currentPort);

// "0403:6001" for a USB device, "" otherwise.
std::string UsbIdText(const TSerialDevice& device);

// Whether two paths lead to the same device (links followed); false when
// either leads nowhere.
bool SameDevice(const std::string& a, const std::string& b);
