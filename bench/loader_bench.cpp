// Loading and summarising record files, measured against `wc -l` on the
// same file in the same run (both best of 3 with the page cache warm), and
// the load's peak memory in a fresh child process.
//   build/bench/loader_bench            1,000,000 and 10,000,000 lines
//   build/bench/loader_bench 200000     other sizes, given as line counts
// The generated files go to a temporary folder ($TMPDIR or /tmp) and are
// deleted at the end.

#include "analysis/SensorSummaries.h"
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
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using namespace benchdata;

constexpr int Repeats = 3;
constexpr int DistinctSensors = 1'000'000;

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

double Seconds(TClock::time_point since)
{
    return std::chrono::duration<double>(TClock::now() - since).count();
}

// Wall time of `wc -l path`, its output thrown away.
double TimeWordCount(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string wc = "wc", option = "-l", file = path;
    char* argv[] = {wc.data(), option.data(), file.data(), nullptr};
    const auto started = TClock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "loader_bench: cannot run wc\n");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double elapsed = Seconds(started);
    posix_spawn_file_actions_destroy(&actions);
    return elapsed;
}

double TimeLoad(const std::string& path)
{
    ResetDataSpan();
    const auto started = TClock::now();
    LoadRecordFile(path);
    return Seconds(started);
}

double Best(double (*measure)(const std::string&), const std::string& path)
{
    double best = measure(path);
    for (int i = 1; i < Repeats; ++i)
        best = std::min(best, measure(path));
    return best;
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
        LoadRecordFile(path);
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
    const double wc = Best(TimeWordCount, path);
    const double load = Best(TimeLoad, path);
    const std::size_t sensors = SensorSummaries().size();
    const std::int64_t linesRead = RecordLinesRead();
    ClearSensorSummaries();

    std::printf("  file            %10.1f MiB, %lld lines read, %zu sensors\n", MiB(fileBytes),
                static_cast<long long>(linesRead), sensors);
    std::printf("  wc -l           %10.3f s\n", wc);
    std::printf("  LoadRecordFile  %10.3f s   (%.0f ns/line, %.0f MiB/s)\n", load,
                load * 1e9 / static_cast<double>(lines), MiB(fileBytes) / load);
    std::printf("  ratio           %10.2f x wc -l   (target: at most 4)\n", load / wc);
    std::printf("  peak memory     %10.1f MiB   (child's baseline before the load %.1f MiB; "
                "growth %.1f MiB)\n",
                memory.PeakKiB / 1024.0, memory.BaselineKiB / 1024.0,
                (memory.PeakKiB - memory.BaselineKiB) / 1024.0);
    std::printf("  memory budget   %10.1f MiB   (file size + 64 MiB)\n", MiB(fileBytes) + 64);
    fs::remove(path);
}

void MeasureDistinctSensors(const std::string& folder)
{
    const std::string path = folder + "/distinct.crf";
    std::printf("\n%d distinct sensor IDs, two lines each: generating ...\n", DistinctSensors);
    std::fflush(stdout);
    WriteDistinctSensors(path);
    const double load = Best(TimeLoad, path);
    std::printf("  file            %10.1f MiB, %zu sensors\n",
                MiB(static_cast<double>(fs::file_size(path))), SensorSummaries().size());
    std::printf("  LoadRecordFile  %10.3f s\n", load);
    ClearSensorSummaries();
    fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {1'000'000, 10'000'000};

    std::string folder = (fs::temp_directory_path() / "telmora-loader-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("loader_bench: temporary folder");
        return 1;
    }
    std::printf("loader_bench: LoadRecordFile against wc -l, best of %d each, page cache warm\n",
                Repeats);
    std::printf("GapSeconds %d, repeated signals ignored; files in %s\n", GapSeconds,
                folder.c_str());
    for (const std::int64_t lines : sizes) {
        if (lines > 0)
            MeasureSurvey(folder, lines);
    }
    MeasureDistinctSensors(folder);
    fs::remove_all(folder);
    return 0;
}
