// telmora-cli survey-report beside telmora-cli print on the same record
// file, each as the whole program a user runs (wall time, best of 3):
// a two-hour survey of 1,000 expected sensors, each heard every 60 to
// 120 s, half of them or more not "Good" (a quarter weak, a quarter with a
// 20-minute gap; sensors of such an unsteady rhythm may also have low
// delivery), so that the report lists the most sensors needing attention
// it lists on page 1 and gives the most evidence pages it gives. Also the
// survey table alone (--csv, the program without Qt).
//   build/bench/survey_report_bench            1,000 sensors
//   build/bench/survey_report_bench 40 1       a quick look: 40 sensors, once
// The files go to a temporary folder ($TMPDIR or /tmp), deleted at the end.

#include "bench/SurveyFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using namespace benchdata;

constexpr std::int64_t SurveySeconds = 2 * 3600;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Lines of sensors 1..sensors in time order; sensor n is weak when n % 4
// is 1 and silent for 20 minutes in the middle when n % 4 is 2.
std::int64_t WriteSurveyFile(const std::string& path, int sensors)
{
    struct TEvent {
        std::int64_t Time;
        int ID;
        bool operator>(const TEvent& other) const { return Time > other.Time; }
    };
    std::mt19937 random(2024);
    const auto between = [&random](int low, int high) {
        return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
    };
    const std::int64_t start = DateTimeToRecordSeconds(EncodeDateTime(2024, 3, 5, 8, 0, 0));
    std::priority_queue<TEvent, std::vector<TEvent>, std::greater<>> events;
    for (int id = 1; id <= sensors; ++id)
        events.push({start + between(0, 60), id});
    TRecordWriter writer(path);
    TCoverageRecord record;
    record.SerialNo = "0";
    record.DataBytes = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF};
    std::int64_t lines = 0;
    while (!events.empty()) {
        const TEvent event = events.top();
        events.pop();
        record.ID = event.ID;
        record.Time = RecordTime(event.Time);
        const int base = event.ID % 4 == 1 ? 30 : 110;
        record.RSSI = static_cast<std::uint8_t>(base + between(-10, 10));
        writer.Write(record);
        ++lines;
        std::int64_t next = event.Time + between(60, 120);
        if (event.ID % 4 == 2 && event.Time < start + SurveySeconds / 2 && next >= start + SurveySeconds / 2)
            next += 1200;
        if (next <= start + SurveySeconds)
            events.push({next, event.ID});
    }
    return lines;
}

double RunSeconds(const std::string& command)
{
    const auto started = TClock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(TClock::now() - started).count();
    if (status != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
        std::exit(1);
    }
    return seconds;
}

double Best(const std::string& command, int repeats)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i)
        best = std::min(best, RunSeconds(command));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int sensors = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (sensors < 4 || repeats < 1) {
        std::fprintf(stderr, "usage: survey_report_bench [SENSORS (4 or more)] [REPEATS]\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/survey-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const std::string records = (folder / "survey.crf").string();
    const std::int64_t lines = WriteSurveyFile(records, sensors);
    std::ofstream((folder / "survey.survey.ini").string())
        << "[Survey]\r\nSite=\"Benchmark site\"\r\nExpectedIDs=1-" << sensors << "\r\n";

    const std::string cli = Quoted(TELMORA_CLI);
    const std::string quiet = " >/dev/null 2>/dev/null";
    const std::string surveyPdf = (folder / "survey report.pdf").string();
    const std::string surveyCsv = (folder / "survey.csv").string();
    const std::string printPdf = (folder / "print.pdf").string();
    const double survey = Best(cli + " survey-report " + Quoted(records) + " --pdf " + Quoted(surveyPdf) + " --csv "
                                   + Quoted(surveyCsv) + quiet,
                               repeats);
    const double csv = Best(cli + " survey-report " + Quoted(records) + " --csv " + Quoted(surveyCsv) + quiet, repeats);
    const double print = Best(cli + " print " + Quoted(records) + " --pdf " + Quoted(printPdf) + quiet, repeats);

    // The sensors that are not "Good": from the table.
    int notGood = 0;
    std::ifstream table(surveyCsv);
    for (std::string line; std::getline(table, line);)
        notGood += line.find(",Good,") == std::string::npos ? 1 : 0;
    std::printf("record file: %d sensors, %lld lines, %.1f MB; %d of them not Good\n", sensors,
                static_cast<long long>(lines), fs::file_size(records) / 1e6, notGood - 1);
    std::printf("telmora-cli survey-report  %7.3f s  (PDF and CSV, %.1f MB PDF)   target: at most 3 s for 1,000 sensors\n",
                survey, fs::file_size(surveyPdf) / 1e6);
    std::printf("telmora-cli survey-report  %7.3f s  (CSV only)\n", csv);
    std::printf("telmora-cli print          %7.3f s  (%.1f MB PDF)\n", print, fs::file_size(printPdf) / 1e6);
    std::printf("(best of %d, each a whole program run)\n", repeats);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
