#include "app/ProgramFolder.h"

#include "support/ProductInfo.h"
#include "support/ui/LocalText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string WithDelimiter(const QString& path)
{
    std::string result = ToLocal(QDir::cleanPath(path));
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

// A folder is writable when a file can really be made in it; the
// permission bits alone do not tell (read-only mounts, root).
bool CanWriteIn(const QString& folder)
{
    QTemporaryFile probe(folder + "/.telmora-write-test-XXXXXX");
    return probe.open();
}

} // namespace

std::string ProgramFolder()
{
    if (Folder().empty()) {
        const QString programDir = QCoreApplication::applicationDirPath();
        if (CanWriteIn(programDir)) {
            Folder() = WithDelimiter(programDir);
        } else {
            const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(data);
            Folder() = WithDelimiter(data);
        }
    }
    return Folder();
}

void SetProgramFolder(const std::string& folder)
{
    Folder() = WithDelimiter(FromLocal(folder));
}

std::string HelpFilePath()
{
    const QString name = QString::fromUtf8(ProductHelpFile);
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        FromLocal(ProgramFolder()) + name,
        programDir + "/" + name,
        programDir + "/../" + QString::fromUtf8(InstalledDataFolder) + "/" + name,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return ToLocal(QDir::cleanPath(candidate));
    }
    // Not found: name the usual place, so the help window can say where it looked.
    return ToLocal(programDir + "/" + name);
}
