// Loading a record file for the commands that show or write its report.

#include "tools/cli/Commands.h"

#include "analysis/ReportTable.h"
#include "analysis/SensorSummaries.h"
#include "support/KestrixBasicLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CheckRecordFileReadable(const std::string& fileName)
{
    const int error = FileReadError(fileName);
    if (error == 0)
        return true;
    if (error == ENOENT || error == ENOTDIR)
        std::fprintf(stderr, "telmora-cli: %s: no such file\n", fileName.c_str());
    else if (error == EISDIR)
        std::fprintf(stderr, "telmora-cli: %s: is a folder, not a record file\n", fileName.c_str());
    else
        std::fprintf(stderr, "telmora-cli: %s: %s\n", fileName.c_str(), std::strerror(error));
    return false;
}

TOptionTaken TakeGapOption(const std::vector<std::string>& args, std::size_t& i,
                           TGapSettings& settings, std::string& problem)
{
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--gap" && hasValue) {
        const std::string& value = args[++i];
        if (!ParseGapSeconds(value, settings.GapSeconds)) {
            problem = "--gap wants whole seconds from " + std::to_string(MinGapSeconds) + " to "
                      + std::to_string(MaxGapSeconds) + ", not '" + value + "'";
            return TOptionTaken::BadValue;
        }
        return TOptionTaken::Taken;
    }
    if (arg == "--ignore-repeats" && hasValue) {
        const std::string& value = args[++i];
        if (!ParseOnOff(value, settings.IgnoreRepeats)) {
            problem = "--ignore-repeats wants on or off, not '" + value + "'";
            return TOptionTaken::BadValue;
        }
        return TOptionTaken::Taken;
    }
    return TOptionTaken::NotThisOption;
}

TOptionTaken TakeSortOption(const std::vector<std::string>& args, std::size_t& i,
                            std::int32_t& column, bool& ascending, std::string& problem)
{
    const std::string& arg = args[i];
    if (arg == "--descending") {
        ascending = false;
        return TOptionTaken::Taken;
    }
    if (arg == "--sort" && i + 1 < args.size()) {
        const std::string& value = args[++i];
        if (!TryStrToInt(value, column) || column < 0 || column >= SortableReportColumns) {
            problem = "--sort wants a column from 0 to 7, not '" + value + "'";
            return TOptionTaken::BadValue;
        }
        return TOptionTaken::Taken;
    }
    return TOptionTaken::NotThisOption;
}

bool LoadReportFile(const std::string& fileName, const TGapSettings& settings, bool continuing)
{
    if (!CheckRecordFileReadable(fileName))
        return false;
    ApplyGapSettings(settings);
    try {
        if (continuing) {
            ReloadRecordFile(fileName);
        } else {
            ResetDataSpan();
            LoadRecordFile(fileName);
        }
    } catch (const ERecordLineError& error) {
        std::fprintf(stderr, "%s:%lld: %s\n", fileName.c_str(),
                     static_cast<long long>(error.LineNumber()), error.what());
        return false;
    }
    return true;
}
