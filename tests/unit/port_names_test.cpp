/*
 * Tests how COM port numbers map to device paths through section [Ports] of a settings file. It
 * also covers the labels and messages built around a port, and which group a user must join to
 * open a device. The fixture gives each test a fresh temporary folder with a tm.ini path in it,
 * and Store writes that file in binary so CR LF endings stay as written. The device-node test
 * makes real character devices, so it runs only as root.
 */
#include "testing/TempFolder.h"
#include "acquisition/PortNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PortNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.IsValid());
        // This is set only after the folder is known to exist.
        settings = folder + "/tm.ini";
    }

    void Store(const std::string& text) const { std::ofstream(settings, std::ios::binary) << text; }

    TTempFolder temp{"telmora-ports"};
    // Initialized from temp, so it must stay declared after temp: members are built in declaration
    // order.
    const std::string folder = temp.Path();
    std::string settings;
};

} // namespace

TEST_F(PortNamesTest, MappedAndUnmappedNumbers)
{
    // Section and key names match regardless of case, and values are trimmed. COM2 under [Comms]
    // must be ignored.
    Store("[Comms]\r\n"
          "Port=7\r\n"
          "COM2=/dev/wrong-section\r\n"
          "[ports]\r\n"
          "COM7=/dev/ttyUSB0\r\n"
          "com8 = /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 \r\n"
          "Com9=ttyACM0\r\n"
          "COM10=\r\n"
          "COM11=/dev/pts/3\r\n");
    struct Case { int number; const char* device; };
    const Case cases[] = {
        {7, "/dev/ttyUSB0"},
        {8, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"}, // key case, blanks
        {9, "/dev/ttyACM0"},  // a bare name lies in /dev
        {10, "/dev/ttyS9"},   // empty value: no mapping
        {1, "/dev/ttyS0"},    // COM11 must not answer for COM1
        {2, "/dev/ttyS1"},    // only section Ports maps
        {11, "/dev/pts/3"},
        {999, "/dev/ttyS998"},
        {0, ""},
        {-3, ""},
    };
    // Numbers 0 and below give an empty name. A number with no usable mapping falls back to
    // /dev/ttyS with the number less one, so COM999 gives /dev/ttyS998.
    for (const Case& c : cases)
        EXPECT_EQ(ComPortDeviceName(settings, c.number), c.device) << "COM" << c.number;
}

TEST_F(PortNamesTest, MissingSettingsFileGivesOnBoardPorts)
{
    // Without a settings file, every number takes its on-board default, the same one
    // DefaultComPortDeviceName gives.
    EXPECT_EQ(ComPortDeviceName(folder + "/absent/tm.ini", 1), "/dev/ttyS0");
    EXPECT_EQ(ComPortDeviceName(folder + "/absent/tm.ini", 4), "/dev/ttyS3");
    EXPECT_EQ(DefaultComPortDeviceName(4), "/dev/ttyS3");
}

TEST_F(PortNamesTest, ResolverSeesEditsWithoutRestart)
{
    // The resolver reads the file at each call, not once: the mapping stored after the first call
    // is seen by the second.
    const TComPortResolver resolve = SettingsFileComPortResolver(settings);
    EXPECT_EQ(resolve(3), "/dev/ttyS2");
    Store("[Ports]\nCOM3=/dev/ttyUSB1\n");
    EXPECT_EQ(resolve(3), "/dev/ttyUSB1");
}

TEST(PortNames, Labels)
{
    EXPECT_EQ(ComPortName(7), "COM7");
    // The device is added in brackets only when it differs from the port name and is not empty.
    EXPECT_EQ(ComPortLabel(7, "/dev/ttyUSB0"), "COM7 (/dev/ttyUSB0)");
    EXPECT_EQ(ComPortLabel(7, "COM7"), "COM7");
    EXPECT_EQ(ComPortLabel(0, ""), "COM0");
}

TEST(PortNames, OpenErrorMessages)
{
    struct Case {
        TPortOpenFailure failure;
        const char* cause;
        const char* group;
        const char* expected;
    };
    // The hint depends on the failure. A missing device points to the cable and tm.ini. A denied
    // permission names the owning group when one is known, and otherwise refers to an
    // administrator. A busy device suggests another program. Other adds nothing, and an empty
    // cause reads as unknown error.
    const Case cases[] = {
        {TPortOpenFailure::DeviceMissing, "No such file or directory", "",
         "Cannot open serial port COM7 (/dev/ttyUSB0): No such file or directory. Check that "
         "the receiver's cable and USB adapter are plugged in, and that the line COM7= in "
         "section [Ports] of tm.ini names its device (for example COM7=/dev/ttyUSB0)."},
        {TPortOpenFailure::PermissionDenied, "Permission denied", "uucp",
         "Cannot open serial port COM7 (/dev/ttyUSB0): Permission denied. Your user account "
         "must be a member of the group \"uucp\", which owns /dev/ttyUSB0: ask an "
         "administrator to add it (adduser <user> uucp), then log out and log in again."},
        {TPortOpenFailure::PermissionDenied, "Permission denied", "",
         "Cannot open serial port COM7 (/dev/ttyUSB0): Permission denied. Only an administrator "
         "can give your user account access to /dev/ttyUSB0 (for example with a udev rule that "
         "gives the device to the group dialout, which your account then joins)."},
        {TPortOpenFailure::DeviceBusy, "Permission error while locking the device", "",
         "Cannot open serial port COM7 (/dev/ttyUSB0): Permission error while locking the "
         "device. Another program may be using the port: close it and try again."},
        {TPortOpenFailure::Other, "Input/output error", "dialout",
         "Cannot open serial port COM7 (/dev/ttyUSB0): Input/output error."},
        {TPortOpenFailure::Other, "", "", "Cannot open serial port COM7 (/dev/ttyUSB0): unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortOpenErrorMessage(7, "/dev/ttyUSB0", c.failure, c.cause, c.group), c.expected);
}

TEST(PortNames, LostAndBackMessages)
{
    // The last argument decides the closing sentence: true says the port reopens when the device
    // returns, false that it waits for the next test start.
    EXPECT_EQ(PortLostMessage(3, "/dev/ttyUSB0", "the device was removed", true),
              "Receiver lost on COM3 (/dev/ttyUSB0): the device was removed. Recording goes on; "
              "the port is reopened as soon as the device is back.");
    // After a stop nothing reopens the port until the next start.
    EXPECT_EQ(PortLostMessage(3, "/dev/ttyUSB0", "the device hung up", false),
              "Receiver lost on COM3 (/dev/ttyUSB0): the device hung up. The port is opened "
              "again when the next test starts.");
    EXPECT_EQ(PortBackMessage(3, "/dev/ttyUSB0"),
              "Receiver back on COM3 (/dev/ttyUSB0); reading goes on.");
}

TEST_F(PortNamesTest, AccessGroupOfADevice)
{
    // Real device nodes (the null device's numbers), as a serial device
    // would be: only a group that may read and write it, and is not root,
    // is worth joining.
    const group* dialout = ::getgrnam("dialout");
    // mknod and chown need root, and the cases need a group named dialout; without both, the test
    // is skipped rather than failed.
    if (::geteuid() != 0 || dialout == nullptr)
        GTEST_SKIP() << "needs root and a group dialout to make device nodes";
    struct Case {
        const char* name;
        mode_t mode;
        gid_t group;
        const char* expected;
    };
    // Only the first case gives a non-root group both read and write, so it alone names its group.
    const Case cases[] = {
        {"ttyDialout", 0660, dialout->gr_gid, "dialout"},
        {"ttyRootOnly", 0600, 0, ""},
        {"ttyRootGroup", 0660, 0, ""},
        {"ttyGroupReads", 0640, dialout->gr_gid, ""},
        {"ttyGroupNone", 0600, dialout->gr_gid, ""},
    };
    for (const Case& c : cases) {
        const std::string device = folder + "/" + c.name;
        // A chmod follows because the mode given to mknod is reduced by the umask.
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | c.mode, makedev(1, 3)), 0) << c.name;
        // The owner is root and the group comes from the case.
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0) << c.name;
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0) << c.name;
        EXPECT_EQ(DeviceAccessGroup(device), c.expected) << c.name;
    }

    // The group of a link is the group of the device it leads to.
    const std::string link = folder + "/ttyLink";
    // The link points to the first device, whose group it must report.
    fs::create_symlink(folder + "/ttyDialout", link);
    EXPECT_EQ(DeviceAccessGroup(link), "dialout");

    // A missing path and an empty one both give no group.
    EXPECT_EQ(DeviceAccessGroup(folder + "/missing"), "");
    EXPECT_EQ(DeviceAccessGroup(""), "");
}
