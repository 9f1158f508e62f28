#include "navigator/widgets/Zt3Nav.h"

#include "datacore/Zt3Core.h"
#include "navigator/widgets/ImageList.h"
#include "platform/Exceptions.h"
#include "data/widgets/DBControl.h"
#include "platform/widgets/Application.h"
#include "resources/widgets/Pictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

// A command button: the glyph and the caption as one group centred on the
// button, the glyph left of, right of, above or below the caption.
class NavSpeedButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    TButtonLayout glyphLayout = blGlyphLeft;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // With only a glyph or only a caption there is no group to centre, so the stock painting
        // does, following the tool button style set in applyButton.
        if (icon().isNull() || text().isEmpty()) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        // Text and icon are emptied so that the style draws just the button's frame and
        // background; both are painted by hand below.
        opt.text.clear();
        opt.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, opt);

        constexpr int spacing = 4;
        const QSize is = iconSize();
        const QFontMetrics fm = fontMetrics();
        const bool across = glyphLayout == blGlyphLeft || glyphLayout == blGlyphRight;
        // Width left for the caption before it is cut with an ellipsis: beside a 16 pixel glyph on
        // a 90 pixel button, 90 - 16 - 4 - 4 = 66; above or below it, 86.
        const int room = across ? width() - is.width() - spacing - 4 : width() - 4;
        const QString caption = fm.elidedText(text(), Qt::ElideRight, room);
        const QSize ts(fm.horizontalAdvance(caption), fm.height());
        const QSize group = across ? QSize(is.width() + spacing + ts.width(), qMax(is.height(), ts.height()))
                                   : QSize(qMax(is.width(), ts.width()), is.height() + ts.height());
        QRect box(QPoint((width() - group.width()) / 2, (height() - group.height()) / 2), group);
        if (isDown() || isChecked())
            box.translate(1, 1);
        QRect glyphRect, textRect;
        switch (glyphLayout) {
        case blGlyphLeft:
            glyphRect = QRect(box.left(), box.center().y() - is.height() / 2, is.width(), is.height());
            // QRect::right() is the last pixel inside, hence the + 1. With a 90 pixel button, a 16
            // pixel glyph and a 40 pixel caption the group is 60 wide and starts at 15; the glyph
            // ends at 30 and the caption starts at 35.
            textRect = QRect(glyphRect.right() + 1 + spacing, box.top(), ts.width(), box.height());
            break;
        case blGlyphRight:
            textRect = QRect(box.left(), box.top(), ts.width(), box.height());
            glyphRect = QRect(textRect.right() + 1 + spacing, box.center().y() - is.height() / 2, is.width(), is.height());
            break;
        case blGlyphTop:
            glyphRect = QRect(box.center().x() - is.width() / 2, box.top(), is.width(), is.height());
            textRect = QRect(box.left(), glyphRect.bottom() + 1, box.width(), ts.height());
            break;
        case blGlyphBottom:
            textRect = QRect(box.left(), box.top(), box.width(), ts.height());
            glyphRect = QRect(box.center().x() - is.width() / 2, textRect.bottom() + 1, is.width(), is.height());
            break;
        }
        p.drawPixmap(glyphRect.topLeft(), icon().pixmap(is, isEnabled() ? QIcon::Normal : QIcon::Disabled));
        p.drawItemText(textRect, Qt::AlignCenter, palette(), isEnabled(), caption, QPalette::ButtonText);
    }
};

} // namespace

TZCoreNavigator::TZCoreNavigator(Component *owner, QWidget *parent) : QFrame(parent), Component(this, owner)
{
    construct();
}

TZCoreNavigator::TZCoreNavigator(QWidget *parent) : QFrame(parent), Component(this, nullptr)
{
    construct();
}

TZCoreNavigator::~TZCoreNavigator()
{
    Destroying();
    // The logic falls back to its own do-nothing host, so nothing it does from here on, its own
    // destruction included, calls into a panel that is being torn down.
    m_logic.setHost(nullptr, nullptr);
    m_repeat.stop();
    if (m_images)
        RemoveFreeNotification(m_images);
    // Detached buttons have no parent; the attached ones go with the panel.
    for (QToolButton *b : m_buttons)
        if (b && !b->parent())
            delete b;
}

void TZCoreNavigator::construct()
{
    // Comes before the buttons are made, so that the logic already reports to this panel and names
    // it as Sender in its events.
    m_logic.setHost(this, this);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(width(), 70);
    for (int i = 0; i < NavButtonCount; ++i) {
        const TButtonID id = TButtonID(i);
        // A button created without a parent is held by m_buttons alone; the destructor deletes it
        // if it is still detached then.
        auto *b = new NavSpeedButton(VisibleButtons().contains(id) ? this : nullptr);
        // "BN_Add" loses its first three characters and becomes "btnAdd".
        b->setObjectName(zt3nav::glyphResource(id).mid(3).prepend("btn"));
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("Tag", i);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setGeometry(100, 100, ButtonWidth(), ButtonHeight());
        connect(b, &QToolButton::clicked, this, [this, id] { clicked(id); });
        m_buttons[i] = b;
        applyButton(id);
    }
    // Prior and Next repeat while held: 400 ms, then every 100 ms.
    for (TButtonID id : {tbbPrior, tbbNext})
        m_buttons[id]->installEventFilter(this);
    connect(&m_repeat, &QTimer::timeout, this, &TZCoreNavigator::repeatTick);
}

// A click that fails is reported here, as the application would report
// it: an exception must not climb through Qt's delivery of the click.
void TZCoreNavigator::clicked(TButtonID id)
{
    if (isDesigning())
        return;
    try {
        m_logic.ClickButton(id);
    } catch (const std::exception &e) {
        Application::handleException(this, e);
    }
}

bool TZCoreNavigator::eventFilter(QObject *watched, QEvent *event)
{
    auto *b = qobject_cast<QToolButton *>(watched);
    if (b && (b == m_buttons[tbbPrior] || b == m_buttons[tbbNext])) {
        // Starts the repeat timer only; the press still goes on to the button, whose own clicked
        // signal follows on release. A press shorter than 400 ms therefore gives just that one
        // click.
        if (event->type() == QEvent::MouseButtonPress && b->isEnabled()
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_repeating = b;
            // The interval is given anew on each press because repeatTick leaves it at 100.
            m_repeat.start(400);
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Hide
                   || event->type() == QEvent::EnabledChange) {
            // Besides the release, hiding the button or changing its enabled state ends the
            // repeat, so a refresh that disables the held button also stops it.
            m_repeat.stop();
            m_repeating = nullptr;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TZCoreNavigator::repeatTick()
{
    // Shortens the wait after the first tick: clicks fall at about 400, 500 and 600 ms after the
    // press.
    m_repeat.setInterval(100);
    // Dragging the pointer off the button lifts it and ends the repeat; moving back on does not
    // resume it, as only a new press starts the timer.
    if (!m_repeating || !m_repeating->isDown()) {
        m_repeat.stop();
        return;
    }
    const TButtonID id = TButtonID(m_repeating->property("Tag").toInt());
    try {
        m_logic.ClickButton(id);
    } catch (const std::exception &e) {
        // Stopped before the error is reported, so that the failing click is not repeated while
        // the report is being handled.
        m_repeat.stop();
        m_repeating = nullptr;
        Application::handleException(this, e);
    }
}

void TZCoreNavigator::applyButton(TButtonID id)
{
    QToolButton *b = m_buttons[id];
    const NavButton &s = m_logic.button(id);
    QWidget *parent = s.attached ? this : nullptr;
    // Attaching gives the panel ownership, detaching takes it away. setParent hides the widget, so
    // an attached button has to be shown again. The comparison avoids this for buttons whose place
    // is unchanged.
    if (b->parentWidget() != parent) {
        b->setParent(parent);
        if (parent)
            b->show();
    }
    b->setText(s.caption);
    b->setEnabled(s.enabled);
    b->setAutoRaise(m_logic.Flat());
    if (b->geometry() != s.bounds)
        b->setGeometry(s.bounds);
    const bool hasIcon = !b->icon().isNull();
    // Must follow the icon and the caption, so callers that change icons run navButtonsChanged
    // afterwards. A button without an icon shows its text alone.
    Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
    if (!hasIcon)
        style = Qt::ToolButtonTextOnly;
    else if (s.caption.isEmpty())
        style = Qt::ToolButtonIconOnly;
    else if (m_logic.Layout() == blGlyphTop || m_logic.Layout() == blGlyphBottom)
        style = Qt::ToolButtonTextUnderIcon;
    b->setToolButtonStyle(style);
    // The cast holds because construct fills m_buttons with NavSpeedButton objects only.
    static_cast<NavSpeedButton *>(b)->glyphLayout = m_logic.Layout();
    b->update();
}

void TZCoreNavigator::navButtonsChanged()
{
    for (int i = 0; i < NavButtonCount; ++i)
        if (m_buttons[i])
            applyButton(TButtonID(i));
}

QPixmap TZCoreNavigator::glyphBitmap(const QString &resourceName)
{
    return pictures::fromResource(QStringLiteral(":/glyphs/%1.bmp").arg(resourceName.toUpper()));
}

void TZCoreNavigator::setImages(TZImageList *images)
{
    // The old list is let go first, otherwise its changes and its destruction would still be
    // reported here.
    if (m_images) {
        disconnect(m_images, &TZImageList::changed, this, &TZCoreNavigator::imagesChanged);
        RemoveFreeNotification(m_images);
    }
    m_images = images;
    if (images) {
        FreeNotification(images);
        connect(images, &TZImageList::changed, this, &TZCoreNavigator::imagesChanged);
        for (int i = 0; i < NavButtonCount; ++i)
            setListGlyph(TButtonID(i));
    } else {
        for (int i = 0; i < NavButtonCount; ++i) {
            const QPixmap bmp = glyphBitmap(zt3nav::glyphResource(TButtonID(i)));
            m_buttons[i]->setIcon(pictures::iconFromStrip(bmp));
            // The strip counts as two pictures side by side, so a 32 by 16 bitmap gives a 16 by 16
            // icon. A null bitmap gets 16 by 16 as well.
            m_buttons[i]->setIconSize(bmp.isNull() ? QSize(16, 16) : QSize(bmp.width() / 2, bmp.height()));
        }
    }
    navButtonsChanged();
}

void TZCoreNavigator::imagesChanged()
{
    // Reacts only to the signal of the current list; a direct call has no sender and does nothing.
    if (!m_images || sender() != m_images)
        return;
    for (int i = 0; i < NavButtonCount; ++i)
        setListGlyph(TButtonID(i));
    navButtonsChanged();
}

// Image number id of the list, drawn at its own size.
void TZCoreNavigator::setListGlyph(TButtonID id)
{
    // Beyond the end of the list the picture is null: with ten pictures, buttons 10 to 13 get no
    // glyph and keep their former icon size.
    const QPixmap picture = m_images->image(id);
    m_buttons[id]->setIcon(QIcon(picture));
    if (!picture.isNull())
        m_buttons[id]->setIconSize(picture.deviceIndependentSize().toSize());
}

void TZCoreNavigator::Notification(Component *component, Operation operation)
{
    if (operation == opRemove && m_images && component == m_images) {
        // Cleared before setImages, which would otherwise disconnect and unregister from the list
        // that is going away. The call then loads the resource glyphs in its place.
        m_images = nullptr;
        setImages(nullptr);
    }
    Component::Notification(component, operation);
}

namespace {

// The component called `name` that an owner of `self` owns (its own owner
// first), when it is a T.
template <typename T>
T *ownedByName(const Component *self, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (const Component *owner = self->owner(); owner; owner = owner->owner())
        if (Component *found = owner->findComponent(name))
            if (auto *t = qobject_cast<T *>(found->object()))
                return t;
    return nullptr;
}

} // namespace

void TZCoreNavigator::Loaded()
{
    if (!isDesigning() && !isDestroying()) {
        if (!Core())
            if (TZCustomCore *core = ownedByName<TZCustomCore>(this, m_coreName))
                setCore(core);
        if (!DataSource())
            if (::DataSource *source = DBControl::namedDataSource(this, m_dataSourceName))
                setDataSource(source);
        if (!m_images)
            if (TZImageList *images = ownedByName<TZImageList>(this, m_imagesName))
                setImages(images);
    }
    m_logic.Loaded(isDesigning() || isDestroying());
}

bool TZCoreNavigator::PerformHotKey(quint16 key, Qt::KeyboardModifiers shift)
{
    return !isDesigning() && m_logic.PerformHotKey(key, shift);
}

namespace {

zt3nav::NativeKeys nativeKeys()
{
    // Looked up once, since the platform stays the same while the application runs. Platforms
    // other than these two get None.
    static const zt3nav::NativeKeys native = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb"))
            return zt3nav::NativeKeys::X11;
        if (platform == QLatin1String("windows"))
            return zt3nav::NativeKeys::Windows;
        return zt3nav::NativeKeys::None;
    }();
    return native;
}

} // namespace

bool TZCoreNavigator::PerformHotKey(const QKeyEvent *event)
{
    // The physical key: Shift+1 is the "1" key with Shift, not "!".
    const quint16 vk = zt3nav::virtualKeyOfEvent(event->key(), event->modifiers(), event->nativeScanCode(),
                                                 event->nativeVirtualKey(), nativeKeys());
    return vk && PerformHotKey(vk, event->modifiers());
}

void TZCoreNavigator::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_logic.LayoutButtons();
}

void TZCoreNavigator::childEvent(QChildEvent *event)
{
    QFrame::childEvent(event);
    // A child can be announced while still under construction, when its real class is not yet
    // known. It is therefore only recorded here, and sorted by class later in extraControls.
    if (event->added() && event->child()->isWidgetType())
        m_insertOrder.append(static_cast<QWidget *>(event->child()));
    else if (event->removed())
        m_insertOrder.removeIf([child = event->child()](const QPointer<QWidget> &w) {
            return !w || w.data() == child;
        });
}

QList<QWidget *> TZCoreNavigator::extraControls() const
{
    QList<QWidget *> light, windowed;
    for (const QPointer<QWidget> &w : m_insertOrder) {
        if (!w || w->parentWidget() != this || w->isWindow())
            continue;
        if (std::find(m_buttons.begin(), m_buttons.end(), w.data()) != m_buttons.end())
            continue;
        // Speed buttons and labels are the lightweight controls.
        if (qobject_cast<QToolButton *>(w) || qobject_cast<QLabel *>(w))
            light.append(w);
        else
            windowed.append(w);
    }
    // Lightweight controls come first, each group in insertion order: an edit, a label and a combo
    // box yield label, edit, combo box.
    return light + windowed;
}

int TZCoreNavigator::navClientWidth() const
{
    return contentsRect().width();
}

QList<QSize> TZCoreNavigator::navExtraSizes() const
{
    QList<QSize> sizes;
    // Positions in this list are the indexes navPlaceExtra receives. Both functions build the list
    // anew, so no child may come or go between measuring and placing.
    const QList<QWidget *> extras = extraControls();
    for (QWidget *w : extras)
        sizes.append(w->size());
    return sizes;
}

int TZCoreNavigator::navCaptionWidth(TButtonID id, const QString &caption) const
{
    // As the tool button sizes itself: glyph, spacing, text, the style's margins.
    const QToolButton *b = m_buttons[id];
    QStyleOptionToolButton option;
    option.initFrom(b);
    option.text = caption;
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    option.toolButtonStyle = b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon;
    const QFontMetrics metrics = b->fontMetrics();
    QSize content(captionAdvance(id, caption), metrics.height());
    if (!b->icon().isNull())
        content = QSize(content.width() + option.iconSize.width() + 4, qMax(content.height(), option.iconSize.height()));
    return b->style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, b).width();
}

// Every layout pass asks for every caption's width again, and shaping the
// Chinese captions is most of a pass: a caption is measured again only
// when it or its button's font has changed.
int TZCoreNavigator::captionAdvance(TButtonID id, const QString &caption) const
{
    MeasuredCaption &measured = m_measured[id];
    const QFont font = m_buttons[id]->font();
    if (measured.advance < 0 || measured.caption != caption || measured.font != font)
        measured = {caption, font, QFontMetrics(font).horizontalAdvance(caption)};
    return measured.advance;
}

void TZCoreNavigator::navPlaceExtra(qsizetype index, const QRect &bounds)
{
    const QList<QWidget *> extras = extraControls();
    if (index < extras.size())
        extras[index]->setGeometry(bounds);
}

// While AutoSize is on the layout pass owns the height: pinned, so that
// neither a parent layout nor a resize changes it.
void TZCoreNavigator::navSetHeight(int height)
{
    // A new height causes a resize, which runs the layout pass again; doing nothing once the
    // height is pinned ends that circle.
    if (height != this->height() || minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void TZCoreNavigator::navReleaseHeight()
{
    // Lifts both limits set by setFixedHeight; the present height stays until something changes
    // it.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
}

void TZCoreNavigator::navRecreateWindow()
{
    update();
}

bool TZCoreNavigator::navEnabled() const
{
    // The navigator's own Enabled setting, not whether its form is disabled.
    return !testAttribute(Qt::WA_ForceDisabled);
}

bool TZCoreNavigator::navBeforeAction()
{
    QWidget *form = window();
    // A navigator that is itself the top-level window has no parent form: no exit handler runs and
    // nothing is flushed.
    if (!form || form == this)
        return false;
    // The buttons take no focus, so a click leaves it in the edited control, whose value may still
    // be pending. The result is null when nothing in the form has had focus, and OnExit then gets
    // null.
    m_rememberedControl = form->focusWidget();
    if (OnExit)
        OnExit(m_rememberedControl.data());
    // What is still being typed reaches its field before the action.
    DBControl::Flush(m_rememberedControl.data());
    return true;
}

void TZCoreNavigator::navFocusActiveControl()
{
    // Each condition must hold for the control to take the focus now; otherwise the focus stays
    // where it is.
    if (m_activeControl && m_activeControl->isEnabled() && m_activeControl->isVisible()
        && m_activeControl->focusPolicy() != Qt::NoFocus)
        m_activeControl->setFocus();
}

void TZCoreNavigator::navCloseParentForm()
{
    QWidget *form = window();
    if (form && form != this)
        form->close();
}
