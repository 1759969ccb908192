// Loading a record file for the commands that show or write its report.

#include "tools/cli/Commands.h"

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
