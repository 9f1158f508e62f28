#include "data/Field.h"

#include "platform/Exceptions.h"
#include "data/DataSet.h"
#include "resources/Messages.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace {

[[noreturn]] void invalid(const QVariant &value, const QString &field)
{
    throw EConvertError(msg(Msg::InvalidValue).arg(value.toString(), field));
}

qlonglong toWhole(const QVariant &value, const QString &field)
{
    bool ok = false;
    qlonglong n = 0;
    switch (value.typeId()) {
    case QMetaType::QString: n = value.toString().trimmed().toLongLong(&ok); break;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = value.toDouble();
        ok = d == double(qlonglong(d));
        n = qlonglong(d);
        break;
    }
    case QMetaType::Bool: n = value.toBool() ? 1 : 0; ok = true; break;
    default: n = value.toLongLong(&ok); break;
    }
    if (!ok)
        invalid(value, field);
    return n;
}

double toReal(const QVariant &value, const QString &field)
{
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (!ok)
        invalid(value, field);
    return d;
}

bool toBool(const QVariant &value, const QString &field)
{
    if (value.typeId() != QMetaType::QString)
        return value.toBool();
    const QString t = value.toString().trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1")
        return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0")
        return false;
    invalid(value, field);
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    return d;
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:mm"));
    return time;
}

QDateTime parseDateTime(const QString &text)
{
    QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid() && t.size() > 10 && t.at(10) == u' ')
        dt = QDateTime::fromString(t.replace(10, 1, u'T'), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = parseDate(t);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QString decimalText(const QVariant &value, const QString &field)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (!decimal.match(t).hasMatch())
            invalid(value, field);
        return t;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        invalid(value, field);
    return QString::number(n);
}

QString timeText(const QTime &t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

Field::Field(Component *owner, FieldType dataType) : Component(this, owner), m_dataType(dataType) {}

Field::~Field()
{
    Destroying();
    if (m_dataSet)
        m_dataSet->removeField(this);
}

void Field::checkNotOpen() const
{
    if (m_dataSet && m_dataSet->Active())
        throw EDatabaseError(msg(Msg::DataSetOpen));
}

void Field::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    checkNotOpen();
    if (m_dataSet)
        m_dataSet->removeField(this);
    if (dataSet)
        dataSet->addField(this);
}

void Field::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    checkNotOpen();
    if (m_dataSet) {
        Field *other = m_dataSet->FindField(name);
        if (other && other != this)
            throw EDatabaseError(msg(Msg::DuplicateFieldName).arg(name));
    }
    m_fieldName = name;
}

void Field::setDataType(FieldType type)
{
    checkNotOpen();
    m_dataType = type;
}

void Field::setFieldKind(FieldKind kind)
{
    checkNotOpen();
    m_kind = kind;
}

int Field::Index() const
{
    return m_dataSet ? int(m_dataSet->Fields().indexOf(const_cast<Field *>(this))) : -1;
}

bool Field::CanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    if (m_kind == fkCalculated)
        return m_dataSet->State() == dsCalcFields;
    return m_dataSet->CanModify();
}

QVariant Field::value() const
{
    return m_dataSet ? m_dataSet->fieldData(this) : QVariant();
}

void Field::setValue(const QVariant &value)
{
    if (!m_dataSet)
        throw EDatabaseError(msg(Msg::DataSetClosed));
    m_dataSet->setFieldData(this, value);
}

bool Field::isNull() const
{
    return value().isNull();
}

QVariant Field::OldValue() const
{
    return m_dataSet ? m_dataSet->oldFieldData(this) : QVariant();
}

QString Field::asString() const
{
    return valueText(m_dataType, value());
}

int Field::asInteger() const
{
    const QVariant v = value();
    return v.isNull() ? 0 : int(toWhole(v, m_fieldName));
}

qlonglong Field::asLargeInt() const
{
    const QVariant v = value();
    return v.isNull() ? 0 : toWhole(v, m_fieldName);
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.isNull() ? 0.0 : toReal(v, m_fieldName);
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return v.isNull() ? false : toBool(v, m_fieldName);
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString)
        return parseDateTime(v.toString());
    return v.toDateTime();
}

QString Field::text() const
{
    if (m_dataType == ftBlob || m_dataType == ftMemo) {
        const bool empty = isNull() || value().toByteArray().isEmpty();
        const QString name = m_dataType == ftBlob ? QStringLiteral("BLOB") : QStringLiteral("MEMO");
        return QLatin1Char('(') + (empty ? name.toLower() : name) + QLatin1Char(')');
    }
    return asString();
}

void Field::setEditText(const QString &text)
{
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

QVariant Field::convert(FieldType type, const QVariant &value, const QString &field)
{
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ftUnknown:
        return value;
    case ftString:
    case ftMemo:
        return value.typeId() == QMetaType::QString ? value : QVariant(value.toString());
    case ftSmallint: {
        const qlonglong n = toWhole(value, field);
        if (n < -32768 || n > 32767)
            invalid(value, field);
        return int(n);
    }
    case ftWord: {
        const qlonglong n = toWhole(value, field);
        if (n < 0 || n > 65535)
            invalid(value, field);
        return int(n);
    }
    case ftInteger: {
        const qlonglong n = toWhole(value, field);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            invalid(value, field);
        return int(n);
    }
    case ftLargeint:
        return toWhole(value, field);
    case ftBoolean:
        return toBool(value, field);
    case ftFloat:
    case ftCurrency:
        return toReal(value, field);
    case ftBCD:
        return decimalText(value, field);
    case ftDate: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString)
            d = parseDate(value.toString());
        if (!d.isValid())
            invalid(value, field);
        return d;
    }
    case ftTime: {
        QTime t;
        if (value.typeId() == QMetaType::QTime)
            t = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime().time();
        else if (value.typeId() == QMetaType::QString)
            t = parseTime(value.toString());
        if (!t.isValid())
            invalid(value, field);
        return t;
    }
    case ftDateTime: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else if (value.typeId() == QMetaType::QString)
            dt = parseDateTime(value.toString());
        if (!dt.isValid())
            invalid(value, field);
        return dt;
    }
    case ftBlob:
        return value.typeId() == QMetaType::QString ? QVariant(value.toString().toUtf8())
                                                    : QVariant(value.toByteArray());
    }
    return value;
}

QString Field::valueText(FieldType type, const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time());
    }
    case QMetaType::QByteArray:
        return type == ftMemo ? QString::fromUtf8(value.toByteArray()) : QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}
