/*
 * Runs checks one at a time from a queue and gives each item a tab. Buttons, drops and finished
 * repairs feed the same queue, and one loop empties it while the work itself runs off the window's
 * thread. Events are still handled meanwhile, so handlers can be entered in the middle of a check;
 * checking_ tells them so. The entries of tabs_ and the pages of the tab widget must stay in the
 * same order, since an index into one is used for the other.
 */
#include "main/check_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <map>
#include <exception>
#include <optional>

#include "main/check_tab.h"
#include "main/file_drop.h"
#include "main/information_box.h"
#include "main/off_thread_work.h"
#include "main/prompt_texts.h"
#include "main/screen_fit.h"
#include "main/work_progress.h"
#include "utils/base/chinese_text.h"
#include "utils/base/shown_paths.h"
#include "utils/checking/archive_protection.h"
#include "utils/checking/archive_repair.h"
#include "utils/checking/check_path.h"
#include "utils/checking/report_file.h"
#include "utils/platform/paths.h"
#include "utils/recovery/recovery_files.h"

namespace {

// What a repair did, and what its rebuilt bytes were checked against.
QString repaired_text(const utils::RepairResult& result, const std::string& path)
{
    QString text = QStringLiteral("已修复 %1 个损坏的数据块，").arg(result.facts.damaged_slices.size());
    text += result.evidence == utils::RepairEvidence::archive_manifest
                ? QStringLiteral("已与 %1 核对。").arg(QString::fromStdString(utils::last_component(path) + ".md5"))
                : QStringLiteral("已校验整个归档。");
    // No damaged file was kept because there was none: the archive was missing and has been
    // rebuilt.
    if (result.damaged_kept.empty()) return text + QStringLiteral("归档原已缺失，已重建：") + QString::fromStdString(path);
    return text + QStringLiteral("损坏的归档保留为：") + QString::fromStdString(result.damaged_kept);
}

}  // namespace

CheckWindow::CheckWindow() : window_(std::make_unique<QWidget>())
{
    window_->setWindowTitle(QStringLiteral("Tarnwick_v1.0 - 校验"));
    auto* layout = new QVBoxLayout(window_.get());
    auto* buttons = new QHBoxLayout;
    check_file_button = new QPushButton(QStringLiteral("校验文件…"), window_.get());
    check_folder_button = new QPushButton(QStringLiteral("校验文件夹…"), window_.get());
    buttons->addWidget(check_file_button);
    buttons->addWidget(check_folder_button);
    buttons->addStretch();
    layout->addLayout(buttons);
    empty_hint = new QLabel(QStringLiteral("校验归档（.zip）、清单（.md5）或文件夹，看其中的文件是否与归档时记录的一致。\n"
                                          "点击上面的按钮选择，或把它们拖到这里。"),
                            window_.get());
    empty_hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_hint, 1);
    tabs = new QTabWidget(window_.get());
    tabs->setTabsClosable(true);
    tabs->hide();
    layout->addWidget(tabs, 1);
    // With the window as context object, the connection ends when the window is destroyed.
    QObject::connect(tabs, &QTabWidget::tabCloseRequested, window_.get(), [this](int index) { close_tab(index); });

    choose_file = [this] {
        return QFileDialog::getOpenFileName(window_.get(), QString(), QString(),
                                            QStringLiteral("归档或清单 (*.zip *.md5);;所有文件 (*)"));
    };
    choose_folder = [this] { return QFileDialog::getExistingDirectory(window_.get()); };
    choose_report_path = [this](const QString& proposed_path) {
        return QFileDialog::getSaveFileName(window_.get(), QStringLiteral("保存报告"), proposed_path,
                                            QStringLiteral("网页 (*.html *.htm);;CSV 表格 (*.csv)"));
    };
    show_information = [this](const QString& title, const QString& text) {
        show_plain_information(window_.get(), title, text);
    };
    choose_recovery_percent = [this]() -> std::optional<int> {
        bool chosen = false;
        const int percent = QInputDialog::getInt(window_.get(), QStringLiteral("生成修复数据"),
                                                 QStringLiteral("修复数据占归档的百分比（1–30）："),
                                                 utils::default_recovery_percent, utils::least_recovery_percent,
                                                 utils::most_recovery_percent, 1, &chosen);
        // The number alone does not tell a cancelled dialog from an accepted one; chosen does.
        return chosen ? std::optional(percent) : std::nullopt;
    };
    const auto check_chosen = [this](const QString& chosen) {
        if (!chosen.isEmpty()) check({chosen});
    };
    // The chooser is looked up in its member at the click, not here, so one replaced after
    // construction takes effect.
    QObject::connect(check_file_button, &QPushButton::clicked, window_.get(),
                     [this, check_chosen] { check_chosen(choose_file()); });
    QObject::connect(check_folder_button, &QPushButton::clicked, window_.get(),
                     [this, check_chosen] { check_chosen(choose_folder()); });
    // Started alone (from the Start menu, or with --check), the window has no main window to drop on.
    accept_file_drops(window_.get(), [this](const std::vector<QString>& paths) { check(paths); });
    set_first_geometry(window_.get(), QSize(1100, 640), std::nullopt);
}

// Defined here because the header only declares CheckTab and QWidget, and the unique_ptr members
// need the complete types to delete them. Members go in reverse order: the tabs first, then the
// window with its widgets.
CheckWindow::~CheckWindow() = default;

void CheckWindow::check(const std::vector<QString>& paths)
{
    // The window must be visible before the queue is worked through: check_pending drops the
    // waiting items when it finds the window hidden after a check. With three paths and a hidden
    // window, just the first would be checked.
    window_->show();
    window_->raise();
    window_->activateWindow();
    pending_.insert(pending_.end(), paths.begin(), paths.end());
    check_pending();
}

void CheckWindow::check_pending()
{
    // A drop handled during a check arrives here as a nested call. It returns at once, and the
    // loop further up the stack finds the new paths at the end of pending_.
    if (checking_) return;
    checking_ = true;
    // Resets the flag on an exception too; left set, it would block later checks and repairs.
    const auto ended = qScopeGuard([this] { checking_ = false; });
    while (!pending_.empty()) {
        const QString path = pending_.front();
        // The path is taken off the queue before its check starts, as new ones may be appended
        // while the check runs.
        pending_.pop_front();
        std::string shown_path;
        std::string refusal;
        try {
            shown_path = utils::platform::shown_from_native(path.toStdString());
        } catch (const std::exception& refused) {
            // The tab still needs a path for its name and tooltip, so it gets the unconverted one.
            shown_path = path.toStdString();
            refusal = refused.what();
        }
        auto* page = new QWidget;
        // The handlers below keep a reference to the tab. It stays valid when tabs_ grows, because
        // the vector moves the pointers and not the tabs.
        tabs_.push_back(std::make_unique<CheckTab>(page, shown_path));
        CheckTab& tab = *tabs_.back();
        // The page is added without a text; retitle_tabs names it, and needs the new entry in both
        // tabs_ and the tab widget by then.
        tabs->setCurrentIndex(tabs->addTab(page, QString()));
        tabs->setTabToolTip(tabs->currentIndex(), QString::fromStdString(shown_path));
        retitle_tabs();
        QObject::connect(tab.save_button, &QPushButton::clicked, window_.get(), [this, &tab] { save_report(tab); });
        QObject::connect(tab.repair_button, &QPushButton::clicked, window_.get(), [this, &tab] { repair(tab); });
        QObject::connect(tab.protect_button, &QPushButton::clicked, window_.get(), [this, &tab] { protect(tab); });
        // A path the shown form cannot carry is never opened; its tab says why.
        if (refusal.empty()) check_one(tab);
        else tab.show_failure(refusal);
        // Closed during the check: the items still waiting were meant for a window no longer open.
        if (!window_->isVisible()) pending_.clear();
    }
}

void CheckWindow::check_one(CheckTab& tab)
{
    // No failure leaves this frame: each is shown in the tab of the item that failed.
    try {
        WorkProgress progress(window_.get(), progress_shown);
        const utils::WorkControl control = progress.step(QStringLiteral("正在校验…"));
        std::optional<utils::CheckReport> report;
        // The lambda has its own copy of the path and writes report by reference. Reading *report
        // below relies on this call returning normally only after the check has set it.
        run_off_window_thread([&, path = tab.checked_path()] { report = utils::check_path(path, control); });
        tab.show_report(std::move(*report));
    } catch (const utils::Cancelled&) {
        tab.show_cancelled();
    } catch (const std::exception& failure) {
        tab.show_failure(failure.what());
    } catch (...) {
        tab.show_failure("未知错误");
    }
}

void CheckWindow::close_tab(int index)
{
    // The tab of the running check stays until the check has ended: the check writes into it.
    if (checking_ && index == tabs->count() - 1) return;
    QWidget* page = tabs->widget(index);
    // removeTab takes the page out of the tab widget but does not delete it, hence the delete
    // below. That also destroys the page's buttons, and with them the connections that refer to
    // the erased CheckTab.
    tabs->removeTab(index);
    tabs_.erase(tabs_.begin() + index);
    delete page;
    retitle_tabs();
}

// Recomputes the labels of the whole row, because a tab added or closed can change how much path
// another one needs.
void CheckWindow::retitle_tabs()
{
    // Each item's path components, last first.
    std::vector<QStringList> components;
    for (const std::unique_ptr<CheckTab>& tab : tabs_) {
        static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
        QStringList parts = QString::fromStdString(tab->checked_path()).split(separators, Qt::SkipEmptyParts);
        std::reverse(parts.begin(), parts.end());
        // A path made of separators alone has no components; it stands as its own single one, so
        // that its title is not empty.
        components.push_back(parts.isEmpty() ? QStringList{QString::fromStdString(tab->checked_path())} : parts);
    }
    const auto title = [&components](std::size_t tab, qsizetype count) {
        // mid stops at the end of a shorter path, so another tab may be asked for more components
        // than it has.
        QStringList last = components[tab].mid(0, count);
        std::reverse(last.begin(), last.end());
        return last.join(QLatin1Char('\\'));
    };
    std::vector<QString> labels;
    for (std::size_t tab = 0; tab < components.size(); ++tab) {
        // Lengthens the title until no other path shares it or the path is used up. Beside
        // "a\p.zip", the tab of "x\a\p.zip" clashes with "p.zip" and again with "a\p.zip", and
        // ends as "x\a\p.zip"; the shorter one stops at its two components.
        qsizetype count = 1;
        const auto shared = [&] {
            for (std::size_t other = 0; other < components.size(); ++other)
                // Another check of the same item is told apart by its number, not by more of its path.
                if (tabs_[other]->checked_path() != tabs_[tab]->checked_path() && title(other, count) == title(tab, count))
                    return true;
            return false;
        };
        while (count < components[tab].size() && shared()) ++count;
        labels.push_back(title(tab, count));
        // The note is added before repeats are counted. After a repair the old tab reads
        // "proj.zip（修复前）", so the new check is plain "proj.zip" without a number.
        if (!tabs_[tab]->label_note.isEmpty()) labels.back() += QStringLiteral("（") + tabs_[tab]->label_note + QStringLiteral("）");
    }
    std::map<QString, int> times_seen;
    for (std::size_t tab = 0; tab < labels.size(); ++tab) {
        // A label not met before starts at 0 in the map, so its first tab counts 1 and stays
        // plain; the next ones become "（2）" and "（3）".
        const int seen = ++times_seen[labels[tab]];
        tabs->setTabText(static_cast<int>(tab), seen == 1 ? labels[tab] : labels[tab] + QStringLiteral("（%1）").arg(seen));
    }
    tabs->setVisible(!tabs_.empty());
    empty_hint->setVisible(tabs_.empty());
}

void CheckWindow::save_report(const CheckTab& tab)
{
    // There is no report while the check runs, nor after one that failed or was cancelled.
    if (!tab.report()) return;
    // Beside the checked item, named for it: "proj.zip 校验报告.html". The shown form's backslashes are
    // its separators.
    const QString proposed = QString::fromStdString(tab.checked_path()).replace(QLatin1Char('\\'), QLatin1Char('/')) +
                             QStringLiteral(" 校验报告.html");
    const QString chosen = choose_report_path(proposed);
    if (chosen.isEmpty()) return;
    try {
        // The chooser gives a native path while the report is saved under the shown form. The
        // conversion can throw, so it belongs inside the try.
        utils::save_check_report(*tab.report(), utils::platform::shown_from_native(chosen.toStdString()));
    } catch (const std::exception& failure) {
        show_information(failure_title, QString::fromStdString(utils::chinese_message(failure.what())));
    }
}

void CheckWindow::check_again(const std::string& shown_path)
{
    QString native;
    try {
        // check takes native paths with "/" and converts them to the shown form itself, so the
        // shown path is first turned back.
        native = QString::fromStdU16String(utils::platform::native_path(shown_path).generic_u16string());
    } catch (const std::exception& failure) {
        show_information(failure_title, QString::fromStdString(utils::chinese_message(failure.what())));
        return;
    }
    check({native});
}

namespace {

// The archive a tab's check read: a dropped "proj.zip.md5" is checked as the archive it names, and
// that archive, not the manifest, is what 修复 and 生成修复数据… work on.
std::string checked_archive(const CheckTab& tab)
{
    // Without a report of an archive, the path the tab was opened with is used.
    return tab.report() && tab.report()->subject == utils::Subject::archive ? tab.report()->path : tab.checked_path();
}

}  // namespace

void CheckWindow::repair(CheckTab& tab)
{
    // A click during a check is dropped, not queued.
    if (checking_) return;
    const std::string path = checked_archive(tab);
    try {
        std::optional<utils::RepairResult> result;
        {
            WorkProgress progress(window_.get(), progress_shown);
            const utils::WorkControl control = progress.step(QStringLiteral("正在修复…"));
            run_off_window_thread([&] { result = utils::repair_archive(path, control); });
        }
        // Being beyond repair is an outcome, not an exception. Like the other outcomes it goes on
        // to the new check at the end; cancelling or failing returns before that.
        if (result->outcome == utils::RepairOutcome::beyond_repair)
            show_information(failure_title, QStringLiteral("修复数据不足，未作任何改动：") + QString::fromStdString(path));
        else if (result->outcome == utils::RepairOutcome::repaired) {
            // label_note is read by retitle_tabs alone, so the label changes only with the call
            // that follows.
            tab.label_note = QStringLiteral("修复前");
            retitle_tabs();
            show_information(QStringLiteral("修复完成"), repaired_text(*result, path));
        }
    } catch (const utils::Cancelled&) {
        show_information(QStringLiteral("修复已取消"), QStringLiteral("未作任何改动：") + QString::fromStdString(path));
        return;
    } catch (const std::exception& failure) {
        show_information(failure_title, QString::fromStdString(utils::chinese_message(failure.what())));
        return;
    }
    // Uses the path the tab was opened with, not the archive's: a dropped manifest is checked
    // again as that manifest and so shares the old tab's name.
    check_again(tab.checked_path());
}

void CheckWindow::protect(const CheckTab& tab)
{
    if (checking_) return;
    // The share is asked before any work starts, so cancelling here leaves nothing to undo.
    const std::optional<int> percent = choose_recovery_percent();
    if (!percent) return;
    const std::string path = checked_archive(tab);
    try {
        WorkProgress progress(window_.get(), progress_shown);
        const utils::WorkControl control = progress.step(QStringLiteral("正在生成修复数据…"));
        std::optional<utils::ProtectResult> result;
        // percent holds a value here, as an empty one has returned above. The worker refers to
        // locals of this function, which must therefore wait for it.
        run_off_window_thread([&] { result = utils::protect_archive(path, static_cast<unsigned>(*percent), control); });
        if (result->outcome == utils::ProtectOutcome::not_whole)
            show_information(failure_title, QStringLiteral("归档未通过校验，未生成修复数据：") + QString::fromStdString(path));
    } catch (const utils::Cancelled&) {
        return;
    } catch (const std::exception& failure) {
        show_information(failure_title, QString::fromStdString(utils::chinese_message(failure.what())));
        return;
    }
    // Reached also when the archive turned out not to be whole: after the box, the new tab shows
    // its present state.
    check_again(tab.checked_path());
}
