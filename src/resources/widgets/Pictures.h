// The pictures compiled into the program, all through the Qt resource
// system of this library: the navigator's glyph bitmaps as
// ":/glyphs/BN_<NAME>.bmp" and the entry form's button pictures as
// ":/entry/pictures/<name>.xpm". GUI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace pictures {

// The picture at a resource path; a null picture when there is none. An
// XPM picture is read as the C array it is written as, and a Windows
// bitmap of 4 or 8 bits a pixel (the glyphs) by a reader of its own: the
// image reader would first load its format plug-ins (and their libraries),
// which costs a program's start-up (bench/startup) milliseconds.
QPixmap fromResource(const QString &path);

// A picture as an icon. One wider than high is a strip of two pictures
// side by side, the normal one and then the disabled one; each becomes
// that state of the icon. The colour of a picture's bottom-left pixel is
// transparent, as in the platform's glyph bitmaps. A null icon for a null
// picture.
QIcon iconFromStrip(const QPixmap &strip);

} // namespace pictures
