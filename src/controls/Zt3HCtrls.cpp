/*
 * Labels in two layers: the custom one holds a background colour that transparency can hide, the
 * core one owns a style link.
 */
#include "controls/Zt3HCtrls.h"

#include "controls/Zt3Ctrls.h"

TZCustomLabel::TZCustomLabel(QWidget *parent) : QLabel(parent), Component(this, nullptr) {}

TZCustomLabel::TZCustomLabel(Component *owner, QWidget *parent) : QLabel(parent), Component(this, owner) {}

void TZCustomLabel::setColor(TColor color)
{
    m_color = color;
    applyBackgroundColor(this, color);
    // The colour is stored and applied even while transparent; only the fill is held back, so
    // setTransparent(false) brings it out.
    setAutoFillBackground(!m_transparent);
}

void TZCustomLabel::setTransparent(bool on)
{
    m_transparent = on;
    setAutoFillBackground(!on);
}

TZCoreLabel::TZCoreLabel(QWidget *parent) : TZCustomLabel(parent), m_styleLink(std::make_unique<TStyleLink>(this)) {}

TZCoreLabel::TZCoreLabel(Component *owner, QWidget *parent)
    : TZCustomLabel(owner, parent), m_styleLink(std::make_unique<TStyleLink>(this))
{
}

TZCoreLabel::~TZCoreLabel()
{
    // The label is marked as being destroyed before its link goes.
    Destroying();
    m_styleLink.reset();
}

void TZCoreLabel::Notification(Component *component, Operation operation)
{
    TZCustomLabel::Notification(component, operation);
    unbindRemovedSet(m_styleLink.get(), component, operation);
}
