// The folder of the report window's exports.

#include "windows/report/ExportFolder.h"

#include "support/KestrixBasicLibrary.h"
#include "support/WholeFile.h"
#include "support/ui/LocalText.h"

#include <QDir>
#include <QFileDialog>

std::string TExportFolder::For(QWidget* parent, const std::string& recordFile)
{
    const std::string recordFolder = FolderOf(recordFile);
    ForceDirectories(recordFolder);
    if (FolderTakesNewFiles(recordFolder))
        return recordFolder;
    // Asked again for another record folder, or when the folder chosen
    // cannot be written either.
    if (FChosenFor != recordFolder || !FolderTakesNewFiles(FChosen)) {
        const QString chosen = QFileDialog::getExistingDirectory(
            parent,
            QStringLiteral("%1 cannot be written: select a folder for the exports")
                .arg(FromLocal(recordFolder)),
            QDir::homePath());
        if (chosen.isEmpty())
            return {};
        FChosen = FolderOf(JoinPath(ToLocal(chosen), "x"));
        FChosenFor = recordFolder;
    }
    return FChosen;
}
