// Comparing two surveys, measured against the report of one of them in the
// same run: telmora-cli compare A B beside telmora-cli report A, both as
// whole programs with their output thrown away, best of Repeats with the
// page cache warm; their wall times and peak memory, and the ratios the
// comparison is held to (time at most 2.3 x one report, memory at most
// twice one load's).
//   build/bench/compare_bench            two files of 10,000,000 lines each
//   build/bench/compare_bench 200000     another size, as a line count
//   build/bench/compare_bench --small    200,000 lines, repeated twice: a
//                                        quick check that it runs
// The two files are surveys of the same 200 sensors from different random
// seeds; they go to a temporary folder ($TMPDIR or /tmp) and are deleted at
// the end. Other work on the machine makes the times noisy: run it on a
// quiet machine, and compare the figures of one run only.

#include "bench/ProgramRun.h"
#include "bench/SurveyFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace benchdata;

int Repeats = 5;

double MiB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// The fastest of Repeats runs, and the smallest peak memory among them.
TProgramRun Best(const std::vector<std::string>& args)
{
    TProgramRun best = RunProgram(args);
    for (int i = 1; i < Repeats; ++i) {
        const TProgramRun run = RunProgram(args);
        best.Seconds = std::min(best.Seconds, run.Seconds);
        best.PeakKiB = std::min(best.PeakKiB, run.PeakKiB);
    }
    return best;
}

void Measure(const std::string& folder, std::int64_t lines)
{
    const std::string a = folder + "/before.crf";
    const std::string b = folder + "/after.crf";
    std::printf("\n%lld lines in each file: generating ...\n", static_cast<long long>(lines));
    std::fflush(stdout);
    WriteSurvey(a, lines, 2024);
    WriteSurvey(b, lines, 2025);

    // Read once each so that both are in the page cache.
    RunProgram({"wc", "-l", a});
    RunProgram({"wc", "-l", b});
    const TProgramRun report = Best({TELMORA_CLI, "report", a});
    const TProgramRun reportB = Best({TELMORA_CLI, "report", b});
    const TProgramRun compare = Best({TELMORA_CLI, "compare", a, b});
    const TProgramRun compareCsv =
        Best({TELMORA_CLI, "compare", a, b, "--csv", folder + "/compare.csv"});
    // A report of A alone again, after the others, for the noise.
    const TProgramRun reportAgain = Best({TELMORA_CLI, "report", a});
    const double reportBest = std::min(report.Seconds, reportAgain.Seconds);
    const long reportPeak = std::max(report.PeakKiB, reportB.PeakKiB);

    std::printf("  files           %10.1f MiB and %.1f MiB\n",
                MiB(static_cast<double>(fs::file_size(a))), MiB(static_cast<double>(fs::file_size(b))));
    std::printf("  report A        %10.3f s   (again after the others: %.3f s; the ratios use the "
                "smaller)   peak %.1f MiB\n",
                report.Seconds, reportAgain.Seconds, report.PeakKiB / 1024.0);
    std::printf("  report B        %10.3f s   peak %.1f MiB\n", reportB.Seconds,
                reportB.PeakKiB / 1024.0);
    std::printf("  compare A B     %10.3f s   %5.2f x report A   (target: at most 2.3)\n",
                compare.Seconds, compare.Seconds / reportBest);
    std::printf("  compare --csv   %10.3f s   %5.2f x report A\n", compareCsv.Seconds,
                compareCsv.Seconds / reportBest);
    std::printf("  compare peak    %10.1f MiB   %5.2f x the larger report's %.1f MiB   (target: at "
                "most 2)\n",
                compare.PeakKiB / 1024.0,
                static_cast<double>(compare.PeakKiB) / static_cast<double>(std::max(reportPeak, 1L)),
                reportPeak / 1024.0);
    fs::remove(a);
    fs::remove(b);
    fs::remove(folder + "/compare.csv");
}

} // namespace

int main(int argc, char** argv)
{
    std::int64_t lines = 10'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            lines = 200'000;
            Repeats = 2;
        } else {
            lines = std::atoll(argv[i]);
        }
    }
    if (lines <= 0) {
        std::fprintf(stderr, "usage: compare_bench [LINES | --small]\n");
        return 2;
    }
    std::string folder = (fs::temp_directory_path() / "telmora-compare-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("compare_bench: temporary folder");
        return 1;
    }
    std::printf("compare_bench: telmora-cli compare beside telmora-cli report, best of %d each, "
                "page cache warm\n",
                Repeats);
    std::printf("load average now: %s\n", LoadAverage().c_str());
    Measure(folder, lines);
    fs::remove_all(folder);
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
