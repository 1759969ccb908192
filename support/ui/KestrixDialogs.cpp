/*
 * Runs the open and save file dialogs and the yes/no confirmation on Qt dialogs made on the heap.
 * ExecuteOpenDialog and ExecuteSaveDialog first copy their arguments into the settings object.
 * RunFileDialog then builds a non-native QFileDialog from those settings, runs it modally, and
 * writes the chosen path into both the settings and the caller's file name. The file dialog and
 * the message box are both watched by a QPointer across exec(), because the owner they are
 * parented to may delete them meanwhile.
 */
#include "support/ui/KestrixDialogs.h"

#include "support/ui/LocalText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Decodes UTF-8 whatever the locale; titles, extensions and filters go through here, while paths
// go through the local encoding.
QString FromText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

enum class TDialogKind { Open, Save };

bool RunFileDialog(TFileDialogSettings& settings, TDialogKind kind, std::string& fileName)
{
    // The owner falls back to the active modal widget, then to the active window; when both are
    // null the dialog has no parent.
    QWidget* owner = settings.Owner;
    if (owner == nullptr)
        owner = QApplication::activeModalWidget();
    if (owner == nullptr)
        owner = QApplication::activeWindow();

    // Qt's own dialog rather than the desktop's: it behaves the same on
    // every desktop and can be driven by tests and on a virtual display.
    // On the heap and watched: should the owner window go away while the
    // dialog is open, it takes the dialog with it.
    QPointer<QFileDialog> guard = new QFileDialog(owner);
    QFileDialog& dialog = *guard;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (kind == TDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // DontConfirmOverwrite is on unless Options holds ofOverwritePrompt, so with empty options
        // an existing file is accepted without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite,
                         !settings.Options.Contains(ofOverwritePrompt));
    }
    QString suffix = FromText(settings.DefaultExt);
    // Every leading dot is removed: ".crf" and "..crf" both become "crf".
    while (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!settings.InitialDir.empty())
        dialog.setDirectory(FromLocal(settings.InitialDir));
    if (!settings.FileName.empty())
        dialog.selectFile(FromLocal(settings.FileName));
    dialog.setWindowTitle(FromText(settings.Title));
    const QStringList nameFilters = FileFilterToNameFilters(settings.Filter);
    if (!nameFilters.isEmpty())
        dialog.setNameFilters(nameFilters);

    const int result = dialog.exec();
    // If the dialog was deleted during exec, nothing can be read from it, and the run counts as
    // cancelled.
    if (guard.isNull())
        return false;
    // The selection is read before the delete; after it the dialog reference no longer refers to a
    // live object.
    const QStringList chosen = dialog.selectedFiles();
    delete guard.data();
    if (result != QDialog::Accepted || chosen.isEmpty())
        return false;
    const std::string path = ToLocal(chosen.first());
    settings.FileName = path;
    fileName = path;
    return true;
}

void ApplySettings(TFileDialogSettings& dialog, const std::string& defaultExt,
                   const std::string& initialDir, const std::string& fileName,
                   TOpenOptions options, const std::string& title, const std::string& filter)
{
    dialog.DefaultExt = defaultExt;
    dialog.InitialDir = initialDir;
    dialog.FileName = fileName;
    dialog.Options = options;
    dialog.Title = title;
    dialog.Filter = filter;
}

} // namespace

QStringList FileFilterToNameFilters(const std::string& filter)
{
    QStringList result;
    // Split by hand rather than with SplitString: a trailing '|' still ends
    // a pair with an empty pattern.
    const QStringList parts = FromText(filter).split(u'|');
    // Parts are taken in pairs from index 0: "A|*.a|B" gives three parts, so the pair at index 2
    // has no pattern and "B" is dropped; "A|" gives two parts with an empty pattern.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& mask : parts[i + 1].split(u';')) {
            const QString trimmed = mask.trimmed();
            if (!trimmed.isEmpty())
                masks << trimmed;
        }
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        const QString pattern = masks.join(u' ');
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            description = pattern;
        result << QStringLiteral("%1 (%2)").arg(description, pattern);
    }
    return result;
}

bool ExecuteOpenDialog(TOpenDialog& dialog, const std::string& defaultExt,
                       const std::string& initialDir, std::string& fileName,
                       TOpenOptions options, const std::string& title,
                       const std::string& filter)
{
    ApplySettings(dialog, defaultExt, initialDir, fileName, options, title, filter);
    return RunFileDialog(dialog, TDialogKind::Open, fileName);
}

bool ExecuteSaveDialog(TSaveDialog& dialog, const std::string& defaultExt,
                       const std::string& initialDir, std::string& fileName,
                       TOpenOptions options, const std::string& title,
                       const std::string& filter)
{
    ApplySettings(dialog, defaultExt, initialDir, fileName, options, title, filter);
    return RunFileDialog(dialog, TDialogKind::Save, fileName);
}

bool ConfirmYesNo(QWidget* owner, const QString& text)
{
    if (owner == nullptr)
        owner = QApplication::activeModalWidget();
    if (owner == nullptr)
        owner = QApplication::activeWindow();
    QPointer<QMessageBox> guard = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirm"),
                                                  text, QMessageBox::Yes | QMessageBox::No, owner);
    guard->setTextFormat(Qt::PlainText);
    guard->setDefaultButton(QMessageBox::Yes);
    guard->setEscapeButton(QMessageBox::No);
    const int answer = guard->exec();
    // A box deleted while open answers No.
    if (guard.isNull())
        return false;
    delete guard.data();
    return answer == QMessageBox::Yes;
}
