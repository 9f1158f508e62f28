#include "data/widgets/DBRadioGroup.h"

#include "data/Field.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// A button of the group: a click (or an arrow key, which clicks the next
// button) first asks the group to start editing; Escape and leaving the
// group act for the group.
class DBRadioGroup::Button : public QRadioButton {
public:
    Button(const QString &caption, DBRadioGroup *group) : QRadioButton(caption, group), m_owner(group) {}

protected:
    void nextCheckState() override
    {
        // The exclusive group unchecks the button that was checked this
        // way: that is no change of its own (the other button's is).
        if (isChecked()) {
            QRadioButton::nextCheckState();
            return;
        }
        if (!m_owner->beginChange())
            return;
        QRadioButton::nextCheckState();
        m_owner->changed();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_owner->escape(event))
            return;
        QRadioButton::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QRadioButton::focusOutEvent(event);
        const QWidget *next = QApplication::focusWidget();
        if (!next || next->parentWidget() != m_owner)  // not to another button of the group
            m_owner->leave(event);
    }

private:
    DBRadioGroup *m_owner;
};

DBRadioGroup::DBRadioGroup(QWidget *parent) : QGroupBox(parent), Component(this, nullptr), DBControl(this)
{
    init();
}

DBRadioGroup::DBRadioGroup(Component *owner, QWidget *parent)
    : QGroupBox(parent), Component(this, owner), DBControl(this)
{
    init();
}

void DBRadioGroup::init()
{
    m_group = new QButtonGroup(this);
    new QVBoxLayout(this);
    m_link.OnFocusControl = [this] {
        QRadioButton *target = m_buttons.value(std::max(ItemIndex(), 0));
        if (target && target->isEnabled() && target->isVisible())
            target->setFocus(Qt::OtherFocusReason);
    };
}

void DBRadioGroup::setItems(const QStringList &captions)
{
    if (captions == m_items)
        return;
    m_items = captions;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new Button(m_items.at(i), this);
        m_group->addButton(b, i);
        layout()->addWidget(b);
        m_buttons.append(b);
    }
    refresh();
}

void DBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    refresh();
}

int DBRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

QString DBRadioGroup::Value() const
{
    const int index = ItemIndex();
    return index >= 0 ? valueOf(index) : QString();
}

QString DBRadioGroup::valueOf(int index) const
{
    const QString value = m_values.value(index);
    return value.isEmpty() ? m_items.value(index) : value;
}

void DBRadioGroup::check(int index)
{
    if (index == ItemIndex())
        return;
    if (index >= 0) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is wanted here.
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group->setExclusive(true);
}

void DBRadioGroup::showField(Field *field)
{
    int index = -1;
    if (field && !field->isNull()) {
        const QString text = field->text();
        for (int i = 0; i < m_items.size() && index < 0; ++i)
            if (valueOf(i) == text)
                index = i;
    }
    check(index);
}

void DBRadioGroup::writeField(Field *field)
{
    const int index = ItemIndex();
    if (index >= 0)
        field->setEditText(valueOf(index));
    else
        field->Clear();
}
