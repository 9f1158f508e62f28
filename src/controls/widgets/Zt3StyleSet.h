// Role styles: a style set holds one font and background colour per role
// (TStyleCont), and each styled control owns a link (TStyleLink) that copies
// the style of its role into the control's "Color" and "Font" properties
// whenever it is bound, its role changes or a style of its set changes.
// GUI thread only.
#pragma once

#include "platform/Colors.h"
#include "platform/Component.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

// The palette role that stands for a system colour index (clWindow -> Base,
// clBtnFace -> Button, clInfoBk -> ToolTipBase, ...); Window for an index
// without a counterpart.
QPalette::ColorRole systemColorRole(int index);
// The colour a value stands for; a system colour is read from the
// application's palette (active group).
QColor colorFromValue(TColor value);
// The fixed colour value 0x00BBGGRR of a colour (alpha dropped).
TColor valueFromColor(const QColor &color);
// Paints a widget's background in a colour value: the role that widget kind
// draws its background with (Base for edits and combo boxes, Window with
// auto-fill for labels and panels). A system colour follows later changes
// of the application's palette.
class QWidget;
void applyBackgroundColor(QWidget *widget, TColor value);

namespace StyleTypes {
Q_NAMESPACE
// A control's role.
enum TControlType { ctNone, ctDisplay, ctMustKeyin, ctCode, ctIgnore };
Q_ENUM_NS(TControlType)
} // namespace StyleTypes
using StyleTypes::TControlType;
using StyleTypes::ctNone;
using StyleTypes::ctDisplay;
using StyleTypes::ctMustKeyin;
using StyleTypes::ctCode;
using StyleTypes::ctIgnore;

class TStyleSet;
class TStyleLink;

// One style: a font and a background colour. Owned by its set, which it
// tells of every change.
class TStyleCont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
public:
    explicit TStyleCont(TStyleSet *ownerSet);

    TStyleSet *OwnerSet() const { return m_ownerSet; }
    QFont Font() const { return m_font; }
    // Copies the font and re-applies the set, even when nothing differs.
    void setFont(const QFont &font);
    TColor Color() const { return m_color; }
    // Stores a different colour and re-applies the set; an equal one does nothing.
    void setColor(TColor color);

    // Copies colour and font by value; the owner set is not told.
    void Assign(const TStyleCont &source);
    // Sets the control's "Color" and "Font" properties (found by name without
    // regard to case); a missing property is left alone.
    void ApplyTo(QObject *control) const;

private:
    TStyleSet *m_ownerSet;
    QFont m_font;
    TColor m_color = clWindow;
};

// The six styles of a family's forms and the links bound to them. A set
// without owner is destroyed by whoever created it; on destruction it
// unbinds every link still bound (the links keep their look).
class TStyleSet : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(TStyleCont *Display READ Display WRITE setDisplay)
    Q_PROPERTY(TStyleCont *MustKeyin READ MustKeyin WRITE setMustKeyin)
    Q_PROPERTY(TStyleCont *None READ None WRITE setNone)
    Q_PROPERTY(TStyleCont *InQuery READ InQuery WRITE setInQuery)
    Q_PROPERTY(TStyleCont *Code READ Code WRITE setCode)
    Q_PROPERTY(TStyleCont *Ignore READ Ignore WRITE setIgnore)
public:
    explicit TStyleSet(Component *owner = nullptr);
    ~TStyleSet() override;

    TStyleCont *Display() const { return m_styles[0]; }
    TStyleCont *MustKeyin() const { return m_styles[1]; }
    TStyleCont *None() const { return m_styles[2]; }
    TStyleCont *InQuery() const { return m_styles[3]; }
    TStyleCont *Code() const { return m_styles[4]; }
    TStyleCont *Ignore() const { return m_styles[5]; }
    // The six styles in creation order: Display, MustKeyin, None, InQuery, Code, Ignore.
    const QList<TStyleCont *> &styles() const { return m_styles; }
    // The style a role selects (ctNone -> None, ...).
    TStyleCont *styleFor(TControlType type) const;

    // Setters copy the given style into the set's own one.
    void setDisplay(TStyleCont *style) { assignStyle(Display(), style); }
    void setMustKeyin(TStyleCont *style) { assignStyle(MustKeyin(), style); }
    void setNone(TStyleCont *style) { assignStyle(None(), style); }
    void setInQuery(TStyleCont *style) { assignStyle(InQuery(), style); }
    void setCode(TStyleCont *style) { assignStyle(Code(), style); }
    void setIgnore(TStyleCont *style) { assignStyle(Ignore(), style); }

    // The bound links in binding order (not owned).
    const QList<TStyleLink *> &Links() const { return m_links; }
    void AddLink(TStyleLink *link);
    void RemoveLink(TStyleLink *link);
    // Applies every link again in order; an error ends the pass silently.
    void Changed();

private:
    void assignStyle(TStyleCont *target, const TStyleCont *source);

    QList<TStyleLink *> m_links;
    QList<TStyleCont *> m_styles;
};

// A control's role and the set it follows. Owned by its control (created in
// the control's constructor, destroyed in its destructor); leaves its set's
// list when destroyed. A link that outlives its control styles nothing.
class TStyleLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(TStyleSet *StyleSet READ StyleSet WRITE setStyleSet)
    Q_PROPERTY(StyleTypes::TControlType ControlType READ ControlType WRITE setControlType)
public:
    explicit TStyleLink(QObject *control);
    ~TStyleLink() override;

    QObject *Control() const { return m_control; }
    TStyleSet *StyleSet() const { return m_styleSet; }
    // Binds to another set (or none) and applies its style when bound;
    // the current set again does nothing.
    void setStyleSet(TStyleSet *set);
    TControlType ControlType() const { return m_controlType; }
    // A different role is stored and applied.
    void setControlType(TControlType type);

    // Takes the role (without applying), then the set, then applies.
    void Assign(const TStyleLink *source);
    // Copies the role's style into the control; nothing when unbound.
    void Apply();

private:
    friend class TStyleSet;
    QPointer<QObject> m_control;
    TStyleSet *m_styleSet = nullptr;
    TControlType m_controlType = ctNone;
};
