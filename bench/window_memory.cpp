// The memory of the real window after a pick and a GO of a folder: the table holds a row per file,
// the shared state a line per file, so this is what a user's machine must hold for a large folder.
// Drives MY_GUI on Qt's offscreen platform; only the folder chooser is answered for the user. GO's
// archive and manifest files are written beside the folder and removed at the end.
//
// usage: window_memory FOLDER
// prints: rows N, go_outcome (the last message of the log), peak_memory_kib and memory_after_go_kib.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QAbstractItemModel>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "main/my_gui.h"

namespace {

long peak_memory_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident memory now, from the second field of /proc/self/statm (in pages).
long resident_memory_kib()
{
    std::ifstream statm("/proc/self/statm");
    long size_pages = 0;
    long resident_pages = 0;
    statm >> size_pages >> resident_pages;
    return resident_pages * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_memory FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    QWidget window;
    MY_GUI gui(&window);
    gui.choose_folder = [&] { return folder; };
    gui.show_information = [](const QString& title, const QString& text) {
        std::fprintf(stderr, "box %s: %s\n", qPrintable(title), qPrintable(text));
    };
    gui.set_init_window();
    window.show();

    QTest::keyClicks(gui.init_name_content, "bench");
    QTest::mouseClick(gui.init_path_content, Qt::LeftButton);
    QTest::mouseClick(gui.str_trans_to_md5_button, Qt::LeftButton);
    QApplication::processEvents();

    QStringList log = gui.log_data_Text->toPlainText().split('\n', Qt::SkipEmptyParts);
    log.removeIf([](const QString& line) { return line.startsWith("---"); });
    std::printf("rows %d\n", gui.tree_date->model()->rowCount());
    std::printf("go_outcome %s\n", log.isEmpty() ? "" : qPrintable(log.last()));
    std::printf("peak_memory_kib %ld\n", peak_memory_kib());
    std::printf("memory_after_go_kib %ld\n", resident_memory_kib());
    for (const char* suffix : {".zip", ".md5", ".zip.md5"}) QFile::remove(folder + suffix);
    return 0;
}
