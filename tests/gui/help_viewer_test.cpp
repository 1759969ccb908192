// The help window and the program's help file: topics land on their
// anchors, the window is reused, and a help file that cannot be shown is
// reported instead of crashing.

#include "support/ui/Application.h"
#include "support/ui/HelpViewer.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// The help file as shipped, found from this source file's place in the tree.
QString ShippedHelpFile()
{
    // The path is joined to TELMORA_SOURCE_DIR by string-literal concatenation, so that macro must
    // expand to a string literal at compile time.
    return QStringLiteral(TELMORA_SOURCE_DIR "/help/quorvel.hlp");
}

// Gives an empty string both when the file cannot be opened and when it is empty, so a caller
// cannot tell these apart; shippedFileHasBothTopics fails on either.
QString ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text of the line at the top of the browser's visible area.
QString TopLine(QTextBrowser* browser)
{
    // Samples point (4, 4) in the viewport, just inside its top-left corner, so the cursor falls
    // in the first visible block; trimmed() drops surrounding whitespace before the heading is
    // compared.
    return browser->cursorForPosition(QPoint(4, 4)).block().text().trimmed();
}

// Clicks OK on any open error report, then waits until none is left, so a box from one test is
// never the ErrorReportBox seen by the next; with no box open the wait passes at once.
void CloseReport()
{
    if (QMessageBox* box = ErrorReportBox())
        box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(ErrorReportBox() == nullptr);
}

} // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row; hiding the viewer lets a test that checks
    // visibility, such as unusableHelpFileIsReported, start with it hidden.
    void cleanup()
    {
        CloseReport();
        if (HelpViewer() != nullptr)
            HelpViewer()->hide();
    }

    void shippedFileHasBothTopics()
    {
        const QString html = ReadAll(ShippedHelpFile());
        QVERIFY2(!html.isEmpty(), qPrintable(ShippedHelpFile()));
        QTextDocument document;
        document.setHtml(html);
        // Topics 1 and 5 must have anchors and topic 2 must not, which makes topic numbers a
        // sparse set rather than a range.
        QVERIFY(HasAnchor(document, HelpTopicAnchor(1)));
        QVERIFY(HasAnchor(document, HelpTopicAnchor(5)));
        QVERIFY(!HasAnchor(document, HelpTopicAnchor(2)));
        // Every section that the contents link to is there.
        for (const char* target : {"port", "start", "log", "status", "unplugged", "analyse",
                                      "recordfile", "columns", "counting", "sorting", "popup",
                                      "filemenu", "gapsettings", "tmini"}) {
            QVERIFY2(HasAnchor(document, QString::fromLatin1(target)), target);
        }
        // The things users look for are there.
        const QString text = document.toPlainText();
        for (const char* phrase :
             {"Comms Port", "[Ports]", "COM7=/dev/ttyUSB0", "/dev/serial/by-id/", "/dev/ttyS",
              "dialout", "Start Acquisition", "Stop Acquisition", "No Test in Progress",
              "Test in Progress - Writing to File", "05/Mar/24 14:07:09,ID=37 ,RSSI=90 , Standard 12 Bit, Data",
              "37,1326809229,90,False,False,0,,123456FFFFFF", "Analyse record", "Coverage reports",
              "RSSI Av", "RSSI Min", "RSSI Max", "Transmissions", "Gaps > 600Secs",
              "TXint Av. (Secs)", "TXint Max (Secs)", "Serial Number", "Ignore Repeated Signals",
              "N/A", "RSSI distribution", "Tx interval distribution", "Export raw data",
              "Export all raw data", "Export Table as CSV", "Missed Transmissions",
              "Gap Duration (Seconds)", "30000", "Data spans"}) {
            QVERIFY2(text.contains(QString::fromUtf8(phrase)), phrase);
        }
    }

    void topicOpensAtItsAnchorAndWindowIsReused()
    {
        SetApplicationHelpFile(ShippedHelpFile().toStdString());
        QCOMPARE(ApplicationHelpFile(), ShippedHelpFile().toStdString());

        // HelpViewer() may be null until a topic has been shown, as cleanup and
        // unusableHelpFileIsReported allow, so it is read only after this succeeds.
        QVERIFY(ShowHelpTopic(5));
        THelpViewer* viewer = HelpViewer();
        QVERIFY(viewer != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Telmora Help"));
        QTextBrowser* browser = viewer->Browser();
        QCOMPARE(browser->source().fragment(), QStringLiteral("topic5"));
        // Scrolling to the anchor can happen after loading, hence QTRY; topic 5 lies below the
        // start of the file, so the scroll value becomes positive.
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        QTRY_COMPARE(TopLine(browser), QStringLiteral("Coverage reports: analysing a record file"));
        QVERIFY(ErrorReportBox() == nullptr);

        // The second topic must reach the same viewer, compared by pointer; the history now holds
        // topic5 then topic1, which is why Back is enabled.
        QVERIFY(ShowHelpTopic(1));
        QCOMPARE(HelpViewer(), viewer);
        QCOMPARE(browser->source().fragment(), QStringLiteral("topic1"));
        QTRY_COMPARE(TopLine(browser), QStringLiteral("The main window: recording a survey"));

        // Back to topic 5 with the window's own button, and forward again.
        QVERIFY(viewer->BackButton()->isEnabled());
        viewer->BackButton()->click();
        QCOMPARE(browser->source().fragment(), QStringLiteral("topic5"));
        QVERIFY(viewer->ForwardButton()->isEnabled());
        viewer->ForwardButton()->click();
        QCOMPARE(browser->source().fragment(), QStringLiteral("topic1"));

        // The same topic again after scrolling away returns to it.
        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
        // Scrolling to the bottom first shows that asking again for the current topic scrolls back
        // to it even though the source fragment does not change.
        QVERIFY(ShowHelpTopic(1));
        QTRY_COMPARE(TopLine(browser), QStringLiteral("The main window: recording a survey"));
    }

    void unknownTopicShowsStartOfFile()
    {
        SetApplicationHelpFile(ShippedHelpFile().toStdString());
        QVERIFY(ShowHelpTopic(5));
        QTextBrowser* browser = HelpViewer()->Browser();
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
        // An unknown number such as 42 clears the fragment and resets the scroll to 0 without
        // raising an error report.
        QVERIFY(ShowHelpTopic(42));
        QCOMPARE(browser->source().fragment(), QString());
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void unusableHelpFileIsReported_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        // Three failure kinds each have their own message: a path that does not exist, a path that
        // is a folder, and an empty file name.
        QTest::newRow("missing") << "/nonexistent-folder/quorvel.hlp"
                                 << "The help file \"/nonexistent-folder/quorvel.hlp\" was not found.";
        QTest::newRow("a folder") << "/tmp"
                                  << "The help file \"/tmp\" cannot be read: it is a folder.";
        QTest::newRow("not set") << "" << "No help file has been set.";
    }

    void unusableHelpFileIsReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        SetApplicationHelpFile(fileName.toStdString());
        // The report may appear only after the event loop runs, so QTRY waits for it; the viewer
        // must either not exist or stay hidden.
        QVERIFY(!ShowHelpTopic(1));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(), message);
        QVERIFY(HelpViewer() == nullptr || !HelpViewer()->isVisible());
    }

    void helpBesideModalWindowBelongsToIt()
    {
        SetApplicationHelpFile(ShippedHelpFile().toStdString());
        QDialog report;
        report.setWindowTitle(QStringLiteral("Coverage reports"));
        QWidget* parentWhileModal = nullptr;
        QWindow* transientWhileModal = nullptr;
        // The zero-delay timer fires inside report.exec()'s event loop, so the dialog is already
        // the active modal widget when help is shown; results are captured there and reject() ends
        // exec.
        QTimer::singleShot(0, [&] {
            if (QApplication::activeModalWidget() == &report && ShowHelpTopic(5)) {
                parentWhileModal = HelpViewer()->parentWidget();
                transientWhileModal = HelpViewer()->windowHandle()->transientParent();
            }
            report.reject();
        });
        report.exec();
        // While the dialog was modal the viewer was its child and its native window was transient
        // for the dialog's window.
        QCOMPARE(parentWhileModal, &report);
        QCOMPARE(transientWhileModal, report.windowHandle());

        // From the main window again, it stands on its own.
        QVERIFY(ShowHelpTopic(1));
        // Shown again with no modal dialog, the viewer has no parent widget and remains visible at
        // topic1.
        QVERIFY(HelpViewer()->parentWidget() == nullptr);
        QVERIFY(HelpViewer()->isVisible());
        QCOMPARE(HelpViewer()->Browser()->source().fragment(), QStringLiteral("topic1"));
    }
};

int main(int argc, char** argv)
{
    // The application object is built before the test object; qExec then runs the private slots in
    // order, calling cleanup after each.
    TApplication application(argc, argv);
    HelpViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "help_viewer_test.moc"
