#pragma once
// One checked item in the check window: the facts of the check, its verdict, and its table of files.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "utils/checking/check_report.h"

class CheckTableModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class QVBoxLayout;
class QWidget;

class CheckTab {
public:
    // Builds the page in page, showing "正在校验…" until the check ends.
    CheckTab(QWidget* page, std::string checked_path);

    // Shows a finished check: its facts, the verdict, the files; "只显示问题" is ticked when any
    // file differs. An archive that could not be read shows "无法校验：" and why, with the facts of its
    // recovery data, and nothing to save.
    void show_report(utils::CheckReport report);
    // Shows why the item could not be checked: "无法校验：" and the reason, in Chinese first.
    void show_failure(const std::string& reason);
    void show_cancelled();

    const std::string& checked_path() const noexcept { return checked_path_; }
    // What the tab's label adds to its item's name: "修复前" once the archive was repaired after this
    // check, which no longer shows what is there. Empty unless set.
    QString label_note;
    // The check shown, once it has finished.
    const utils::CheckReport* report() const noexcept { return report_.get(); }

    QLabel* verdict = nullptr;
    QCheckBox* problems_only = nullptr;
    QPushButton* save_button = nullptr;
    // Shown for an archive only: 修复 when its recovery data can repair its damage, 生成修复数据… when
    // it checks whole and has none.
    QPushButton* repair_button = nullptr;
    QPushButton* protect_button = nullptr;
    QTreeView* table = nullptr;
    CheckTableModel* rows = nullptr;

private:
    void show_verdict(const QString& text, bool good);

    std::string checked_path_;
    // Shared with the table's rows, which show its files as long as the view asks for them.
    std::shared_ptr<const utils::CheckReport> report_;
    QVBoxLayout* facts_ = nullptr;
};
