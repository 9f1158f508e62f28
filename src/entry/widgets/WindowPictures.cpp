/*
 * Loads a button's icon from the XPM compiled into the resources under its name.
 */
#include "entry/widgets/WindowPictures.h"

#include "resources/widgets/Pictures.h"

namespace entrywindow {

QIcon picture(const char *name)
{
    return pictures::iconFromStrip(pictures::fromResource(QStringLiteral(":/entry/pictures/%1.xpm").arg(QLatin1String(name))));
}

} // namespace entrywindow
