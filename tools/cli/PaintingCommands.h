#pragma once

// The names and usage of the commands that always paint: known to both
// programs, so that telmora-cli lists them itself (see Commands.h); their
// runs are in telmora-cli-painting only.

inline constexpr const char* ChartCommandName = "chart";
inline constexpr const char* ChartCommandUsage =
    "  telmora-cli chart FILE --sensor ID --kind rssi|interval [--png OUT] [--pdf OUT]\n"
    "                    [--csv OUT] [--settings TM.INI] [--gap SECONDS]\n"
    "                    [--ignore-repeats on|off]\n"
    "      Load the record file FILE and chart sensor ID's distribution of signal\n"
    "      strengths (rssi) or of intervals between its transmissions (interval),\n"
    "      as the report window's chart does: --png writes a 1000 x 625 image,\n"
    "      --pdf one landscape page, --csv the heading and one line per bin\n"
    "      (label,count,percentage). Without any of them the CSV lines go to\n"
    "      standard output. --settings, --gap and --ignore-repeats as for report.";

inline constexpr const char* PrintCommandName = "print";
inline constexpr const char* PrintCommandUsage =
    "  telmora-cli print FILE --pdf OUT [--settings TM.INI] [--gap SECONDS]\n"
    "                    [--ignore-repeats on|off] [--sort COLUMN] [--descending]\n"
    "                    [--copies N]\n"
    "      Load the record file FILE and write its printed report to the PDF file\n"
    "      OUT, pages in reading order, on A4 (Letter where the locale measures in\n"
    "      inches). Options as for report; --copies: 1 to 999 copies, one after\n"
    "      the other in OUT.";

inline constexpr const char* SurveyReportCommandName = "survey-report";
inline constexpr const char* SurveyReportCommandUsage =
    "  telmora-cli survey-report FILE --pdf OUT [--details SURVEY.INI]\n"
    "                    [--settings TM.INI] [--gap SECONDS] [--ignore-repeats on|off]\n"
    "      Load the record file FILE and write its survey report to the PDF file\n"
    "      OUT: the survey details, the verdict counts and rules, the sensors that\n"
    "      need attention, the sensor table with Last heard and Verdict, the\n"
    "      reception timeline, and the charts of every heard sensor that is not\n"
    "      Good. The details come from SURVEY.INI, or else from FILE's own\n"
    "      .survey.ini beside it when there is one. The verdict thresholds come\n"
    "      from TM.INI's [Verdicts] section (defaults without it); other options\n"
    "      as for report.";
