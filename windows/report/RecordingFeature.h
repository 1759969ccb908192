#pragma once

// The report window while a test is in progress (RecordingFeature.cpp).

#include "records/RecordingState.h"
#include "windows/report/ReportFeature.h"

#include <QString>

#include <cstdint>
#include <string>

class QLabel;
class QTimer;

class TReportRecording final : public TReportFeature {
public:
    explicit TReportRecording(TReportHost& host);

    void Opening() override { FFileGrew = false; }
    bool FollowsByItself() const override { return TestWritesThisFile(); }
    // Marks the quiet rows of a fill, and notes when the next sensor still
    // heard goes quiet.
    void MarkRows(TReportModel& model) override;
    // The followed file has grown: noted with the time.
    void FileChanged() override;
    // While the file is being written, a sensor still heard has gone quiet
    // by the clock since the last fill.
    bool RowsOutOfDate() const override;

    // Above the table: the record file of the test in progress, the lines
    // recorded, and a lost receiver or failing writes; hidden without a test.
    QLabel* lblRecording = nullptr;
    // "File", "Stop Acquisition": enabled while a test is in progress.
    QAction* mnuStopAcquisition = nullptr;
    QTimer* tmrRecording = nullptr;

    void ShowRecordingState();
    // Stops the test as the main window's button does; the report stays.
    void StopAcquisition();
    // The test in progress records into the file shown.
    bool TestWritesThisFile() const;
    // The file shown is being written: by the test, or it has grown while
    // shown, not so long ago that a sensor would have gone quiet since.
    bool FileIsBeingWritten() const;
    // The record time that quiet sensors are measured against: the file's
    // last line; while following a file that is being written (it has grown
    // while shown, or it is the test's record file), the clock.
    std::int32_t QuietReferenceTime() const;
    // Whether rows of quiet sensors are muted: only while following a file
    // that is being written (the test's record file, or one that has grown
    // within the quiet threshold). A finished file's rows, or those of a
    // test that has stopped, keep their look.
    bool MutesQuietRows() const;

private:
    TReportHost& FHost;
    // The record file has grown while the window showed it, last at
    // FLastGrowth.
    bool FFileGrew = false;
    TDateTime FLastGrowth = 0;
    // The rows were muted at the last fill.
    bool FRowsMuted = false;
    // The record time at which the first sensor still heard goes quiet.
    std::int64_t FNextQuietTime = 0;
    // The file the window showed a test recording into; the test stopped
    // at FTestStoppedAt (0 while it goes on).
    std::string FTestFile;
    TDateTime FTestStoppedAt = 0;
};
