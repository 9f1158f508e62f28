/*
 * Loads pictures from resource paths and turns glyph strips into icons with a normal and a
 * disabled state. XPM files are cut into their quoted strings and given to QImage directly; other
 * formats go through QPixmap's own loading. A failed load gives a null pixmap, which
 * iconFromStrip() passes on as a null icon.
 */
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

} // namespace

QPixmap fromResource(const QString &path)
{
    if (!path.endsWith(QLatin1String(".xpm")))
        return QPixmap(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> strings = xpmStrings(file.readAll());
    QList<const char *> lines;
    // The pointers lead into the byte arrays of strings, which must therefore outlive the QImage
    // construction below.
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
