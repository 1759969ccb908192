// Telmora: program start.

#include "app/CommandLine.h"
#include "support/ui/ProgramFolder.h"
#include "app/QuitSignals.h"
#include "windows/main/TmMain.h"
#include "app/Windows.h"
#include "support/ProductInfo.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintPaths()
{
    std::printf("Settings: %s\nRecords: %s\nPort trace: %s\n", SettingsFilePath().c_str(),
                RecordsFolder().c_str(), TraceFilePath().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version answer before any window system is needed.
    const TProgramArguments early = ParseProgramArguments({argv + 1, argv + argc});
    if (early.ShowHelp) {
        std::fputs(ProgramUsage(), stdout);
        return 0;
    }
    if (early.ShowVersion) {
        std::printf("%s\n", DefaultApplicationTitle);
        return 0;
    }

    // --paths needs the program's folder and the user's folders, but no
    // window system: it answers on a terminal without a display too.
    if (early.ShowPaths && early.Problem.empty()) {
        QCoreApplication core(argc, argv);
        PrintPaths();
        return 0;
    }

    // A record write beyond the file size limit must fail (EFBIG) and be
    // rolled back, not end the program half-way through the line.
    std::signal(SIGXFSZ, SIG_IGN);
    TApplication application(argc, argv);
    TApplication::setOrganizationName("Kestrix");
    TApplication::setApplicationName(QString::fromLatin1(ProductShortName));
    TApplication::setDesktopFileName(DesktopApplicationId);
    TApplication::setQuitOnLastWindowClosed(false);

    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> rest;
    const QStringList arguments = TApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        rest.push_back(ToLocal(arguments[i]));
    const TProgramArguments args = ParseProgramArguments(rest);
    if (!args.Problem.empty()) {
        std::fprintf(stderr, "telmora: %s\n%s", args.Problem.c_str(), ProgramUsage());
        return 2;
    }

    // With Qt's own options among the arguments.
    if (args.ShowPaths) {
        PrintPaths();
        return 0;
    }
    PrepareUserFiles();

    CreateApplicationWindows();
    SetApplicationTitle(DefaultApplicationTitle);
    QObject::connect(frmMain, &TfrmMain::Closed, &application, &QCoreApplication::quit);
    // Told to stop (logout, kill, Ctrl+C in the terminal): quit as the
    // close button does, without questions, and say on standard error what
    // could not be written, since no window is left to say it.
    const TQuitSignals quitSignals([](int) {
        const std::string lost = frmMain->QuitWithoutAsking();
        if (!lost.empty())
            std::fprintf(stderr, "telmora: %s\n", lost.c_str());
        QCoreApplication::exit(0);
    });
    frmMain->show();
    if (!args.RecordFileName.empty()) {
        const std::string fileName = ToLocal(QFileInfo(FromLocal(args.RecordFileName)).absoluteFilePath());
        QTimer::singleShot(0, frmMain, [fileName] {
            RunHandler([&fileName] { frmMain->OpenRecordFile(fileName); });
        });
    }
    const int result = application.exec();
    DestroyApplicationWindows();
    return result;
}
