#pragma once
// The real window, built as the program builds it, with its two seams replaced: the folder chooser
// answers from a queue, and information boxes are recorded instead of shown.

#include <QString>
#include <QWidget>
#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "main/my_gui.h"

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
    // Read-only and greyed, as a locked field is; or editable with the normal look.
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

// The MD5 text of bytes, by Qt's own MD5.
std::string md5_text(const std::string& bytes);

// A folder's entry names in the order the file system gives them: the ground truth of "file-system
// order".
std::vector<std::string> file_system_order(const std::filesystem::path& folder);

}  // namespace test_support
