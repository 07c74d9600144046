#pragma once
// The real window, built as the program builds it, with its two seams replaced: the folder chooser
// answers from a queue, and information boxes are recorded instead of shown.

#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "main/my_gui.h"
#include "temp_folder.h"

class QLineEdit;

namespace test_support {

struct ShownBox {
    QString title;
    QString text;
    bool operator==(const ShownBox&) const = default;
};

using ShownRow = std::array<QString, 4>;

class WindowUnderTest {
public:
    // Starts from the process-wide state of a fresh program (empty shared state, LOG_LINE_NUM 0) and
    // shows the window on the test platform.
    WindowUnderTest();
    ~WindowUnderTest();
    WindowUnderTest(const WindowUnderTest&) = delete;
    WindowUnderTest& operator=(const WindowUnderTest&) = delete;

    // What the user does.
    void type_name(const QString& name);
    void click_path_field();
    void click_go();
    void click_clean();

    // What the window shows.
    std::vector<ShownRow> rows() const;
    QString path_field() const;
    QString log_text() const;
    QString result_text() const;
    // Read-only and greyed, as a locked field is, its text still at 4.5:1 to its background at least;
    // or editable with the normal look.
    static bool is_locked(const QLineEdit* field);
    static bool is_editable(const QLineEdit* field);

    QWidget window;
    MY_GUI gui{&window};
    // Answers of the folder chooser, the first one first; an empty answer is a cancel.
    std::deque<QString> chooser_answers;
    int chooser_calls = 0;
    std::vector<ShownBox> boxes;
};

// What the chooser gives for a folder: its path with "/" separators.
QString chooser_answer(const std::filesystem::path& folder);

// A window with a name typed in and the folder "proj" picked, once files (relative paths with "/",
// and their bytes) are written below a fresh temporary folder.
struct PickedFolder {
    PickedFolder(const QString& name, const std::vector<std::pair<std::string, std::string>>& files);
    // Picks another folder below the temporary folder, by its name.
    void pick(const std::string& folder_name);

    std::filesystem::path proj() const { return folder.native() / "proj"; }
    std::filesystem::path beside(const std::string& suffix) const { return folder.native() / ("proj" + suffix); }
    QString shown(const std::string& suffix = "") const { return QString::fromStdString(folder.shown("proj" + suffix)); }

    TempFolder folder;
    WindowUnderTest window;
};

// The time stamp that begins each message of the log pane: "2024-03-05 07:08:09 ".
extern const QRegularExpression time_stamp;
// A pane's text without the time stamps that begin its messages.
QString without_time_stamps(const QString& text);
// The rules that close a GO's record in the result pane and its messages in the log pane.
extern const QString result_rule;
extern const QString log_rule;

// The MD5 text of bytes, by Qt's own MD5.
std::string md5_text(const std::string& bytes);

}  // namespace test_support
