// The windows' icon: every size the build renders from the SVG drawings is in the program's resources,
// drawn (not blank, not scaled from another size) with the box and its red seal.

#include <QIcon>
#include <QImage>
#include <QTest>

#include "main/program_icon.h"

namespace {

// A drawn icon of the given size: transparent at its corner, the box's brown and the seal's red in it.
void verify_drawn(const QImage& image, int size)
{
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    int opaque = 0, red = 0, brown = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 250) continue;
            ++opaque;
            if (colour.red() > 170 && colour.green() < 80 && colour.blue() < 80) ++red;
            if (colour.red() > 180 && colour.green() > 120 && colour.green() < 200 && colour.blue() < 130) ++brown;
        }
    }
    QVERIFY2(opaque > size * size / 2, qPrintable(QString("%1 px: only %2 opaque pixels").arg(size).arg(opaque)));
    QVERIFY2(red > 0 && brown > 0, qPrintable(QString("%1 px: %2 red, %3 brown pixels").arg(size).arg(red).arg(brown)));
}

}  // namespace

class ProgramIcon : public QObject {
    Q_OBJECT

private slots:
    void holdsEverySizeDrawn()
    {
        const QIcon icon = program_icon();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString("no %1 px icon").arg(size)));
            verify_drawn(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32), size);
        }
    }
};

QTEST_MAIN(ProgramIcon)
#include "program_icon_test.moc"
