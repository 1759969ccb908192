#include "app/ProgramFolder.h"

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
    std::string result = QDir::cleanPath(path).toLocal8Bit().toStdString();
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
    Folder() = WithDelimiter(QString::fromLocal8Bit(folder.c_str()));
}

std::string HelpFilePath()
{
    const QString name = "quorvel.hlp";
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        QString::fromLocal8Bit(ProgramFolder().c_str()) + name,
        programDir + "/" + name,
        programDir + "/../share/telmora/" + name,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate).toLocal8Bit().toStdString();
    }
    // Not found: name the usual place, so the help window can say where it looked.
    return (programDir + "/" + name).toLocal8Bit().toStdString();
}
