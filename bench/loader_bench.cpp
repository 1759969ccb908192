// Loading and summarising record files, measured against `wc -l` on the
// same file in the same run (all best of Repeats with the page cache warm):
// LoadRecordFile with one thread and with two (and, where the processor has
// AVX2, the same with the reader for processors without it), telmora-cli report as a
// whole program with both processors and with one (its affinity set to a
// single processor), a reload after 60 lines more, and the load's peak
// memory in a fresh child process. Then many distinct sensor IDs: time per
// line and memory per sensor, and telmora-cli report's time and peak memory
// on that file beside wc -l.
//   build/bench/loader_bench                      1,000,000 and 10,000,000 lines
//   build/bench/loader_bench 200000 ...           other sizes, given as line counts
//   build/bench/loader_bench --distinct 1000000   fewer distinct IDs (default 10,000,000;
//                                                 0 leaves them out)
// The generated files go to a temporary folder ($TMPDIR or /tmp) and are
// deleted at the end. Other work on the machine makes the times noisy: run
// it on a quiet machine, and compare the figures of one run only.

#include "analysis/SensorSummaries.h"
#include "bench/ProgramRun.h"
#include "bench/SurveyFile.h"
#include "records/Coverage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <queue>
#include <random>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace benchdata;

constexpr int Repeats = 5;
constexpr int SurveySensors = 200;
int DistinctSensors = 10'000'000;

double MiB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// Every ID from 1000 up to 1000 + DistinctSensors - 1 transmits twice.
void WriteDistinctSensors(const std::string& path)
{
    TRecordWriter writer(path);
    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 8, 0, 0));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < DistinctSensors; ++i) {
            record.ID = 1000 + i;
            record.Time = RecordTime(start + round * 3600 + i / 100);
            record.RSSI = static_cast<std::uint8_t>(i % 200);
            writer.Write(record);
        }
    }
}

// Wall time of a program run with its output thrown away.
double TimeProgram(std::vector<std::string> args, bool oneProcessor = false)
{
    return RunProgram(std::move(args), oneProcessor).Seconds;
}

template <class TMeasure>
double Best(TMeasure measure)
{
    double best = measure();
    for (int i = 1; i < Repeats; ++i)
        best = std::min(best, measure());
    return best;
}

double TimeLoad(const std::string& path, unsigned threads, bool wide = true)
{
    TLoaderTuning tuning;
    tuning.Threads = threads;
    tuning.WideScan = wide;
    SetLoaderTuning(tuning);
    ResetDataSpan();
    const auto started = TClock::now();
    LoadRecordFile(path);
    const double elapsed = Seconds(started);
    SetLoaderTuning(TLoaderTuning{});
    return elapsed;
}

// The high-water mark of this process's resident memory, in KiB.
long PeakResidentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kib = -1;
    if (status != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kib = std::strtol(line + 6, nullptr, 10);
        }
        std::fclose(status);
    }
    return kib;
}

struct TMemory {
    long BaselineKiB = -1;
    long PeakKiB = -1;
    // LoadRecordFile, then the first SensorSummaries() (the list handed over,
    // read in place).
    double Seconds = 0;
    double ListSeconds = 0;
    std::size_t Sensors = 0;
};

// Loads the file once in a child process, so that the peak is that of this
// load alone.
TMemory MeasureLoadMemory(const std::string& path)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        TMemory memory;
        memory.BaselineKiB = PeakResidentKiB();
        ResetDataSpan();
        const auto started = TClock::now();
        LoadRecordFile(path);
        memory.Seconds = Seconds(started);
        const auto listed = TClock::now();
        memory.Sensors = SensorSummaries().size();
        memory.ListSeconds = Seconds(listed);
        memory.PeakKiB = PeakResidentKiB();
        const ssize_t written = ::write(pipeFds[1], &memory, sizeof memory);
        ::_exit(written == sizeof memory ? 0 : 1);
    }
    ::close(pipeFds[1]);
    TMemory memory;
    if (pid < 0 || ::read(pipeFds[0], &memory, sizeof memory) != sizeof memory)
        memory = {};
    ::close(pipeFds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return memory;
}

// The system's load averages, as /proc/loadavg gives them: other work makes
// every figure noisy.
void PrintRatio(const char* what, double seconds, double wc, const char* target)
{
    std::printf("  %-34s %8.3f s   %5.2f x wc -l%s\n", what, seconds, seconds / wc, target);
}

void MeasureSurvey(const std::string& folder, std::int64_t lines)
{
    const std::string path = folder + "/survey-" + std::to_string(lines) + ".crf";
    std::printf("\n%lld lines: generating %s ...\n", static_cast<long long>(lines), path.c_str());
    std::fflush(stdout);
    WriteSurvey(path, lines);
    const double fileBytes = static_cast<double>(fs::file_size(path));

    // Memory first, while this process has loaded nothing that the child
    // would inherit.
    const TMemory memory = MeasureLoadMemory(path);
    const double wc = Best([&] { return TimeProgram({"wc", "-l", path}); });
    const double oneThread = Best([&] { return TimeLoad(path, 1); });
    const double twoThreads = Best([&] { return TimeLoad(path, 2); });
    const bool wide = LoaderReadsWide();
    // What a processor without AVX2 gets.
    const double onePlain = wide ? Best([&] { return TimeLoad(path, 1, false); }) : oneThread;
    const double twoPlain = wide ? Best([&] { return TimeLoad(path, 2, false); }) : twoThreads;
    const double cli = Best([&] { return TimeProgram({TELMORA_CLI, "report", path}); });
    const double cliOne = Best([&] { return TimeProgram({TELMORA_CLI, "report", path}, true); });
    const double wcAgain = Best([&] { return TimeProgram({"wc", "-l", path}); });
    const std::size_t sensors = SensorSummaries().size();
    const std::int64_t linesRead = RecordLinesRead();

    // A running test adds 60 lines; the report reloads.
    ResetDataSpan();
    ReloadRecordFile(path);
    const std::string more = [&] {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += std::to_string(1 + i % SurveySensors) + ","
                    + std::to_string(LastRecordTime() + 60 + i) + ",77,False,False,0,,A1B2C3FFFFFF\r\n";
        return text;
    }();
    const double reload = Best([&] {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        std::fwrite(more.data(), 1, more.size(), file);
        std::fclose(file);
        const auto started = TClock::now();
        ReloadRecordFile(path);
        return Seconds(started);
    });
    const bool wentOn = LoadedRecordFilePosition().Valid;
    ClearSensorSummaries();

    std::printf("  file            %10.1f MiB, %lld lines read, %zu sensors\n", MiB(fileBytes),
                static_cast<long long>(linesRead), sensors);
    std::printf("  wc -l           %10.3f s   (again after the others: %.3f s; the ratios use "
                "the smaller)\n",
                wc, wcAgain);
    const double wcBest = std::min(wc, wcAgain);
    std::printf("  reader          %s\n", wide ? "AVX2 (this processor has it)"
                                              : "for every x86-64 processor (no AVX2 here)");
    PrintRatio("LoadRecordFile, one thread", oneThread, wcBest, "");
    PrintRatio("LoadRecordFile, two threads", twoThreads, wcBest, "");
    if (wide) {
        PrintRatio("  without AVX2, one thread", onePlain, wcBest, "");
        PrintRatio("  without AVX2, two threads", twoPlain, wcBest, "");
    }
    PrintRatio("telmora-cli report", cli, wcBest, "   (target: at most 1.6)");
    PrintRatio("telmora-cli report, one processor", cliOne, wcBest, "   (target: at most 2.3)");
    std::printf("  per line        %10.1f ns with two threads, %.1f ns with one\n",
                twoThreads * 1e9 / static_cast<double>(lines),
                oneThread * 1e9 / static_cast<double>(lines));
    std::printf("  reload after 60 more lines %7.3f ms%s   (target: milliseconds)\n", reload * 1e3,
                wentOn ? "" : "   (NOT read onwards)");
    std::printf("  peak memory     %10.1f MiB   (child's baseline before the load %.1f MiB; "
                "growth %.1f MiB; target: at most 16 MiB)\n",
                memory.PeakKiB / 1024.0, memory.BaselineKiB / 1024.0,
                (memory.PeakKiB - memory.BaselineKiB) / 1024.0);
    fs::remove(path);
}

void MeasureDistinctSensors(const std::string& folder)
{
    const std::string path = folder + "/distinct.crf";
    std::printf("\n%d distinct sensor IDs, two lines each: generating ...\n", DistinctSensors);
    std::fflush(stdout);
    WriteDistinctSensors(path);
    const double lines = 2.0 * DistinctSensors;
    TMemory best;
    for (int i = 0; i < 2; ++i) {
        const TMemory memory = MeasureLoadMemory(path);
        if (i == 0 || memory.Seconds < best.Seconds)
            best = memory;
    }
    const double growth = static_cast<double>(best.PeakKiB - best.BaselineKiB) * 1024.0;
    std::printf("  file            %10.1f MiB, %zu sensors\n",
                MiB(static_cast<double>(fs::file_size(path))), best.Sensors);
    std::printf("  LoadRecordFile  %10.3f s   (%.0f ns/line; best of 2, each in a fresh process; "
                "target: well under 1000)\n",
                best.Seconds, best.Seconds * 1e9 / lines);
    std::printf("  then SensorSummaries() %5.3f s   (the list handed over; with the load %.0f "
                "ns/line)\n",
                best.ListSeconds, (best.Seconds + best.ListSeconds) * 1e9 / lines);
    std::printf("  peak memory     %10.1f MiB   (growth %.1f MiB: %.1f bytes a sensor; "
                "target: at most 256)\n",
                best.PeakKiB / 1024.0, growth / (1024.0 * 1024.0),
                growth / static_cast<double>(std::max<std::size_t>(best.Sensors, 1)));

    // The whole report, as a user runs it, beside wc -l on the same file.
    const double wc = Best([&] { return TimeProgram({"wc", "-l", path}); });
    TProgramRun cli = RunProgram({TELMORA_CLI, "report", path});
    const TProgramRun cliAgain = RunProgram({TELMORA_CLI, "report", path});
    if (cliAgain.Seconds < cli.Seconds)
        cli.Seconds = cliAgain.Seconds;
    cli.PeakKiB = std::min(cli.PeakKiB, cliAgain.PeakKiB);
    const double sensors = static_cast<double>(std::max<std::size_t>(best.Sensors, 1));
    const double peakBytes = static_cast<double>(cli.PeakKiB) * 1024.0;
    std::printf("  wc -l           %10.3f s\n", wc);
    std::printf("  telmora-cli report %7.3f s   (%.2f x wc -l; best of 2; target: at most 1.5 s "
                "for 1,000,000 sensors)\n",
                cli.Seconds, cli.Seconds / wc);
    std::printf("  its peak memory %10.1f MiB   (%.1f bytes a sensor, %.1f beyond 16 MiB; "
                "target: at most 300 a sensor plus 16 MiB)\n",
                peakBytes / (1024.0 * 1024.0), peakBytes / sensors,
                std::max(0.0, peakBytes - 16.0 * 1024 * 1024) / sensors);
    fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--distinct") == 0 && i + 1 < argc)
            DistinctSensors = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoll(argv[i]));
    }
    if (sizes.empty())
        sizes = {1'000'000, 10'000'000};

    std::string folder = (fs::temp_directory_path() / "telmora-loader-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("loader_bench: temporary folder");
        return 1;
    }
    std::printf("loader_bench: record file loading against wc -l, best of %d each, page cache "
                "warm\n",
                Repeats);
    std::printf("load average now: %s\n", LoadAverage().c_str());
    std::printf("GapSeconds %d, repeated signals ignored; files in %s\n", GapSeconds,
                folder.c_str());
    for (const std::int64_t lines : sizes) {
        if (lines > 0)
            MeasureSurvey(folder, lines);
    }
    if (DistinctSensors > 0)
        MeasureDistinctSensors(folder);
    fs::remove_all(folder);
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
