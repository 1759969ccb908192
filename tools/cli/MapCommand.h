#pragma once

// telmora-cli map: the survey's sensors on its floor plans. The listing of
// positions and colours needs no Qt; the PNG and PDF pictures do, and only
// telmora-cli-painting paints them (see CommandTable.cpp).

#include "analysis/SurveyMap.h"
#include "analysis/Verdicts.h"

#include <string>
#include <vector>

struct TMapJob {
    // The record file, whose folder the plans' names are relative to.
    std::string RecordFile;
    TSurveyMap Map;
    TSurveyVerdicts Verdicts;
    TMapColouring Colouring = TMapColouring::Verdict;
    std::string Png;
    std::string Pdf;
};

// Writes the pictures asked for; tells standard error of a file that could
// not be written. Returns the exit status.
using TMapPainter = int (*)(const TMapJob& job);

// The map command; painter paints the pictures (telmora-cli has none).
int RunMapCommand(const std::vector<std::string>& args, TMapPainter painter);

// The painter of telmora-cli-painting.
int PaintMapFiles(const TMapJob& job);

// The file of plan number plan's picture when the map has several: the
// first plan's is pictureFile itself, each other's has "-N" before the
// extension ("map.png", "map-2.png").
std::string MapPictureFile(const std::string& pictureFile, int plan, int firstPlan);

inline constexpr const char* MapCommandName = "map";
inline constexpr const char* MapCommandUsage =
    "  telmora-cli map FILE [--details SURVEY.INI] [--png OUT] [--pdf OUT]\n"
    "                    [--colour verdict|delivery|margin] [--settings TM.INI]\n"
    "                    [--gap SECONDS] [--ignore-repeats on|off]\n"
    "      Judge the survey of the record file FILE and show its sensors on the\n"
    "      floor plans of its details' [Map] section (SURVEY.INI, else FILE's own\n"
    "      .survey.ini). Standard output lists the plans, the receiver and each\n"
    "      sensor placed (sensor,plan,x,y,verdict,colour), then the sensors not\n"
    "      placed. --png writes the first plan's picture to OUT and each further\n"
    "      plan's beside it (OUT-2.png, ...); --pdf writes one landscape page per\n"
    "      plan. Markers are coloured by verdict (green Good, amber remarks only,\n"
    "      red failing, grey with a cross never heard), by delivery or by RSSI\n"
    "      margin (--colour). A plan whose image cannot be read is drawn blank\n"
    "      with the positions on it, and named on standard error.";
