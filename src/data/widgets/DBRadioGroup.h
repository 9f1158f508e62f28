// The data-aware radio group: a framed group of radio buttons, one per
// entry of Items (the captions). Each button stands for a value: its entry
// of Values, or its caption when Values has no (or an empty) entry for it.
// The button whose value equals the field's text (exactly) is checked; none
// is checked when no value matches or the field is null. Writing puts the
// checked button's value into the field as edit text, or clears the field
// when none is checked. The focus is on the buttons, whose parent is the
// group (DBControl::of finds the group from a button). See DBControl.
// GUI thread only.
#pragma once

#include "platform/Component.h"
#include "data/DataSource.h"
#include "data/widgets/DBControl.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class DBRadioGroup : public QGroupBox, public Component, public DBControl {
    Q_OBJECT
    Q_PROPERTY(DataSource *DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataSourceName READ DataSourceName WRITE setDataSourceName)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(QStringList Values READ Values WRITE setValues)
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    DBRadioGroup(Component *owner, QWidget *parent);

    const QStringList &Items() const { return m_items; }
    void setItems(const QStringList &captions);
    const QStringList &Values() const { return m_values; }
    void setValues(const QStringList &values);

    // The checked button's index, -1 when none is checked.
    int ItemIndex() const;
    // The checked button's value; empty when none is checked.
    QString Value() const;
    // The value button `index` stands for.
    QString valueOf(int index) const;
    QRadioButton *button(int index) const { return m_buttons.value(index); }

protected:
    void Loaded() override { bindNamedDataSource(this); }
    void showField(Field *field) override;
    void writeField(Field *field) override;

private:
    class Button;
    friend class Button;

    void init();
    void check(int index);

    QStringList m_items;
    QStringList m_values;
    QButtonGroup *m_group = nullptr;
    QList<QRadioButton *> m_buttons;
};
