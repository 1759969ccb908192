#pragma once

// The loads of the report window, one at a time: a load of the record file
// (from the start, or going on from where the last one ended when the file
// only grew) with its progress and its cancelling when the window closes; a
// reload asked for meanwhile, kept until the load has ended; the showing's
// own activation; and the follow timer with the clock the window goes by.
// The window says what each load shows; the run says when it runs.

#include "analysis/SensorSummaries.h"
#include "records/LiveLog.h"
#include "support/FileStamp.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class QTimer;
class QWidget;

class TReportLoadRun final : public QObject {
    Q_OBJECT

public:
    // How a load of the record file ended.
    struct TOutcome {
        enum class TEnd { Done, BadLine, Cancelled };
        TEnd End = TEnd::Done;
        std::int64_t BadLine = 0;
        std::string Message;
    };

    // window: the report window, whose showings the run counts and whose
    // timer it keeps.
    explicit TReportLoadRun(QWidget* window);

    // Looks at a followed record file every FollowIntervalMs while the
    // window follows it; each look emits FollowLook.
    QTimer* FollowTimer() const { return FFollowTimer; }
    void SetFollowing(bool following);
    // The time of day the window goes by. Tests set their own.
    TClock Clock = Now;

    // No load runs.
    bool Idle() const { return FState == TState::Idle; }
    // A load runs or a reload waits.
    bool Busy() const { return !Idle() || FPending != TPending::None; }

    // Loads fileName into the summaries: the whole file, or, when
    // continuing, only what has been added since the last load if the file
    // has only grown. A short look at a followed file keeps the cursor.
    TOutcome Load(const std::string& fileName, bool continuing);
    // Runs another load as the window's own loads run (progress shown,
    // the acquisition going on, closing the window cancelling it) and
    // then a reload asked for meanwhile. load returns false when
    // cancelled; so does Run.
    bool Run(const std::function<bool(const TLoadProgress&)>& load);
    // The file has changed since the last load began.
    bool FileChanged(const std::string& fileName) const;

    // The last load stopped at a bad line, which report tells. A followed
    // file that keeps its bad line is told once: false when report is the
    // one told last while following.
    bool StoppedAt(const std::string& report, bool following);
    // A load that ended well, another file or another showing: no bad
    // line told.
    void ForgetBadLine() { FBadLine.clear(); }
    bool AtBadLine() const { return !FBadLine.empty(); }

    // A reload of the report: a refresh, or the window's activation,
    // which includes it.
    enum class TReload { Refresh, Activate };
    // While a load runs, the reload asked for is kept until the load has
    // ended (true); otherwise it runs now (false).
    bool Defer(TReload reload);
    // The showing's own activation has still to come.
    bool ShowingDue() const { return FPending == TPending::Show; }
    // A load has ended: a reload asked for meanwhile runs now, with the
    // load's stack unwound.
    void Finished();
    // step after the events waiting, unless the window has been closed
    // (and maybe shown again) meanwhile.
    void AfterEvents(std::function<void()> step);

    // The window has been shown: its own activation follows, once the
    // window is on the screen.
    void Shown();
    // The window has been hidden or closed: nothing waits any more, the
    // timer stops, and a load in progress ends at its next progress step.
    void Stopped();

signals:
    // What a long load has read, in per cent of the file.
    void Progress(int percent);
    // A reload asked for during a load is due.
    void ActivationDue();
    void RefreshDue();
    // The follow timer's tick.
    void FollowLook();

private:
    enum class TState { Idle, Loading, Cancelling };
    // Each value includes the ones before it: an activation also
    // refreshes, and the activation of a showing still to come takes the
    // place of any other.
    enum class TPending { None, Refresh, Activate, Show };
    class TScope;

    bool ShowProgress(std::uint64_t done, std::uint64_t total);

    QWidget* FWindow;
    QTimer* FFollowTimer;
    TState FState = TState::Idle;
    TPending FPending = TPending::None;
    // Counts the showings, so that work queued during one is dropped when
    // the window has been closed and shown again meanwhile.
    int FOpening = 0;
    QElapsedTimer FProgressClock;
    // The record file as it was when the last load began.
    TFileStamp FLoadedStamp;
    // The bad line the last load stopped at, as told.
    std::string FBadLine;
};
