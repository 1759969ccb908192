// The main window in the field. Its watch over quiet sensors during a
// test: the live log says once when a sensor goes quiet and once when it is
// heard again, and the status bar counts the quiet ones, so that a
// technician sees it with the report window closed.

#include "app/TmMain.h"

#include "analysis/GapSettings.h"
#include "records/Coverage.h"
#include "support/ui/LocalText.h"

#include <QLabel>

void TfrmMain::StartQuietSensors()
{
    // The threshold of the reports, as it stands when the test starts.
    FQuietSensors.Start(DateTimeToRecordSeconds(FClock()),
                        ReadGapSettings(SettingsFileName()).GapSeconds);
    ShowQuietCount();
}

void TfrmMain::StopQuietSensors()
{
    FQuietSensors.Stop();
    ShowQuietCount();
}

void TfrmMain::NoteHeard(const TCoverageRecord& record, QStringList& logLines)
{
    if (!IsRecording())
        return;
    const std::string text = FQuietSensors.Heard(record.ID, DateTimeToRecordSeconds(record.Time));
    if (text.empty())
        return;
    logLines << FromLocal(FormatDateTime(LogTimeFormat, record.Time) + "," + text);
    ShowQuietCount();
}

void TfrmMain::CheckQuietSensors()
{
    if (!IsRecording())
        return;
    const TDateTime now = FClock();
    QStringList lines;
    for (const std::string& text : FQuietSensors.Check(DateTimeToRecordSeconds(now)))
        lines << FromLocal(FormatDateTime(LogTimeFormat, now) + "," + text);
    if (lines.isEmpty())
        return;
    AddLogLines(lines);
    ShowQuietCount();
}

void TfrmMain::ShowQuietCount()
{
    FQuietLabel->setText(FromLocal(TQuietSensors::StatusText(FQuietSensors.QuietCount())));
}

QString TfrmMain::QuietStatusText() const
{
    return FQuietLabel->text();
}

