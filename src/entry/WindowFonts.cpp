/*
 * Redirects requests for the Windows Ming faces to MingFace for the whole application, and changes
 * the family and pixel size of a single widget's font.
 */
#include "entry/WindowFonts.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace entrywindow {

void installFontSubstitutions()
{
    const QStringList windowsFaces{QStringLiteral("細明體"), QStringLiteral("新細明體"),
                                   QStringLiteral("MingLiU"), QStringLiteral("PMingLiU")};
    for (const QString &face : windowsFaces) {
        // insertSubstitution appends; keep the list free of duplicates.
        if (!QFont::substitutes(face).contains(QLatin1String(MingFace)))
            QFont::insertSubstitution(face, QLatin1String(MingFace));
    }
}

void setPixelFont(QWidget *widget, const QString &family, int pixels)
{
    QFont font = widget->font();
    font.setFamilies({family});
    // A pixel size replaces any point size, so the height does not vary with screen DPI.
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace entrywindow
