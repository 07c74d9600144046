/*
 * Tries two folders in turn and installs the first translation that loads.
 */
#include "main/qt_translation.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

void load_qt_translation(QApplication& application)
{
    // Owned by the application, as an installed translator must stay alive while texts are looked
    // up.
    auto* translator = new QTranslator(&application);
    const QString file = QStringLiteral("qtbase_zh_CN");
    if (translator->load(file, QApplication::applicationDirPath() + QStringLiteral("/translations")) ||
        translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}
