#include "main/work_progress.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <future>
#include <optional>

#include "main/off_thread_work.h"
#include "utils/record/shown_facts.h"

namespace {

// Short work ends before the dialog would be read; it shows only past this.
constexpr int dialog_delay_ms = 500;
constexpr int dialog_width_px = 480;
// Between a step's first and last report, the dialog is updated at most this often.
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

const QString finding_step = QStringLiteral("正在查找文件…");

// The time left shows once the work has run this long: an estimate from its first moments misleads.
constexpr qint64 estimate_after_ms = 2000;

// "剩余约 40 秒", "剩余约 3 分钟", "剩余约 2 小时".
QString time_left_text(double seconds)
{
    const auto rounded = [](double value) { return QString::number(static_cast<qint64>(value + 0.5)); };
    if (seconds < 60) return QStringLiteral("剩余约 ") + rounded(std::max(seconds, 1.0)) + QStringLiteral(" 秒");
    if (seconds < 3600) return QStringLiteral("剩余约 ") + rounded(seconds / 60) + QStringLiteral(" 分钟");
    return QStringLiteral("剩余约 ") + rounded(seconds / 3600) + QStringLiteral(" 小时");
}

// What is done of the whole: "已完成 12/345 个文件，1.2MB/10.0MB，剩余约 3 分钟"; the time left only
// once the step has run a while and while bytes remain. Empty when the work counts no files.
QString done_text(const utils::Progress& progress, qint64 step_elapsed_ms)
{
    if (progress.files_total == 0) return {};
    QString text = QStringLiteral("已完成 %1/%2 个文件").arg(progress.files_done).arg(progress.files_total);
    if (progress.bytes_total == 0) return text;
    const std::uint64_t bytes_done = std::min(progress.bytes_done, progress.bytes_total);
    text += QStringLiteral("，") + QString::fromStdString(utils::size_text(bytes_done)) + QLatin1Char('/') +
            QString::fromStdString(utils::size_text(progress.bytes_total));
    if (step_elapsed_ms >= estimate_after_ms && bytes_done > 0 && bytes_done < progress.bytes_total) {
        const double seconds_per_byte = static_cast<double>(step_elapsed_ms) / 1000.0 / static_cast<double>(bytes_done);
        text += QStringLiteral("，") +
                time_left_text(seconds_per_byte * static_cast<double>(progress.bytes_total - bytes_done));
    }
    return text;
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
    // It shows file names, which may look like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dialog_->setLabel(label);
    dialog_->setFixedWidth(dialog_width_px);
    // It stays up, cancelled or complete, until the action has ended.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // Esc rejects the dialog when its shortcut does not catch the key first; both mean cancel.
    QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), &QProgressDialog::cancel);
    QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), [this] { cancel_requested_ = true; });
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(), [this] { cancel_requested_ = true; });
    dialog_->setMinimumDuration(dialog_delay_ms);
    show_timer_ = new QTimer(dialog_.get());
    show_timer_->setSingleShot(true);
    QObject::connect(show_timer_, &QTimer::timeout, dialog_.get(), [this] { show_when_lasting(); });
    show_timer_->start(dialog_delay_ms);
    input_hold_ = std::make_unique<WindowInputHold>(window, [this] { cancel_requested_ = true; });
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

WorkProgress::~WorkProgress()
{
    const bool close_window = input_hold_->close_requested();
    dialog_.reset();
    input_hold_.reset();
    QApplication::restoreOverrideCursor();
    if (close_window) window_->close();
}

utils::WorkControl WorkProgress::step(const QString& step_text)
{
    utils::WorkControl control;
    control.report = [this, step_text](const utils::Progress& progress) { offer_report(step_text, progress); };
    control.cancel_requested = [this] { return cancel_requested_.load(); };
    return control;
}

void WorkProgress::show_uncancellable_step(const QString& step_text)
{
    show_on_window_thread([this, step_text] { show_without_cancel(step_text); });
}

void WorkProgress::offer_report(const QString& step_text, const utils::Progress& progress)
{
    // Painting after every small file would cost more than hashing it: between a step's first and
    // last report the dialog is brought up to date only now and then.
    const QString& shown_step = progress.finding_files ? finding_step : step_text;
    const bool first_of_step = shown_step != offered_step_;
    const bool last_of_step = !progress.finding_files && progress.files_done == progress.files_total;
    if (!first_of_step && !last_of_step && since_offered_.isValid() && since_offered_.elapsed() < refresh_interval_ms)
        return;
    if (first_of_step) step_started_.start();
    offered_step_ = shown_step;
    since_offered_.start();
    if (progress.finding_files) {
        show_on_window_thread([this, found = progress.files_total] { show_finding(found); });
        return;
    }
    show_on_window_thread([this, step_text, progress, elapsed = step_started_.elapsed()] {
        show_report(step_text, progress, elapsed);
    });
}

void WorkProgress::show_report(const QString& step_text, const utils::Progress& progress, qint64 step_elapsed_ms)
{
    QString text = step_text;
    if (const QString done = done_text(progress, step_elapsed_ms); !done.isEmpty())
        text += QLatin1Char('\n') + done;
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
}

// While the walk finds the files: "正在查找文件… 已找到 N 个文件", with a busy bar.
void WorkProgress::show_finding(std::uint64_t files_found)
{
    dialog_->setLabelText(finding_step + QStringLiteral(" 已找到 %1 个文件").arg(files_found));
    dialog_->setRange(0, 0);
}

void WorkProgress::show_without_cancel(const QString& step_text)
{
    dialog_->setCancelButton(nullptr);
    dialog_->setLabelText(step_text);
    dialog_->setRange(0, 0);  // a busy bar until the step reports
}

void WorkProgress::show_on_window_thread(std::function<void()> show)
{
    if (!shown_) {
        post_to_window_thread([this, show = std::move(show)] {
            show();
            after_shown();
        });
        return;
    }
    std::promise<void> done;
    std::future<void> shown = done.get_future();
    post_to_window_thread([this, show = std::move(show), &done] {
        show();
        after_shown();
        shown_(*dialog_);
        // The dialog's cancel() slot, called directly, emits nothing.
        if (dialog_->wasCanceled()) cancel_requested_ = true;
        done.set_value();
    });
    shown.wait();
}

void WorkProgress::show_when_lasting()
{
    if (dialog_->isVisible() || cancel_requested_) return;
    dialog_->show();
    after_shown();
}

void WorkProgress::after_shown()
{
    // The keyboard goes to the dialog, as to a modal one, so that Esc reaches it: once it has
    // appeared, and again after a press on the window has made that the active one.
    if (dialog_->isVisible() && QApplication::activeWindow() == window_) {
        dialog_->raise();
        dialog_->activateWindow();
    }
}
