#include "platform/widgets/WindowFonts.h"

#include "resources/Messages.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QWidget>

namespace fonts {

void installFontSubstitutions()
{
    // "System" is the Windows system face, which a Traditional Chinese
    // Windows draws in its Ming face too. Unmapped it would fall back to
    // some Latin face and load a second font file for the base form's font.
    const QStringList windowsFaces{msg(Msg::MingFace), msg(Msg::NewMingFace), QStringLiteral("MingLiU"),
                                   QStringLiteral("PMingLiU"), QStringLiteral("System")};
    for (const QString &face : windowsFaces) {
        // insertSubstitution appends; keep the list free of duplicates (it
        // holds the names in lower case).
        if (!QFont::substitutes(face).contains(QLatin1String(MingFace), Qt::CaseInsensitive))
            QFont::insertSubstitution(face, QLatin1String(MingFace));
    }
}

void preferUnhintedText()
{
    // Widget fonts take every attribute they do not set from the
    // application's font, so this reaches every form's fonts.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

void setPixelFont(QWidget *widget, const QString &family, int pixels)
{
    QFont font = widget->font();
    font.setFamilies({family});
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace fonts
