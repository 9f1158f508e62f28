// A field of a dataset: one column of its current record, with its name,
// data type, size and flags, and its value as a QVariant, as text and as
// the usual types. A field is a component: its owner frees it (a form for
// persistent fields, the dataset for the fields it makes by default), and
// its component name is apart from its field name.
//
// Values are kept in one form per data type: QString for strings and BCD
// (the exact decimal text), a whole number for small integers, integers,
// words and large integers (int when written through the field; as the
// database gave it when fetched, qlonglong from SQLite), bool, double for
// floats and currency, QDate, QTime, QDateTime, QByteArray for blobs.
// Writing converts to that form and raises EConvertError for a value that
// does not fit (out of range for the type, not a number, no such date).
// GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataTypes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;

class Field : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(bool Required READ Required WRITE setRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit Field(Component *owner = nullptr, FieldType dataType = ftUnknown);
    ~Field() override;

    // Adds the field to a dataset's Fields (and takes it from the one it
    // was on, which must be closed). An open dataset takes a data field of
    // a column its cursor delivers and binds it at once; a calculated field
    // or an unknown column raises EDatabaseError there.
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

    const QString &FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    FieldType DataType() const { return m_dataType; }
    void setDataType(FieldType type);
    FieldKind fieldKind() const { return m_kind; }
    void setFieldKind(FieldKind kind);
    int Size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool Required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isKey() const { return m_key; }
    void setKey(bool on) { m_key = on; }
    // 1-based position of the field's column in the record while the
    // dataset is open; 0 for a calculated field or a closed dataset.
    int FieldNo() const { return m_fieldNo; }
    // Position in the dataset's Fields.
    int Index() const;
    // Writable now: not read-only, a data field of a dataset that can be
    // modified (or a calculated field while OnCalcFields runs).
    bool CanModify() const;

    QVariant value() const;
    void setValue(const QVariant &value);
    bool isNull() const;
    void Clear() { setValue(QVariant()); }
    // The value before the current edit (the original value of a record
    // changed since it was fetched, for a client dataset).
    QVariant OldValue() const;

    QString asString() const;
    void setAsString(const QString &text) { setEditText(text); }
    int asInteger() const;
    qlonglong asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    void setAsInteger(int value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }

    // The value as shown (blobs as "(BLOB)") and as edited; setting the
    // edit text parses it for the data type, an empty text clears the field.
    QString text() const;
    QString displayText() const { return text(); }
    QString editText() const { return asString(); }
    void setEditText(const QString &text);
    void setText(const QString &text) { setEditText(text); }

    // Fired only when assigned: OnValidate before a new value is stored (it
    // may raise to refuse it), OnChange after.
    std::function<void(Field *)> OnValidate;
    std::function<void(Field *)> OnChange;

    // The stored form of `value` for `type`; EConvertError naming `field`
    // when it does not fit. Null stays null.
    static QVariant convert(FieldType type, const QVariant &value, const QString &field);
    // The text of a stored value as asString gives it.
    static QString valueText(FieldType type, const QVariant &value);

private:
    friend class DataSet;
    void checkNotOpen() const;

    DataSet *m_dataSet = nullptr;
    QString m_fieldName;
    FieldType m_dataType;
    FieldKind m_kind = fkData;
    int m_size = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_key = false;
    int m_fieldNo = 0;      // set by the dataset at open
    int m_calcIndex = -1;   // slot in the calculated values, set at open
    bool m_defaultField = false;  // made by the dataset at open, freed at close
};
