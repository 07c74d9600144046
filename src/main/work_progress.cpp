#include "main/work_progress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

// Short work ends before the dialog would be read; it shows only past this.
constexpr int dialog_delay_ms = 500;
constexpr int dialog_width_px = 480;
// Between a step's first and last report, the dialog is updated and events are handled at most this
// often.
constexpr qint64 refresh_interval_ms = 50;
// The bar counts in thousandths, as a byte count may not fit in the bar's int.
constexpr int bar_steps = 1000;

// The share done in thousandths, or no value when the work counts neither bytes nor files.
std::optional<int> thousandths_done(const utils::Progress& progress)
{
    const auto share = [](std::uint64_t done, std::uint64_t total) {
        return static_cast<int>(static_cast<double>(std::min(done, total)) / static_cast<double>(total) * bar_steps);
    };
    if (progress.bytes_total > 0) return share(progress.bytes_done, progress.bytes_total);
    if (progress.files_total > 0) return share(progress.files_done, progress.files_total);
    return std::nullopt;
}

}  // namespace

WorkProgress::WorkProgress(QWidget* window, std::function<void(QProgressDialog&)> shown)
    : window_(window), shown_(std::move(shown))
{
    // Not modal in Qt's sense: Qt drops a request to close a window that a modal dialog blocks, and a
    // close during the work must cancel it. The input hold blocks the window's input instead, and
    // does so from the start, before the dialog appears.
    dialog_ = std::make_unique<QProgressDialog>(window);
    dialog_->setWindowTitle(window->windowTitle());
    dialog_->setCancelButtonText(QStringLiteral("取消"));
    auto* label = new QLabel(dialog_.get());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dialog_->setLabel(label);
    dialog_->setFixedWidth(dialog_width_px);
    // It stays up, cancelled or complete, until the action has ended.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // Esc rejects the dialog when its shortcut does not catch the key first; both mean cancel.
    QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), &QProgressDialog::cancel);
    dialog_->setMinimumDuration(dialog_delay_ms);
    input_hold_ = std::make_unique<WindowInputHold>(window);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

WorkProgress::~WorkProgress()
{
    // Presses made while the work ran were meant for a window that took none; they are not replayed.
    QCoreApplication::processEvents();
    const bool close_window = input_hold_->close_requested();
    dialog_.reset();
    input_hold_.reset();
    QApplication::restoreOverrideCursor();
    if (close_window) window_->close();
}

utils::WorkControl WorkProgress::step(const QString& step_text)
{
    utils::WorkControl control;
    control.report = [this, step_text](const utils::Progress& progress) { show_report(step_text, progress); };
    control.cancel_requested = [this] { return cancel_requested(); };
    return control;
}

utils::WorkControl WorkProgress::uncancellable_step(const QString& step_text)
{
    dialog_->setCancelButton(nullptr);
    dialog_->setLabelText(step_text);
    dialog_->setRange(0, 0);  // a busy bar until the step reports
    handle_events();
    utils::WorkControl control;
    control.report = [this, step_text](const utils::Progress& progress) { show_report(step_text, progress); };
    return control;
}

void WorkProgress::show_report(const QString& step_text, const utils::Progress& progress)
{
    // Painting after every small file would cost more than hashing it: between a step's first and
    // last report the dialog and the windows are brought up to date only now and then.
    const bool first_of_step = step_text != shown_step_;
    const bool last_of_step = progress.files_done == progress.files_total;
    if (!first_of_step && !last_of_step && since_shown_.isValid() && since_shown_.elapsed() < refresh_interval_ms)
        return;
    shown_step_ = step_text;
    since_shown_.start();

    QString text = step_text;
    if (!progress.current_file.empty()) {
        // Long paths are cut in the middle, keeping the drive and the file name, so the dialog keeps
        // its width.
        const QFontMetrics metrics(dialog_->font());
        text += QLatin1Char('\n') + metrics.elidedText(QString::fromStdString(progress.current_file),
                                                       Qt::ElideMiddle, dialog_width_px - 40);
    }
    dialog_->setLabelText(text);
    if (const std::optional<int> done = thousandths_done(progress)) {
        dialog_->setRange(0, bar_steps);
        dialog_->setValue(*done);
    } else {
        dialog_->setRange(0, 0);
    }
    handle_events();
}

void WorkProgress::handle_events()
{
    QCoreApplication::processEvents();
    // The keyboard goes to the dialog, as to a modal one, so that Esc reaches it: once it has
    // appeared, and again after a press on the window has made that the active one.
    if (dialog_->isVisible() && QApplication::activeWindow() == window_) {
        dialog_->raise();
        dialog_->activateWindow();
    }
    if (shown_) shown_(*dialog_);
}

bool WorkProgress::cancel_requested() const
{
    return dialog_->wasCanceled() || input_hold_->close_requested();
}
