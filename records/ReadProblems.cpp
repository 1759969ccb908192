/*
 * Turns system error codes, and a record file from which no line was read, into the messages of
 * the report and of the command line.
 */
#include "records/ReadProblems.h"

#include "support/FileLines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string RecordFileReadProblem(int error)
{
    // A missing folder on the path counts as a missing file.
    if (error == ENOENT || error == ENOTDIR)
        return RecordFileNotFoundText;
    return std::string(RecordFileUnreadableText) + ": " + std::strerror(error);
}

std::string NoRecordsReadProblem(const std::string& fileName)
{
    if (const int readError = FileReadError(fileName); readError != 0)
        return RecordFileReadProblem(readError);
    std::error_code error;
    const std::filesystem::path path(fileName);
    // On error, is_regular_file gives false and file_size gives the largest value, so a file that
    // cannot be examined also reads as unreadable; only an empty regular file gives "".
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > 0)
        return RecordFileUnreadableText;
    return {};
}

std::string RecordFileReadReason(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "no such file";
    if (error == EISDIR)
        return "is a folder, not a record file";
    return std::strerror(error);
}
