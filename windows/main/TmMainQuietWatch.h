#pragma once

// The main window's quiet watch during a test: the receiver and the sensors
// gone quiet, so that a technician sees them with the report window closed.
// The live log says once when the receiver or a sensor goes quiet and once
// when it is heard again, each line drawn in a colour and with a marker of
// its own; the status bar names the receiver's state first, then counts the
// quiet sensors; a list beside the log shows what is quiet now. The rules
// are those of TQuietSensors; the threshold is read from tm.ini at every
// look, so a change in the settings dialog is taken up at once.

#include "records/LiveLog.h"
#include "records/QuietSensors.h"

#include <QObject>
#include <QStringList>

#include <string>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
struct TCoverageRecord;

// The markers that start the watch's log lines after their time stamp.
constexpr char16_t QuietMarker = u'\u25BC';
constexpr char16_t HeardAgainMarker = u'\u25B2';

class TQuietWatch : public QObject {
    Q_OBJECT

public:
    // The watch's widgets are made with parent as their parent; log is the
    // live log whose lines of the watch are drawn apart. clock stamps the
    // watch's own log lines and tells the time of every look.
    TQuietWatch(QWidget* parent, QPlainTextEdit* log, TClock clock);

    // The status bar's part: the receiver's state, then the count of quiet
    // sensors; hidden while nothing is quiet.
    QLabel* lblQuiet;
    // "Quiet now": the receiver while it hears nothing, then the quiet
    // sensors by ID, each with the time since it was last heard.
    QTreeWidget* lstQuiet;

    // A test begins recording into recordFile: the threshold from
    // settingsFile, the expected sensors from the survey details beside
    // recordFile.
    void Start(const std::string& settingsFile, const std::string& recordFile);
    // The survey details of recordFile read again (saved during the test).
    void ExpectSurveySensors(const std::string& recordFile);
    // The test ends: nothing is quiet any more.
    void Stop();
    bool Active() const { return FSensors.Active(); }

    // A record of the test: adds to logLines the watch's lines it makes.
    void Heard(const TCoverageRecord& record, QStringList& logLines);
    // Looks at the receiver and the sensors now: the log lines of what has
    // just gone quiet. Shows the state in the status bar and the list.
    QStringList Check();

    // The status bar's text ("" while nothing is quiet).
    QString StatusText() const;
    const TQuietSensors& Sensors() const { return FSensors; }

private:
    void Show();

    TClock FClock;
    std::string FSettingsFile;
    TQuietSensors FSensors;
};

// The log line of a piece of news of the watch: time stamp, marker, text.
QString QuietLogLine(TDateTime time, const TQuietNews& news);
