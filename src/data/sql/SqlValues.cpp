#include "data/sql/SqlValues.h"

#include "platform/Exceptions.h"
#include "data/Field.h"

#include <QDateTime>
#include <QTime>

namespace sqlvalues {

namespace {

QString timeText(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// Text in one of the forms SQLite's date and time functions read (and
// the resolver's julianday() comparison finds again): "yyyy-MM-dd",
// optionally followed by " HH:mm", ":ss" and a fraction ("T" for the
// blank too), or a time "HH:mm" with ":ss" and a fraction.
bool sqliteMoment(const QString &text)
{
    static constexpr char dateTime[] = "dddd-dd-dd dd:dd:dd";
    const auto matches = [&text](const char *pattern, qsizetype from, qsizetype length) {
        for (qsizetype i = 0; i < length; ++i) {
            const QChar c = text.at(from + i);
            const char p = pattern[i];
            if (p == 'd' ? !c.isDigit() || c.unicode() > '9'
                         : (p == ' ' ? c != u' ' && c != u'T' : c != QLatin1Char(p)))
                return false;
        }
        return true;
    };
    const qsizetype n = text.size();
    const auto fractionFrom = [&text, n](qsizetype at) {
        if (at == n)
            return true;
        if (text.at(at) != u'.' || at + 1 == n)
            return false;
        for (qsizetype i = at + 1; i < n; ++i)
            if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
                return false;
        return true;
    };
    if (n >= 10 && matches(dateTime, 0, 10)) {
        if (n == 10)
            return true;
        if (n == 16)
            return matches(dateTime + 10, 10, 6);
        return n >= 19 && matches(dateTime + 10, 10, 9) && fractionFrom(19);
    }
    if (n == 5)
        return matches(dateTime + 11, 0, 5);
    return n >= 8 && matches(dateTime + 11, 0, 8) && fractionFrom(8);
}

} // namespace

QVariant fromDatabase(FieldType type, QVariant &&value)
{
    switch (type) {
    case ftDate:
        if (value.typeId() == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(value.constData());
            if (text.size() == 10) {
                const QDate d = isoDate(text.utf16());
                if (d.isValid())
                    return d;
            }
        }
        [[fallthrough]];
    case ftTime:
    case ftDateTime:
    case ftBoolean:
    case ftBCD:
        if (value.isNull() || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime
            || value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::Bool)
            return std::move(value);
        // A date or time in a text SQLite cannot read as one (2024/01/05)
        // stays the text it is: a changed row is found again by its
        // original value in the form it was read in, which a date written
        // back in SQLite's own form would not match.
        if (type != ftBoolean && type != ftBCD && value.typeId() == QMetaType::QString
            && !sqliteMoment(*static_cast<const QString *>(value.constData())))
            return std::move(value);
        try {
            return Field::convert(type, value, QString());
        } catch (const EConvertError &) {
            return std::move(value);  // text that is no date: shown as it is
        }
    default:
        return std::move(value);
    }
}

QVariant toDatabase(bool postgres, const QVariant &value)
{
    if (postgres || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        QString text(10, Qt::Uninitialized);
        if (writeIsoDate(value.toDate(), text.data()))
            return text;
        return value.toDate().toString(Qt::ISODate);
    }
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time());
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

} // namespace sqlvalues
