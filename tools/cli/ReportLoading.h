#pragma once

// Record files as the commands read them, and the report loaded from one.

#include "analysis/GapSettings.h"
#include "support/FileDescriptor.h"

#include <string>

// A record file as the commands read it. The loader maps or seeks the file
// it is given; a stream (a pipe, a FIFO, a character device, or "-" for
// standard input) allows neither, and gives no second look. So a stream
// is first copied whole into an unlinked temporary file, and the commands
// read that: the same results as from the file itself.
class TRecordInput {
public:
    TRecordInput() = default;
    TRecordInput(const TRecordInput&) = delete;
    TRecordInput& operator=(const TRecordInput&) = delete;

    // Makes name ready to be read. A missing or unreadable file, a folder,
    // or a stream that cannot be copied (no room for the copy) is told on
    // standard error; false then.
    bool Open(const std::string& name);
    // name, a record file, read as it stands at each load (no checks).
    void UseFile(const std::string& name) { FName = FPath = name; }
    // Whether name is a stream: "-", a pipe, a FIFO, a character device.
    static bool IsStreamName(const std::string& name);
    // The file the loader and the exports read.
    const std::string& Path() const { return FPath; }
    // The name the user gave, for messages.
    const std::string& Name() const { return FName; }
    // The text with Path() named as the user named it.
    std::string Shown(std::string text) const;

private:
    std::string FName;
    std::string FPath;
    TFileDescriptor FCopy;
};

// The loader and the exports turn a missing or unreadable file into an
// empty table or a late error; on the command line the user wants to hear
// why at once. Tells standard error and returns false when fileName cannot
// be opened for reading or is a folder.
bool CheckRecordFileReadable(const std::string& fileName);

// Loads the record input with settings into the summaries, as the report
// window does. A line that stops the load is told on standard error
// ("FILE:LINE: message"); false then. continuing: the summaries are those
// of an earlier load of the same file, and only what it has gained since
// is read when it has only grown.
bool LoadReportFile(const TRecordInput& input, const TGapSettings& settings,
                    bool continuing = false);
