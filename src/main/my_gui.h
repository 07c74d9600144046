#pragma once
// The one window of the program: its widgets, and the actions bound to them (the folder pick, GO and
// clean) with the activity log they write to.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/text_variable.h"

class CheckWindow;
class FileTableModel;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QTreeView;
class QWidget;

// Messages added to the log pane while it was filling: counts up to 8 and stays there. Process-wide
// and never reset, clean included.
extern int LOG_LINE_NUM;

// The window's contents and handlers. The widgets are inside init_window_name, which owns them;
// MY_GUI only points at them, so it must not outlive the root window it was given.
//
// The handlers run on the UI thread to their end, one at a time. The file work of a pick or a GO runs on
// a thread of its own (off_thread_work.h) while the handler waits in an event loop; a progress dialog
// over the window shows it and can cancel it, and the window keeps painting but takes no input. A
// failure the handlers do not catch themselves is caught where Qt calls them and shown in an
// information box "失败", so no exception reaches Qt.
class MY_GUI {
public:
    // Stores the root window; set_init_window builds what is in it.
    explicit MY_GUI(QWidget* init_window_name);
    ~MY_GUI();

    // Sets the window's title and geometry (1068x681 at 10,10, fitted to the screen, screen_fit.h) and
    // creates and places every widget, in tab order, in content_scroll's widget.
    void set_init_window();

    // The left press on the path field: checks the name, asks for a folder, lists it into tree_date,
    // shows its path and locks both fields. The press event is not used. Throws what the listing
    // throws (utils::FileError); the rows added until then stay. A listing cancelled from its progress
    // dialog leaves the table, folder_names, the fields and the path as they were before the pick.
    void get_folder_path(QMouseEvent* event);

    // Adds a time-stamped line to the log pane; from the ninth message on, the pane's first line goes
    // first. logmsg may span several lines and still counts as one message.
    void write_log_to_Text(const std::string& logmsg);

    // GO: shows the archive record of the folder at path in the result pane, then writes the archive
    // and both manifests, logging each step or the report of the step that failed. Throws what making
    // the manifest lines throws (utils::FileError); nothing is shown or written then.
    // Cancelled from its progress dialog while the manifest lines are made, it ends with both panes,
    // info and md5s as they were; while the archive is written, it logs that the archive was
    // cancelled and writes no manifest. The manifests themselves cannot be cancelled.
    void btn_click(const std::string& path);

    // clean: empties the shared state and the table, shows the prompt in the path field again and
    // makes both fields editable. The name, both panes and LOG_LINE_NUM stay.
    void clean_click();

    // A drop of files or folders (paths with "/" separators) on the window: checks each in the check
    // window, opened for them. The fields, the table and the shared state are not touched.
    void check_dropped(const std::vector<QString>& paths);
    // The check window, made when first asked for.
    CheckWindow& check_window();

    // The folder chooser: the chosen folder with "/" separators, or an empty text when cancelled.
    // QFileDialog::getExistingDirectory unless replaced (tests replace it).
    std::function<QString()> choose_folder;
    // A modal information box with one OK button. QMessageBox::information unless replaced.
    std::function<void(const QString& title, const QString& text)> show_information;
    // Called each time the progress dialog of running file work has taken a new state; the work waits
    // until it returns. Empty unless set: tests act on the dialog and the window from here, in the
    // middle of the work.
    std::function<void(QProgressDialog& dialog)> progress_shown;

    // Whether GO also makes the archive's recovery data (5 %), a setting of the user's kept between
    // runs (QSettings "Tarnwick"/"Tarnwick", key go_makes_recovery_data). Turned on and off from the
    // GO button's right-click menu, so that the window's layout and texts stay as they are.
    static bool go_makes_recovery_data();
    static void set_go_makes_recovery_data(bool on);
    // The GO button's right-click menu, with its one checkable action "GO 时同时生成修复数据（5 %）".
    QMenu* go_menu = nullptr;

    QWidget* init_window_name;
    // Fills init_window_name; its widget holds the grid and every widget below, at the same places
    // relative to it as to the window while nothing is scrolled.
    QScrollArea* content_scroll = nullptr;
    // The path field's text: setting it shows it in init_path_content.
    TextVariable path_content;

    QLabel* init_name_label = nullptr;
    QLineEdit* init_name_content = nullptr;
    QLabel* init_path_label = nullptr;
    QLineEdit* init_path_content = nullptr;
    QLabel* result_data_label = nullptr;
    QLabel* log_label = nullptr;
    QPlainTextEdit* result_data_Text = nullptr;
    QPlainTextEdit* log_data_Text = nullptr;
    QTreeView* tree_date = nullptr;
    // The rows tree_date shows, which the folder listing fills; owned by tree_date.
    FileTableModel* file_rows = nullptr;
    QPushButton* str_trans_to_md5_button = nullptr;
    QPushButton* clean_button = nullptr;

private:
    // The name field's text when it can be the archiver's name; otherwise shows why not ("姓名或文件为空"
    // when it is empty) and gives no value.
    std::optional<std::string> archiver_name();
    // Runs a handler where Qt calls it, showing any failure that escapes it in a box. A handler asked
    // for while another runs is not run: the events handled during file work cannot start an action.
    void run_handler(const std::function<void()>& handler);

    bool handler_running_ = false;
    std::unique_ptr<CheckWindow> check_window_;
};
