/*
 * Runs the main window's quiet watch: TQuietSensors decides what is quiet, and this code turns its
 * news into time-stamped log lines, marks them in the live log, and mirrors the state in a
 * status-bar label and a "Quiet now" list. Start must come first, since Heard and Check return
 * early while the sensors are not active. Heard appends its lines to the caller's list, while
 * Check rereads the threshold and returns its lines for the caller to add. Start, Stop, Check and
 * Heard (when it had news) each end in Show, which rebuilds both widgets from FSensors.
 */
#include "windows/main/TmMainQuietWatch.h"

#include "analysis/FollowSettings.h"
#include "analysis/SurveyDetails.h"
#include "records/Coverage.h"
#include "support/DateTimeUtils.h"
#include "support/ui/LocalText.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTreeWidget>

#include <utility>

namespace {

// Quiet lines in red, heard-again lines in green; the receiver's own in
// bold on a stronger ground.
const QColor QuietText(0x9c, 0x00, 0x06);
const QColor QuietGround(0xff, 0xe4, 0xe4);
const QColor ReceiverQuietGround(0xff, 0xc0, 0xc0);
const QColor HeardText(0x00, 0x61, 0x00);
const QColor HeardGround(0xe2, 0xf4, 0xe2);
const QColor ReceiverHeardGround(0xc2, 0xea, 0xc2);

const QString ReceiverWord = QStringLiteral("Receiver");

// Draws the watch's lines of the live log apart from the receiver's data:
// any line whose text after the time stamp starts with a marker.
class TLogMarks : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        // Lines come as "time,M text" from QuietLogLine, so the first comma ends the time stamp; a
        // comma inside the time stamp would hide the marker.
        const qsizetype comma = text.indexOf(QChar(','));
        // No comma, or a comma as the last character, means the line cannot be one of the watch's,
        // and it is left as it is.
        if (comma < 0 || comma + 1 >= text.size())
            return;
        const QChar marker = text.at(comma + 1);
        const bool quiet = marker == QChar(QuietMarker);
        if (!quiet && marker != QChar(HeardAgainMarker))
            return;
        // The text starts two characters after the comma, past the marker and a space: with the
        // comma at index 8, the marker is at 9 and the word is read from 11.
        const bool receiver = text.mid(comma + 3, ReceiverWord.size()) == ReceiverWord;
        QTextCharFormat format;
        format.setForeground(quiet ? QuietText : HeardText);
        format.setBackground(quiet ? (receiver ? ReceiverQuietGround : QuietGround)
                                   : (receiver ? ReceiverHeardGround : HeardGround));
        if (receiver)
            format.setFontWeight(QFont::Bold);
        // The whole line takes the format, the time stamp included.
        setFormat(0, static_cast<int>(text.size()), format);
    }
};

QChar MarkerOf(TQuietKind kind)
{
    // Both quiet kinds share one marker; every other kind gets the heard-again marker.
    return kind == TQuietKind::SensorQuiet || kind == TQuietKind::ReceiverQuiet
               ? QChar(QuietMarker)
               : QChar(HeardAgainMarker);
}

} // namespace

QString QuietLogLine(TDateTime time, const TQuietNews& news)
{
    // Builds exactly the layout highlightBlock reads: time, comma, marker, space, text.
    return FromLocal(FormatDateTime(LogTimeFormat, time) + ",") + MarkerOf(news.Kind) + QChar(' ')
           + FromLocal(news.Text);
}

TQuietWatch::TQuietWatch(QWidget* parent, QPlainTextEdit* log, TClock clock)
    : QObject(parent), FClock(std::move(clock))
{
    setObjectName("QuietWatch");
    // The highlighter is parented to the log's document, which owns it, so no pointer is kept
    // here.
    new TLogMarks(log->document());

    lblQuiet = new QLabel(parent);
    lblQuiet->setObjectName("sbQuietSensors");
    // Plain text, so that sensor text is never taken as rich text.
    lblQuiet->setTextFormat(Qt::PlainText);
    lblQuiet->setIndent(3);
    // Hidden until Show finds something to say.
    lblQuiet->hide();

    lstQuiet = new QTreeWidget(parent);
    lstQuiet->setObjectName("lstQuiet");
    lstQuiet->setColumnCount(2);
    lstQuiet->setHeaderLabels({"Quiet now", "for"});
    lstQuiet->setRootIsDecorated(false);
    lstQuiet->setUniformRowHeights(true);
    lstQuiet->setAllColumnsShowFocus(true);
    lstQuiet->setSelectionMode(QAbstractItemView::NoSelection);
    lstQuiet->header()->setStretchLastSection(false);
    lstQuiet->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstQuiet->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstQuiet->setAccessibleName("Quiet now");
    lstQuiet->hide();
}

void TQuietWatch::ExpectSurveySensors(const std::string& recordFile)
{
    // Problems in the details file are told by the dialog that edits it;
    // here only what can be read is taken.
    FSensors.SetExpectedIDs(ReadSurveyDetails(SurveyDetailsFileName(recordFile)).ExpectedIDs);
}

void TQuietWatch::Start(const std::string& settingsFile, const std::string& recordFile)
{
    FSettingsFile = settingsFile;
    ExpectSurveySensors(recordFile);
    // FSettingsFile is kept because Check reads the threshold again at every look.
    FSensors.Start(DateTimeToRecordSeconds(FClock()), ReadQuietSeconds(FSettingsFile));
    Show();
}

void TQuietWatch::Stop()
{
    FSensors.Stop();
    Show();
}

void TQuietWatch::Heard(const TCoverageRecord& record, QStringList& logLines)
{
    // Before Start or after Stop, no lines are made.
    if (!FSensors.Active())
        return;
    const TQuietNewsList news = FSensors.Heard(record.ID, DateTimeToRecordSeconds(record.Time));
    for (const TQuietNews& item : news)
        logLines << QuietLogLine(record.Time, item);
    // A record with no news leaves the widgets alone.
    if (!news.empty())
        Show();
}

QStringList TQuietWatch::Check()
{
    QStringList lines;
    if (!FSensors.Active())
        return lines;
    // Taken up at once when the settings dialog changes it.
    FSensors.SetThreshold(ReadQuietSeconds(FSettingsFile));
    const TDateTime now = FClock();
    for (const TQuietNews& news : FSensors.Check(DateTimeToRecordSeconds(now)))
        lines << QuietLogLine(now, news);
    // Show runs even without news, so the spans in the "for" column grow at every check.
    Show();
    return lines;
}

QString TQuietWatch::StatusText() const
{
    return lblQuiet->text();
}

void TQuietWatch::Show()
{
    // One time serves the label and every row, so all the spans are measured against the same
    // moment.
    const std::int64_t now = DateTimeToRecordSeconds(FClock());
    const QString status = FromLocal(FSensors.StatusText(now));
    lblQuiet->setText(status);
    lblQuiet->setVisible(!status.isEmpty());
    // The receiver's silence stands out.
    const bool receiver = FSensors.ReceiverQuiet();
    // The background is painted only while the receiver is quiet; the colour is set every time but
    // shows only with autofill on.
    lblQuiet->setAutoFillBackground(receiver);
    QPalette palette = lblQuiet->palette();
    palette.setColor(QPalette::Window, ReceiverQuietGround);
    // Once the receiver is heard again, the text takes the parent's colour back instead of keeping
    // the red.
    palette.setColor(QPalette::WindowText,
                     receiver ? QuietText : lblQuiet->parentWidget()->palette().color(QPalette::WindowText));
    lblQuiet->setPalette(palette);

    // The list stays visible for the whole test, even when nothing is quiet.
    lstQuiet->setVisible(FSensors.Active());
    const auto row = [this](const QString& name, std::int64_t since, const QString& tip) {
        auto* item = new QTreeWidgetItem(lstQuiet, {name, FromLocal(QuietSpanText(since))});
        item->setToolTip(0, tip);
        item->setForeground(0, QuietText);
        return item;
    };
    // Updates are off while the rows are cleared and rebuilt, so the list is redrawn once.
    lstQuiet->setUpdatesEnabled(false);
    lstQuiet->clear();
    if (receiver) {
        // The receiver's span counts from its last line of any kind.
        QTreeWidgetItem* item = row(ReceiverWord, now - FSensors.LastLineTime(),
                                    QStringLiteral("No line at all from the receiver"));
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setFont(1, bold);
    }
    const std::vector<TQuietSensor> quiet = FSensors.QuietNow();
    for (const TQuietSensor& sensor : quiet) {
        const QString heard = FromLocal(RecordTimeToText(LogTimeFormat, sensor.LastHeard));
        row(QStringLiteral("Sensor %1").arg(sensor.ID), now - sensor.LastHeard,
            sensor.EverHeard ? QStringLiteral("Last heard %1").arg(heard)
                             : QStringLiteral("Expected, not heard since %1").arg(heard));
    }
    // The count covers sensors only: with the receiver and two sensors quiet, the header reads
    // "Quiet now (2)".
    lstQuiet->headerItem()->setText(
        0, quiet.empty() ? QStringLiteral("Quiet now") : QStringLiteral("Quiet now (%1)").arg(quiet.size()));
    lstQuiet->setUpdatesEnabled(true);
}
