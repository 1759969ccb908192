#include "tools/cli/Painting.h"

#include <QApplication>

#include <cstdlib>

void StartPainting()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Fonts and painters work the same without a screen; a terminal on a
    // server or in CI has none.
    const bool noDisplay = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
    if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "telmora-cli";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the program ends with it, after every painter.
    new QApplication(argc, argv);
}
