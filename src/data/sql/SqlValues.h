// Values between the SQL provider and the database: what a value read from
// Qt SQL (or straight from SQLite) becomes in the form its field keeps, and
// what a value becomes to be bound. SQLite keeps dates and times as text
// and Booleans as numbers; PostgreSQL's driver gives and takes them typed.
#pragma once

#include "data/DataTypes.h"

#include <QDate>
#include <QVariant>

namespace sqlvalues {

// "yyyy-MM-dd" at the start of `text` (its first 10 characters), the form
// SQLite's date functions write; an invalid date otherwise.
template <typename Char>
QDate isoDate(const Char *text)
{
    const auto digit = [text](int i) { return unsigned(text[i]) - unsigned('0'); };
    if (text[4] != '-' || text[7] != '-')
        return QDate();
    const unsigned d[8] = {digit(0), digit(1), digit(2), digit(3), digit(5), digit(6), digit(8), digit(9)};
    for (unsigned x : d)
        if (x > 9)
            return QDate();
    const unsigned y = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
    const unsigned m = d[4] * 10 + d[5];
    const unsigned day = d[6] * 10 + d[7];
    if (y < 1 || m < 1 || m > 12 || day < 1)
        return QDate();
    // The Gregorian day number without QDate's general calendar code; the
    // year is 1 to 9999 here, where both agree: the days of the years
    // before (day 1721426 is 0001-01-01), of the months before, the day.
    static constexpr unsigned before[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    const bool leap = (y & 3) == 0 && (y % 100 != 0 || y % 400 == 0);
    if (day > before[m + 1] - before[m] + ((m == 2 && leap) ? 1 : 0))
        return QDate();
    const unsigned y1 = y - 1;
    return QDate::fromJulianDay(
        qint64(1721425 + 365 * y1 + y1 / 4 - y1 / 100 + y1 / 400 + before[m] + ((m > 2 && leap) ? 1 : 0) + day));
}

// Writes `d` as "yyyy-MM-dd" (10 characters) and returns true when its year
// is 1 to 9999, the years that form covers.
template <typename Char>
bool writeIsoDate(const QDate &d, Char *out)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return false;
    const int parts[3][2] = {{y, 4}, {m, 2}, {day, 2}};
    int at = 0;
    for (const auto &[value, digits] : parts) {
        int v = value;
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            out[at + i] = Char('0' + v % 10);
        at += digits;
        if (at < 10)
            out[at++] = Char('-');
    }
    return true;
}

// A value as the database gave it, in the form a field of `type` keeps;
// text that is no date (or time, ...) stays as it is.
QVariant fromDatabase(FieldType type, QVariant &&value);
// Whether fromDatabase may convert a value of `type` (dates, times,
// Booleans, decimals); every other type's value is kept as it came.
constexpr bool convertsFromDatabase(FieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftBoolean || type == ftBCD;
}

// A value to bind: on SQLite dates and times as text in its own format,
// Booleans as 0 and 1.
QVariant toDatabase(bool postgres, const QVariant &value);

} // namespace sqlvalues
