#include "data/widgets/DBCheckBox.h"

#include "data/Field.h"

#include <QKeyEvent>

namespace {

bool matches(const QString &values, const QString &text)
{
    const QStringList items = values.split(QLatin1Char(';'));
    for (const QString &item : items)
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString firstOf(const QString &values)
{
    return values.section(QLatin1Char(';'), 0, 0);
}

} // namespace

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), Component(this, nullptr), DBControl(this) {}

DBCheckBox::DBCheckBox(Component *owner, QWidget *parent)
    : QCheckBox(parent), Component(this, owner), DBControl(this)
{
}

void DBCheckBox::setValueChecked(const QString &values)
{
    m_valueChecked = values;
    refresh();
}

void DBCheckBox::setValueUnchecked(const QString &values)
{
    m_valueUnchecked = values;
    refresh();
}

Qt::CheckState DBCheckBox::stateOf(const Field *field) const
{
    if (!field)
        return Qt::Unchecked;
    if (field->isNull())
        return Qt::PartiallyChecked;
    if (field->DataType() == ftBoolean)
        return field->asBoolean() ? Qt::Checked : Qt::Unchecked;
    const QString text = field->text();
    if (matches(m_valueChecked, text))
        return Qt::Checked;
    if (matches(m_valueUnchecked, text))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

void DBCheckBox::showField(Field *field)
{
    setCheckState(stateOf(field));  // greyed makes the box tristate by itself
}

void DBCheckBox::writeField(Field *field)
{
    switch (checkState()) {
    case Qt::PartiallyChecked:
        field->Clear();
        break;
    case Qt::Checked:
    case Qt::Unchecked: {
        const bool on = checkState() == Qt::Checked;
        if (field->DataType() == ftBoolean)
            field->setValue(on);
        else
            field->setEditText(firstOf(on ? m_valueChecked : m_valueUnchecked));
        break;
    }
    }
}

void DBCheckBox::nextCheckState()
{
    if (!beginChange())
        return;
    Qt::CheckState next = Qt::Checked;
    if (checkState() == Qt::Checked)
        next = Qt::Unchecked;
    else if (checkState() == Qt::Unchecked && m_allowGrayed)
        next = Qt::PartiallyChecked;
    setCheckState(next);
    changed();
}

void DBCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (escape(event))
        return;
    QCheckBox::keyPressEvent(event);
}

void DBCheckBox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    leave(event);
}
