// telmora-sim: stands in for the receiver, so that Telmora and its tests can
// run an acquisition without the radio hardware.

#include "tools/sim/PseudoTerminal.h"
#include "tools/sim/SensorTraffic.h"
#include "tools/sim/SimOptions.h"

#include "acquisition/PacketEncoder.h"
#include "acquisition/PortNames.h"
#include "acquisition/SerialDevices.h"
#include "analysis/SurveyDetails.h"
#include "support/Processes.h"
#include "support/KestrixBasicLibrary.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// How long the end of a run, or an unplug, waits for the reader to take
// the last lines before the device closes under it.
constexpr std::chrono::milliseconds HandOverTimeout(2000);
// How often the presence of a reader is checked while there is none.
constexpr std::chrono::milliseconds ReaderCheckPeriod(20);
// A pacer that has fallen this far behind (a slow reader) starts afresh
// rather than sending a burst to catch up.
constexpr std::chrono::seconds MaxLag(1);

volatile std::sig_atomic_t StopRequested = 0;

extern "C" void OnStopSignal(int)
{
    StopRequested = 1;
}

void InstallSignalHandlers()
{
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // A closed pipe on --stdout shows up as EPIPE, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
}

void Note(const std::string& text)
{
    std::fprintf(stderr, "telmora-sim: %s\n", text.c_str());
}

TSimClock::duration Seconds(double seconds)
{
    // Held far below the clock's range, so that "now + seconds" never overflows.
    constexpr double Longest = 1e9;
    return std::chrono::duration_cast<TSimClock::duration>(
        std::chrono::duration<double>(std::min(seconds, Longest)));
}

// Sleeps until the deadline or a stop request, whichever comes first.
void SleepUntil(TSimClock::time_point deadline)
{
    while (!StopRequested) {
        const auto now = TSimClock::now();
        if (now >= deadline)
            return;
        std::this_thread::sleep_for(std::min<TSimClock::duration>(deadline - now,
                                                                  std::chrono::milliseconds(100)));
    }
}

// Every line delivered, for tests that compare what was sent with what
// was recorded.
class TLineLog {
public:
    explicit TLineLog(const std::string& fileName)
    {
        if (fileName.empty())
            return;
        FFile = std::fopen(fileName.c_str(), "a");
        if (!FFile)
            throw std::runtime_error("cannot open the log " + fileName + ": "
                                     + std::strerror(errno));
        FFileName = fileName;
    }
    ~TLineLog()
    {
        if (FFile)
            std::fclose(FFile);
    }
    TLineLog(const TLineLog&) = delete;
    TLineLog& operator=(const TLineLog&) = delete;

    void Add(const std::string& characters)
    {
        if (!FFile)
            return;
        if (std::fprintf(FFile, "%s\n", characters.c_str()) < 0 || std::fflush(FFile) != 0)
            throw std::runtime_error("cannot write the log " + FFileName + ": "
                                     + std::strerror(errno));
    }

private:
    std::FILE* FFile = nullptr;
    std::string FFileName;
};

// Hands out the traffic's packets and says when each is due.
class TLinePacer {
public:
    TLinePacer(const TSimOptions& options, TSensorTraffic& traffic)
        : FTraffic(traffic), FRate(std::min(options.Rate, LineFullSpeed)),
          FCurrent(traffic.Next())
    {
        // Without pacing anything goes; otherwise no faster than the line.
        if (FRate != 0)
            FMinGap = Seconds(1 / LineFullSpeed);
    }

    const TReceiverPacket& Packet() const { return FCurrent.Packet; }

    TSimClock::time_point Due() const
    {
        if (FRate == 0)
            return FBase;
        return std::max(FBase + Seconds(Schedule()), FLastSent + FMinGap);
    }

    // The current packet becomes due now; later ones keep their spacing.
    void Restart(TSimClock::time_point now) { FBase = now - Seconds(Schedule()); }

    void Advance(TSimClock::time_point sentAt)
    {
        FLastSent = sentAt;
        ++FIndex;
        FCurrent = FTraffic.Next();
        if (FRate != 0 && sentAt - (FBase + Seconds(Schedule())) > MaxLag)
            Restart(sentAt);
    }

private:
    // Seconds from the base at which the current packet is due.
    double Schedule() const
    {
        if (FRate > 0)
            return static_cast<double>(FIndex) / FRate;
        return FCurrent.Time;
    }

    TSensorTraffic& FTraffic;
    double FRate;                   // < 0: the traffic's own timing
    TScheduledPacket FCurrent;
    long long FIndex = 0;
    TSimClock::time_point FBase = TSimClock::now();
    TSimClock::time_point FLastSent{};
    TSimClock::duration FMinGap{};
};

class TSimulator {
public:
    explicit TSimulator(const TSimOptions& options)
        : FOptions(options), FTraffic(options.Traffic), FPacer(options, FTraffic),
          FLog(options.LogFile), FStart(TSimClock::now())
    {
        FStopAt = options.Seconds > 0 ? FStart + Seconds(options.Seconds)
                                      : TSimClock::time_point::max();
    }

    int RunOnStdout();
    int RunOnPseudoTerminal();

private:
    bool Finished() const
    {
        return StopRequested || (FOptions.Lines > 0 && FDelivered >= FOptions.Lines)
            || TSimClock::now() >= FStopAt;
    }
    void Delivered(const TSimClock::time_point sentAt)
    {
        FLog.Add(EncodePacket(FPacer.Packet()));
        ++FDelivered;
        FPacer.Advance(sentAt);
    }
    void PlugIn();
    void Unplug();
    // Tells the receiver picker where this simulator's device is.
    void Announce(const std::string& portName);
    bool WaitForReader();

    const TSimOptions& FOptions;
    TSensorTraffic FTraffic;
    TLinePacer FPacer;
    TLineLog FLog;
    TSimClock::time_point FStart;
    TSimClock::time_point FStopAt;
    long long FDelivered = 0;
    bool FRegistered = false;
    std::unique_ptr<TPseudoTerminal> FTerminal;
    std::optional<TDeviceLink> FLink;
    std::optional<TDeviceLink> FAnnouncement;
};

int TSimulator::RunOnStdout()
{
    FPacer.Restart(TSimClock::now());
    const bool paced = FOptions.Rate != 0;
    while (!Finished()) {
        SleepUntil(std::min(FPacer.Due(), FStopAt));
        if (Finished())
            break;
        const std::string line = EncodeReceiverLine(FPacer.Packet());
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()
            || (paced && std::fflush(stdout) != 0))
            break;
        Delivered(TSimClock::now());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // The reader closing the pipe is an ordinary end.
        if (errno == EPIPE)
            return ExitOk;
        Note(std::string("cannot write to standard output: ") + std::strerror(errno));
        return ExitFailure;
    }
    return ExitOk;
}

// A new device: link, registration, then the announcement that tells
// readers (people, scripts, tests) where to find it.
void TSimulator::PlugIn()
{
    FTerminal = std::make_unique<TPseudoTerminal>();
    std::string portName = FTerminal->Path();
    if (FLink) {
        FLink->PointAt(FTerminal->Path());
        portName = FLink->Path();
    }
    // A new device under the same link needs no new registration; and the
    // selected port number is set once only, the user may have changed it.
    if (FOptions.RegisterPort != 0 && !(FRegistered && FLink)) {
        const std::string key = ComPortName(FOptions.RegisterPort);
        WriteComPortDevice(FOptions.SettingsFile, FOptions.RegisterPort, portName);
        if (!FRegistered)
            WritePortNumber(FOptions.SettingsFile, FOptions.RegisterPort);
        FRegistered = true;
        Note("registered " + key + "=" + portName + " in " + FOptions.SettingsFile);
    }
    Announce(portName);
    std::printf("Receiver on %s\n", FTerminal->Path().c_str());
    std::fflush(stdout);
}

void TSimulator::Announce(const std::string& portName)
{
    // Not being listed by the picker is no reason to stop.
    try {
        if (!FAnnouncement) {
            const std::string folder = SimulatorAnnouncementFolder();
            std::filesystem::create_directories(folder);
            FAnnouncement.emplace(SimulatorAnnouncementPath(folder, CurrentProcessId()));
        }
        FAnnouncement->PointAt(portName);
    } catch (const std::exception& error) {
        Note(std::string("not listed by Telmora's receiver picker: ") + error.what());
    }
}

void TSimulator::Unplug()
{
    FTerminal->WaitUntilTaken(HandOverTimeout);
    // The link goes first: a reader that sees the hang-up must not find it
    // still pointing at the old device.
    if (FLink)
        FLink->Remove();
    FTerminal.reset();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", FOptions.UnplugFor);
    Note("unplugged after " + std::to_string(FDelivered) + " lines, for " + seconds + " s");
    SleepUntil(std::min(TSimClock::now() + Seconds(FOptions.UnplugFor), FStopAt));
    if (!Finished())
        PlugIn();
}

// False when the run ends before anyone opens the device.
bool TSimulator::WaitForReader()
{
    bool told = false;
    while (!Finished()) {
        if (FTerminal->ReaderPresent())
            return true;
        if (!told) {
            Note("waiting for a reader on " + FTerminal->Path());
            told = true;
        }
        std::this_thread::sleep_for(ReaderCheckPeriod);
    }
    return false;
}

int TSimulator::RunOnPseudoTerminal()
{
    if (!FOptions.Link.empty())
        FLink.emplace(std::filesystem::absolute(FOptions.Link).lexically_normal().string());
    PlugIn();
    bool unplugged = false;

    while (WaitForReader()) {
        // Give the reader time to set up and flush its input before the first line.
        if (!FTerminal->WaitWithReader(std::min(TSimClock::now() + Seconds(FOptions.StartDelay),
                                                FStopAt),
                                       StopRequested))
            continue;
        Note("reader connected");
        FPacer.Restart(TSimClock::now());
        bool readerGone = false;
        while (!Finished() && !readerGone) {
            if (!FTerminal->WaitWithReader(std::min(FPacer.Due(), FStopAt), StopRequested)) {
                readerGone = true;
                break;
            }
            if (Finished())
                break;
            const auto result = FTerminal->WriteAll(EncodeReceiverLine(FPacer.Packet()),
                                                    StopRequested);
            if (result == TPseudoTerminal::TWriteResult::ReaderGone) {
                readerGone = true;
                break;
            }
            if (result == TPseudoTerminal::TWriteResult::Stopped)
                break;
            Delivered(TSimClock::now());
            if (FOptions.UnplugAfter > 0 && !unplugged && FDelivered >= FOptions.UnplugAfter
                && !Finished()) {
                unplugged = true;
                Unplug();
                break;
            }
        }
        if (readerGone)
            Note("reader gone after " + std::to_string(FDelivered) + " lines");
        if (Finished())
            break;
    }

    // A device closed under the reader takes unread lines with it.
    if (!StopRequested && FTerminal)
        FTerminal->WaitUntilTaken(HandOverTimeout);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    TSimOptions options;
    std::string problem;
    switch (ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, problem)) {
    case TParseOutcome::Help:
        std::fputs(SimUsage(), stdout);
        return ExitOk;
    case TParseOutcome::Usage:
        std::fprintf(stderr, "telmora-sim: %s\n%s", problem.c_str(), SimUsage());
        return ExitUsage;
    case TParseOutcome::Run:
        break;
    }
    if (!options.SurveyFile.empty()) {
        try {
            const TSimulatedSurvey survey = SimulateSurvey(options.Survey);
            WriteSimulatedSurvey(options.SurveyFile, survey, options.Survey);
            std::printf("Wrote %s (%zu lines), %s and %s\n", options.SurveyFile.c_str(),
                        survey.Lines.size(), SurveyDetailsFileName(options.SurveyFile).c_str(),
                        SurveyTruthFileName(options.SurveyFile).c_str());
            return ExitOk;
        } catch (const std::exception& error) {
            Note(error.what());
            return ExitFailure;
        }
    }
    if (!options.SeedGiven) {
        std::random_device entropy;
        options.Traffic.Seed = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
        Note("seed " + std::to_string(options.Traffic.Seed) + " (--seed repeats this run)");
    }
    if (options.Rate > LineFullSpeed) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", options.Rate);
        Note(std::string("--rate ") + rate
             + " is beyond a " + std::to_string(ReceiverBaudRate) + "-baud line; sending "
             + std::to_string(static_cast<int>(LineFullSpeed)) + " lines per second");
    }

    InstallSignalHandlers();
    try {
        TSimulator simulator(options);
        return options.ToStdout ? simulator.RunOnStdout() : simulator.RunOnPseudoTerminal();
    } catch (const std::exception& error) {
        Note(error.what());
        return ExitFailure;
    }
}
