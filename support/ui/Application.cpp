#include "support/ui/Application.h"

#include "support/KestrixBasicLibrary.h"

#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>
#include <exception>

namespace {

QString& TitleStore()
{
    static QString title = QString::fromUtf8(DefaultApplicationTitle);
    return title;
}

// Keeps at most one report box open. The acquisition timer can raise the
// same error every second while the user is away; without this the screen
// would fill with identical boxes.
class TErrorReporter : public QObject {
public:
    explicit TErrorReporter(QObject* parent) : QObject(parent) {}

    ~TErrorReporter() override { delete FBox.data(); }

    void Report(const QString& message)
    {
        if ((FBox && message == FShown) || FPending.contains(message))
            return;
        WriteLine(message);
        FPending.append(message);
        Schedule();
    }

    QMessageBox* Box() const { return FBox; }
    QStringList Pending() const { return FPending; }

private:
    static void WriteLine(const QString& message)
    {
        QString line = message;
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle().toLocal8Bit().constData(),
                     line.toLocal8Bit().constData());
        std::fflush(stderr);
    }

    // The box opens from the event loop, never inside the handler that
    // failed: that handler's stack is unwound first.
    void Schedule()
    {
        if (FScheduled)
            return;
        FScheduled = true;
        QMetaObject::invokeMethod(this, [this] {
            FScheduled = false;
            ShowNext();
        }, Qt::QueuedConnection);
    }

    void ShowNext()
    {
        if (FBox || FPending.isEmpty())
            return;
        FShown = FPending.takeFirst();
        QWidget* parent = QApplication::activeModalWidget();
        if (parent == nullptr)
            parent = QApplication::activeWindow();
        auto* box = new QMessageBox(QMessageBox::Critical, ApplicationTitle(), FShown,
                                    QMessageBox::Ok, parent);
        // Shown rather than exec'd: no nested event loop inside the report,
        // so the timer that raised the error cannot pile boxes up.
        box->setWindowModality(Qt::ApplicationModal);
        connect(box, &QDialog::finished, this, [this, box] { Closed(box, false); });
        // A parent window deleted while the box is open takes the box along.
        connect(box, &QObject::destroyed, this, [this, box] { Closed(box, true); });
        FBox = box;
        box->show();
    }

    void Closed(QMessageBox* box, bool alreadyGone)
    {
        disconnect(box, nullptr, this, nullptr);
        if (!alreadyGone)
            box->deleteLater();
        FBox = nullptr;
        FShown.clear();
        Schedule();
    }

    QPointer<QMessageBox> FBox;
    QString FShown;
    QStringList FPending;
    bool FScheduled = false;
};

QPointer<TErrorReporter>& ReporterStore()
{
    static QPointer<TErrorReporter> reporter;
    return reporter;
}

TErrorReporter* Reporter()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return nullptr;
    QPointer<TErrorReporter>& reporter = ReporterStore();
    if (reporter.isNull())
        reporter = new TErrorReporter(app);
    return reporter;
}

std::vector<std::function<void()>>& TeardownStore()
{
    static std::vector<std::function<void()>> teardowns;
    return teardowns;
}

} // namespace

void RunAtApplicationEnd(std::function<void()> teardown)
{
    if (TApplication::Instance() != nullptr)
        TeardownStore().push_back(std::move(teardown));
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    SetMessagePump([] { QCoreApplication::processEvents(); });
}

TApplication::~TApplication()
{
    SetMessagePump({});
    // Windows must go before the application's own teardown.
    std::vector<std::function<void()>>& teardowns = TeardownStore();
    while (!teardowns.empty()) {
        const std::function<void()> teardown = std::move(teardowns.back());
        teardowns.pop_back();
        teardown();
    }
    delete ReporterStore().data();
}

TApplication* TApplication::Instance()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowErrorReport(CurrentExceptionMessage());
    }
    // The handler ran and failed; nobody else should take the event now.
    return true;
}

void SetApplicationTitle(const QString& title)
{
    TitleStore() = title;
}

QString ApplicationTitle()
{
    return TitleStore();
}

void ShowErrorReport(const QString& message)
{
    const QString text = message.isEmpty() ? QStringLiteral("An error occurred.") : message;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) {
        // No windows to show it in: stderr is all there is.
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle().toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        return;
    }
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [text] { ShowErrorReport(text); }, Qt::QueuedConnection);
        return;
    }
    Reporter()->Report(text);
}

void ShowErrorReport(const std::string& message)
{
    ShowErrorReport(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

QString CurrentExceptionMessage()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("An unexpected error occurred.");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

QMessageBox* ErrorReportBox()
{
    TErrorReporter* reporter = ReporterStore();
    return reporter ? reporter->Box() : nullptr;
}

QStringList PendingErrorReports()
{
    TErrorReporter* reporter = ReporterStore();
    return reporter ? reporter->Pending() : QStringList();
}
