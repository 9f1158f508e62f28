/*
 * Keeps a label's colour and transparency apart: the colour goes into the palette, auto-fill
 * decides whether it is painted.
 */
#include "controls/widgets/Zt3HCtrls.h"

TZCustomLabel::TZCustomLabel(QWidget *parent) : QLabel(parent), Component(this, nullptr) {}

TZCustomLabel::TZCustomLabel(Component *owner, QWidget *parent) : QLabel(parent), Component(this, owner) {}

void TZCustomLabel::setColor(TColor color)
{
    m_color = color;
    applyBackgroundColor(this, color);
    // applyBackgroundColor turns auto-fill on for a label, so transparency is put back after it.
    setAutoFillBackground(!m_transparent);
}

void TZCustomLabel::setTransparent(bool on)
{
    m_transparent = on;
    setAutoFillBackground(!on);
}
