/*
 * Looks up a picture by name in a fixed table of compiled-in XPM images and builds an icon from
 * it, cutting a wide image into a normal and a disabled half.
 */
#include "entry/WindowPictures.h"

#include <QPixmap>

#include <cstring>

// The pictures are XPM images, which are C arrays.
#include "add.xpm"
#include "clear.xpm"
#include "delete.xpm"
#include "deleteall.xpm"
#include "exit.xpm"
#include "first.xpm"
#include "help.xpm"
#include "last.xpm"
#include "load.xpm"
#include "next.xpm"
#include "print.xpm"
#include "prior.xpm"
#include "save.xpm"

namespace entrywindow {

QIcon picture(const char *name)
{
    struct Entry {
        const char *name;
        const char *const *xpm;
    };
    static const Entry pictures[] = {
        {"clear", xpm_clear}, {"load", xpm_load},   {"save", xpm_save},       {"print", xpm_print},
        {"help", xpm_help},   {"exit", xpm_exit},   {"first", xpm_first},     {"prior", xpm_prior},
        {"next", xpm_next},   {"last", xpm_last},   {"add", xpm_add},         {"delete", xpm_delete},
        {"deleteall", xpm_deleteall},
    };
    for (const Entry &e : pictures) {
        // The match is exact and case-sensitive; name must not be null, since strcmp reads it.
        if (std::strcmp(e.name, name) != 0)
            continue;
        const QPixmap pixmap(e.xpm);
        if (pixmap.width() <= pixmap.height())
            return QIcon(pixmap);
        // Two states side by side: normal, then disabled.
        QIcon icon;
        // A 32x16 image gives columns 0-15 as normal and 16-31 as disabled; an odd width loses its
        // last column.
        const int half = pixmap.width() / 2;
        icon.addPixmap(pixmap.copy(0, 0, half, pixmap.height()), QIcon::Normal);
        icon.addPixmap(pixmap.copy(half, 0, half, pixmap.height()), QIcon::Disabled);
        return icon;
    }
    // An unknown name yields a null icon.
    return {};
}

} // namespace entrywindow
