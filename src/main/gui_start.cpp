#include "main/gui_start.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <string>
#include <string_view>

#include "main/check_window.h"
#include "main/my_gui.h"
#include "main/program_icon.h"
#include "main/qt_translation.h"
#include "utils/base/version.h"
#include "utils/platform/console.h"

namespace {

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
    // Before any window: the version needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        utils::platform::write_text(utils::platform::ConsoleStream::out,
                                    std::string("tarnwick ") + utils::program_version() + "\n");
        return 0;
    }
    QApplication application(argc, argv);
    load_qt_translation(application);
    // Every window's icon; the desktop entry's name lets a Wayland desktop match the windows to it.
    QApplication::setWindowIcon(program_icon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return arguments.isEmpty() ? main_window() : check_window(arguments);
}
