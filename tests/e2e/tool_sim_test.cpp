// telmora-sim from the outside: the lines it writes, their decoding by
// telmora-cli, the pseudo-terminal with its link and unplugging, the
// registration in a settings file, and its handling of bad options.

#include "testing/TempFolder.h"
#include "support/KestrixBasicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test's environment, handed on unchanged to posix_spawn.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using TTestClock = std::chrono::steady_clock;

// Wraps text in single quotes for a POSIX shell; each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's gives 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Status stays -1 when popen fails or the shell did not exit normally.
struct TShellResult {
    int Status = -1;
    std::string Output;
};

// Reads the command's standard output to its end before pclose collects the exit status. Standard
// error is captured only when the command redirects it, as several tests do with 2>&1.
TShellResult RunShell(const std::string& command)
{
    TShellResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.Output.append(chunk, n);
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Only the simulator's path is quoted; args is left for the shell to split, so callers quote any
// path inside it.
std::string Sim(const std::string& args)
{
    return Quote(TELMORA_SIM) + " " + args;
}

// Splits on lineEnd: "a\r\nb\r\n" gives {"a", "b"}, and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text, const std::string& lineEnd)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(lineEnd, start)) != std::string::npos;
         start = end + lineEnd.size())
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start)); // an unterminated tail shows up as a fault
    return lines;
}

// A simulator running beside the test, its standard output on a pipe.
class TSimProcess {
public:
    // The child's standard output is the pipe's write end, both original pipe descriptors are
    // closed in the child, and standard error goes to errorFile, truncated. When pipe or
    // posix_spawn fails, FPid stays -1 and Started returns false.
    TSimProcess(const std::vector<std::string>& args, const std::string& errorFile)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv{TELMORA_SIM};
        argv.insert(argv.end(), args.begin(), args.end());
        // posix_spawn takes char* pointers; these point into argv, which must live until the call
        // returns.
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        if (::posix_spawn(&FPid, TELMORA_SIM, &actions, nullptr, pointers.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's copy of the write end has been closed, so read sees end of file once the
        // simulator exits and its copy is gone.
        FOutput = fds[0];
    }
    // Kills and reaps a simulator that is still running; Wait sets FPid to -1 after reaping, so an
    // exited child is never signalled again.
    ~TSimProcess()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOutput >= 0)
            ::close(FOutput);
    }

    bool Started() const { return FPid > 0; }

    // The next line of standard output, without its LF; "" on timeout or end.
    std::string ReadLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = TTestClock::now() + timeout;
        for (;;) {
            // A complete line already buffered is returned first; bytes after its LF stay in
            // FPending for the next call.
            if (const std::size_t end = FPending.find('\n'); end != std::string::npos) {
                std::string line = FPending.substr(0, end);
                FPending.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - TTestClock::now());
            if (left <= 0ms)
                return "";
            pollfd entry{FOutput, POLLIN, 0};
            // poll waits at most the time left; a poll timeout or error, like end of file on read,
            // ends with "".
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char chunk[256];
            const ssize_t n = ::read(FOutput, chunk, sizeof chunk);
            if (n <= 0)
                return "";
            FPending.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status; -1 when it had to be killed after the timeout.
    int Wait(std::chrono::milliseconds timeout)
    {
        // Checks with WNOHANG every 10 ms; on timeout FPid is kept, so the destructor still kills
        // the process.
        const auto deadline = TTestClock::now() + timeout;
        while (TTestClock::now() < deadline) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                // A process ended by a signal also gives -1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    // Child process id; -1 when not started or already reaped.
    pid_t FPid = -1;
    // Read end of the output pipe; -1 when pipe failed.
    int FOutput = -1;
    // Output read but not yet returned as a line.
    std::string FPending;
};

// The device path announced in a "Receiver on PATH" line.
std::string AnnouncedPath(const std::string& line)
{
    const std::string prefix = "Receiver on ";
    // Any other line, the "" of a timed-out ReadLine included, gives "", which the tests assert
    // against.
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

// HungUp is set when a read ends in end of file or in an error other than EAGAIN or EINTR.
struct TDeviceRead {
    std::string Text;
    bool HungUp = false;
};

// Opens the device as a serial port reader would (raw, input flushed) and
// reads until it holds `lines` line feeds, the other side hangs up, or the
// timeout passes. lines = 0 reads until the hang-up.
TDeviceRead ReadFromDevice(const std::string& path, std::size_t lines,
                           std::chrono::milliseconds timeout)
{
    TDeviceRead result;
    // O_NONBLOCK makes read return EAGAIN after an idle poll instead of blocking past the
    // deadline; O_NOCTTY keeps the device from becoming the test's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return result;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    // A serial port reader throws away what arrived before it opened.
    ::tcflush(fd, TCIFLUSH);
    const auto deadline = TTestClock::now() + timeout;
    while (TTestClock::now() < deadline) {
        // The count is checked before each poll, so reading stops as soon as enough line feeds
        // have arrived, though the last chunk may hold bytes past them.
        if (lines > 0 && static_cast<std::size_t>(std::count(result.Text.begin(), result.Text.end(), '\n')) >= lines)
            break;
        pollfd entry{fd, POLLIN, 0};
        ::poll(&entry, 1, 50);
        char chunk[512];
        // Read even when poll timed out: with O_NONBLOCK that gives EAGAIN and the loop goes on to
        // the deadline.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            result.Text.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            result.HungUp = true;
            break;
        }
    }
    ::close(fd);
    return result;
}

bool IsReceiverCharacters(const std::string& text)
{
    // Fourteen characters, each between '0' and '?', the sixteen ASCII codes 0x30 to 0x3F.
    if (text.size() != 14)
        return false;
    for (char c : text)
        if (c < '0' || c > '?')
            return false;
    return true;
}

// The receiver's lines for a seed, without line ends.
std::vector<std::string> ExpectedLines(const std::string& seed, int count)
{
    // Standard output mode with --fast and the same seed gives the reference sequence the device
    // tests compare against.
    const TShellResult run = RunShell(Sim("--stdout --fast --seed " + seed + " --lines "
                                          + std::to_string(count)));
    return LinesOf(run.Output, "\r\n");
}

TEST(ToolSim, StdoutLinesAreReceiverLinesAndFollowTheSeed)
{
    // Two runs with seed 7 and one with seed 8.
    const TShellResult first = RunShell(Sim("--stdout --fast --lines 300 --seed 7"));
    const TShellResult again = RunShell(Sim("--stdout --fast --lines 300 --seed 7"));
    const TShellResult other = RunShell(Sim("--stdout --fast --lines 300 --seed 8"));
    ASSERT_EQ(first.Status, 0);
    ASSERT_EQ(again.Status, 0);
    ASSERT_EQ(other.Status, 0);

    // Every line is fourteen receiver characters, CR, LF; nothing else.
    const std::vector<std::string> lines = LinesOf(first.Output, "\r\n");
    ASSERT_EQ(lines.size(), 300u);
    // Each line is 14 characters plus CR LF, 16 bytes, so 300 lines make 4800 bytes with nothing
    // else in between.
    EXPECT_EQ(first.Output.size(), 300u * 16);
    for (const std::string& line : lines)
        ASSERT_TRUE(IsReceiverCharacters(line)) << "'" << line << "'";

    EXPECT_EQ(again.Output, first.Output);
    EXPECT_NE(other.Output, first.Output);
    // Another seed changes the content but not the length.
    EXPECT_EQ(other.Output.size(), first.Output.size());
}

TEST(ToolSim, TelmoraCliDecodesEveryLineAndTheTrafficHasEveryKindOfPacket)
{
    TTempFolder folder{"telmora-sim"};
    const std::string raw = folder / "raw.txt";
    const std::string records = folder / "survey.crf";
    const std::string log = folder / "log.txt";
    ASSERT_EQ(RunShell(Sim("--stdout --fast --sensors 40 --lines 5000 --seed 11 > " + Quote(raw)))
                  .Status,
              0);
    // telmora-cli decode reads the raw lines on standard input, writes records to the --records
    // file and a text log to standard output.
    ASSERT_EQ(RunShell(Quote(TELMORA_CLI) + " decode --records " + Quote(records) + " < "
                       + Quote(raw) + " > " + Quote(log))
                  .Status,
              0);

    const std::vector<std::string> rawLines = LinesOf(ReadFileBytes(raw), "\r\n");
    const std::vector<std::string> recordLines = LinesOf(ReadFileBytes(records), "\r\n");
    const std::string logText = ReadFileBytes(log);
    ASSERT_EQ(rawLines.size(), 5000u);
    // One record and one log line for each raw line.
    ASSERT_EQ(recordLines.size(), 5000u);
    EXPECT_EQ(LinesOf(logText, "\n").size(), 5000u);

    // Every sensor is heard, and the first thing each one says is its serial number.
    std::map<std::string, std::string> firstSerialNo;
    int capped = 0;
    int lowestRssi = 999;
    for (const std::string& line : recordLines) {
        const std::string id = GetField(line, ",", 0);
        // emplace leaves an existing key alone, so each id keeps the serial number from its first
        // record.
        firstSerialNo.emplace(id, GetField(line, ",", 5));
        const int rssi = StrToInt(GetField(line, ",", 2));
        EXPECT_LE(rssi, 199) << line;
        // Counts records at the 199 cap; at least one must reach it, and at least one must fall
        // below 80.
        capped += rssi == 199;
        lowestRssi = std::min(lowestRssi, rssi);
    }
    EXPECT_EQ(firstSerialNo.size(), 40u);
    for (const auto& [id, serialNo] : firstSerialNo)
        EXPECT_NE(serialNo, "0") << "sensor " << id;
    EXPECT_GT(capped, 0) << "no sensor close enough to report above 199";
    EXPECT_LT(lowestRssi, 80) << "no weak signals";

    // Each kind of packet text must appear in the log at least once.
    for (const char* text : {"Serial No=", "Low Battery A", "Low Battery B", "Digital Alarm A",
                             "Digital Alarm B", "Standard 12 Bit", "Extended 12 Bit",
                             "Standard 8  Bit", ", Data"})
        EXPECT_NE(logText.find(text), std::string::npos) << text;
    EXPECT_EQ(logText.find("Unknown"), std::string::npos);

    // Repeats: a data packet (type 0) heard twice, identical. Data bytes are
    // random, so only a repeat makes the same reading appear again.
    std::map<std::string, int> seen;
    int repeatedReadings = 0;
    for (const std::string& line : rawLines) {
        // Only lines with "00" at characters 6 and 7 count, and of those not the ones whose
        // characters 8 to 11 are ";;;;" or "::::".
        const bool reading = line.substr(6, 2) == "00" && line.substr(8, 4) != ";;;;"
                             && line.substr(8, 4) != "::::";
        // Counting at exactly 2 counts each repeated line once, however often it recurs.
        if (reading && ++seen[line] == 2)
            ++repeatedReadings;
    }
    EXPECT_GT(repeatedReadings, 0);
}

TEST(ToolSim, PseudoTerminalDeliversWhatItLogsThroughTheLink)
{
    TTempFolder folder{"telmora-sim"};
    const std::string link = folder / "receiver";
    const std::string log = folder / "sent.txt";
    // --link makes a link to the pseudo-terminal device, whose path the first line on standard
    // output announces.
    TSimProcess sim({"--link", link, "--rate", "60", "--lines", "40", "--seed", "5", "--log", log,
                     "--start-delay", "0.1"},
                    folder / "stderr.txt");
    ASSERT_TRUE(sim.Started());
    const std::string device = AnnouncedPath(sim.ReadLine(5000ms));
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

    // Reads through the link, which ReadFromDevice opens raw and flushes of earlier input, until
    // it holds 40 lines.
    const TDeviceRead read = ReadFromDevice(link, 40, 5000ms);
    EXPECT_EQ(sim.Wait(5000ms), 0);

    const std::vector<std::string> received = LinesOf(read.Text, "\r\n");
    EXPECT_EQ(received.size(), 40u);
    // The log holds the same lines with LF ends, and both match standard output mode for the same
    // seed: the device path adds, drops and reorders nothing.
    EXPECT_EQ(received, LinesOf(ReadFileBytes(log), "\n"));
    EXPECT_EQ(received, ExpectedLines("5", 40));
    // The simulator removes its link once it has exited.
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link outlived the simulator";
}

TEST(ToolSim, UnplugHangsUpThenTheLinkLeadsToANewDevice)
{
    TTempFolder folder{"telmora-sim"};
    const std::string link = folder / "receiver";
    const std::string log = folder / "sent.txt";
    // After 4 lines the device hangs up for 0.2 s, then a new one comes up for the remaining
    // lines.
    TSimProcess sim({"--link", link, "--rate", "60", "--lines", "10", "--seed", "6", "--log", log,
                     "--start-delay", "0.1", "--unplug-after", "4", "--unplug-for", "0.2"},
                    folder / "stderr.txt");
    ASSERT_TRUE(sim.Started());
    ASSERT_FALSE(AnnouncedPath(sim.ReadLine(5000ms)).empty());

    // Up to the unplug: four lines, then the hang-up.
    const TDeviceRead before = ReadFromDevice(link, 0, 5000ms);
    EXPECT_TRUE(before.HungUp);
    EXPECT_EQ(LinesOf(before.Text, "\r\n").size(), 4u);

    // Each device is announced on standard output; the second announcement gives the new device,
    // and the link now leads to it.
    const std::string device = AnnouncedPath(sim.ReadLine(5000ms));
    ASSERT_FALSE(device.empty()) << "no second announcement";
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);
    // The remaining six of the ten lines.
    const TDeviceRead after = ReadFromDevice(link, 6, 5000ms);
    EXPECT_EQ(sim.Wait(5000ms), 0);

    const std::vector<std::string> received = LinesOf(before.Text + after.Text, "\r\n");
    // Together the two reads hold all ten lines in order, none lost or repeated across the unplug.
    EXPECT_EQ(received, LinesOf(ReadFileBytes(log), "\n"));
    EXPECT_EQ(received, ExpectedLines("6", 10));
}

TEST(ToolSim, RegisterWritesThePortIntoTheSettingsFile)
{
    TTempFolder folder{"telmora-sim"};
    const std::string settings = folder / "tm.ini";
    {
        std::ofstream file(settings, std::ios::binary);
        // A section already in the file, which registration must keep (checked at the end).
        file << "[SignalStrength]\r\nGapIntervalSecs=300\r\n";
    }

    // With a link the link is registered, otherwise the device itself.
    TSimProcess linked({"--link", folder / "receiver", "--register", "9", "--settings", settings,
                        "--seconds", "0.2"},
                       folder / "stderr1.txt");
    ASSERT_FALSE(AnnouncedPath(linked.ReadLine(5000ms)).empty());
    // After Wait the simulator has exited, so the settings file is read only once it is finished
    // with it.
    EXPECT_EQ(linked.Wait(5000ms), 0);
    // With --link, COMn under Ports holds the link path and Port under Comms holds n.
    EXPECT_EQ(IniReadString(settings, "Ports", "COM9", ""), folder / "receiver");
    EXPECT_EQ(IniReadInteger(settings, "Comms", "Port", 0), 9);

    TSimProcess direct({"--register", "3", "--settings", settings, "--seconds", "0.2"},
                       folder / "stderr2.txt");
    const std::string device = AnnouncedPath(direct.ReadLine(5000ms));
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(direct.Wait(5000ms), 0);
    // Without a link the device path itself is registered; the earlier COM9 entry and the
    // SignalStrength key stay as they were.
    EXPECT_EQ(IniReadString(settings, "Ports", "COM3", ""), device);
    EXPECT_EQ(IniReadString(settings, "Ports", "COM9", ""), folder / "receiver");
    EXPECT_EQ(IniReadInteger(settings, "Comms", "Port", 0), 3);
    EXPECT_EQ(IniReadInteger(settings, "SignalStrength", "GapIntervalSecs", 0), 300);

    // A settings file that cannot be written is a failure, not a silent success.
    const TShellResult refused = RunShell(Sim("--register 4 --settings "
                                              + Quote(folder / "missing/tm.ini")
                                              + " --seconds 0.2 2>&1"));
    // The settings path lies in a folder that does not exist, and the run must fail with status 1.
    EXPECT_EQ(refused.Status, 1) << refused.Output;
}

TEST(ToolSim, WriteSurveyMakesTheRecordItsDetailsAndItsTruthInAMoment)
{
    TTempFolder temp("telmora-sim-survey");
    ASSERT_TRUE(temp.IsValid());
    const std::string first = temp / "a.crf";
    const std::string second = temp / "b.crf";
    for (const std::string& file : {first, second}) {
        // --write-survey writes the record file and, beside it, NAME.survey.ini and
        // NAME.truth.csv; both runs use seed 7.
        const TShellResult run = RunShell(Sim("--write-survey " + Quote(file) + " --hours 16 --seed 7 2>&1"));
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find("Wrote " + file), std::string::npos) << run.Output;
    }
    // Sixteen hours of 150 sensors and three neighbours, the same for the same seed.
    const std::string records = ReadFileBytes(first);
    // The same seed gives the same bytes.
    EXPECT_EQ(records, ReadFileBytes(second));
    // More than 50000 record lines.
    EXPECT_GT(std::count(records.begin(), records.end(), '\n'), 50000);
    // Record lines as the writer makes them, each ended by CR LF.
    EXPECT_EQ(std::count(records.begin(), records.end(), '\r'), std::count(records.begin(), records.end(), '\n'));
    // A record line with a four-digit id starting with 1, serial number 0 and a last field of
    // 123456FFFFFF.
    EXPECT_TRUE(std::regex_search(records, std::regex("^1[0-9]{3},[0-9]+,[0-9]+,(True|False),False,0,,123456FFFFFF\r\n")));
    const std::string details = ReadFileBytes(temp / "a.survey.ini");
    // The expected ids written to the details file: 1001 to 1150.
    EXPECT_NE(details.find("ExpectedIDs=1001-1150\r\n"), std::string::npos) << details;
    EXPECT_NE(details.find("Start=\"2026-03-02 07:00:00\"\r\n"), std::string::npos) << details;
    const std::string truth = ReadFileBytes(temp / "a.truth.csv");
    // The truth file starts with this header line.
    EXPECT_EQ(truth.rfind("sensor,expected,period s,sent,sent outside receiver silence,heard,faults\r\n", 0), 0u);
    // Every fault label appears at least once for these sixteen hours with seed 7.
    for (const char* fault : {"\"Not heard\"", "\"Lost\"", "\"Late\"", "\"Gaps\"", "\"Low delivery\"", "\"Weak\"",
                              "\"Low battery\"", "\"Unexpected\""})
        EXPECT_NE(truth.find(fault), std::string::npos) << fault;
    // A receiver silence section follows, its first row starting with a time on the survey's start
    // day.
    EXPECT_NE(truth.find("receiver silence from,receiver silence to\r\n2026-03-02T"), std::string::npos);
    // A different seed gives a different record file.
    EXPECT_EQ(RunShell(Sim("--write-survey " + Quote(temp / "c.crf") + " --hours 16 --seed 8")).Status, 0);
    EXPECT_NE(ReadFileBytes(temp / "c.crf"), records);
}

TEST(ToolSim, BadOptionsGiveTheUsageAndStatus2)
{
    const char* const badArguments[] = {
        "--bogus",
        "--sensors 0",
        "--sensors 256",
        "--sensors x",
        "--interval 0",
        "--interval 86401",
        "--rate -1",
        "--lines 0",
        "--lines 1.5",
        "--seed -3",
        "--seconds",
        "--register 9",
        "--register 0 --settings a.ini",
        "--unplug-for 1",
        "--stdout --link x",
        "--stdout --register 1 --settings a.ini",
        "--stdout --unplug-after 3",
        "--write-survey s.crf",
        "--write-survey s.crf --hours 0",
        "--write-survey s.crf --hours 337",
        "--write-survey s.crf --hours 1 --sensors 10001",
        "--write-survey s.crf --hours 1 --stdout",
        "--write-survey s.crf --hours 1 --interval 5",
        "--hours 3",
    };
    for (const char* arguments : badArguments) {
        // 2>&1 merges standard error into the captured output, so the usage may be printed on
        // either stream.
        const TShellResult run = RunShell(Sim(std::string(arguments) + " 2>&1"));
        EXPECT_EQ(run.Status, 2) << arguments;
        EXPECT_NE(run.Output.find("usage: telmora-sim"), std::string::npos) << arguments;
    }
    // --help exits 0 with the usage on standard output; standard error is discarded.
    const TShellResult help = RunShell(Sim("--help 2>/dev/null"));
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("--register N --settings FILE"), std::string::npos);
}

} // namespace
