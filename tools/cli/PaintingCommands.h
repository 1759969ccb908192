/*
 * Holds the command words and usage texts of chart, print and survey-report as compile-time
 * constants in a header that includes nothing, so either program can take them in without Qt. Each
 * usage text keeps the layout of the other commands' texts: a first line starting with two spaces,
 * further lines with six, and no line feed after the last line.
 */
#pragma once

// The names and usage of the commands that always paint: known to both
// programs, so that telmora-cli lists them itself (see Commands.h); their
// runs are in telmora-cli-painting only.

inline constexpr const char* ChartCommandName = "chart";
// In this usage the options in brackets are optional and --sensor and --kind are not, so a chart
// always names one sensor and one kind; with no --png, --pdf or --csv the bins go to standard
// output as CSV lines.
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

// The word that follows telmora-cli on the command line, as in "telmora-cli print FILE --pdf OUT".
inline constexpr const char* PrintCommandName = "print";
// Here --pdf is outside the brackets and so always needed; --copies is held to 1 to 999, and the
// copies follow one another in the same file.
inline constexpr const char* PrintCommandUsage =
    "  telmora-cli print FILE --pdf OUT [--settings TM.INI] [--gap SECONDS]\n"
    "                    [--ignore-repeats on|off] [--sort COLUMN] [--descending]\n"
    "                    [--copies N]\n"
    "      Load the record file FILE and write its printed report to the PDF file\n"
    "      OUT, pages in reading order, on A4 (Letter where the locale measures in\n"
    "      inches). Options as for report; --copies: 1 to 999 copies, one after\n"
    "      the other in OUT.";

// The command word shown in the usage text below.
inline constexpr const char* SurveyReportCommandName = "survey-report";
// Only --csv is outside the brackets here: the survey table is always written and the PDF report
// is optional. The criteria come first from the survey details, then from TM.INI's [Verdicts]
// section or the defaults, then from --gap.
inline constexpr const char* SurveyReportCommandUsage =
    "  telmora-cli survey-report FILE --csv OUT [--pdf OUT] [--details SURVEY.INI]\n"
    "                    [--settings TM.INI] [--gap SECONDS] [--ignore-repeats on|off]\n"
    "      Judge the survey of the record file FILE. Standard output gets the site\n"
    "      result (PASS, PASS with remarks or FAIL), the summary line, the receiver\n"
    "      silences left out of the verdicts and the criteria. --csv writes the\n"
    "      survey table: one line per sensor expected or heard, with its verdict,\n"
    "      findings, first and last heard, transmissions heard and expected,\n"
    "      delivery %, period, RSSI 10th percentile and average and longest\n"
    "      silence. --pdf writes the survey report: the details, the site result\n"
    "      and criteria, the sensors that need attention, the survey table, the\n"
    "      reception timeline and the charts of every heard sensor that is not\n"
    "      Good. The details (expected sensors, start, criteria, periods) come\n"
    "      from SURVEY.INI, or else from FILE's own .survey.ini beside it when\n"
    "      there is one; criteria it lacks come from TM.INI's [Verdicts] section\n"
    "      (defaults without it) and --gap. Other options as for report.";
