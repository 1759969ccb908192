// The report window's recent files in its File menu.

#include "windows/report/RecentFilesFeature.h"

#include "analysis/RecentFiles.h"
#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include <filesystem>
#include <system_error>

// Keeps the File menu's recent-file entries: the current record file joins the list kept in the
// settings file after each load, and the entries are rebuilt from that list each time the menu is
// about to open. UpdateMenu puts a separator above Exit, one numbered entry per listed file, and a
// separator above the first entry.
TReportRecentFiles::TReportRecentFiles(TReportHost& host) : FHost(host)
{
    QMenu* menu = FHost.FileMenu();
    menu->setToolTipsVisible(true);
    QObject::connect(menu, &QMenu::aboutToShow, FHost.Window(), [this] { UpdateMenu(); });
}

void TReportRecentFiles::Loaded()
{
    std::error_code error;
    // A missing path, one that is not a regular file, or one that cannot be examined is not added.
    if (!std::filesystem::is_regular_file(FHost.RecordFile(), error))
        return;
    // The list is a convenience: a settings file that cannot be written
    // costs the entry, not the report.
    try {
        AddRecentFile(FHost.SettingsFile(), FHost.RecordFile());
    } catch (const std::exception&) {
    }
}

void TReportRecentFiles::UpdateMenu()
{
    // The entries and separators from the last opening are deleted first, so they never pile up.
    for (QAction* action : FActions)
        delete action;
    FActions.clear();
    delete FStart;
    FStart = nullptr;
    delete FEnd;
    FEnd = nullptr;
    const std::vector<std::string> files = ReadRecentFiles(FHost.SettingsFile());
    if (files.empty())
        return;
    QMenu* menu = FHost.FileMenu();
    FEnd = menu->insertSeparator(FHost.ExitItem());
    const QFontMetrics metrics(menu->font());
    const int widest = metrics.averageCharWidth() * 60;
    int number = 0;
    for (const std::string& file : files) {
        ++number;
        const QString path = FromLocal(file);
        // Paths wider than about 60 average characters are shortened in the middle; the tooltip,
        // status tip and data keep the full path.
        QString shown = metrics.elidedText(path, Qt::ElideMiddle, widest);
        // A literal "&" is doubled so that it is not read as a shortcut marker; the "&" before the
        // number makes 1, 2, … the shortcuts.
        shown.replace('&', QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(number).arg(shown), menu);
        action->setObjectName(QStringLiteral("mnuRecentFile%1").arg(number));
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setData(path);
        QObject::connect(action, &QAction::triggered, FHost.Window(),
                         [this, file] { RunHandler([&] { FHost.OpenRecordFile(file); }); });
        // Inserted before the lower separator, so the entries keep the list's order.
        menu->insertAction(FEnd, action);
        FActions.append(action);
    }
    // FActions is not empty here, because an empty list returned earlier.
    FStart = menu->insertSeparator(FActions.first());
}
