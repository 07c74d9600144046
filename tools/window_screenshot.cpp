// Shows the window as a user sees it after typing a name, picking a folder and pressing GO, and saves
// a picture of it; then damages one byte of the archive, drops it on the window and saves a picture of
// the check window. Drives the real MY_GUI; only the folder chooser is answered for the user.
//
// usage: window_screenshot <window.png> <check-window.png>   (needs a display: run it under xvfb-run)
// The demo folder and what GO writes beside it live in a temporary folder that is removed at the end.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <iostream>

#include "main/check_window.h"
#include "main/my_gui.h"

namespace {

bool write_demo_file(const QDir& folder, const QString& relative, const QByteArray& bytes)
{
    const QString path = folder.filePath(relative);
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Changes one byte of the data of the archive's first entry, as a failing disk or a careless edit would.
bool damage_first_entry(const QString& archive_path)
{
    QFile archive(archive_path);
    if (!archive.open(QIODevice::ReadWrite)) return false;
    const QByteArray header = archive.read(30);
    if (header.size() != 30) return false;
    const auto field = [&header](int at) {
        return static_cast<unsigned char>(header[at]) | static_cast<unsigned char>(header[at + 1]) << 8;
    };
    const qint64 data = 30 + field(26) + field(28);
    char byte = 0;
    return archive.seek(data) && archive.getChar(&byte) && archive.seek(data) && archive.putChar(static_cast<char>(byte ^ 0x55));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: window_screenshot <window.png> <check-window.png>\n";
        return 2;
    }

    QTemporaryDir demo(QDir::tempPath() + "/tarnwick-demo-XXXXXX");
    const QDir project(demo.filePath(QStringLiteral("项目资料")));
    const bool written = write_demo_file(project, "readme.txt", "Tarnwick demo\n") &&
                         write_demo_file(project, QStringLiteral("合同.docx"), QByteArray(3000, 'c')) &&
                         write_demo_file(project, "data/2024/report.csv", QByteArray(2'500'000, 'r')) &&
                         write_demo_file(project, "data/2024/~$report.csv", "lock") &&
                         write_demo_file(project, QStringLiteral("照片/海边.jpg"), QByteArray(150'000, 'p'));
    if (!demo.isValid() || !written) {
        std::cerr << "cannot make the demo folder\n";
        return 1;
    }

    QWidget window;
    MY_GUI gui(&window);
    gui.choose_folder = [&] { return project.path(); };
    gui.show_information = [](const QString& title, const QString& text) {
        std::cerr << "box " << title.toStdString() << ": " << text.toStdString() << "\n";
    };
    gui.set_init_window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cerr << "the window was not shown\n";
        return 1;
    }

    for (const QChar character : QStringLiteral("张三"))
        QTest::sendKeyEvent(QTest::Click, gui.init_name_content, Qt::Key_unknown, QString(character), Qt::NoModifier);
    QTest::mouseClick(gui.init_path_content, Qt::LeftButton);
    QTest::mouseClick(gui.str_trans_to_md5_button, Qt::LeftButton);
    QApplication::processEvents();

    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot save " << argv[1] << "\n";
        return 1;
    }

    const QString archive = project.path() + QStringLiteral(".zip");
    if (!damage_first_entry(archive)) {
        std::cerr << "cannot damage the demo archive\n";
        return 1;
    }
    gui.check_dropped({archive});
    QWidget* check_window = gui.check_window().window();
    if (!QTest::qWaitForWindowExposed(check_window)) {
        std::cerr << "the check window was not shown\n";
        return 1;
    }
    QApplication::processEvents();
    if (!check_window->grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::cerr << "cannot save " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
