#include "tools/cli/PaintingSession.h"

#include <QApplication>
#include <QLocale>
#include <QPageSize>

namespace {

// QApplication keeps references to these for its whole life.
int ArgumentCount = 1;
char ProgramName[] = "telmora-cli";
char* Arguments[] = {ProgramName, nullptr};

} // namespace

TPaintingSession::TPaintingSession()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FApplication = std::make_unique<QApplication>(ArgumentCount, Arguments);
}

TPaintingSession::~TPaintingSession() = default;

QPageSize LocalePaperSize()
{
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}
