// The styled label in three layers (custom, core with its "StyleLink",
// published). GUI thread only.
#pragma once

#include "controls/widgets/StyleLinked.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "platform/Component.h"

#include <QLabel>

class TZCustomLabel : public QLabel, public Component {
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
public:
    explicit TZCustomLabel(QWidget *parent = nullptr);
    TZCustomLabel(Component *owner, QWidget *parent);

    TColor Color() const { return m_color; }
    // The background colour; a transparent label keeps it without painting it.
    void setColor(TColor color);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

private:
    TColor m_color = clBtnFace;
    bool m_transparent = false;
};

class TZCoreLabel : public StyleLinked<TZCustomLabel> {
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE setStyleLink)
    Q_PROPERTY(StyleTypes::TControlType ControlType READ ControlType WRITE setControlType)
public:
    using StyleLinked::StyleLinked;
};

class TZLabel : public TZCoreLabel {
    Q_OBJECT
public:
    using TZCoreLabel::TZCoreLabel;
};
