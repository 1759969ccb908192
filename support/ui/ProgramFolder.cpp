#include "support/ui/ProgramFolder.h"

#include "support/FileHelpers.h"
#include "support/ProductInfo.h"
#include "support/TextHelpers.h"
#include "support/ui/LocalText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <optional>

namespace {

std::optional<TFileLocations>& Chosen()
{
    static std::optional<TFileLocations> locations;
    return locations;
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

// <prefix>/bin with <prefix>/share/telmora: what an installation makes,
// and never a build folder.
bool IsInstalledLayout(const QString& programDir)
{
    return QFileInfo(programDir).fileName() == QLatin1String("bin")
           && QFileInfo(programDir + "/../" + QString::fromUtf8(InstalledDataFolder)).isDir();
}

TLocationFacts GatherFacts()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    TLocationFacts facts;
    facts.ProgramFolder = WithDelimiter(programDir);
    facts.InstalledLayout = IsInstalledLayout(programDir);
    // Only asked when it matters: the probe writes a file for a moment.
    facts.ProgramFolderWritable = !facts.InstalledLayout && CanWriteIn(programDir);
    facts.ConfigHome = WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    facts.DocumentsFolder = WithDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Named as the earlier versions named it, whatever the application's
    // names are now.
    facts.OldDataFolder = WithDelimiter(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kestrix/Telmora");
    return facts;
}

} // namespace

std::string ProgramFolder()
{
    return WithDelimiter(QCoreApplication::applicationDirPath());
}

const TFileLocations& FileLocations()
{
    if (!Chosen())
        Chosen() = ChooseFileLocations(GatherFacts());
    return *Chosen();
}

std::string SettingsFilePath()
{
    return FileLocations().SettingsFile;
}

std::string RecordsFolder()
{
    return FileLocations().RecordsFolder;
}

std::string RecordsFolderForOpening()
{
    return RecordsFolderToOpen(FileLocations());
}

std::string TraceFilePath()
{
    return FileLocations().TraceFile;
}

std::string PrepareUserFiles()
{
    const TFileLocations& locations = FileLocations();
    ForceDirectories(FolderOf(locations.SettingsFile));
    return AdoptOldSettings(locations);
}

void SetProgramFolder(const std::string& folder)
{
    TLocationFacts facts;
    facts.ProgramFolder = WithDelimiter(FromLocal(folder));
    facts.ProgramFolderWritable = true;
    Chosen() = ChooseFileLocations(facts);
}

std::string HelpFilePath()
{
    const QString name = QString::fromUtf8(ProductHelpFile);
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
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
