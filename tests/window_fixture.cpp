/*
 * Drives the real window through key and mouse events and reads the outcome back from its widgets
 * and table model. The constructor clears process-wide state, installs the two seams, then builds
 * and shows the window; chooser answers must be queued before the click that uses them.
 * PickedFolder chains these steps into a ready starting point, and the remaining helpers compute
 * expected values or judge a field's look.
 */
#include "window_fixture.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "main/file_table_model.h"
#include "utils/record/shared_state.h"

namespace test_support {

WindowUnderTest::WindowUnderTest()
{
    utils::reset_shared_state();
    LOG_LINE_NUM = 0;
    // Both seams capture this, so the object must stay where it was built. A call on an empty
    // queue counts too and answers like a cancel.
    gui.choose_folder = [this] {
        ++chooser_calls;
        if (chooser_answers.empty()) return QString();
        QString answer = chooser_answers.front();
        chooser_answers.pop_front();
        return answer;
    };
    gui.show_information = [this](const QString& title, const QString& text) { boxes.push_back({title, text}); };
    gui.set_init_window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) throw std::runtime_error("the window was not shown");
}

// The body runs before the members are destroyed, so the shared state is reset while the window
// still exists.
WindowUnderTest::~WindowUnderTest()
{
    utils::reset_shared_state();
}

// The loop walks UTF-16 units: a character beyond U+FFFF arrives as two key events.
void WindowUnderTest::type_name(const QString& name)
{
    // One key per character with its text, so that letters outside Latin-1 can be typed too.
    for (const QChar character : name)
        QTest::sendKeyEvent(QTest::Click, gui.init_name_content, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

void WindowUnderTest::click_path_field()
{
    QTest::mouseClick(gui.init_path_content, Qt::LeftButton);
}

void WindowUnderTest::click_go()
{
    QTest::mouseClick(gui.str_trans_to_md5_button, Qt::LeftButton);
}

void WindowUnderTest::click_clean()
{
    QTest::mouseClick(gui.clean_button, Qt::LeftButton);
}

std::vector<ShownRow> WindowUnderTest::rows() const
{
    const QAbstractItemModel* model = gui.tree_date->model();
    std::vector<ShownRow> shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        ShownRow cells;
        for (int column = 0; column < 4; ++column) cells[column] = model->index(row, column).data().toString();
        shown.push_back(cells);
    }
    return shown;
}

QString WindowUnderTest::path_field() const
{
    return gui.init_path_content->text();
}

QString WindowUnderTest::log_text() const
{
    return gui.log_data_Text->toPlainText();
}

QString WindowUnderTest::result_text() const
{
    return gui.result_data_Text->toPlainText();
}

namespace {

// Naming the Active group keeps the answer independent of whether the window has focus.
QColor background(const QLineEdit* field)
{
    return field->palette().color(QPalette::Active, QPalette::Base);
}

QColor text_colour(const QLineEdit* field)
{
    return field->palette().color(QPalette::Active, QPalette::Text);
}

// The contrast of two colours by the WCAG's relative luminance, 1 to 21.
double contrast(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& colour) {
        double sum = 0;
        for (const auto& [channel, weight] : {std::pair{colour.redF(), 0.2126}, {colour.greenF(), 0.7152},
                                              {colour.blueF(), 0.0722}})
            sum += weight * (channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4));
        return sum;
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // Adding 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21,
    // equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Compares with a fresh field, so no colour is fixed here. This is not the negation of
// is_editable: a read-only field with the normal background fails both.
bool WindowUnderTest::is_locked(const QLineEdit* field)
{
    const QLineEdit normal;
    return field->isEnabled() && field->isReadOnly() && background(field) != background(&normal) &&
           text_colour(field) != text_colour(&normal) && contrast(text_colour(field), background(field)) >= 4.5;
}

bool WindowUnderTest::is_editable(const QLineEdit* field)
{
    const QLineEdit normal;
    return field->isEnabled() && !field->isReadOnly() && background(field) == background(&normal);
}

QString chooser_answer(const std::filesystem::path& folder)
{
    return QString::fromStdString(folder.generic_string());
}

std::string md5_text(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// Paths start at the temporary folder, so a file for the picked folder is given as "proj/a.txt".
PickedFolder::PickedFolder(const QString& name, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, bytes] : files) folder.write(path, bytes);
    window.type_name(name);
    pick("proj");
}

// Answers left over from earlier are used first, so this folder is picked only if the queue was
// empty.
void PickedFolder::pick(const std::string& folder_name)
{
    window.chooser_answers.push_back(chooser_answer(folder.native() / folder_name));
    window.click_path_field();
}

// The trailing space belongs to the match, so "2024-03-05 07:08:09 x" becomes "x".
const QRegularExpression time_stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");

QString without_time_stamps(const QString& text)
{
    return QString(text).remove(time_stamp);
}

// Namespace-scope constants are local to their source file by default; the header's extern
// declarations make these visible to the tests.
const QString result_rule(59, '-');
const QString log_rule(42, '-');

}  // namespace test_support
