#include "main/gui_start.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "main/check_window.h"
#include "main/information_box.h"
#include "main/my_gui.h"
#include "main/program_icon.h"
#include "main/qt_translation.h"
#include "utils/base/version.h"
#include "utils/platform/console.h"

namespace {

constexpr char usage_text[] =
    "用法：tarnwick [PATH...]\n"
    "  tarnwick             打开主窗口\n"
    "  tarnwick PATH...     在校验窗口中校验归档（.zip）、清单（.md5）或文件夹\n"
    "  tarnwick --check     打开空的校验窗口\n"
    "  tarnwick --help, -h  显示本说明\n"
    "  tarnwick --version   显示版本\n";

// What the program prints instead of opening a window, for the one argument that asks for it.
std::optional<std::string> printed_text(int argc, char* argv[])
{
    if (argc != 2) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argument == "--help" || argument == "-h") return std::string(usage_text);
    if (argument == "--version") return std::string("tarnwick ") + utils::program_version() + "\n";
    return std::nullopt;
}

int print(int& argc, char* argv[], const std::string& text)
{
    if (utils::platform::has_standard_output()) {
        try {
            utils::platform::write_text(utils::platform::ConsoleStream::out, text);
            utils::platform::flush_output();
            return 0;
        } catch (const std::exception& failure) {
            utils::platform::write_text(utils::platform::ConsoleStream::err, std::string(failure.what()) + "\n");
            return 2;
        }
    }
    QApplication application(argc, argv);
    load_qt_translation(application);
    show_plain_information(nullptr, QStringLiteral("Tarnwick"), QString::fromStdString(text).trimmed());
    return 0;
}

int main_window()
{
    QWidget init_window;
    MY_GUI gui(&init_window);
    gui.set_init_window();
    init_window.show();
    return QApplication::exec();
}

int check_window(const QStringList& arguments)
{
    CheckWindow window;
    std::vector<QString> paths;
    for (const QString& argument : arguments) {
        if (argument != QLatin1String("--check")) paths.push_back(QFileInfo(argument).absoluteFilePath());
    }
    window.window()->show();
    // Checked once the event loop runs, so that the window is up before the first check.
    QMetaObject::invokeMethod(window.window(), [&window, paths] { window.check(paths); }, Qt::QueuedConnection);
    return QApplication::exec();
}

}  // namespace

int gui_start(int& argc, char* argv[])
{
    // Before any window: the usage and the version need no display.
    if (const std::optional<std::string> text = printed_text(argc, argv)) return print(argc, argv, *text);
    QApplication application(argc, argv);
    load_qt_translation(application);
    // Every window's icon; the desktop entry's name lets a Wayland desktop match the windows to it.
    QApplication::setWindowIcon(program_icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return arguments.isEmpty() ? main_window() : check_window(arguments);
}
