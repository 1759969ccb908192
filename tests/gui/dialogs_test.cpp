// The one-call open and save dialogs: what they are set up with, what they
// hand back on confirm and on cancel, and the questions they ask.

#include "support/ui/KestrixDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the next modal widget of type T other than skip, polling
// the event loop; gives up (and rejects whatever is modal) after 10 s so a
// dialog that never shows cannot hang the test.
template <class T>
void OnModal(std::function<void(T*)> action, QWidget* skip = nullptr)
{
    // Both timers live on the heap because the lambda runs after OnModal has returned; each is
    // freed on the tick that ends the polling, whether the dialog came or the time ran out.
    auto* timer = new QTimer;
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        T* wanted = qobject_cast<T*>(modal);
        // skip lets a caller pass over one dialog that is already open; isVisible keeps the action
        // off a modal widget that is not yet shown.
        if (wanted != nullptr && wanted != skip && wanted->isVisible()) {
            // Stopped before action runs, because action can block in a nested event loop (for
            // example a Confirm that raises a question), where this timer would otherwise keep
            // firing.
            timer->stop();
            timer->deleteLater();
            delete started;
            action(wanted);
        } else if (started->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete started;
            // qFail records the failure from inside a timer slot, where QVERIFY could not return
            // from the test function; rejecting the modal dialog then lets the blocked call under
            // test return.
            QTest::qFail("expected modal window did not show", __FILE__, __LINE__);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    // Polls every 10 ms, so the 10000 ms limit allows about a thousand ticks.
    timer->start(10);
}

void TypeName(QFileDialog* dialog, const QString& name)
{
    // Looked up by object name inside the widget-based QFileDialog; if it is not there, the
    // QVERIFY fails and no name is typed.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(name);
}

// What the dialog's Open or Save button does.
void Confirm(QFileDialog* dialog)
{
    // accept is virtual, so even through the QDialog cast it runs QFileDialog's own accept, with
    // its checks on the typed name.
    static_cast<QDialog*>(dialog)->accept();
}

void Answer(QMessageBox* box, QMessageBox::StandardButton button)
{
    // Clicking the button, rather than closing the box directly, goes through the box's own
    // handling of that answer.
    box->button(button)->click();
}

// A shown top-level window that parents the dialogs; settingsReachTheDialog checks that the
// dialog's parent is this window.
struct TOwner {
    QWidget window;
    TOwner()
    {
        window.setWindowTitle(QStringLiteral("Kestrix Telmora 2.1"));
        window.resize(300, 200);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Filters come as description|pattern pairs, with ';' between the masks of one pattern; each
    // pair becomes "description (masks)" with the masks joined by spaces, so "Text
    // files|*.txt;*.log" gives "Text files (*.txt *.log)".
    void filterConversion_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("coverage records")
            << "Coverage Records|*.crf" << QStringList{"Coverage Records (*.crf)"};
        QTest::newRow("two pairs, several masks")
            << "Text files|*.txt;*.log|All files|*"
            << QStringList{"Text files (*.txt *.log)", "All files (*)"};
        // Blanks around each mask are trimmed, and the empty mask after the trailing ';' adds
        // nothing.
        QTest::newRow("blanks around masks")
            << "CSV| *.csv ; *.txt ;" << QStringList{"CSV (*.csv *.txt)"};
        QTest::newRow("unpaired description dropped")
            << "Records|*.crf|Lonely" << QStringList{"Records (*.crf)"};
        QTest::newRow("empty description shows pattern") << "|*.crf" << QStringList{"*.crf (*.crf)"};
        QTest::newRow("empty pattern means everything") << "Anything|" << QStringList{"Anything (*)"};
        QTest::newRow("empty filter") << "" << QStringList{};
    }

    void filterConversion()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(FileFilterToNameFilters(filter.toStdString()), nameFilters);
    }

    void settingsReachTheDialog_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }

    void settingsReachTheDialog()
    {
        QFETCH(bool, save);
        QTemporaryDir reports;
        TOwner owner;
        QString title;
        QString folder;
        QStringList filters;
        QWidget* parent = nullptr;
        bool modal = false;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        // The dialog is cancelled inside the callback, so the call below returns false; every
        // setting checked is read off the live dialog first.
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            mode = dialog->acceptMode();
            fileMode = dialog->fileMode();
            dialog->reject();
        });
        std::string fileName;
        const std::string titleText = save ? "Enter Coverage Report Filename"
                                           : "Select Coverage Report Data File";
        TSaveDialog saveDialog(&owner.window);
        TOpenDialog openDialog(&owner.window);
        // Execute blocks in the dialog's own event loop, so the OnModal timer has to be set up
        // before it; that timer is what reads and closes the dialog in the meantime.
        const bool confirmed =
            save ? ExecuteSaveDialog(saveDialog, "crf", reports.path().toStdString(), fileName,
                                     {ofOverwritePrompt}, titleText, "Coverage Records|*.crf")
                 : ExecuteOpenDialog(openDialog, "crf", reports.path().toStdString(), fileName,
                                     {ofOverwritePrompt}, titleText, "Coverage Records|*.crf");
        QVERIFY(!confirmed);
        QCOMPARE(title, QString::fromStdString(titleText));
        QCOMPARE(folder, QDir(reports.path()).absolutePath());
        QCOMPARE(filters, QStringList{"Coverage Records (*.crf)"});
        QCOMPARE(parent, &owner.window);
        QVERIFY(modal);
        QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Save accepts any name, while open takes only an existing file, which
        // openRefusesMissingFile relies on.
        QCOMPARE(fileMode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The settings stay on the dialog object, as they were given.
        const TFileDialogSettings& kept = save ? static_cast<TFileDialogSettings&>(saveDialog)
                                               : openDialog;
        QCOMPARE(kept.Title, titleText);
        QCOMPARE(kept.InitialDir, reports.path().toStdString());
        QCOMPARE(kept.DefaultExt, std::string("crf"));
        QVERIFY(kept.Options == TOpenOptions{ofOverwritePrompt});
    }

    void cancelLeavesFileNameAlone_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }

    void cancelLeavesFileNameAlone()
    {
        QFETCH(bool, save);
        QTemporaryDir reports;
        TOwner owner;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            TypeName(dialog, QStringLiteral("typed-then-cancelled"));
            dialog->reject();
        });
        // It starts non-empty, so a cancel that cleared or replaced it would show up.
        std::string fileName = "previous.crf";
        TSaveDialog saveDialog(&owner.window);
        TOpenDialog openDialog(&owner.window);
        const bool confirmed =
            save ? ExecuteSaveDialog(saveDialog, "crf", reports.path().toStdString(), fileName,
                                     {}, "Save", "Coverage Records|*.crf")
                 : ExecuteOpenDialog(openDialog, "crf", reports.path().toStdString(), fileName,
                                     {}, "Open", "Coverage Records|*.crf");
        QVERIFY(!confirmed);
        QCOMPARE(fileName, std::string("previous.crf"));
    }

    void confirmGivesFullPathWithDefaultExtension_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        // The default extension is added only when the typed name has none: "survey" becomes
        // survey.crf and "survey.txt" stays as it is; for open, existing.crf is created first so
        // the completed name is a real file.
        QTest::newRow("save, no extension typed") << true << "survey" << "survey.crf";
        QTest::newRow("save, extension typed") << true << "survey.txt" << "survey.txt";
        QTest::newRow("open, no extension typed") << false << "existing" << "existing.crf";
    }

    void confirmGivesFullPathWithDefaultExtension()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir reports;
        QFile existing(reports.filePath(QStringLiteral("existing.crf")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        TOwner owner;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            TypeName(dialog, typed);
            Confirm(dialog);
        });
        std::string fileName;
        TSaveDialog saveDialog(&owner.window);
        TOpenDialog openDialog(&owner.window);
        const bool confirmed =
            save ? ExecuteSaveDialog(saveDialog, "crf", reports.path().toStdString(), fileName,
                                     {ofOverwritePrompt}, "Save", "Coverage Records|*.crf")
                 : ExecuteOpenDialog(openDialog, "crf", reports.path().toStdString(), fileName,
                                     {ofOverwritePrompt}, "Open", "Coverage Records|*.crf");
        QVERIFY(confirmed);
        // The absolute path in the chosen folder, expected both in the out-parameter and in the
        // dialog's FileName.
        const std::string expected = QDir(reports.path()).absoluteFilePath(chosen).toStdString();
        QCOMPARE(fileName, expected);
        QCOMPARE(save ? saveDialog.FileName : openDialog.FileName, expected);
    }

    void saveAsksBeforeExistingFile_data()
    {
        QTest::addColumn<bool>("prompt");
        QTest::newRow("overwrite prompt asked for") << true;
        QTest::newRow("no prompt asked for") << false;
    }

    void saveAsksBeforeExistingFile()
    {
        QFETCH(bool, prompt);
        QTemporaryDir reports;
        QFile old(reports.filePath(QStringLiteral("old.crf")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        TOwner owner;
        // With the prompt, two questions are expected, the first answered No and the second Yes;
        // without it, none.
        int questions = 0;
        bool dialogStayedAfterNo = false;
        QFileDialog* fileDialog = nullptr;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            fileDialog = dialog;
            TypeName(dialog, QStringLiteral("old"));
            if (prompt) {
                // "No" keeps the dialog open; the second time "Yes" takes the file.
                OnModal<QMessageBox>([&](QMessageBox* box) {
                    ++questions;
                    QVERIFY(box->text().contains(QStringLiteral("old.crf")));
                    Answer(box, QMessageBox::No);
                    // Once the question is gone, try again and say yes.
                    QTimer::singleShot(0, [&] {
                        // Read on a zero-delay timer, so it runs after the answered box has closed
                        // and control is back in the file dialog's loop.
                        dialogStayedAfterNo = fileDialog->isVisible();
                        // Set up before Confirm, because Confirm blocks in the new question's loop
                        // until this nested OnModal answers Yes.
                        OnModal<QMessageBox>([&](QMessageBox* again) {
                            ++questions;
                            Answer(again, QMessageBox::Yes);
                        });
                        Confirm(fileDialog);
                    });
                });
            }
            // The typed "old" gets the default extension and so names the existing old.crf, which
            // is what raises the question when the prompt is on.
            Confirm(dialog);
        });
        std::string fileName;
        TSaveDialog dialog(&owner.window);
        const bool confirmed = ExecuteSaveDialog(
            dialog, "crf", reports.path().toStdString(), fileName,
            prompt ? TOpenOptions{ofOverwritePrompt} : TOpenOptions{}, "Save",
            "Coverage Records|*.crf");
        QVERIFY(confirmed);
        QCOMPARE(fileName, reports.filePath(QStringLiteral("old.crf")).toStdString());
        QCOMPARE(questions, prompt ? 2 : 0);
        QCOMPARE(dialogStayedAfterNo, prompt);
    }

    void openRefusesMissingFile()
    {
        QTemporaryDir reports;
        TOwner owner;
        bool warned = false;
        bool stillOpen = false;
        OnModal<QFileDialog>([&](QFileDialog* dialog) {
            TypeName(dialog, QStringLiteral("missing.crf"));
            // The dialog pointer is captured by value because the inner lambdas run later, from
            // timers, after the outer callback has returned.
            OnModal<QMessageBox>([&, dialog](QMessageBox* box) {
                warned = true;
                box->accept();
                // Zero delay so the check runs after the warning box has closed; the file dialog
                // still being visible shows the missing name was refused rather than taken.
                QTimer::singleShot(0, [&, dialog] {
                    stillOpen = dialog->isVisible();
                    // Rejecting it makes ExecuteOpenDialog return false, with the out-parameter
                    // expected to stay "unchanged".
                    dialog->reject();
                });
            });
            Confirm(dialog);
        });
        std::string fileName = "unchanged";
        TOpenDialog dialog(&owner.window);
        QVERIFY(!ExecuteOpenDialog(dialog, "crf", reports.path().toStdString(), fileName,
                                   {ofOverwritePrompt}, "Open", "Coverage Records|*.crf"));
        QVERIFY(warned);
        QVERIFY(stillOpen);
        QCOMPARE(fileName, std::string("unchanged"));
    }
};

// QTEST_MAIN supplies main, creating the application these widget tests need before running each
// slot.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
