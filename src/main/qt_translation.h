#pragma once
// Qt's own texts in Chinese: the standard buttons of message boxes and dialogs read 确定 and 取消,
// as the rest of the window does.

class QApplication;

// Installs Qt's Chinese translation (qtbase_zh_CN.qm) from the translations folder beside the program,
// where the Windows packages ship it, or else from Qt's own. Without either, Qt's texts stay English.
void load_qt_translation(QApplication& application);
