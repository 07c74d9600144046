#include "main/gui_start.h"

#include <QApplication>
#include <QWidget>

#include "main/my_gui.h"

int gui_start(int& argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget init_window;
    MY_GUI gui(&init_window);
    gui.set_init_window();
    init_window.show();
    return application.exec();
}
