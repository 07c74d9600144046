#pragma once
// The check window: a top-level window of its own that checks archives, folders and manifest files
// against what the tool recorded of them, one tab per checked item. The main window opens it for
// dropped items; the program opens it alone when started with paths. Items dropped on it are checked
// as those are.

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CheckTab;
class QProgressDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class CheckWindow {
public:
    // Builds the window, not yet shown.
    CheckWindow();
    ~CheckWindow();
    CheckWindow(const CheckWindow&) = delete;
    CheckWindow& operator=(const CheckWindow&) = delete;

    // Shows the window and checks each item (a path with "/" separators, or native ones), one after
    // the other, each in a new tab. Items handed over while a check runs are checked after it.
    void check(const std::vector<QString>& paths);

    QWidget* window() const noexcept { return window_.get(); }
    int tab_count() const noexcept { return static_cast<int>(tabs_.size()); }
    CheckTab& tab(int index) const { return *tabs_[static_cast<std::size_t>(index)]; }

    // The choosers, each giving a path with "/" separators or an empty text when cancelled:
    // QFileDialog's unless replaced (tests replace them).
    std::function<QString()> choose_file;
    std::function<QString()> choose_folder;
    // Asked where to save a report, proposed_path proposed.
    std::function<QString(const QString& proposed_path)> choose_report_path;
    // A modal information box. QMessageBox::information unless replaced.
    std::function<void(const QString& title, const QString& text)> show_information;
    // Asks the share of recovery slices for new recovery data, 1 to 30 percent; no value when
    // cancelled. QInputDialog::getInt unless replaced.
    std::function<std::optional<int>()> choose_recovery_percent;
    // As MY_GUI::progress_shown, for the checks' progress dialog.
    std::function<void(QProgressDialog& dialog)> progress_shown;

    QPushButton* check_file_button = nullptr;
    QPushButton* check_folder_button = nullptr;
    QTabWidget* tabs = nullptr;
    // Says what the window is for while no item is checked; the tabs take its place.
    QLabel* empty_hint = nullptr;

private:
    // Checks what is pending, unless a check runs already (then it takes them when it ends).
    void check_pending();
    void check_one(CheckTab& tab);
    void save_report(const CheckTab& tab);
    // Repairs the tab's archive from its recovery data, or makes recovery data for it, with progress
    // and 取消; then checks it again in a new tab. A failure is shown in a box.
    void repair(CheckTab& tab);
    void protect(const CheckTab& tab);
    // Checks the item at shown_path in a new tab, as a dropped item is.
    void check_again(const std::string& shown_path);
    // Closes a tab and forgets its check; the running check's tab cannot be closed.
    void close_tab(int index);
    // Names each tab by its item's last path components, as many as tell it from the other tabs'
    // ("a\proj.zip" beside "b\proj.zip"), with its note ("proj.zip（修复前）"); a label that an earlier
    // tab carries already (the same item checked again) gets its number among them ("proj.zip（2）").
    // Shows the hint instead of the tabs when there are none.
    void retitle_tabs();

    std::unique_ptr<QWidget> window_;
    std::vector<std::unique_ptr<CheckTab>> tabs_;
    std::deque<QString> pending_;
    bool checking_ = false;
};
