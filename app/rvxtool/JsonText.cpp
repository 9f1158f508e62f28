/*
 * Writes each string straight into the output array: the array is enlarged for the worst case,
 * filled through a raw pointer, then cut to the bytes used. Each UTF-16 unit picks its branch by
 * value, and a surrogate pair takes two units at once.
 */
#include "JsonText.h"

#include <QChar>

namespace rvxtool::json {
namespace {

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

char *escapeUnit(char *d, char16_t u)
{
    *d++ = '\\';
    *d++ = 'u';
    *d++ = hexDigit((u >> 12) & 0xF);
    *d++ = hexDigit((u >> 8) & 0xF);
    *d++ = hexDigit((u >> 4) & 0xF);
    *d++ = hexDigit(u & 0xF);
    return d;
}

} // namespace

void appendString(QByteArray &out, QStringView text)
{
    // Room for the longest form, six bytes for each UTF-16 unit, written
    // through a pointer and cut back to what was written; the array grows
    // geometrically, so appending many strings stays linear.
    const qsizetype start = out.size();
    // Two quotes plus six bytes a unit: a text of 3 units reserves 20 bytes. A branch that wrote
    // more than six bytes for a unit would run past the end.
    out.resize(start + 2 + 6 * text.size());
    // Taken after the resize, which may move the array's data.
    char *d = out.data() + start;
    *d++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                *d++ = char(u);
                continue;
            }
            *d++ = '\\';
            switch (u) {
            case u'"': *d++ = '"'; break;
            case u'\\': *d++ = '\\'; break;
            case u'\b': *d++ = 'b'; break;
            case u'\f': *d++ = 'f'; break;
            case u'\n': *d++ = 'n'; break;
            case u'\r': *d++ = 'r'; break;
            case u'\t': *d++ = 't'; break;
            default:
                *d++ = 'u';
                *d++ = '0';
                *d++ = '0';
                *d++ = hexDigit(u >> 4);
                *d++ = hexDigit(u & 0xF);
            }
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            // D83D and DE00 join to U+1F600, written as F0 9F 98 80: four bytes where twelve were
            // reserved.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else {
            d = escapeUnit(d, u);
        }
    }
    *d++ = '"';
    out.truncate(d - out.constData());
}

} // namespace rvxtool::json
