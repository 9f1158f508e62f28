#include "resources/widgets/WindowPictures.h"

#include "resources/widgets/Pictures.h"

namespace pictures {

QIcon button(const char *name)
{
    return iconFromStrip(fromResource(QStringLiteral(":/entry/pictures/%1.xpm").arg(QLatin1String(name))));
}

} // namespace pictures
