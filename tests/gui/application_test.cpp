// The application object: errors thrown by handlers become one report box
// each, without piling up; the file helpers' waits keep events flowing; the
// date formats follow the user's locale once the application exists.

#include "support/DateTimeUtils.h"
#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/Application.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

// Counts visible message boxes among the top-level widgets, so a box that was closed but not yet
// deleted does not count; the tests use it to prove that reports never stack into several boxes.
int VisibleReportBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible())
            ++count;
    }
    return count;
}

// Throws from a timer slot, as the acquisition tick would.
void RaiseLater(const QString& message)
{
    // A zero-delay single shot throws on a later pass of the event loop rather than in the caller,
    // so the exception reaches the application's handler; several calls throw in the order they
    // were made.
    QTimer::singleShot(0, [message] { throw std::runtime_error(message.toStdString()); });
}

// Dismisses the report box now showing with its Ok button; a failing QVERIFY here returns only
// from this helper, but the test case is still marked failed.
void CloseReport()
{
    QMessageBox* box = ErrorReportBox();
    QVERIFY(box != nullptr);
    box->button(QMessageBox::Ok)->click();
}

// Captures what is written to stderr (file descriptor 2) while alive.
class TStderrCapture {
public:
    // Stderr is flushed before the swap so that earlier buffered text stays out of the capture,
    // and the original descriptor is kept in FSaved for Release.
    TStderrCapture()
    {
        FFile.open();
        std::fflush(stderr);
        FSaved = dup(2);
        dup2(FFile.handle(), 2);
    }
    ~TStderrCapture() { Release(); }
    // Restores the original stderr only once, FSaved going to -1, so the destructor after an
    // explicit call restores nothing more; flushing first moves buffered text into the file, which
    // is then read from its start, so each call returns everything captured.
    QString Release()
    {
        if (FSaved >= 0) {
            std::fflush(stderr);
            dup2(FSaved, 2);
            close(FSaved);
            FSaved = -1;
        }
        FFile.seek(0);
        return QString::fromUtf8(FFile.readAll());
    }

private:
    QTemporaryFile FFile;
    // Duplicate of the original descriptor 2, or -1 once it has been put back.
    int FSaved = -1;
};

// Joins the date separator and the third short month name with '|', which the probe in main prints
// before and after the application is created.
QString FormatProbe()
{
    const TFormatSettings settings = LocaleFormatSettings();
    return QStringLiteral("%1|%2").arg(QChar(settings.DateSeparator),
                                       QString::fromStdString(settings.ShortMonthNames[2]));
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Leave no report behind for the next case.
        for (int i = 0; i < 10 && (ErrorReportBox() || !PendingErrorReports().isEmpty()); ++i) {
            // Each Ok can bring up the next pending report, so the loop goes round again after a
            // short wait; ten rounds at most keep a stuck box from hanging the run.
            if (QMessageBox* box = ErrorReportBox())
                box->button(QMessageBox::Ok)->click();
            QTest::qWait(20);
        }
        // One case changes the title, and the others compare the box title with the default.
        SetApplicationTitle(QString::fromUtf8(DefaultApplicationTitle));
    }

    void exceptionInClickShowsOneReportAndGoesOn()
    {
        QPushButton button(QStringLiteral("Start Acquisition"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&clicks] {
            ++clicks;
            throw EInOutError("Cannot open /dev/ttyUSB0: No such file or directory", 2);
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        // Capturing starts before the click so that the line written for the error lands in the
        // file.
        TStderrCapture capture;
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1); // the handler ran and the program is still here
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        const QString written = capture.Release();

        QMessageBox* box = ErrorReportBox();
        QCOMPARE(box->text(), QStringLiteral("Cannot open /dev/ttyUSB0: No such file or directory"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Kestrix Telmora 2.1"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QVERIFY(box->isModal());
        QCOMPARE(VisibleReportBoxes(), 1);
        // Exactly one newline: the error goes to stderr as a single line.
        QCOMPARE(written.count(u'\n'), 1);
        QVERIFY(written.contains(QStringLiteral("Cannot open /dev/ttyUSB0")));

        CloseReport();
        QTRY_COMPARE(VisibleReportBoxes(), 0);
        // The window is usable again and the same error is reported anew.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(VisibleReportBoxes(), 1);
    }

    void reportsDoNotStackUp()
    {
        RaiseLater(QStringLiteral("Port error"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);

        // The tick keeps failing while the box is open, and something else
        // fails too, twice.
        RaiseLater(QStringLiteral("Port error"));
        RaiseLater(QStringLiteral("Disk full"));
        RaiseLater(QStringLiteral("Port error"));
        RaiseLater(QStringLiteral("Disk full"));
        // The fixed wait lets all four queued throws run; the repeated "Port error" is dropped
        // while its box is open, and "Disk full" is queued only once.
        QTest::qWait(100);
        QCOMPARE(VisibleReportBoxes(), 1);
        QCOMPARE(ErrorReportBox()->text(), QStringLiteral("Port error"));
        QCOMPARE(PendingErrorReports(), QStringList{QStringLiteral("Disk full")});

        // Closing the box brings up the queued report in its place.
        CloseReport();
        QTRY_VERIFY(ErrorReportBox() != nullptr
                    && ErrorReportBox()->text() == QStringLiteral("Disk full"));
        QCOMPARE(VisibleReportBoxes(), 1);

        CloseReport();
        QTest::qWait(100);
        QCOMPARE(VisibleReportBoxes(), 0);
        QVERIFY(ErrorReportBox() == nullptr);
    }

    void reportOfCaughtErrorAndAnythingThrown()
    {
        // A report shown directly takes the current application title, which cleanup sets back
        // afterwards.
        SetApplicationTitle(QStringLiteral("Coverage reports"));
        ShowErrorReport(std::string("Unable to write to /work/tm.ini"));
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->windowTitle(), QStringLiteral("Coverage reports"));
        QCOMPARE(ErrorReportBox()->text(), QStringLiteral("Unable to write to /work/tm.ini"));
        CloseReport();
        QTRY_VERIFY(ErrorReportBox() == nullptr);

        // An int is not a std::exception, so the report falls back to the generic text.
        QTimer::singleShot(0, [] { throw 42; });
        QTRY_VERIFY(ErrorReportBox() != nullptr);
        QCOMPARE(ErrorReportBox()->text(), QStringLiteral("An unexpected error occurred."));
    }

    void retryWaitKeepsEventsFlowing()
    {
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        // WaitProcessingMessages handles events while it waits, so the zero-delay timer fires
        // within the 50 ms.
        WaitProcessingMessages(50);
        QVERIFY(ticked);
    }

    void dateFormatsFollowUsersTimeLocale()
    {
        // Only the C locales are installed on a bare machine: build a German
        // one in a private folder and probe a child process with it.
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            QSKIP("localedef is not available");
        QTemporaryDir locales;
        QProcess build;
        build.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!build.waitForFinished(60000) || build.exitCode() != 0)
            QSKIP("cannot build the de_DE locale here");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LANG are removed so they cannot override LC_TIME, and LOCPATH makes the C
        // library look for the locale in the private folder.
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LANG"));
        environment.insert(QStringLiteral("LOCPATH"), locales.path());
        environment.insert(QStringLiteral("LC_TIME"), QStringLiteral("de_DE.UTF-8"));
        // Offscreen lets the child create its application without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        // The same test program, run with --locale-probe, takes the probe branch of main instead
        // of running the tests.
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--locale-probe")});
        QVERIFY(probe.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("before=/|Mar"));
        // Once the application exists, the German time locale gives a dot as separator and the
        // German abbreviation of March.
        QCOMPARE(lines.value(1), QStringLiteral("after=.|M\u00e4r"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--locale-probe") == 0) {
        // The C library starts in the "C" locale; the application switches
        // it to the user's.
        std::printf("before=%s\n", FormatProbe().toUtf8().constData());
        TApplication application(argc, argv);
        std::printf("after=%s\n", FormatProbe().toUtf8().constData());
        return 0;
    }
    // Normal run: the application object must exist before any test widget is made.
    TApplication application(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
