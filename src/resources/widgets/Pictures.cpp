#include "resources/widgets/Pictures.h"

#include <QBitmap>
#include <QFile>
#include <QImage>

namespace pictures {
namespace {

// The strings of an XPM file ("..." in the C array), in order.
QList<QByteArray> xpmStrings(const QByteArray &text)
{
    QList<QByteArray> strings;
    for (qsizetype open = text.indexOf('"'); open >= 0;) {
        const qsizetype close = text.indexOf('"', open + 1);
        // A quote without its partner ends the scan; the strings found so far are kept.
        if (close < 0)
            break;
        strings.append(text.mid(open + 1, close - open - 1));
        open = text.indexOf('"', close + 1);
    }
    return strings;
}

QPixmap withTransparentKey(QPixmap picture)
{
    const QColor key = picture.toImage().pixelColor(0, picture.height() - 1);
    picture.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
    return picture;
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// An uncompressed Windows bitmap of 4 or 8 bits a pixel with its colour
// table, as the image reader reads it (an indexed image of the table's
// colours); a null image for any other kind of bitmap.
QImage paletteBitmap(const QByteArray &bmp)
{
    constexpr qsizetype FileHeader = 14;
    if (bmp.size() < FileHeader + 40 || !bmp.startsWith("BM"))
        return {};
    const quint32 pixelsAt = le32(bmp, 10);
    const quint32 infoSize = le32(bmp, 14);
    const qint32 width = qint32(le32(bmp, 18));
    const qint32 height = qint32(le32(bmp, 22));
    const int bits = le16(bmp, 28);
    if (infoSize < 40 || le16(bmp, 26) != 1 || le32(bmp, 30) != 0 || (bits != 4 && bits != 8) || width <= 0
        || width > 4096 || height == 0 || height > 4096 || height < -4096)
        return {};
    const quint32 tableSize = le32(bmp, 46) ? le32(bmp, 46) : 1u << bits;
    const qsizetype tableAt = FileHeader + infoSize;
    const int rows = qAbs(height);
    const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4;
    if (tableSize > (1u << bits) || tableAt + qsizetype(tableSize) * 4 > pixelsAt
        || qsizetype(pixelsAt) + stride * rows > bmp.size())
        return {};
    QImage image(width, rows, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (quint32 i = 0; i < tableSize; ++i) {
        const auto *c = reinterpret_cast<const uchar *>(bmp.constData()) + tableAt + i * 4;
        colours.append(qRgb(c[2], c[1], c[0]));
    }
    image.setColorTable(colours);
    for (int y = 0; y < rows; ++y) {
        // Rows are stored from the bottom up unless the height is negative.
        const auto *in = reinterpret_cast<const uchar *>(bmp.constData()) + pixelsAt
                         + stride * (height > 0 ? rows - 1 - y : y);
        uchar *out = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint index = bits == 8 ? in[x] : (x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4);
            if (index >= tableSize)
                return {};
            out[x] = uchar(index);
        }
    }
    return image;
}

} // namespace

QPixmap fromResource(const QString &path)
{
    const bool xpm = path.endsWith(QLatin1String(".xpm"));
    if (!xpm && !path.endsWith(QLatin1String(".bmp")))
        return QPixmap(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (!xpm) {
        const QByteArray bmp = file.readAll();
        const QImage image = paletteBitmap(bmp);
        return image.isNull() ? QPixmap::fromImage(QImage::fromData(bmp, "BMP")) : QPixmap::fromImage(image);
    }
    const QList<QByteArray> strings = xpmStrings(file.readAll());
    QList<const char *> lines;
    for (const QByteArray &line : strings)
        lines.append(line.constData());
    lines.append(nullptr);
    return QPixmap::fromImage(QImage(lines.constData()));
}

QIcon iconFromStrip(const QPixmap &strip)
{
    if (strip.isNull())
        return {};
    if (strip.width() <= strip.height())
        return QIcon(withTransparentKey(strip));
    // Each half takes its transparent colour from its own bottom-left pixel. A strip 33 pixels
    // wide gives two halves of 16, and the last column is dropped.
    const int width = strip.width() / 2;
    QIcon icon;
    icon.addPixmap(withTransparentKey(strip.copy(0, 0, width, strip.height())), QIcon::Normal);
    icon.addPixmap(withTransparentKey(strip.copy(width, 0, width, strip.height())), QIcon::Disabled);
    return icon;
}

} // namespace pictures
