/*
 * Turns colour values into palette colours and carries the font and colour of each role into the
 * bound controls. A changed style calls its set's Changed, which runs Apply on the bound links; a
 * link picks the style by its role and writes the control's properties. Set and link hold plain
 * pointers to each other, so each one clears the other's reference when it is destroyed. Widgets
 * painted in a system colour are remembered by a watcher, which paints them again when the
 * application palette changes.
 */
#include "controls/widgets/Zt3StyleSet.h"

#include "controls/widgets/Zt3Common.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QWidget>

#include <exception>

QPalette::ColorRole systemColorRole(int index)
{
    switch (index) {
    case 5: return QPalette::Base;               // window background
    case 7: return QPalette::WindowText;         // menu text
    case 8: return QPalette::Text;               // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;            // button face
    case 16: return QPalette::Dark;              // button shadow
    case 17: return QPalette::PlaceholderText;   // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;             // button highlight
    case 21: return QPalette::Shadow;            // 3D dark shadow
    case 22: return QPalette::Midlight;          // 3D light
    case 23: return QPalette::ToolTipText;       // info text
    case 24: return QPalette::ToolTipBase;       // info background
    case 26: return QPalette::Link;              // hot light
    default: return QPalette::Window;
    }
}

QColor colorFromValue(TColor value)
{
    // With the flag set, the low byte is a system colour index: flag plus 15 gives the Button
    // colour. Without it the bytes run red, green, blue from the low end: 0x000080FF gives red
    // 255, green 128, blue 0.
    if (value & clSystemColor) {
        const QPalette palette = QApplication::palette();
        return palette.color(QPalette::Active, systemColorRole(int(value & 0xFF)));
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor valueFromColor(const QColor &color)
{
    // A system colour does not survive the round trip through colorFromValue: it comes back as the
    // fixed colour it had at that moment.
    const QColor rgb = color.toRgb();
    return TColor(rgb.red()) | (TColor(rgb.green()) << 8) | (TColor(rgb.blue()) << 16);
}

namespace {

void paintBackground(QWidget *widget, TColor value);

// The widgets painted in a system colour; paints them again when the
// application's palette changes, as the system's own colours do.
class SystemColorWatcher : public QObject {
public:
    static SystemColorWatcher &instance()
    {
        // The QPointer turns null then, so a later application object gets a new watcher instead
        // of a dangling pointer.
        static QPointer<SystemColorWatcher> watcher;  // dies with the application object
        if (!watcher)
            watcher = new SystemColorWatcher(qApp);
        return *watcher;
    }

    void track(QWidget *widget, TColor value)
    {
        // A fixed colour ends the tracking; otherwise the next palette change would paint the
        // former system colour over it.
        if (!(value & clSystemColor)) {
            if (m_widgets.remove(widget))
                disconnect(widget, &QObject::destroyed, this, nullptr);
            return;
        }
        // Connected on the first entry only; a widget painted again just gets its value replaced,
        // without a second connection.
        if (!m_widgets.contains(widget))
            connect(widget, &QObject::destroyed, this, [this, widget] { m_widgets.remove(widget); });
        m_widgets.insert(widget, value);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object sees the events of other objects too, hence the test
        // of the receiver.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            // Painting sets a palette, which sends events whose handlers may call track; the loop
            // runs over a copy so that its iterators stay valid.
            const auto widgets = m_widgets;
            for (auto it = widgets.cbegin(); it != widgets.cend(); ++it)
                paintBackground(it.key(), it.value());
        }
        return false;
    }

private:
    explicit SystemColorWatcher(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

    QHash<QWidget *, TColor> m_widgets;
};

void paintBackground(QWidget *widget, TColor value)
{
    const QColor color = colorFromValue(value);
    QPalette palette = widget->palette();
    // Edits and combo boxes get both roles, since a combo box may draw itself as a button or as an
    // edit field, depending on style and editability.
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)) {
        palette.setColor(QPalette::Base, color);
        palette.setColor(QPalette::Button, color);
    } else {
        palette.setColor(QPalette::Window, color);
    }
    widget->setPalette(palette);
}

} // namespace

void applyBackgroundColor(QWidget *widget, TColor value)
{
    if (!widget)
        return;
    paintBackground(widget, value);
    if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QComboBox *>(widget))
        widget->setAutoFillBackground(true);
    // The watcher is a child of the application object, so without one the widget is painted but
    // not tracked.
    if (qApp)
        SystemColorWatcher::instance().track(widget, value);
}

// --- TStyleCont

TStyleCont::TStyleCont(TStyleSet *ownerSet) : QObject(ownerSet), m_ownerSet(ownerSet)
{
    m_font.setFamily(QStringLiteral("System"));
    m_font.setPointSize(12);
    m_font.setBold(false);
    m_font.setItalic(false);
    m_font.setUnderline(false);
    m_font.setStrikeOut(false);
}

void TStyleCont::setFont(const QFont &font)
{
    m_font = font;
    if (m_ownerSet)
        m_ownerSet->Changed();
}

void TStyleCont::setColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (m_ownerSet)
        m_ownerSet->Changed();
}

void TStyleCont::Assign(const TStyleCont &source)
{
    // Written to the fields directly, so bound controls keep their look until the next Changed or
    // Apply.
    m_color = source.m_color;
    m_font = source.m_font;
}

void TStyleCont::ApplyTo(QObject *control) const
{
    SetValueProperty(control, QStringLiteral("Color"), QVariant::fromValue(m_color));
    AssignObjectProperty(control, QStringLiteral("Font"), QVariant::fromValue(m_font));
}

// --- TStyleSet

TStyleSet::TStyleSet(Component *owner) : QObject(nullptr), Component(this, owner)
{
    // The accessors reach the styles by fixed index, from Display at 0 to Ignore at 5, so the
    // count and order here must match them.
    for (int i = 0; i < 6; ++i)
        m_styles.append(new TStyleCont(this));
}

// Each link's pointer is cleared directly, because setStyleSet would call RemoveLink and change
// m_links under the loop.
TStyleSet::~TStyleSet()
{
    Destroying();
    // Links still bound end up unbound; they never touch this set again.
    for (TStyleLink *link : std::as_const(m_links))
        link->m_styleSet = nullptr;
    m_links.clear();
    // The styles are children of this object; stop them from calling Changed.
    for (TStyleCont *style : std::as_const(m_styles))
        delete style;
    m_styles.clear();
}

TStyleCont *TStyleSet::styleFor(TControlType type) const
{
    // No role selects InQuery, and a value outside the enum ends up with None.
    switch (type) {
    case ctDisplay: return Display();
    case ctMustKeyin: return MustKeyin();
    case ctCode: return Code();
    case ctIgnore: return Ignore();
    case ctNone: break;
    }
    return None();
}

void TStyleSet::AddLink(TStyleLink *link)
{
    if (link)
        m_links.append(link);
}

void TStyleSet::RemoveLink(TStyleLink *link)
{
    m_links.removeAll(link);
}

void TStyleSet::Changed()
{
    // Applying a style runs property setters of controls, which may bind or unbind links. The copy
    // keeps the loop valid, and the test against m_links skips a link that has left meanwhile and
    // may be destroyed. A link bound during the pass is not visited, but setStyleSet has applied
    // it already.
    const QList<TStyleLink *> links = m_links;
    try {
        for (TStyleLink *link : links)
            if (m_links.contains(link))
                link->Apply();
    } catch (const std::exception &) {
        // Ends this pass; the links after it keep their look.
    }
}

void TStyleSet::assignStyle(TStyleCont *target, const TStyleCont *source)
{
    if (source && source != target)
        target->Assign(*source);
}

// --- TStyleLink

TStyleLink::TStyleLink(QObject *control) : QObject(nullptr), m_control(control) {}

TStyleLink::~TStyleLink()
{
    if (m_styleSet)
        m_styleSet->RemoveLink(this);
}

void TStyleLink::setStyleSet(TStyleSet *set)
{
    if (set == m_styleSet)
        return;
    // The old set is left before the new one is joined, so a link is in one set's list at a time.
    // Unbinding with null leaves the control's look as it is.
    if (m_styleSet)
        m_styleSet->RemoveLink(this);
    m_styleSet = set;
    if (m_styleSet) {
        m_styleSet->AddLink(this);
        Apply();
    }
}

void TStyleLink::setControlType(TControlType type)
{
    if (type == m_controlType)
        return;
    // An unbound link just stores the role, which takes effect when a set is bound.
    m_controlType = type;
    Apply();
}

void TStyleLink::Assign(const TStyleLink *source)
{
    // Thrown before anything is changed, so the link keeps its role and set.
    if (!source)
        throw EConvertError(QStringLiteral("Cannot assign a nil to a TStyleLink"));
    m_controlType = source->m_controlType;
    setStyleSet(source->m_styleSet);
    // Needed when both links already share a set: setStyleSet then returns early and the new role
    // would not show.
    Apply();
}

void TStyleLink::Apply()
{
    // m_control turns null by itself when the control is destroyed, so a link that lives longer
    // stops here.
    if (!m_styleSet || !m_control)
        return;
    m_styleSet->styleFor(m_controlType)->ApplyTo(m_control);
}
