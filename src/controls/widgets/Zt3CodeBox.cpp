#include "controls/widgets/Zt3CodeBox.h"

#include "controls/CodeChoice.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "resources/Messages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>

TZCodeBox::TZCodeBox(QWidget *parent) : QFrame(parent), Component(this, nullptr)
{
    init();
}

TZCodeBox::TZCodeBox(Component *owner, QWidget *parent) : QFrame(parent), Component(this, owner)
{
    init();
}

void TZCodeBox::init()
{
    setFrameShape(QFrame::NoFrame);
    // A focus policy (not NoFocus) lets setTabOrder place the box; the
    // tab chain itself skips it for its focus proxy.
    setFocusPolicy(Qt::StrongFocus);
    m_styleLink = std::make_unique<TStyleLink>(this);

    m_list = new TZComboBox(this, this);
    m_list->setObjectName(QStringLiteral("ListPart"));
    m_list->setColor(clSilver);
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setMaxVisibleItems(15);
    // Locks only the list's text field; IsReadOnly stays false, so the list can still drop down.
    m_list->ApplyReadOnly(true);
    m_list->OnChange = [this](QObject *) { ListChange(); };
    m_list->OnDropDown = [this](QObject *) { ListDropDown(); };

    m_edit = new TZEdit(this, this);
    m_edit->setObjectName(QStringLiteral("EditPart"));
    m_edit->setColor(clWindow);
    m_edit->setCharCase(TZCustomEdit::ecUpperCase);
    m_edit->OnChange = [this](QObject *) { EditChange(); };
    m_edit->OnExit = [this](QObject *) { EditExit(); };

    // The edit part comes first in the tab order although it is created second.
    QWidget::setTabOrder(m_edit, m_list);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
    // Reports focus moves made while the window was inactive, for which the edit part gets no
    // FocusOut of its own.
    connect(qApp, &QApplication::focusChanged, this, &TZCodeBox::focusMoved);
    resize(185, height());
    ArrangeParts();
}

TZCodeBox::~TZCodeBox()
{
    // Comes first because EditChange and leaveMissed test isDestroying() and must do nothing
    // during the teardown.
    Destroying();
    // The link goes first: a style change can no longer reach the parts.
    m_styleLink.reset();
    // The filter goes before the parts do, since eventFilter works with both pointers.
    m_edit->removeEventFilter(this);
    m_list->removeEventFilter(this);
    delete m_edit;
    m_edit = nullptr;
    delete m_list;
    m_list = nullptr;
    // Withdraws the free notification registered with the table.
    setCode(nullptr);
}

void TZCodeBox::setStyleLink(TStyleLink *link)
{
    m_styleLink->Assign(link);
    m_edit->StyleLink()->Assign(link);
}

void TZCodeBox::setEditWidth(int width)
{
    width = qBound(0, width, 0xFFFF);
    if (width == m_editWidth)
        return;
    m_editWidth = width;
    ArrangeParts();
}

void TZCodeBox::setEditVisible(bool visible)
{
    if (visible == m_editVisible)
        return;
    m_editVisible = visible;
    m_edit->setVisible(visible);
    // With the edit hidden, the list has to take over both the tab stop and the focus proxy, or
    // the box could not be reached by keyboard.
    m_list->setFocusPolicy(visible ? Qt::ClickFocus : Qt::StrongFocus);
    setFocusProxy(visible ? static_cast<QWidget *>(m_edit) : static_cast<QWidget *>(m_list));
    ArrangeParts();
}

void TZCodeBox::setReadOnly(bool on)
{
    m_edit->setReadOnly(on);
    m_list->SetReadOnly(m_edit->isReadOnly());
    // Applied again after SetReadOnly, so that the list's text field stays locked even when the
    // box becomes writable.
    m_list->ApplyReadOnly(true);
}

QStringList TZCodeBox::Items() const
{
    QStringList items;
    for (int i = 0; i < m_list->count(); ++i)
        items.append(m_list->itemText(i));
    return items;
}

void TZCodeBox::setItems(const QStringList &items)
{
    m_list->clear();
    m_list->addItems(items);
    SyncItemIndex();
}

QStringList TZCodeBox::Values() const
{
    return m_list->ItemValues()->strings();
}

void TZCodeBox::setValues(const QStringList &values)
{
    m_list->ItemValues()->assign(values);
    SyncItemIndex();
}

void TZCodeBox::setCode(TZCustomCode *code)
{
    if (code == m_code)
        return;
    // The free notification moves along with the pointer; through it Notification learns that the
    // table is going and drops m_code.
    if (m_code)
        RemoveFreeNotification(m_code);
    m_code = code;
    if (m_code)
        FreeNotification(m_code);
}

bool TZCodeBox::TabStop() const
{
    return m_edit->focusPolicy() & Qt::TabFocus;
}

void TZCodeBox::setTabStop(bool on)
{
    m_edit->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void TZCodeBox::setText(const QString &text)
{
    m_edit->setText(text);
}

void TZCodeBox::setItemIndex(int index)
{
    m_list->setCurrentIndex(codechoice::validEntry(index, m_list->count()));
    setText(codechoice::codeOf(Values(), m_list->currentIndex()));
}

void TZCodeBox::SetItemsLoaded(bool loaded)
{
    if (loaded == m_itemsLoaded)
        return;
    m_itemsLoaded = loaded;
    if (isDesigning())
        return;
    // Items already present, such as those given through setItems, are kept: the table is asked
    // only when the list is empty. The codes go straight into ItemValues and the texts become the
    // items, which keeps the two parallel.
    if (m_code && loaded && m_list->count() == 0) {
        StringList texts;
        m_code->GetCodeLists(m_classify, *m_list->ItemValues(), texts);
        m_list->clear();
        m_list->addItems(texts.strings());
    }
    if (!m_itemsLoaded) {
        m_list->clear();
        m_list->ItemValues()->clear();
    }
    SyncItemIndex();
}

void TZCodeBox::SyncItemIndex()
{
    m_list->setCurrentIndex(codechoice::entryOf(Values(), Text(), m_list->count()));
}

void TZCodeBox::ArrangeParts()
{
    if (!m_edit || !m_list)
        return;
    // The resize() at the end can come back through resizeEvent, which tests this flag instead of
    // arranging again.
    m_arranging = true;
    const int h = m_list->sizeHint().height();
    const int w = width();
    // The parts are one pixel apart: in a box 185 wide with an edit width of 60, the list starts
    // at 61 and is 124 wide.
    m_edit->setGeometry(0, 0, m_editWidth, h);
    if (m_editVisible)
        m_list->setGeometry(m_editWidth + 1, 0, qMax(0, w - m_editWidth - 1), h);
    else
        m_list->setGeometry(0, 0, w, h);
    // The box is two pixels taller than its parts.
    resize(w, h + 2);
    m_arranging = false;
}

QSize TZCodeBox::sizeHint() const
{
    const int h = m_list ? m_list->sizeHint().height() : 0;
    return {185, h + 2};
}

void TZCodeBox::EditChange()
{
    // Text set while loading is passed over here; Loaded fetches the list for it afterwards.
    if (isLoading() || isDestroying() || isDesigning())
        return;
    if (!m_itemsLoaded)
        SetItemsLoaded(true);
    SyncItemIndex();
    if (OnChange)
        OnChange(m_edit);
}

void TZCodeBox::ListChange()
{
    // Without a selection the typed code is left as it is.
    if (m_list->currentIndex() >= 0)
        setText(m_list->SelectedValue());
}

void TZCodeBox::ListDropDown()
{
    if (!m_itemsLoaded)
        SetItemsLoaded(true);
    if (OnDropDown)
        OnDropDown(this);
}

void TZCodeBox::EditExit()
{
    if (isDesigning())
        return;  // a box being designed shows no message
    const QString text = Text();
    if (text.isEmpty() || !m_edit->isModified() || m_list->ItemValues()->indexOf(text) >= 0)
        return;
    try {
        dialogs::show(dialogs::Kind::Error, msg(Msg::UnknownCode));
    } catch (...) {
        FocusRecall::recall(m_edit);
        throw;
    }
    FocusRecall::recall(m_edit);
}

void TZCodeBox::Loaded()
{
    m_edit->StyleLink()->Assign(m_styleLink.get());
    if (isDestroying() || isDesigning())
        return;
    // Makes up for EditChange's silence during loading: a preset code gets its list, and
    // SetItemsLoaded then selects its row.
    if (!Text().isEmpty() && !m_itemsLoaded)
        SetItemsLoaded(true);
    m_list->ApplyReadOnly(true);
}

void TZCodeBox::Notification(Component *component, Operation operation)
{
    Component::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (m_code && component == static_cast<Component *>(m_code)) {
        // Only the pointer is dropped; lists already filled from the table stay.
        RemoveFreeNotification(m_code);
        m_code = nullptr;
    }
    unbindRemovedSet(m_styleLink.get(), component, operation);
}

void TZCodeBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!m_arranging)
        ArrangeParts();
}

void TZCodeBox::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_arranging)
        ArrangeParts();
}

void TZCodeBox::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    if (m_edit->isVisible() && m_edit->isEnabled())
        m_edit->setFocus(event->reason());
    else
        m_list->setFocus(event->reason());
}

bool TZCodeBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit || watched == m_list) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Moving between the parts finds m_focusInside still set, and a recall does not count
            // in isLeaving, so OnEnter fires once per visit.
            if (!m_focusInside && FocusRecall::isLeaving(static_cast<QFocusEvent *>(event)->reason())) {
                m_focusInside = true;
                m_list->ApplyReadOnly(true);
                if (OnEnter)
                    OnEnter(this);
            }
            break;
        case QEvent::FocusOut:
            if (FocusRecall::isLeaving(static_cast<QFocusEvent *>(event)->reason())) {
                m_leaveMissed = false;
                // The check is put off because this filter runs before the edit part's own exit
                // handling, which may still take the focus back.
                if (m_focusInside)
                    QTimer::singleShot(0, this, &TZCodeBox::checkFocusLeft);
            } else if (watched == m_edit && m_edit->window()->focusWidget() == m_edit) {
                // Only the window lost the activation (a message box, a
                // popup): the edit part is still the form's control, but
                // a command may now move the form's focus without telling it.
                m_leaveMissed = true;
            }
            break;
        case QEvent::FontChange:
            // The list's size hint sets the height, so arranging waits until the list itself has
            // handled the new font.
            if (watched == m_list && !m_arranging)
                QTimer::singleShot(0, this, &TZCodeBox::ArrangeParts);
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TZCodeBox::focusMoved(QWidget *, QWidget *now)
{
    // A null widget means the application has no focus at the moment; the missed leave stays
    // pending.
    if (!m_leaveMissed || !now)
        return;
    if (now == m_edit) {
        m_leaveMissed = false;  // back where it was: nothing was left
        return;
    }
    if (now->window() != m_edit->window())
        return;  // a message box or popup of its own; the form may still move on
    // Another control of the form has the focus: while the window was not
    // active a command (the save command pointing at a field after its
    // message) moved it there, and the edit part never heard that it was
    // left. It leaves now, with its padding and checks; after the window's
    // own activation has run, since the check may show a message.
    m_leaveMissed = false;
    QTimer::singleShot(0, this, &TZCodeBox::leaveMissed);
}

void TZCodeBox::leaveMissed()
{
    // The state is tested afresh, since the focus may have returned or the window closed before
    // the timer ran.
    QWidget *current = m_edit->window()->focusWidget();
    if (isDestroying() || !m_edit->window()->isVisible() || !current || current == m_edit)
        return;
    // OtherFocusReason counts as leaving, so this event also passes through eventFilter, which
    // schedules checkFocusLeft and with it the box's OnExit.
    QFocusEvent left(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(m_edit, &left);
}

void TZCodeBox::checkFocusLeft()
{
    QWidget *focus = QApplication::focusWidget();
    // Focus on the other part, or back on the same one after a refusal, means the box was not
    // left; no focus at all counts as left.
    if (!m_focusInside || (focus && (focus == this || isAncestorOf(focus))))
        return;
    m_focusInside = false;
    if (OnExit)
        OnExit(this);
}
