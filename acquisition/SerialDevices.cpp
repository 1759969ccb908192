/*
 * Collects the serial devices a receiver can be reached on and formats their columns for the
 * picker. Simulators are found in two ways: announcement links named by process number in a
 * folder, and links inside demo working folders below the temporary folder; RunningSimulators
 * joins both lists. ListSerialDevices merges the system's devices, the devices mapped in the
 * settings file and the simulator links. It keys each one by the canonical path that Target
 * returns, so a device reached by several paths is listed once. Filesystem calls report through
 * error codes, and their failures give empty results rather than exceptions.
 */
#include "acquisition/SerialDevices.h"

#include "acquisition/PortNames.h"
#include "support/IniFiles.h"
#include "support/Processes.h"
#include "support/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Where a path leads, links followed; "" when it leads nowhere.
std::string Target(const std::string& path)
{
    // canonical follows every link and fails for a path that does not exist, so a dangling link
    // gives "".
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    return error ? std::string() : target.string();
}

// The port number of a key of section [Ports] ("COM7" gives 7); 0 for
// any other key.
int PortNumberOfKey(const std::string& key)
{
    // Only an all upper-case or all lower-case prefix is accepted, and "COM" with no digits is
    // rejected before any parsing.
    if (key.size() < 4 || (key.compare(0, 3, "COM") != 0 && key.compare(0, 3, "com") != 0))
        return 0;
    int number = 0;
    // A tail that TryStrToInt rejects, or a number outside MinPortNumber..MaxPortNumber, gives 0,
    // so the key is skipped.
    if (!TryStrToInt(key.substr(3), number) || number < MinPortNumber || number > MaxPortNumber)
        return 0;
    return number;
}

} // namespace

std::vector<std::string> SimulatorLinks(const std::string& tempFolder)
{
    std::vector<std::string> links;
    std::error_code error;
    fs::directory_iterator entries(tempFolder, error);
    if (error)
        return links;
    for (const fs::directory_entry& entry : entries) {
        // rfind at position 0 tests for the prefix: only folders named telmora-demo.* are
        // examined.
        if (entry.path().filename().string().rfind(SimulatorFolderPrefix, 0) != 0)
            continue;
        const fs::path link = entry.path() / SimulatorLinkName;
        // The link must be a symbolic link and must still resolve, so links that lead nowhere are
        // skipped.
        if (fs::is_symlink(link, error) && !Target(link.string()).empty())
            links.push_back(link.string());
    }
    // Sorted so that the order does not depend on the order in which the directory lists its
    // entries.
    std::sort(links.begin(), links.end());
    return links;
}

std::string SimulatorAnnouncementFolder()
{
    std::error_code error;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Falls back to the temporary folder when XDG_RUNTIME_DIR is unset, empty or not a directory.
    fs::path base = runtime != nullptr && *runtime != '\0' && fs::is_directory(runtime, error)
                        ? fs::path(runtime)
                        : fs::temp_directory_path(error);
    return (base / "telmora-receivers").string();
}

std::string SimulatorAnnouncementPath(const std::string& folder, int processId)
{
    return (fs::path(folder) / std::to_string(processId)).string();
}

std::vector<std::string> AnnouncedSimulators(const std::string& folder)
{
    std::vector<std::pair<int, std::string>> announced;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return {};
    for (const fs::directory_entry& entry : entries) {
        int processId = 0;
        // Entries whose name is not a number, or whose process is not running, are skipped; they
        // stay in the folder but are ignored.
        if (!TryStrToInt(entry.path().filename().string(), processId) || !ProcessIsRunning(processId))
            continue;
        // read_symlink keeps the path as announced, which is what a reader opens; Target only
        // checks that it still leads to something.
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error || Target(entry.path().string()).empty())
            continue;
        announced.emplace_back(processId, target.string());
    }
    // The pairs sort by process number first; the numbers are then dropped.
    std::sort(announced.begin(), announced.end());
    std::vector<std::string> paths;
    for (auto& [processId, path] : announced)
        paths.push_back(std::move(path));
    return paths;
}

std::vector<std::string> RunningSimulators(const std::string& announcementFolder,
                                           const std::string& tempFolder)
{
    // Announced simulators come first, then the demo links; a simulator found both ways appears
    // twice here.
    std::vector<std::string> paths = AnnouncedSimulators(announcementFolder);
    for (std::string& link : SimulatorLinks(tempFolder))
        paths.push_back(std::move(link));
    return paths;
}

bool SameDevice(const std::string& a, const std::string& b)
{
    const std::string target = Target(a);
    // Both paths must resolve, so two paths that lead nowhere do not count as the same device.
    return !target.empty() && target == Target(b);
}

std::string StableDeviceName(const std::string& device, const std::string& byIdFolder)
{
    const std::string target = Target(device);
    std::error_code error;
    fs::directory_iterator entries(byIdFolder, error);
    // Without a resolvable device or a readable folder there is no stable name.
    if (error || target.empty())
        return {};
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        if (Target(entry.path().string()) == target)
            names.push_back(entry.path().string());
    }
    // When several links lead to the device, the alphabetically first is returned, so the choice
    // is the same at every call.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

std::vector<TSerialDevice> ListSerialDevices(std::vector<TSerialDevice> systemDevices,
                                             const std::string& settingsFile, int currentPort,
                                             const std::vector<std::string>& simulatorLinks)
{
    std::vector<TSerialDevice> list;
    std::vector<std::string> targets;
    // Deduplicates by resolved target, preferring Device over Path: the first entry seen for a
    // device wins, and an entry whose target cannot be resolved is dropped.
    const auto add = [&](TSerialDevice device) {
        const std::string target = Target(device.Device.empty() ? device.Path : device.Device);
        if (target.empty() || std::find(targets.begin(), targets.end(), target) != targets.end())
            return;
        targets.push_back(target);
        list.push_back(std::move(device));
    };
    for (TSerialDevice& device : systemDevices)
        add(std::move(device));
    // Simulator targets are gathered before the merge so that a system or mapped entry that is
    // really a simulator can be relabelled below.
    std::vector<std::string> simulatedTargets;
    for (const std::string& link : simulatorLinks) {
        if (const std::string target = Target(link); !target.empty())
            simulatedTargets.push_back(target);
    }
    std::vector<std::pair<int, std::string>> mappings;
    for (const std::string& key : IniReadKeys(settingsFile, PortsSection)) {
        const int number = PortNumberOfKey(key);
        if (number == 0)
            continue;
        TSerialDevice mapped;
        mapped.Path = ComPortDeviceName(settingsFile, number);
        mapped.Device = Target(mapped.Path);
        // Every mapping is remembered, even when add drops the entry as a duplicate, so its number
        // still shows on the entry that is listed.
        mappings.emplace_back(number, mapped.Device);
        // A mapping that resolves into /dev/pts/ is a pseudo-terminal; any other mapped device is
        // labelled as named in tm.ini.
        if (mapped.Device.rfind("/dev/pts/", 0) == 0)
            mapped.Description = "Pseudo-terminal";
        else
            mapped.Description = "Named in tm.ini";
        add(std::move(mapped));
    }
    for (const std::string& link : simulatorLinks) {
        TSerialDevice simulated;
        simulated.Path = link;
        simulated.Device = Target(link);
        simulated.Description = SimulatorDescription;
        add(std::move(simulated));
    }
    // The current port's device, resolved the same way, so that any path to it matches.
    const std::string current = Target(ComPortDeviceName(settingsFile, currentPort));
    for (TSerialDevice& device : list) {
        if (device.Device.empty())
            device.Device = Target(device.Path);
        const std::string target = Target(device.Path);
        device.Current = !current.empty() && target == current;
        if (!target.empty()
            && std::find(simulatedTargets.begin(), simulatedTargets.end(), target) != simulatedTargets.end())
            device.Description = SimulatorDescription;
        // Mappings are walked in file order, so Ports lists the mapped numbers in that order.
        for (const auto& [number, mappedTarget] : mappings) {
            if (!target.empty() && mappedTarget == target)
                device.Ports.push_back(number);
        }
        // An on-board port is opened by its own number unless tm.ini maps
        // that number elsewhere.
        const std::string prefix = "/dev/ttyS";
        int index = 0;
        // Example: /dev/ttyS4 gives index 4 and number 5; COM5 is added here only when tm.ini has
        // no COM5 key at all.
        if (device.Device.rfind(prefix, 0) == 0
            && TryStrToInt(device.Device.substr(prefix.size()), index) && index >= 0
            && index < MaxPortNumber) {
            const int number = index + 1;
            const bool mapped = std::any_of(mappings.begin(), mappings.end(),
                                            [&](const auto& m) { return m.first == number; });
            if (!mapped)
                device.Ports.push_back(number);
        }
    }
    return list;
}

std::string PortsText(const TSerialDevice& device, int currentPort)
{
    std::vector<std::string> names;
    for (const int number : device.Ports)
        names.push_back(ComPortName(number));
    // The current number is shown for the current device even when it is not among the listed
    // Ports.
    if (device.Current
        && std::find(device.Ports.begin(), device.Ports.end(), currentPort) == device.Ports.end())
        names.push_back(ComPortName(currentPort));
    std::string text = JoinStrings(names, ", ");
    if (device.Current)
        text += " (current)";
    return text;
}

std::string UsbIdText(const TSerialDevice& device)
{
    if (device.VendorId < 0 || device.ProductId < 0)
        return {};
    char text[16];
    // Masked to sixteen bits so that each id takes four hex digits; the nine characters fit in the
    // buffer.
    std::snprintf(text, sizeof text, "%04x:%04x", device.VendorId & 0xFFFF, device.ProductId & 0xFFFF);
    return text;
}
