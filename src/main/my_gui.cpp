/*
 * Builds the main window and routes the user's actions to their handlers. set_init_window must run
 * before any handler, since it creates the widgets they read; the constructor only sets the
 * replaceable folder chooser and message box. The path press, GO, clean and file drops all go
 * through run_handler, which admits one at a time and turns an exception into a message box. The
 * check window is made on first use, and the recovery choice lives in the user's settings rather
 * than in the object.
 */
#include "main/my_gui.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>

#include "main/character_units.h"
#include "main/check_window.h"
#include "main/file_drop.h"
#include "main/file_table_model.h"
#include "main/information_box.h"
#include "main/left_press_filter.h"
#include "main/prompt_texts.h"
#include "main/screen_fit.h"
#include "main/scrollbar_tie.h"
#include "main/top_left_grid_layout.h"
#include "utils/base/chinese_text.h"
#include "utils/record/archive_record.h"

namespace {

// Where a widget sits inside its grid cell: centred when stuck to no edge, or against the cell's
// left edge.
constexpr Qt::Alignment centred = Qt::AlignCenter;
constexpr Qt::Alignment west = Qt::AlignLeft | Qt::AlignVCenter;

// These are counts of characters and rows; each is turned into pixels for the widget that uses it.
constexpr int name_field_characters = 10;
constexpr int path_field_characters = 40;
constexpr int button_characters = 7;
constexpr int table_rows = 18;
// Added above and below the scrollbar's own height.
constexpr int scrollbar_padding_px = 120;

// A flat face in the X11 colour "lightblue" (173, 216, 230) with a raised edge that sinks while
// pressed. Drawn by the style sheet, so the colour shows under every platform style.
constexpr char button_style[] =
    "QPushButton { background-color: rgb(173, 216, 230); border: 2px outset rgb(173, 216, 230);"
    " padding: 3px 4px; }"
    "QPushButton:pressed { border-style: inset; }";

QPushButton* lightblue_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(QString::fromLatin1(button_style));
    button->setFixedWidth(button_width_px(button, button_characters));
    return button;
}

QPlainTextEdit* text_pane(int characters, int lines, QWidget* parent)
{
    auto* pane = new QPlainTextEdit(parent);
    // Lines may break at any character, so a long path or hash without spaces still wraps inside
    // the fixed width.
    pane->setWordWrapMode(QTextOption::WrapAnywhere);
    pane->setFixedSize(pane_size_px(pane, characters, lines));
    return pane;
}

}  // namespace

MY_GUI::MY_GUI(QWidget* init_window_name) : init_window_name(init_window_name)
{
    // Inside the lambda, this-> picks the member: the bare name would mean the constructor's
    // parameter, which is not captured.
    choose_folder = [this] { return QFileDialog::getExistingDirectory(this->init_window_name); };
    show_information = [this](const QString& title, const QString& text) {
        show_plain_information(this->init_window_name, title, text);
    };
}

// Defined here, where CheckWindow is a complete type, because the unique_ptr needs that to delete
// it.
MY_GUI::~MY_GUI() = default;

void MY_GUI::set_init_window()
{
    init_window_name->setWindowTitle(QStringLiteral("Tarnwick_v1.0"));

    // The grid sits in a scroll area that fills the window. The grid is larger than the window (its
    // result pane runs past the right and bottom edges); the scrollbars bring every widget into view,
    // the log pane included when a small screen with its text scaled up leaves the window low.
    content_scroll = new QScrollArea(init_window_name);
    content_scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the window but is not squeezed below its minimum size; past that
    // point the scrollbars appear.
    content_scroll->setWidgetResizable(true);
    auto* window_layout = new QVBoxLayout(init_window_name);
    // Without this the layout would impose its own minimum size on the window.
    window_layout->setSizeConstraint(QLayout::SetNoConstraint);
    window_layout->setContentsMargins(0, 0, 0, 0);
    window_layout->addWidget(content_scroll);
    auto* content = new QWidget(content_scroll);

    auto* grid = new TopLeftGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    init_name_label = new QLabel(QStringLiteral("输入姓名："), content);
    grid->addWidget(init_name_label, 0, 0, centred);

    init_name_content = new QLineEdit(content);
    init_name_content->setFixedWidth(field_width_px(init_name_content, name_field_characters));
    grid->addWidget(init_name_content, 0, 1, west);

    init_path_label = new QLabel(QStringLiteral("文件路径："), content);
    grid->addWidget(init_path_label, 1, 0, centred);

    init_path_content = new QLineEdit(content);
    init_path_content->setFixedWidth(field_width_px(init_path_content, path_field_characters));
    path_content.bind(init_path_content);
    path_content.set(path_prompt_text);
    // run_handler finishes the inner lambda before it returns, so press, captured by reference, is
    // still alive when it is used.
    init_path_content->installEventFilter(new LeftPressFilter(
        [this](QMouseEvent* press) { run_handler([&] { get_folder_path(press); }); }, init_path_content));
    grid->addWidget(init_path_content, 1, 1, west);

    result_data_label = new QLabel(QStringLiteral("输出结果"), content);
    grid->addWidget(result_data_label, 0, 12, centred);

    log_label = new QLabel(QStringLiteral("日志"), content);
    grid->addWidget(log_label, 12, 0, centred);

    result_data_Text = text_pane(70, 49, content);
    // Covers rows 1 to 15 and columns 12 to 21, under its label. The table takes columns 0 to 9,
    // its scrollbar column 10 and the buttons column 11.
    grid->addWidget(result_data_Text, 1, 12, 15, 10, centred);

    log_data_Text = text_pane(66, 9, content);
    grid->addWidget(log_data_Text, 13, 0, 1, 10, centred);

    tree_date = new QTreeView(content);
    // A view does not own its model, so the parent given here is what deletes the model along with
    // the tree.
    file_rows = new FileTableModel(tree_date);
    tree_date->setModel(file_rows);
    tree_date->setRootIsDecorated(false);
    // Lets the view take one row's height for all of them instead of measuring each, which matters
    // in a long table.
    tree_date->setUniformRowHeights(true);
    tree_date->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A tree view stretches its last column by default, which would override the width set for it
    // below.
    tree_date->header()->setStretchLastSection(false);
    for (std::size_t column = 0; column < file_columns.size(); ++column)
        tree_date->setColumnWidth(static_cast<int>(column), file_columns[column].width_px);
    tree_date->setFixedSize(table_size_px(tree_date, table_rows));
    grid->addWidget(tree_date, 2, 0, 10, 10, centred);

    auto* table_scrollbar = new QScrollBar(Qt::Vertical, content);
    // The padding counts at both ends, so the bar is 240 px taller than its size hint.
    table_scrollbar->setFixedHeight(table_scrollbar->sizeHint().height() + 2 * scrollbar_padding_px);
    tie_vertical_scrollbar(tree_date, table_scrollbar);
    grid->addWidget(table_scrollbar, 2, 10, 10, 1, west);

    str_trans_to_md5_button = lightblue_button(QStringLiteral("GO"), content);
    // The path is read at the click, not when the connection is made, so GO gets the value current
    // at that moment.
    QObject::connect(str_trans_to_md5_button, &QPushButton::clicked, str_trans_to_md5_button,
                     [this] { run_handler([this] { btn_click(path_content.get()); }); });
    grid->addWidget(str_trans_to_md5_button, 1, 11, centred);
    go_menu = new QMenu(str_trans_to_md5_button);
    QAction* recovery_action = go_menu->addAction(QStringLiteral("GO 时同时生成修复数据（5 %）"));
    recovery_action->setCheckable(true);
    // The tick is refreshed from the setting each time the menu opens. If that changes it, toggled
    // writes back the value just read, so the setting stays the same.
    QObject::connect(go_menu, &QMenu::aboutToShow, recovery_action,
                     [recovery_action] { recovery_action->setChecked(go_makes_recovery_data()); });
    QObject::connect(recovery_action, &QAction::toggled, recovery_action, [](bool on) { set_go_makes_recovery_data(on); });
    // With this policy a right click emits customContextMenuRequested; its position is relative to
    // the button and has to be mapped to the screen for popup.
    str_trans_to_md5_button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(str_trans_to_md5_button, &QWidget::customContextMenuRequested, go_menu, [this](const QPoint& at) {
        go_menu->popup(str_trans_to_md5_button->mapToGlobal(at));
    });

    clean_button = lightblue_button(QStringLiteral("clean"), content);
    QObject::connect(clean_button, &QPushButton::clicked, clean_button,
                     [this] { run_handler([this] { clean_click(); }); });
    grid->addWidget(clean_button, 2, 11, centred);
    // Handed over once its layout is filled, so that the scroll area can size the content by it.
    content_scroll->setWidget(content);

    // Comes after every widget has been made, because the drop filter is installed only on those
    // that exist at this call.
    accept_file_drops(init_window_name,
                      [this](const std::vector<QString>& paths) { run_handler([&] { check_dropped(paths); }); });
    set_first_geometry(init_window_name, QSize(1068, 681), QPoint(10, 10));
}

void MY_GUI::check_dropped(const std::vector<QString>& paths)
{
    check_window().check(paths);
}

CheckWindow& MY_GUI::check_window()
{
    // The object is kept as long as MY_GUI, so later drops go to the same check window.
    if (!check_window_) check_window_ = std::make_unique<CheckWindow>();
    return *check_window_;
}

namespace {

const QString recovery_setting = QStringLiteral("go_makes_recovery_data");

QSettings user_settings()
{
    // Scope and names are given in full, so the place of the settings does not depend on names set
    // on the application.
    return QSettings(QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("Tarnwick"));
}

}  // namespace

bool MY_GUI::go_makes_recovery_data()
{
    // The choice is off until the user has first turned it on.
    return user_settings().value(recovery_setting, false).toBool();
}

void MY_GUI::set_go_makes_recovery_data(bool on)
{
    user_settings().setValue(recovery_setting, on);
}

std::optional<std::string> MY_GUI::archiver_name()
{
    // A name of spaces passes; an empty one, or one whose line breaks would break the record, does not.
    std::string name = init_name_content->text().toStdString();
    if (name.empty()) {
        show_information(failure_title, QStringLiteral("姓名或文件为空"));
        return std::nullopt;
    }
    // Tested after the empty case, so that an empty name gets its own message.
    if (!utils::is_record_name(name)) {
        show_information(failure_title, QStringLiteral("姓名不能含换行符或其他控制字符"));
        return std::nullopt;
    }
    return name;
}

void MY_GUI::run_handler(const std::function<void()>& handler)
{
    // A request made meanwhile is dropped, not queued. It can arrive because a running handler may
    // wait in an event loop of its own, which still delivers events.
    if (handler_running_) return;
    handler_running_ = true;
    // Runs at the end of the function, however that is reached. The flag therefore stays set while
    // a failure box below is open, and no other handler starts behind it.
    const auto handler_ended = qScopeGuard([this] { handler_running_ = false; });
    try {
        handler();
    } catch (const std::exception& failure) {
        show_information(failure_title, QString::fromStdString(utils::chinese_message(failure.what())));
    } catch (...) {
        // Catches what does not derive from std::exception and so has no message to show.
        show_information(failure_title, QStringLiteral("未知错误"));
    }
}
