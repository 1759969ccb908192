// The loads of the report window and the follow timer.

#include "windows/report/ReportLoadRun.h"

#include "analysis/FollowSettings.h"
#include "support/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

// How often a long load shows its progress and lets the event loop run.
constexpr qint64 ProgressIntervalMs = 100;

} // namespace

// A load runs while it lives: the state Loading, the progress clock
// started; Idle again however the load ends.
class TReportLoadRun::TScope {
public:
    explicit TScope(TReportLoadRun& run) : FRun(run)
    {
        FRun.FState = TState::Loading;
        FRun.FProgressClock.start();
    }
    ~TScope() { FRun.FState = TState::Idle; }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

private:
    TReportLoadRun& FRun;
};

TReportLoadRun::TReportLoadRun(QWidget* window)
    : QObject(window),
      FWindow(window),
      FFollowTimer(new QTimer(window))
{
    FFollowTimer->setObjectName("tmrFollow");
    FFollowTimer->setInterval(FollowIntervalMs);
    connect(FFollowTimer, &QTimer::timeout, this, &TReportLoadRun::FollowLook);
}

void TReportLoadRun::SetFollowing(bool following)
{
    if (following)
        FFollowTimer->start();
    else
        FFollowTimer->stop();
}

TReportLoadRun::TOutcome TReportLoadRun::Load(const std::string& fileName, bool continuing)
{
    const TWaitCursor busy(!continuing);
    const TScope scope(*this);

    // Taken before the file is read, so that lines added during the load
    // are seen by the next look.
    FLoadedStamp = ReadFileStamp(fileName);
    const TLoadProgress progress = [this](std::uint64_t done, std::uint64_t total) {
        return ShowProgress(done, total);
    };
    TOutcome outcome;
    bool finished = true;
    try {
        // Following reads only what a grown file has gained since the last
        // load; the result is the same as loading the whole file again.
        if (continuing) {
            finished = ReloadRecordFile(fileName, progress);
        } else {
            ResetDataSpan();
            finished = LoadRecordFile(fileName, progress);
        }
    } catch (const ERecordLineError& error) {
        outcome.End = TOutcome::TEnd::BadLine;
        outcome.BadLine = error.LineNumber();
        outcome.Message = error.what();
    }
    if (!finished)
        outcome.End = TOutcome::TEnd::Cancelled;
    return outcome;
}

bool TReportLoadRun::Run(const std::function<bool(const TLoadProgress&)>& load)
{
    const TWaitCursor busy;
    const TScope scope(*this);
    return load([this](std::uint64_t done, std::uint64_t total) { return ShowProgress(done, total); });
}

bool TReportLoadRun::FileChanged(const std::string& fileName) const
{
    return ReadFileStamp(fileName) != FLoadedStamp;
}

bool TReportLoadRun::StoppedAt(const std::string& report, bool following)
{
    const bool tell = !following || report != FBadLine;
    FBadLine = report;
    return tell;
}

bool TReportLoadRun::ShowProgress(std::uint64_t done, std::uint64_t total)
{
    if (FState == TState::Cancelling)
        return false;
    if (FProgressClock.elapsed() < ProgressIntervalMs)
        return true;
    FProgressClock.start();
    emit Progress(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    // The acquisition timer and the serial port go on and the window
    // repaints; clicks and keys wait, so nothing re-enters the window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return FState != TState::Cancelling;
}

bool TReportLoadRun::Defer(TReload reload)
{
    if (Idle())
        return false;
    const TPending asked = reload == TReload::Activate ? TPending::Activate : TPending::Refresh;
    if (asked > FPending)
        FPending = asked;
    return true;
}

void TReportLoadRun::Finished()
{
    // A showing still to come runs its own activation.
    if (FPending != TPending::Refresh && FPending != TPending::Activate)
        return;
    const bool activate = FPending == TPending::Activate;
    FPending = TPending::None;
    AfterEvents([this, activate] {
        if (activate)
            emit ActivationDue();
        else
            emit RefreshDue();
    });
}

void TReportLoadRun::AfterEvents(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step), opening = FOpening] {
        if (opening == FOpening && FWindow->isVisible())
            step();
    });
}

void TReportLoadRun::Shown()
{
    // Queued, so that the window is on the screen while a large file loads.
    FPending = TPending::Show;
    ++FOpening;
    AfterEvents([this] {
        if (FPending != TPending::Show)
            return;
        FPending = TPending::None;
        emit ActivationDue();
    });
}

void TReportLoadRun::Stopped()
{
    if (FState == TState::Loading)
        FState = TState::Cancelling;
    FPending = TPending::None;
    FFollowTimer->stop();
}
