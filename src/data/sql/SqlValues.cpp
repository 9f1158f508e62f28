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
