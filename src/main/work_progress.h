#pragma once
// What the user sees while an action's file work runs off the window's thread: a progress dialog over
// the window with the step, the file and the share done, a busy cursor, and a window that keeps
// painting but takes no input. One object per action, living as long as its file work.

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "main/window_input_hold.h"
#include "utils/base/work_control.h"

class QProgressDialog;
class QTimer;
class QWidget;

class WorkProgress {
public:
    // Holds window's input and shows the busy cursor at once; the dialog appears once the work has
    // lasted about half a second, whatever its step (a busy walk included), or sooner when its bar
    // foretells long work. shown, when not empty, is called on the window's thread each time the
    // dialog has taken a new state, and the work waits until it returns (tests act from there, in the
    // middle of the work).
    WorkProgress(QWidget* window, std::function<void(QProgressDialog&)> shown);
    // Hides the dialog and restores the cursor; then closes the window if it was asked to close
    // meanwhile.
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The control of one step that can be cancelled, for the work's own thread. A report shows
    // step_text, the files and bytes done of the whole with the time left, the file last worked on and
    // the share of the bytes done (of the files when the work counts no bytes); the first and last
    // report of a step always, the others at most every 50 ms. cancel_requested answers true once
    // "取消" or Esc was pressed in the dialog or the window was asked to close. The control refers to
    // this object.
    utils::WorkControl step(const QString& step_text);

    // Shows step_text with no cancel button, for a short step that must not be cut off and reports no
    // progress. Called on the work's thread.
    void show_uncancellable_step(const QString& step_text);

private:
    // The work's side: whether a report is shown, and how long its step has run.
    void offer_report(const QString& step_text, const utils::Progress& progress);
    // The window's side.
    void show_report(const QString& step_text, const utils::Progress& progress, qint64 step_elapsed_ms);
    void show_finding(std::uint64_t files_found);
    void show_without_cancel(const QString& step_text);
    // Runs show on the window's thread, then what was shown; waits for it when a test follows the
    // dialog.
    void show_on_window_thread(std::function<void()> show);
    void after_shown();
    // Brings the dialog up once the work has lasted: QProgressDialog shows itself only from setValue
    // or its own timer, which setMinimumDuration does not start once a range is set, so a step that
    // reports no share (the walk, the manifests) would otherwise never show it.
    void show_when_lasting();

    QWidget* window_;
    std::function<void(QProgressDialog&)> shown_;
    std::unique_ptr<QProgressDialog> dialog_;
    // Owned by the dialog, so that it stops with it.
    QTimer* show_timer_ = nullptr;
    std::atomic<bool> cancel_requested_{false};
    // Kept by the work's thread: the step last shown, the time since it began, and the time since the
    // dialog last took a report.
    QString offered_step_;
    QElapsedTimer step_started_;
    QElapsedTimer since_offered_;
    // Declared after the dialog, so that it is removed first: events of the dialog's last moments are
    // still kept from the window.
    std::unique_ptr<WindowInputHold> input_hold_;
};
