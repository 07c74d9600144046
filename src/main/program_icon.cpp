/*
 * Collects the files of the resource folder into one multi-size icon.
 */
#include "main/program_icon.h"

#include <QDir>
#include <QFileInfo>

QIcon program_icon()
{
    QIcon icon;
    for (const QFileInfo& png : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files)) icon.addFile(png.filePath());
    return icon;
}
