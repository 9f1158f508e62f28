// A strip of two pictures becomes an icon with a normal and a disabled
// state, the bottom-left pixel's colour transparent in each; the compiled-in
// pictures are all there and read as the image reader reads them.
#include "resources/widgets/Pictures.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture of `size` in `background` with a `mark` square at (4, 4).
QImage picture(QSize size, QColor background, QColor mark)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter(&image).fillRect(4, 4, 4, 4, mark);
    return image;
}

QImage stateOf(const QIcon &icon, QSize size, QIcon::Mode mode)
{
    return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripGivesTwoStates();
    void singlePictureBecomesWholeKeyedIcon();
    void nullStripGivesNullIcon();
    void compiledInPictures();
    void bitmapsReadAsTheImageReaderReads_data();
    void bitmapsReadAsTheImageReaderReads();
    void missingResourceGivesNullPicture();
};

void tst_Pictures::stripGivesTwoStates()
{
    // Each half has its own key colour (its bottom-left pixel).
    QImage strip(32, 16, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.drawImage(0, 0, picture({16, 16}, Qt::magenta, Qt::red));
    painter.drawImage(16, 0, picture({16, 16}, Qt::cyan, Qt::gray));
    painter.end();

    const QIcon icon = pictures::iconFromStrip(QPixmap::fromImage(strip));
    const QImage normal = stateOf(icon, {16, 16}, QIcon::Normal);
    const QImage disabled = stateOf(icon, {16, 16}, QIcon::Disabled);
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(qAlpha(normal.pixel(0, 15)), 0);
    QCOMPARE(qAlpha(normal.pixel(12, 2)), 0);
    QCOMPARE(normal.pixel(5, 5), QColor(Qt::red).rgba());
    QCOMPARE(qAlpha(disabled.pixel(0, 15)), 0);
    QCOMPARE(disabled.pixel(5, 5), QColor(Qt::gray).rgba());
}

void tst_Pictures::singlePictureBecomesWholeKeyedIcon()
{
    const QIcon icon = pictures::iconFromStrip(QPixmap::fromImage(picture({16, 16}, Qt::white, Qt::blue)));
    const QImage normal = stateOf(icon, {16, 16}, QIcon::Normal);
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(qAlpha(normal.pixel(15, 0)), 0);
    QCOMPARE(normal.pixel(5, 5), QColor(Qt::blue).rgba());
}

void tst_Pictures::nullStripGivesNullIcon()
{
    QVERIFY(pictures::iconFromStrip(QPixmap()).isNull());
}

void tst_Pictures::compiledInPictures()
{
    QStringList names;
    for (QDirIterator it(QStringLiteral(":/"), QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".bmp")) || path.endsWith(QLatin1String(".xpm"))) {
            names << path;
            // Read without the image reader, the same picture as with it.
            const QImage picture = pictures::fromResource(path).toImage();
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32), QImage(path).convertToFormat(QImage::Format_ARGB32));
        }
    }
    QCOMPARE(names.filter(QStringLiteral(":/glyphs/BN_")).size(), 14);
    QCOMPARE(names.filter(QStringLiteral(":/entry/pictures/")).size(), 13);
}

void tst_Pictures::bitmapsReadAsTheImageReaderReads_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("cut");  // bytes cut off the end of the file
    QImage indexed = picture({13, 7}, Qt::yellow, Qt::darkBlue).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("8 bits, odd width") << indexed << 0;
    QTest::newRow("8 bits, cut short") << indexed << 9;
    QTest::newRow("24 bits") << picture({9, 5}, Qt::green, Qt::black) << 0;
}

void tst_Pictures::bitmapsReadAsTheImageReaderReads()
{
    QFETCH(QImage, image);
    QFETCH(int, cut);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    QVERIFY(image.save(path, "BMP"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - cut));
    file.close();
    // What the image reader makes of the file, a bitmap cut short included.
    QCOMPARE(pictures::fromResource(path).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(path).convertToFormat(QImage::Format_ARGB32));
}

void tst_Pictures::missingResourceGivesNullPicture()
{
    QVERIFY(pictures::fromResource(QStringLiteral(":/entry/pictures/none.xpm")).isNull());
    QVERIFY(pictures::fromResource(QStringLiteral(":/glyphs/BN_NONE.bmp")).isNull());
}

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
