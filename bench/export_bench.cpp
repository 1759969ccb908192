// "Export all raw data" against the raw export of one sensor, on the same
// record file in the same run (each best of 3, page cache warm), and the
// same 200 files written one sensor at a time, one pass each, once.
//   build/bench/export_bench            1,000,000 lines of 200 sensors
//   build/bench/export_bench 200000     another line count
//   build/bench/export_bench 1000000 0  without the 200 passes
// The files go to a temporary folder ($TMPDIR or /tmp), deleted at the end.

#include "analysis/ReportTable.h"
#include "bench/SurveyFile.h"
#include "outputs/Exports.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using namespace benchdata;

constexpr int Repeats = 5;

double Seconds(TClock::time_point since)
{
    return std::chrono::duration<double>(TClock::now() - since).count();
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TTimes {
    double Wall = 1e300;
    double Cpu = 1e300;
};

// Wall and processor time (user and system) of one export, kept where
// shorter than before: on a busy machine the processor time shows the
// work better than the wall clock.
void TimeExport(const std::string& recordFile, const std::vector<TRawExportTarget>& targets,
                TTimes& best)
{
    const TFormatSettings settings = DefaultFormatSettings();
    const double cpu = CpuSeconds();
    const auto started = TClock::now();
    ExportRawData(recordFile, targets, BuildReportTimeFormat(settings), settings);
    best.Wall = std::min(best.Wall, Seconds(started));
    best.Cpu = std::min(best.Cpu, CpuSeconds() - cpu);
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const bool passPerSensor = argc <= 2 || std::atoi(argv[2]) != 0;
    if (lines <= 0) {
        std::fprintf(stderr, "usage: export_bench [LINES [0]]\n");
        return 2;
    }
    char pattern[] = "/tmp/export-bench-XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string folderPattern = tmp != nullptr ? std::string(tmp) + "/export-bench-XXXXXX" : pattern;
    if (::mkdtemp(folderPattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderPattern;
    const std::string recordFile = folder + "/survey.crf";
    WriteSurvey(recordFile, lines);

    std::vector<std::int32_t> ids;
    for (int id = 1; id <= SurveySensors; ++id)
        ids.push_back(id);
    const auto all = SensorExportTargets(folder, ids);
    const std::vector<TRawExportTarget> one = {{folder + "/one.csv", 1}};

    // Warm the page cache, then take turns, so that both see the machine
    // in the same state.
    TTimes warm;
    TimeExport(recordFile, one, warm);
    TTimes single;
    TTimes every;
    for (int i = 0; i < Repeats; ++i) {
        TimeExport(recordFile, one, single);
        // As the command does it: the earlier exports go first (here out of
        // the time, as the one sensor's file is replaced in place).
        DeleteFilesByMask(folder, std::string(SensorExportMask));
        TimeExport(recordFile, all, every);
    }

    // What reading the record file once per sensor costs, for comparison.
    const auto started = TClock::now();
    for (const TRawExportTarget& target : passPerSensor ? all : std::vector<TRawExportTarget>{})
        ExportRawData(recordFile, {{folder + "/each.csv", target.SensorID}},
                      BuildReportTimeFormat(DefaultFormatSettings()), DefaultFormatSettings());
    const double perSensor = Seconds(started);
    const bool same = (!passPerSensor || Bytes(folder + "/each.csv") == Bytes(all.back().FileName))
                      && Bytes(folder + "/one.csv") == Bytes(all.front().FileName);

    std::printf("export_bench: %lld lines, %d sensors, %.1f MiB record file\n",
                static_cast<long long>(lines), SurveySensors,
                static_cast<double>(fs::file_size(recordFile)) / (1024.0 * 1024.0));
    // Other work on the machine shows in the wall times first.
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("  load average                  %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("                                    wall   processor  (best of %d)\n", Repeats);
    std::printf("  one sensor's raw export       %8.3f s  %8.3f s\n", single.Wall, single.Cpu);
    std::printf("  export all, one pass          %8.3f s  %8.3f s\n", every.Wall, every.Cpu);
    std::printf("  ratio all / one              %8.2f    %8.2f     (target at most 3)\n",
                every.Wall / single.Wall, every.Cpu / single.Cpu);
    std::printf("  one pass per sensor           %8.3f s  (once, %d passes)\n", perSensor,
                SurveySensors);
    std::printf("  files of both ways identical  %s\n", same ? "yes" : "NO");

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return same ? 0 : 1;
}
