/*
 * Tests the INI key reader and the pieces that build the serial device list: stable by-id names,
 * simulator links found in a temp folder or announced by process ID, and tm.ini's [Ports]
 * mappings. Each test builds a temporary tree of plain files and symlinks standing in for /dev and
 * /tmp, then passes its paths in explicitly. ListSerialDevices merges the system's devices, the
 * mapped ports and the simulator links so that each underlying device appears once, with its port
 * numbers and a Current flag for the selected port.
 */
#include "acquisition/SerialDevices.h"
#include "support/IniFiles.h"
#include "support/Processes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Only the first section whose name matches case-insensitively is read, so the later [Ports] and
// its COM9 are ignored. Keys are trimmed, a key repeated in another case is kept once, comments
// and lines without '=' are skipped, and a key with an empty value still counts.
TEST(IniReadKeys, TheFirstSectionsKeysOnceInFileOrder)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string ini = temp.Path() + "/tm.ini";
    // The file does not exist yet, and reading it gives an empty list rather than an error.
    EXPECT_TRUE(IniReadKeys(ini, "Ports").empty());
    std::ofstream(ini) << "[Comms]\r\nPort=3\r\n[ports]\r\n; COM1=/dev/x\r\nCOM7 = /dev/ttyUSB0\r\n"
                          "com7=/dev/other\r\nnot a key\r\nCOM2=\r\n[Ports]\r\nCOM9=/dev/late\r\n";
    EXPECT_EQ(IniReadKeys(ini, "Ports"), (std::vector<std::string>{"COM7", "COM2"}));
    EXPECT_EQ(IniReadKeys(ini, "Comms"), (std::vector<std::string>{"Port"}));
    EXPECT_TRUE(IniReadKeys(ini, "Missing").empty());
}

TEST(SerialDevices, SystemMappedAndSimulatedDevicesEachOnceWithTheCurrentMarked)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string root = temp.Path();
    // Stand-ins for device nodes: plain files do as well for the listing.
    for (const char* name : {"ttyUSB0", "pts5", "pts6"})
        std::ofstream(root + "/" + name) << "";
    fs::create_directories(root + "/by-id");
    // StableDeviceName looks in the by-id folder for a link resolving to the device; pts5 has
    // none, so it gets an empty string.
    fs::create_symlink(root + "/ttyUSB0", root + "/by-id/usb-FTDI_A1B2-if00-port0");
    // Only "telmora-demo.*" folders count, and only when their receiver link reaches an existing
    // file; the dead link and the other.xyz folder are both left out.
    fs::create_directories(root + "/tmp/telmora-demo.abc");
    fs::create_directories(root + "/tmp/telmora-demo.dead");
    fs::create_directories(root + "/tmp/other.xyz");
    fs::create_symlink(root + "/pts6", root + "/tmp/telmora-demo.abc/receiver");
    fs::create_symlink(root + "/gone", root + "/tmp/telmora-demo.dead/receiver");
    fs::create_symlink(root + "/pts6", root + "/tmp/other.xyz/receiver");

    EXPECT_EQ(StableDeviceName(root + "/ttyUSB0", root + "/by-id"),
              root + "/by-id/usb-FTDI_A1B2-if00-port0");
    EXPECT_EQ(StableDeviceName(root + "/pts5", root + "/by-id"), "");
    const std::vector<std::string> links = SimulatorLinks(root + "/tmp");
    EXPECT_EQ(links, std::vector<std::string>{root + "/tmp/telmora-demo.abc/receiver"});

    const std::string ini = root + "/tm.ini";
    // Port 2 maps the USB adapter again, port 4 the pseudo-terminal, port 8
    // a device that is gone; port 9 is the simulator's link.
    std::ofstream(ini) << "[Ports]\r\nCOM2=" << root << "/ttyUSB0\r\nCOM4=" << root
                       << "/pts5\r\nCOM8=" << root << "/unplugged\r\nCOM9=" << links[0]
                       << "\r\nCOMX=" << root << "/pts6\r\n";
    TSerialDevice usb;
    usb.Path = root + "/by-id/usb-FTDI_A1B2-if00-port0";
    usb.Device = root + "/ttyUSB0";
    usb.Description = "FT232R USB UART";
    usb.VendorId = 0x0403;
    usb.ProductId = 0x6001;
    // The arguments are the system's devices, the tm.ini path, the current port number and the
    // simulator links; three entries remain because the unplugged device is dropped and the
    // mappings to ttyUSB0 and pts6 merge into existing entries.
    const std::vector<TSerialDevice> list = ListSerialDevices({usb}, ini, 4, links);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Path, usb.Path);
    EXPECT_EQ(UsbIdText(list[0]), "0403:6001");
    EXPECT_EQ(list[1].Path, root + "/pts5");
    EXPECT_EQ(list[1].Description, "Named in tm.ini");
    // PortsText adds "(current)" only to the port equal to the current number, so the same entry
    // gives plain "COM4" when another port is current.
    EXPECT_EQ(PortsText(list[1], 4), "COM4 (current)");
    // The adapter is the system's, reached by COM2's mapping too.
    EXPECT_EQ(list[0].Ports, std::vector<int>{2});
    EXPECT_EQ(PortsText(list[0], 4), "COM2");
    EXPECT_EQ(UsbIdText(list[1]), "");
    // Listed under the first path that reached it: tm.ini's COM9.
    EXPECT_EQ(list[2].Path, links[0]);
    EXPECT_EQ(list[2].Device, root + "/pts6");
    EXPECT_EQ(list[2].Description, "Simulator");
    EXPECT_EQ(PortsText(list[2], 4), "COM9");
    EXPECT_EQ(std::vector<bool>({list[0].Current, list[1].Current, list[2].Current}),
              std::vector<bool>({false, true, false}));
    // The current number need not be mapped: port 1 opens ttyS0, absent here.
    EXPECT_TRUE(ListSerialDevices({usb}, ini, 2, links)[0].Current);
    const std::vector<TSerialDevice> none = ListSerialDevices({usb}, ini, 1, links);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const auto& d) { return d.Current; }));
}

TEST(SerialDevices, RunningSimulatorsAnnouncedRegisteredOrNot)
{
    TTempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string root = temp.Path();
    for (const char* name : {"pts5", "pts6", "pts7"})
        std::ofstream(root + "/" + name) << "";
    const std::string folder = root + "/announced";
    fs::create_directories(folder);
    // This process announces itself through a chain of two links ending at pts6; the result keeps
    // the announcement's own target, link-a, not the final device.
    fs::create_symlink(root + "/link-a", folder + "/" + std::to_string(CurrentProcessId()));
    fs::create_symlink(root + "/pts6", root + "/link-a");
    // Running (the parent of this test), announced without a link.
    fs::create_symlink(root + "/pts7", SimulatorAnnouncementPath(folder, static_cast<int>(::getppid())));
    // A process that has ended, a device gone, names that are no process.
    fs::create_symlink(root + "/pts5", folder + "/2147483646");
    fs::create_symlink(root + "/pts5", folder + "/0");
    fs::create_symlink(root + "/pts5", folder + "/notes");
    fs::create_directories(root + "/tmp/telmora-demo.x");
    fs::create_symlink(root + "/pts5", root + "/tmp/telmora-demo.x/receiver");

    // Announcements come back ordered by process ID, so the test's own link and its parent's swap
    // places when the parent's ID is lower.
    std::vector<std::string> expected = {root + "/link-a", root + "/pts7"};
    if (::getppid() < CurrentProcessId())
        std::swap(expected[0], expected[1]);
    EXPECT_EQ(AnnouncedSimulators(folder), expected);
    // The announced simulators come first, then the temp-folder links: two plus one gives the
    // three checked below.
    const std::vector<std::string> running = RunningSimulators(folder, root + "/tmp");
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[2], root + "/tmp/telmora-demo.x/receiver");
    EXPECT_TRUE(AnnouncedSimulators(root + "/missing").empty());

    // Registered by its pseudo-terminal in tm.ini: still named a simulator.
    const std::string ini = root + "/tm.ini";
    std::ofstream(ini) << "[Ports]\r\nCOM3=" << root << "/pts7\r\n";
    // pts7 is both mapped as COM3 and announced, and it is described as a simulator rather than
    // "Named in tm.ini"; with port 3 current it is also marked.
    const std::vector<TSerialDevice> list = ListSerialDevices({}, ini, 3, running);
    ASSERT_EQ(list.size(), 3u);
    for (const TSerialDevice& device : list)
        EXPECT_EQ(device.Description, "Simulator") << device.Path;
    EXPECT_EQ(list[0].Path, root + "/pts7");
    EXPECT_TRUE(list[0].Current);
    // SameDevice follows links to the final file, so link-a matches pts6. A path that reaches
    // nothing never matches, not even itself.
    EXPECT_TRUE(SameDevice(root + "/link-a", root + "/pts6"));
    EXPECT_FALSE(SameDevice(root + "/link-a", root + "/pts7"));
    EXPECT_FALSE(SameDevice(root + "/gone", root + "/gone"));
}

TEST(Processes, RunningOrNot)
{
    // A process counts as running even when it belongs to another user; zero, negative IDs and an
    // unused ID do not.
    EXPECT_TRUE(ProcessIsRunning(CurrentProcessId()));
    EXPECT_TRUE(ProcessIsRunning(1)); // init, another user's for most
    EXPECT_FALSE(ProcessIsRunning(0));
    EXPECT_FALSE(ProcessIsRunning(-4));
    EXPECT_FALSE(ProcessIsRunning(2147483646));
}
