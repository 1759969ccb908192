/*
 * Queues coverage record lines in arrival order and appends them to the record file through
 * WriteCoverageLines. Add queues a line, Write flushes the whole queue in one call and keeps a
 * failure state across calls, and Finish makes the last attempt and then resets through Start.
 * FWaitingBytes always equals the total size of the queued lines, CR LF included, and is what the
 * drop limit is measured against.
 */
#include "records/Recorder.h"

#include "support/Errors.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::string LinesText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

} // namespace

TRecorder::TRecorder(TClock clock, TLogSink log, TFormatSettings formatSettings)
    : FClock(std::move(clock)), FLog(std::move(log)), FFormatSettings(std::move(formatSettings))
{
}

void TRecorder::Log(const std::string& text) const
{
    // Each line is the stamp, a comma, then the text, as the decoder's log lines are; without a
    // sink nothing is formatted.
    if (FLog)
        FLog(FormatDateTime(LogTimeFormat, FClock(), FFormatSettings) + "," + text);
}

void TRecorder::Start()
{
    FWaiting.clear();
    FWaitingBytes = 0;
    FDropped = 0;
    FFailing = false;
    FFailureCode = 0;
    FFailureMessage.clear();
    FWrittenWhileFailing = 0;
    FClockWarned = false;
    FWrittenCount = 0;
}

void TRecorder::Add(const TCoverageRecord& record)
{
    if (!IsRecording())
        return;
    // Told once per Start; the record is still queued.
    if (!FClockWarned && !RecordTimeInRange(record.Time)) {
        FClockWarned = true;
        Log("The computer's clock (" + FormatDateTime("dd/mm/yyyy hh:nn:ss", record.Time,
                                                      FFormatSettings)
            + ") is outside the range that a record file can hold ("
            + RecordTimeToText("dd/mm/yyyy hh:nn:ss", std::numeric_limits<std::int32_t>::min(),
                               FFormatSettings)
            + " to "
            + RecordTimeToText("dd/mm/yyyy hh:nn:ss", std::numeric_limits<std::int32_t>::max(),
                               FFormatSettings)
            + "): records get the nearest end of that range as their time");
    }
    // The line is stored with its CR LF, so the byte count matches what the file will receive.
    std::string line = CoverageRecordLine(record) + "\r\n";
    FWaitingBytes += line.size();
    FWaiting.push_back(std::move(line));
    // The newest line is always kept, even when it alone exceeds the limit. The notice is logged
    // only at the first drop after Start or a recovery, since only those reset FDropped.
    while (FWaitingBytes > MaxWaitingRecordBytes && FWaiting.size() > 1) {
        if (FDropped == 0)
            Log("More than " + std::to_string(MaxWaitingRecordBytes >> 20)
                + " MiB of records are waiting to be written: the oldest are dropped from now "
                  "on, until writing works again");
        FWaitingBytes -= FWaiting.front().size();
        FWaiting.pop_front();
        ++FDropped;
    }
}

bool TRecorder::Write()
{
    // Nothing to write counts as success and leaves any failure state as it is.
    if (FWaiting.empty())
        return true;
    std::string text;
    text.reserve(FWaitingBytes);
    for (const std::string& line : FWaiting)
        text += line;
    try {
        if (const std::string note = WriteCoverageLines(text); !note.empty())
            Log(note);
    } catch (const EInOutError& error) {
        // A nearly full disk or a file size limit may still take some of
        // them: as many whole lines as fit go in, oldest first.
        if (FWaiting.size() > 1 && (error.ErrorCode() == ENOSPC || error.ErrorCode() == EFBIG))
            WriteWhatFits();
        // Only the first failing Write is logged; later ones just update the code and message that
        // FailureStatus and Finish report.
        if (!FFailing) {
            FFailing = true;
            Log("Recording failed: " + std::string(error.what())
                + ". Received lines are kept and written as soon as the file can be written "
                  "again.");
        }
        FFailureCode = error.ErrorCode();
        FFailureMessage = error.what();
        return false;
    }
    // The recovery count adds the lines written one by one during the failure. Those are already
    // in FWrittenCount, so only the batch is added to it here.
    const std::size_t written = FWaiting.size() + FWrittenWhileFailing;
    FWrittenCount += FWaiting.size();
    FWrittenWhileFailing = 0;
    FWaiting.clear();
    FWaitingBytes = 0;
    // Example: 2 lines written by WriteWhatFits earlier and 5 now give "7 lines that waited
    // written", followed by the dropped count when any were dropped.
    if (FFailing) {
        std::string text = "Writing to " + CoverageFileName() + " works again: "
                           + LinesText(written) + " that waited written";
        if (FDropped > 0)
            text += ", " + LinesText(FDropped) + " (the oldest) dropped";
        Log(text + ".");
        FFailing = false;
        FFailureCode = 0;
        FFailureMessage.clear();
        FDropped = 0;
    }
    return true;
}

void TRecorder::WriteWhatFits()
{
    try {
        // Each line is its own write, so a full disk stops at a whole line; a line leaves the
        // queue only after its write returned.
        while (!FWaiting.empty()) {
            if (const std::string note = WriteCoverageLines(FWaiting.front()); !note.empty())
                Log(note);
            ++FWrittenWhileFailing;
            ++FWrittenCount;
            FWaitingBytes -= FWaiting.front().size();
            FWaiting.pop_front();
        }
    } catch (const EInOutError&) {
        // The rest waits.
    }
}

std::string TRecorder::Finish()
{
    // When writing fails but recording has been turned off meanwhile, the waiting lines are
    // discarded without a message.
    if (Write() || !IsRecording()) {
        Start();
        return {};
    }
    // Dropped lines count as lost together with those still waiting; Start then discards them all.
    const std::size_t lost = FWaiting.size() + FDropped;
    const std::string message = LinesText(lost) + " received during the test could not be written to "
                                + CoverageFileName() + " and " + (lost == 1 ? "is" : "are")
                                + " lost: " + std::strerror(FFailureCode) + ".";
    Log(message);
    Start();
    return message;
}

std::string TRecorder::FailureStatus() const
{
    // Counts only the lines still waiting, not those already dropped.
    return "Recording is failing (" + std::string(std::strerror(FFailureCode)) + ") - "
           + LinesText(FWaiting.size()) + " waiting to be written to " + CoverageFileName();
}
