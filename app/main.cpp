// Telmora: program start.

#include "app/TmMain.h"
#include "app/Windows.h"
#include "support/ui/Application.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TApplication::setOrganizationName("Kestrix");
    TApplication::setApplicationName("Telmora");
    TApplication::setQuitOnLastWindowClosed(false);

    CreateApplicationWindows();
    SetApplicationTitle("Kestrix Telmora 2.1");
    QObject::connect(frmMain, &TfrmMain::Closed, &application, &QCoreApplication::quit);
    frmMain->show();
    const int result = application.exec();
    DestroyApplicationWindows();
    return result;
}
