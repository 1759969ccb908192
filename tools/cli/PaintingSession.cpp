#include "tools/cli/PaintingSession.h"

#include <QApplication>
#include <QLocale>
#include <QPageSize>

namespace {

QtMessageHandler QtOwnHandler = nullptr;

// Without XDG_RUNTIME_DIR (cron, ssh, a service) Qt warns that it takes a
// folder of its own instead; that is no concern of a command that only
// paints into files, and a script must not see it as a failure.
void PassQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (QtOwnHandler != nullptr)
        QtOwnHandler(type, context, message);
}

// QApplication keeps references to these for its whole life.
int ArgumentCount = 1;
char ProgramName[] = "telmora-cli";
char* Arguments[] = {ProgramName, nullptr};

} // namespace

TPaintingSession::TPaintingSession()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtOwnHandler = qInstallMessageHandler(PassQtMessage);
    FApplication = std::make_unique<QApplication>(ArgumentCount, Arguments);
}

TPaintingSession::~TPaintingSession() = default;

QPageSize LocalePaperSize()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}
