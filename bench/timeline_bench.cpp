// The reception timeline beside the report's load of the same file, in one
// run: the survey file of 200 sensors (best of Repeats, page cache warm,
// each measure in a fresh child process so that its peak memory is its
// own): LoadRecordFile as the report does it, BuildTimeline, and both
// telmora-cli commands as whole programs. Then a file of many distinct
// sensor IDs (each heard twice): how many rows the timeline holds, its time
// and peak memory, and those of telmora-cli timeline and survey-report on
// it. Then painting: a 2,000-sensor timeline in its window,
// milliseconds per repaint while scrolling and zooming.
//   build/bench/timeline_bench                  10,000,000 lines, 1,000,000 IDs
//   build/bench/timeline_bench --small          200,000 lines, 20,000 IDs (a check)
//   build/bench/timeline_bench LINES --distinct N --paint-sensors N
//   build/bench/timeline_bench --demo FILE      writes the README's survey:
//       30 sensors for 8 hours, the receiver silent for 25 minutes, two
//       sensors quiet for an hour or so
//   build/bench/timeline_bench --write-survey FILE LINES
//       the benchmark's survey file, kept, to compare telmora-cli timeline
//       with telmora-cli report on it
//   xvfb-run -a build/bench/timeline_bench --screenshot FILE OUT.png
//       the timeline window on FILE, sensor 7 selected, as a PNG
// The files go to a temporary folder ($TMPDIR or /tmp) and are deleted at
// the end. Run it on a quiet machine.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/Timeline.h"
#include "bench/ProgramRun.h"
#include "bench/SurveyFile.h"
#include "windows/TimelineWindow.h"
#include "records/Coverage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace benchdata;

constexpr int Repeats = 3;

double MiB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// Reads VmHWM, the high-water mark of this process's resident memory, from /proc/self/status, in
// KiB. strtol skips the spaces after the tag and stops at the unit, so "VmHWM:    5120 kB" gives
// 5120. It stays -1 when the file cannot be opened or has no such line.
long PeakResidentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kib = -1;
    if (status != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kib = std::strtol(line + 6, nullptr, 10);
        std::fclose(status);
    }
    return kib;
}

// What one measure in a child process reports back.
struct TChildRun {
    double Seconds = 0;
    // BaselineKiB is taken in the child before the work and PeakKiB after it, and the figures
    // print their difference as the work's own peak. Program runs leave BaselineKiB at 0 and print
    // PeakKiB alone.
    long BaselineKiB = 0;
    long PeakKiB = 0;
    // ReportLoad fills only Rows, with the sensor count. TimelineBuild fills Rows through
    // HeldBytes.
    std::size_t Rows = 0;
    std::size_t Bins = 0;
    std::size_t WithoutRow = 0;
    std::int64_t BinSeconds = 0;
    std::size_t HeldBytes = 0;
};

// Runs work in a forked child, which times it, reads its peak memory and writes the result back
// through a pipe. The work's loaded data dies with the child, so each measure starts from the same
// parent state. Any failure of the pipe, the read or the child's exit ends the whole bench with
// status 1.
template <class TWork>
TChildRun InChild(TWork work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    // Flushes stdio before the fork, so text still buffered is not printed a second time by the
    // child's copy of the buffers.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child ends with _exit, skipping atexit handlers, static destructors and a flush of the
    // stdio buffers it copied from the parent.
    if (pid == 0) {
        ::close(pipeFds[0]);
        TChildRun run;
        run.BaselineKiB = PeakResidentKiB();
        // The baseline is read before the clock starts, so Seconds covers the work alone.
        const auto started = TClock::now();
        work(run);
        run.Seconds = Seconds(started);
        run.PeakKiB = PeakResidentKiB();
        const ssize_t written = ::write(pipeFds[1], &run, sizeof run);
        ::_exit(written == sizeof run ? 0 : 1);
    }
    ::close(pipeFds[1]);
    TChildRun run;
    // The parent has closed its write end above, so if the child dies before writing, read returns
    // 0 instead of blocking.
    const ssize_t got = ::read(pipeFds[0], &run, sizeof run);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal fails WIFEXITED. A short write shows up here twice, as a short
    // read and as exit status 1.
    if (got != sizeof run || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "timeline_bench: a measure failed\n");
        std::exit(1);
    }
    return run;
}

// Keeps the whole TChildRun of the fastest of Repeats runs, so the peak memory reported is the
// fastest run's, not the smallest peak seen.
template <class TWork>
TChildRun BestInChild(TWork work)
{
    TChildRun best = InChild(work);
    for (int i = 1; i < Repeats; ++i) {
        const TChildRun run = InChild(work);
        if (run.Seconds < best.Seconds)
            best = run;
    }
    return best;
}

// Rows is SensorSummaries().size(), and calling it inside the work puts its cost in the timed span
// too.
TChildRun ReportLoad(const std::string& path)
{
    return BestInChild([&](TChildRun& run) {
        ResetDataSpan();
        LoadRecordFile(path);
        run.Rows = SensorSummaries().size();
    });
}

TChildRun TimelineBuild(const std::string& path)
{
    // Every figure is read from the timeline before the child exits, since the timeline itself
    // never reaches the parent.
    return BestInChild([&](TChildRun& run) {
        TTimeline timeline;
        BuildTimeline(path, TGapSettings{}, {}, timeline);
        run.Rows = timeline.RowCount();
        run.Bins = timeline.BinCount();
        run.WithoutRow = timeline.SensorsWithoutRow();
        run.BinSeconds = timeline.BinSeconds();
        run.HeldBytes = timeline.MemoryBytes();
    });
}

// A program's wall time and peak memory, its output thrown away.
TChildRun RunProgram(std::vector<std::string> args)
{
    // The qualification is needed: args is a std vector, so an unqualified call would find this
    // function itself and recurse.
    const TProgramRun program = benchdata::RunProgram(std::move(args));
    TChildRun run;
    run.Seconds = program.Seconds;
    run.PeakKiB = program.PeakKiB;
    return run;
}

TChildRun BestProgram(const std::vector<std::string>& args)
{
    TChildRun best = RunProgram(args);
    for (int i = 1; i < Repeats; ++i) {
        const TChildRun run = RunProgram(args);
        if (run.Seconds < best.Seconds)
            best = run;
    }
    return best;
}

// IDs 1000 up to 1000 + sensors - 1 are each written in two rounds an hour apart. Within a round,
// time advances one second per 100 IDs, so 20,000 IDs span 200 s. RSSI cycles through 0..199.
void WriteDistinct(const std::string& path, int sensors)
{
    TRecordWriter writer(path);
    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 8, 0, 0));
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < sensors; ++i) {
            record.ID = 1000 + i;
            record.Time = RecordTime(start + round * 3600 + i / 100);
            record.RSSI = static_cast<std::uint8_t>(i % 200);
            writer.Write(record);
        }
}

// sensors sensors over a day, each every 5 to 15 minutes.
void WriteManySensors(const std::string& path, int sensors)
{
    struct TLine {
        std::int64_t Time;
        int ID;
    };
    // The fixed seed writes the same file on every run, so figures from different runs paint the
    // same data.
    std::mt19937 random(7);
    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 0, 0, 0));
    std::vector<TLine> lines;
    for (int id = 1; id <= sensors; ++id)
        for (std::int64_t t = start + static_cast<std::int64_t>(random() % 600); t < start + 86400;
             t += 300 + static_cast<std::int64_t>(random() % 600))
            lines.push_back({t, id});
    // Lines are gathered per sensor, then sorted, so the file is in time order. std::sort is not
    // stable, so lines of equal time may come in either order.
    std::sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.Time < b.Time; });
    TRecordWriter writer(path);
    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    for (const TLine& line : lines) {
        record.ID = line.ID;
        record.Time = RecordTime(line.Time);
        // Each sensor keeps one RSSI, 40 + ID % 150, that is 40 to 189.
        record.RSSI = static_cast<std::uint8_t>(40 + line.ID % 150);
        writer.Write(record);
    }
}

// The README's survey: 30 sensors heard every 40 to 90 s for 8 hours; the
// receiver hears nothing for 25 minutes from 11:00; sensor 7 is quiet from
// 13:00 for 67 minutes and sensor 19 for 79, and 1 in 10 transmissions is
// heard twice.
void WriteDemo(const std::string& path)
{
    struct TLine {
        std::int64_t Time;
        int ID;
        int RSSI;
    };
    std::mt19937 random(3);
    const auto between = [&random](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 8, 0, 0));
    std::vector<TLine> lines;
    for (int id = 1; id <= 30; ++id) {
        // Each sensor gets its own base level between 60 and 160, and each reading varies by up to
        // 15 around it.
        const int base = between(60, 160);
        for (std::int64_t t = start + between(0, 60); t < start + 8 * 3600; t += between(40, 90)) {
            // The receiver's silence: nothing from 3 h after the start for 1,500 s (25 minutes),
            // for every sensor.
            if (t >= start + 3 * 3600 && t < start + 3 * 3600 + 1500)
                continue;
            // The quiet span runs from 5 h to 6 h plus id minutes, so sensor 7 is silent for 67
            // minutes and sensor 19 for 79.
            if ((id == 7 || id == 19) && t >= start + 5 * 3600 && t < start + 6 * 3600 + id * 60)
                continue;
            // The clamp keeps base ± 15 within 0..199, so the cast to uint8_t below never wraps.
            const int rssi = std::clamp(base + between(-15, 15), 0, 199);
            lines.push_back({t, id, rssi});
            // About one kept line in ten is repeated one second later with the same RSSI.
            if (between(1, 10) == 1)
                lines.push_back({t + 1, id, rssi});
        }
    }
    // stable_sort keeps each repeat after its original when other lines share its time.
    std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) { return a.Time < b.Time; });
    TRecordWriter writer(path);
    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    for (const TLine& line : lines) {
        record.ID = line.ID;
        record.Time = RecordTime(line.Time);
        record.RSSI = static_cast<std::uint8_t>(line.RSSI);
        writer.Write(record);
    }
}

// Compares the report's load with BuildTimeline on one survey file, in children, and then both
// telmora-cli commands as whole programs. Each ratio is timeline time over report time.
void SurveyFigures(const std::string& folder, long long lines)
{
    const std::string path = folder + "/survey.crf";
    std::printf("Writing a survey of %lld lines, %d sensors...\n", lines, SurveySensors);
    WriteSurvey(path, lines);
    std::printf("  %.1f MiB\n", MiB(static_cast<double>(fs::file_size(path))));
    const TChildRun report = ReportLoad(path);
    const TChildRun timeline = TimelineBuild(path);
    std::printf("In this process (best of %d, each in a fresh child):\n", Repeats);
    // Child measures print growth over the child's baseline, while program runs below print their
    // absolute peak.
    std::printf("  report's load (LoadRecordFile)  %8.3f s  peak %7.1f MiB\n", report.Seconds,
                (report.PeakKiB - report.BaselineKiB) / 1024.0);
    std::printf("  BuildTimeline                   %8.3f s  peak %7.1f MiB  ratio %.2f\n",
                timeline.Seconds, (timeline.PeakKiB - timeline.BaselineKiB) / 1024.0,
                timeline.Seconds / report.Seconds);
    // The printed bound is rows × bins × 8 bytes + 16 MiB. For example, 200 rows × 1,000 bins
    // gives 1,600,000 B, about 1.5 MiB, so the bound is about 17.5 MiB.
    const double bound = MiB(static_cast<double>(timeline.Rows) * static_cast<double>(timeline.Bins) * 8.0) + 16;
    std::printf("  timeline: %zu rows x %zu bins of %lld s, %.1f MiB held; bound rows x bins x 8 B + 16 MiB = %.1f MiB\n",
                timeline.Rows, timeline.Bins, static_cast<long long>(timeline.BinSeconds),
                MiB(static_cast<double>(timeline.HeldBytes)), bound);
    const std::string csv = folder + "/timeline.csv";
    const TChildRun cliReport = BestProgram({TELMORA_CLI, "report", path});
    const TChildRun cliTimeline = BestProgram({TELMORA_CLI, "timeline", path, "--csv", csv});
    std::printf("As programs (best of %d):\n", Repeats);
    std::printf("  telmora-cli report FILE                 %8.3f s  peak %7.1f MiB\n", cliReport.Seconds,
                cliReport.PeakKiB / 1024.0);
    std::printf("  telmora-cli timeline FILE --csv OUT     %8.3f s  peak %7.1f MiB  ratio %.2f\n",
                cliTimeline.Seconds, cliTimeline.PeakKiB / 1024.0, cliTimeline.Seconds / cliReport.Seconds);
    fs::remove(path);
    fs::remove(csv);
}

// The program runs here are single runs, not best of Repeats, because each one reads the large
// distinct-ID file.
void DistinctFigures(const std::string& folder, int sensors)
{
    const std::string path = folder + "/distinct.crf";
    std::printf("Writing %d distinct sensor IDs, each heard twice...\n", sensors);
    WriteDistinct(path, sensors);
    const TChildRun report = ReportLoad(path);
    const TChildRun timeline = TimelineBuild(path);
    std::printf("  report's load                   %8.3f s  peak %7.1f MiB\n", report.Seconds,
                (report.PeakKiB - report.BaselineKiB) / 1024.0);
    // TimelineMaxRows is printed as the number of rows a timeline may hold. WithoutRow counts the
    // sensors beyond it.
    std::printf("  BuildTimeline                   %8.3f s  peak %7.1f MiB: %zu rows held (the first %zu),\n"
                "                                  %zu sensors without one, %zu bins of %lld s\n",
                timeline.Seconds, (timeline.PeakKiB - timeline.BaselineKiB) / 1024.0, timeline.Rows,
                TimelineMaxRows, timeline.WithoutRow, timeline.Bins,
                static_cast<long long>(timeline.BinSeconds));
    const std::string csv = folder + "/distinct.csv";
    const TChildRun cli = RunProgram({TELMORA_CLI, "timeline", path, "--csv", csv});
    std::printf("  telmora-cli timeline (table order: a second reading) %8.3f s  peak %7.1f MiB\n",
                cli.Seconds, cli.PeakKiB / 1024.0);
    // The survey report of as many sensors, read in one pass: its table
    // alone (CSV), then the PDF with its table, its timeline pages and its
    // capped attention list and chart pages.
    const std::string surveyCsv = folder + "/distinct-survey.csv";
    const TChildRun surveyTable = RunProgram({TELMORA_CLI, "survey-report", path, "--csv", surveyCsv});
    std::printf("  telmora-cli survey-report FILE --csv OUT %8.3f s  peak %7.1f MiB\n", surveyTable.Seconds,
                surveyTable.PeakKiB / 1024.0);
    fs::remove(surveyCsv);
    const std::string pdf = folder + "/distinct.pdf";
    const TChildRun survey = RunProgram({TELMORA_CLI, "survey-report", path, "--pdf", pdf});
    // The non-throwing file_size is used, so a missing PDF prints 0.0 MiB instead of ending the
    // bench.
    std::error_code sizeError;
    const auto pdfBytes = fs::file_size(pdf, sizeError);
    std::printf("  telmora-cli survey-report FILE --pdf OUT %8.3f s  peak %7.1f MiB  (%.1f MiB of PDF)\n",
                survey.Seconds, survey.PeakKiB / 1024.0, sizeError ? 0.0 : MiB(static_cast<double>(pdfBytes)));
    fs::remove(path);
    fs::remove(csv);
    fs::remove(pdf);
}

// The timeline is built and its file deleted before the QApplication exists. The offscreen
// platform is the default unless QT_QPA_PLATFORM is already set.
void PaintFigures(const std::string& folder, int sensors, int argc, char** argv)
{
    const std::string path = folder + "/many.crf";
    WriteManySensors(path, sensors);
    auto timeline = std::make_shared<TTimeline>();
    BuildTimeline(path, TGapSettings{}, {}, *timeline);
    fs::remove(path);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    TfrmTimeline window;
    window.resize(1600, 1000);
    std::vector<std::int32_t> order;
    // Rows are shown in the timeline's own row order, one sensor ID per row.
    for (std::size_t row = 0; row < timeline->RowCount(); ++row)
        order.push_back(timeline->RowSensor(row));
    window.Canvas->SetTimeline(timeline, order);
    window.show();
    // Pending events run after show, before the canvas size is read for the image below.
    QApplication::processEvents();
    TTimelineCanvas* canvas = window.Canvas;
    QImage image(canvas->size(), QImage::Format_RGB32);
    const auto repaint = [&] {
        QPainter painter(&image);
        canvas->render(&painter);
    };
    // The mean counts each step together with its repaint, because the clock starts before the
    // loop. The worst frame times the repaint alone.
    const auto measure = [&](const char* what, auto step) {
        constexpr int Frames = 40;
        double worst = 0;
        const auto started = TClock::now();
        for (int i = 0; i < Frames; ++i) {
            step(i);
            const auto frame = TClock::now();
            repaint();
            worst = std::max(worst, Seconds(frame));
        }
        std::printf("  %-34s %6.2f ms a repaint (worst %.2f ms)\n", what, Seconds(started) * 1000 / Frames,
                    worst * 1000);
    };
    std::printf("Painting %zu sensors x %zu bins in a 1600 x 1000 window (%zu rows in view):\n",
                timeline->RowCount(), timeline->BinCount(), canvas->RowsInView());
    // The first row moves 37 rows a frame, so frame 39 asks for row 1,443.
    measure("whole span, scrolling rows", [&](int i) { canvas->SetFirstRow(static_cast<std::size_t>(i) * 37); });
    // Twenty frames at 1.25, then twenty at 0.8. The factors multiply to 1, so unless a limit
    // stops it, the zoom ends where it began.
    measure("zooming in and out", [&](int i) { canvas->ZoomAtCentre(i < 20 ? 1.25 : 0.8); });
    canvas->ZoomAtCentre(4);
    // Panning alternates +0.1 and -0.05, a net +0.05 per pair, so 20 pairs drift +1.0 in Pan's
    // units.
    measure("zoomed in 4x, panning", [&](int i) { canvas->Pan(i % 2 == 0 ? 0.1 : -0.05); });
    canvas->Fit();
    const auto started = TClock::now();
    const std::string png = TimelinePng(*timeline, window.PrintedView(), TimelinePngWidth);
    std::printf("  PNG of the first rows, 1600 wide     %6.2f ms (%zu bytes)\n", Seconds(started) * 1000,
                png.size());
}

// The timeline window on record file path, sensor 7 selected, grabbed into
// the PNG out: the README's picture (run it under xvfb-run).
int Screenshot(const std::string& path, const std::string& out, int argc, char** argv)
{
    // No offscreen default here: the window is grabbed from a real display, such as the one
    // xvfb-run provides.
    QApplication application(argc, argv);
    auto timeline = std::make_shared<TTimeline>();
    BuildTimeline(path, TGapSettings{}, {}, *timeline);
    TfrmTimeline window;
    window.SetRecordFile(path);
    window.resize(1000, 640);
    std::vector<std::int32_t> order;
    for (std::size_t row = 0; row < timeline->RowCount(); ++row)
        order.push_back(timeline->RowSensor(row));
    // Rows are sorted by sensor ID, unlike PaintFigures, which keeps the timeline's order.
    std::sort(order.begin(), order.end());
    window.Canvas->SetTimeline(timeline, order);
    window.Canvas->SetSelectedSensor(7);
    window.show();
    // Several rounds of events let the shown window settle before it is grabbed.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(out.c_str()), "PNG") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    long long lines = 10'000'000;
    int distinct = 1'000'000;
    int paintSensors = 2000;
    // Arguments are read in order. --screenshot, --write-survey and --demo act and return at once,
    // ignoring what follows. A later LINES or --distinct overrides --small, and any other argument
    // starting with '-' prints the usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--small") {
            lines = 200'000;
            distinct = 20'000;
        } else if (arg == "--distinct" && i + 1 < argc) {
            distinct = std::atoi(argv[++i]);
        } else if (arg == "--paint-sensors" && i + 1 < argc) {
            paintSensors = std::atoi(argv[++i]);
        } else if (arg == "--screenshot" && i + 2 < argc) {
            return Screenshot(argv[i + 1], argv[i + 2], argc, argv);
        } else if (arg == "--write-survey" && i + 2 < argc) {
            WriteSurvey(argv[i + 1], std::atoll(argv[i + 2]));
            return 0;
        } else if (arg == "--demo" && i + 1 < argc) {
            WriteDemo(argv[++i]);
            return 0;
        } else if (!arg.empty() && arg[0] != '-') {
            lines = std::atoll(arg.c_str());
        } else {
            std::fprintf(stderr, "usage: timeline_bench [LINES] [--small] [--distinct N] "
                                 "[--paint-sensors N] | --write-survey FILE LINES | --demo FILE |\n"
                                 "       --screenshot FILE OUT\n");
            return 2;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR falls back to /tmp, like an unset one.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/timeline-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    // Each part is skipped when its count is 0 or less, so "0 --distinct 0" leaves only the
    // painting.
    if (lines > 0)
        SurveyFigures(folder, lines);
    if (distinct > 0)
        DistinctFigures(folder, distinct);
    if (paintSensors > 0)
        PaintFigures(folder, paintSensors, argc, argv);
    fs::remove_all(folder);
    return 0;
}
