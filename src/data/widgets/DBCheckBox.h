// The data-aware check box. A Boolean field is checked when true. Any
// other field is checked when its text is one of ValueChecked, unchecked
// when it is one of ValueUnchecked (";"-separated alternatives, letter
// case ignored; the first one is what the box writes), and greyed when it
// is null or neither. Greyed writes null. A click (or Space) toggles
// unchecked -> checked -> unchecked, or with AllowGrayed unchecked ->
// greyed -> checked -> unchecked. See DBControl. GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataSource.h"
#include "data/widgets/DBControl.h"

#include <QCheckBox>

class DBCheckBox : public QCheckBox, public Component, public DBControl {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE setAllowGrayed)
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    DBCheckBox(Component *owner, QWidget *parent);

    // Default "True" and "False".
    const QString &ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &values);
    const QString &ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &values);
    // The user may grey the box (write null); the field's null shows greyed
    // either way.
    bool AllowGrayed() const { return m_allowGrayed; }
    void setAllowGrayed(bool on) { m_allowGrayed = on; }

    // The state a field value is shown as (nullptr: unchecked).
    Qt::CheckState stateOf(const Field *field) const;

protected:
    void Loaded() override { bindNamedDataSource(this); }
    void showField(Field *field) override;
    void writeField(Field *field) override;
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_allowGrayed = false;
};
