#include "navigator/NavigatorLogic.h"

#include "navigator/NavDataLinks.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "resources/Messages.h"

namespace {

// The persisted defaults that differ from the initial values.
constexpr int kPersistedButtonHeight = 22;

// A confirmation box; true for OK or Yes.
bool confirmed(const QString &text, dialogs::Buttons buttons)
{
    // Any other answer counts as a refusal, so one helper serves both the OK/Cancel and the Yes/No
    // questions.
    const dialogs::Answer answer = dialogs::show(dialogs::Kind::Confirmation, text, buttons);
    return answer == dialogs::Ok || answer == dialogs::Yes;
}

} // namespace

// A null host is replaced by m_noHost, so m_host is never null and the methods call it without a
// test.
NavigatorLogic::NavigatorLogic(NavHost *host, QObject *sender) : m_host(host ? host : &m_noHost), m_sender(sender)
{
    for (int id = 0; id < NavButtonCount; ++id) {
        NavButton &b = m_buttons[id];
        b.attached = m_visible.contains(TButtonID(id));
        b.caption = zt3nav::caption(TButtonID(id));
        // A placeholder until LayoutButtons places the button.
        b.bounds = QRect(100, 100, m_buttonWidth, m_buttonHeight);
    }
    m_links = std::make_unique<NavLinks>(this);
    TCoreDataLink &link = m_links->coreLink().link();
    link.OnDataSourceChange = [this](::DataSource *source) { bindDataSource(source); };
    link.OnUserChange = [this](TCustomUSER *) { ApplyUserRights(); };
    // Removal takes the same path as unbinding, so the pointers are cleared and the buttons
    // refreshed. The flag tells a removed core from a removed data source.
    m_links->removed = [this](bool core) {
        if (core)
            bindCore(nullptr);
        else
            bindDataSource(nullptr);
    };
}

NavigatorLogic::~NavigatorLogic()
{
    // Detached before the links go, so that a callback fired while they are torn down reaches
    // neither the host nor the core.
    m_host = &m_noHost;
    m_core = nullptr;
    m_dataSource = nullptr;
    m_links.reset();
}

void NavigatorLogic::setAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    if (on)
        LayoutButtons();
    else
        m_host->navReleaseHeight();
}

void NavigatorLogic::setShowCaption(bool on)
{
    if (on == m_showCaption)
        return;
    m_showCaption = on;
    composeCaptions();
}

void NavigatorLogic::setShowHotKey(bool on)
{
    if (on == m_showHotKey)
        return;
    m_showHotKey = on;
    // Captions are composed only when ShowCaption changes, so it is switched off and on again to
    // force that. With captions hidden there is nothing to redo; the next setShowCaption(true)
    // reads the new flag.
    if (m_showCaption) {
        setShowCaption(false);
        setShowCaption(true);
    }
}

void NavigatorLogic::composeCaptions()
{
    for (int id = 0; id < NavButtonCount; ++id)
        m_buttons[id].caption = m_showCaption
            ? zt3nav::composeCaption(TButtonID(id), m_showHotKey, m_hotKey.value(TButtonID(id)))
            : QString();
    changed();
    if (m_fitCaptions)  // the widths follow the captions
        LayoutButtons();
}

void NavigatorLogic::setButtonWidth(int width)
{
    if (width == m_buttonWidth)
        return;
    m_buttonWidth = width;
    LayoutButtons();
}

void NavigatorLogic::setButtonHeight(int height)
{
    if (height == m_buttonHeight)
        return;
    m_buttonHeight = height;
    LayoutButtons();
}

void NavigatorLogic::setControlSize(bool on)
{
    if (on == m_controlSize)
        return;
    m_controlSize = on;
    // Switching it off moves nothing: the extras keep their present size, which the next layout
    // pass then takes from the host.
    if (on)
        LayoutButtons();
}

void NavigatorLogic::setFitCaptions(bool on)
{
    if (on == m_fitCaptions)
        return;
    m_fitCaptions = on;
    LayoutButtons();
}

void NavigatorLogic::setFlat(bool on)
{
    if (on == m_flat)
        return;
    m_flat = on;
    changed();
    m_host->navRecreateWindow();
    // Comes after the window is recreated, so the layout reads the client width of the new one.
    LayoutButtons();
}

void NavigatorLogic::setLayout(TButtonLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    changed();
}

void NavigatorLogic::setVisibleButtons(TVisibleButtons visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    for (int id = 0; id < NavButtonCount; ++id)
        m_buttons[id].attached = visible.contains(TButtonID(id));
    changed();
    LayoutButtons();
}

void NavigatorLogic::setButtonEnabled(TButtonID id, bool enabled)
{
    if (m_buttons[id].enabled == enabled)
        return;
    m_buttons[id].enabled = enabled;
    changed();
}

void NavigatorLogic::writeSettings(QVariantMap &s) const
{
    // Most values are written only when they differ from their default; the hot keys and the
    // visible buttons are written every time.
    if (m_autoSize)
        s["AutoSize"] = true;
    if (!m_showCaption)
        s["ShowCaption"] = false;
    if (m_showHotKey)
        s["ShowHotKey"] = true;
    if (m_buttonWidth != 90)
        s["ButtonWidth"] = m_buttonWidth;
    if (m_buttonHeight != kPersistedButtonHeight)
        s["ButtonHeight"] = m_buttonHeight;
    if (m_controlSize)
        s["ControlSize"] = true;
    if (!m_flat)
        s["Flat"] = false;
    if (m_layout != blGlyphLeft)
        s["Layout"] = int(m_layout);
    if (!m_hotKeyUse)
        s["HotKeyUse"] = false;
    if (!m_confirmDelete)
        s["ConfirmDelete"] = false;
    if (!m_queryParam.isEmpty())
        s["QueryParam"] = m_queryParam;
    const QStringList &names = TZNavHotKey::propertyNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        s["HotKey." + names[i]] = int(m_hotKey.value(TZNavHotKey::propertyButton(i)));
    s["VisibleButtons"] = int(m_visible.toInt());
}

void NavigatorLogic::readSettings(const QVariantMap &s)
{
    // A missing key leaves the current value alone. A present one goes through its setter, so
    // layout and captions follow as they would for a change at run time.
    auto flag = [&](const char *key, void (NavigatorLogic::*set)(bool)) {
        if (s.contains(key))
            (this->*set)(s.value(key).toBool());
    };
    flag("AutoSize", &NavigatorLogic::setAutoSize);
    flag("ShowCaption", &NavigatorLogic::setShowCaption);
    flag("ShowHotKey", &NavigatorLogic::setShowHotKey);
    if (s.contains("ButtonWidth"))
        setButtonWidth(s.value("ButtonWidth").toInt());
    if (s.contains("ButtonHeight"))
        setButtonHeight(s.value("ButtonHeight").toInt());
    flag("ControlSize", &NavigatorLogic::setControlSize);
    flag("Flat", &NavigatorLogic::setFlat);
    if (s.contains("Layout"))
        setLayout(TButtonLayout(s.value("Layout").toInt()));
    flag("HotKeyUse", &NavigatorLogic::setHotKeyUse);
    flag("ConfirmDelete", &NavigatorLogic::setConfirmDelete);
    if (s.contains("QueryParam"))
        setQueryParam(s.value("QueryParam").toString());
    const QStringList &names = TZNavHotKey::propertyNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString key = "HotKey." + names[i];
        if (s.contains(key))
            m_hotKey.setValue(TZNavHotKey::propertyButton(i), quint16(s.value(key).toUInt()));
    }
    if (s.contains("VisibleButtons"))
        setVisibleButtons(TVisibleButtons(quint16(s.value("VisibleButtons").toUInt())));
    // The setters do nothing for an unchanged value, so this final call makes sure of one layout
    // and one refresh.
    Loaded();
}

void NavigatorLogic::Loaded(bool designing)
{
    LayoutButtons();
    // While designing, the enabled flags stay as they are and do not follow the data.
    if (!designing)
        UpdateButtons();
}

void NavigatorLogic::LayoutButtons()
{
    NavLayoutInput in;
    in.buttonWidth = m_buttonWidth;
    in.buttonHeight = m_buttonHeight;
    in.clientWidth = m_host->navClientWidth();
    in.visible = m_visible;
    in.extras = m_host->navExtraSizes();
    in.controlSize = m_controlSize;
    in.autoSize = m_autoSize;
    in.fitCaptions = m_fitCaptions;
    if (m_fitCaptions)
        for (int id = 0; id < NavButtonCount; ++id)
            in.captionWidths[id] = m_host->navCaptionWidth(TButtonID(id), m_buttons[id].caption);
    const NavLayoutResult out = ::LayoutButtons(in);
    for (int id = 0; id < NavButtonCount; ++id)
        if (out.buttons[id])
            m_buttons[id].bounds = *out.buttons[id];
    changed();
    for (qsizetype i = 0; i < out.extras.size(); ++i)
        m_host->navPlaceExtra(i, out.extras[i]);
    if (out.height)
        m_host->navSetHeight(*out.height);
}

bool NavigatorLogic::PerformHotKey(quint16 key, Qt::KeyboardModifiers shift)
{
    // A key code beyond one byte would alias the modifier bits.
    if (!m_hotKeyUse || key > 0xFF)
        return false;
    const quint16 s = zt3nav::shortcut(key, shift);
    for (int id = 0; id < NavButtonCount; ++id) {
        const NavButton &b = m_buttons[id];
        // Hidden or disabled buttons are passed over, so if two buttons share a shortcut, the
        // first usable one in button order gets the click.
        if (m_hotKey.value(TButtonID(id)) == s && b.attached && b.enabled) {
            ClickButton(TButtonID(id));
            return true;
        }
    }
    return false;
}

void NavigatorLogic::ClickButton(TButtonID id)
{
    // The flags are copied before the action, because actions change them as they go and a failure
    // has to put them back.
    std::array<bool, NavButtonCount> saved;
    for (int i = 0; i < NavButtonCount; ++i)
        saved[i] = m_buttons[i].enabled;
    if (!saved[id])
        return;
    try {
        runAction(id);
        // Entering a query sets its own flags. A refresh here would undo them, as
        // UpdateEditButtons always switches tbbExecQuery off.
        if (id != tbbEnterQuery)
            UpdateButtons();
    } catch (const EAbort &) {
        // An abort passes straight through: the flags stay as the action left them and OnDone is
        // not called.
        throw;
    } catch (...) {
        // On any other error the buttons return to their state before the click and OnDone is
        // still called before the error goes on to the caller.
        for (int i = 0; i < NavButtonCount; ++i)
            m_buttons[i].enabled = saved[i];
        changed();
        if (OnDone)
            OnDone(m_sender, id);
        throw;
    }
    // Also reached when the action was declined, by the before step or by a confirmation, since
    // runAction then returns normally.
    if (OnDone)
        OnDone(m_sender, id);
}

void NavigatorLogic::SetDBMode(TDBMode mode)
{
    if (mode == m_dbMode)
        return;
    // Stored before the event, so a handler that reads the mode sees the new one. An unchanged
    // mode has already returned, so the event is not repeated.
    m_dbMode = mode;
    if (mode == dmModify) {
        for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
            enable(id, false);
        changed();
    }
    if (OnDBModeChange)
        OnDBModeChange(m_sender, mode);
}

bool NavigatorLogic::beforeAction(TButtonID id)
{
    if (id == tbbHelp || id == tbbClose)
        return true;
    // Stays true without a handler, so an action is stopped only when BeforeActive sets it to
    // false.
    bool canActive = true;
    m_host->navBeforeAction();
    if (BeforeActive)
        BeforeActive(m_sender, id, canActive);
    return canActive;
}

void NavigatorLogic::afterAction(TButtonID id)
{
    if (id != tbbHelp)
        m_host->navFocusActiveControl();
    if (AfterActive)
        AfterActive(m_sender, id);
}

void NavigatorLogic::runAction(TButtonID id)
{
    if (id == tbbHelp) {
        afterAction(id);
        return;
    }
    if (id == tbbClose) {
        m_host->navCloseParentForm();
        if (m_dataSource)
            SetDBMode(dmBrowse);
        afterAction(id);
        return;
    }
    // Every other action works on a bound core; without one it does nothing
    // (no before step, no mode change, no after step).
    NavCore *core = m_core;
    if (!core)
        return;
    if (!beforeAction(id))
        return;
    NavDataSource *coreSource = core->dataSource();
    NavDataSource *dataSet = core->dataSet();
    switch (id) {
    case tbbFirst: core->First(); break;
    case tbbPrior: core->Prior(); break;
    case tbbNext: core->Next(); break;
    case tbbLast: core->Last(); break;
    case tbbAdd:
        core->InsertRecord();
        core->NotifyLinks(2);
        SetDBMode(dmAdd);
        break;
    case tbbModify: {
        const NavDataState s = core->state();
        if (s != NavDataState::Edit && s != NavDataState::Insert)
            core->EditRecord();
        SetDBMode(dmModify);
        break;
    }
    case tbbDelete:
        SetDBMode(dmDelete);
        if (m_confirmDelete && !confirmed(msg(Msg::ConfirmDelete), dialogs::Ok | dialogs::Cancel))
            return;
        if (core->hasMaster())
            core->Delete();
        else
            core->TransactDelete();
        SetDBMode(dmBrowse);
        break;
    case tbbOK:
        if (core->hasMaster())
            core->Save();
        else
            core->TransactSave();
        core->NotifyLinks(1);
        SetDBMode(dmBrowse);
        break;
    case tbbCancel:
        if (m_dbMode == dmQuery) {
            core->CancelQuery();
        } else {
            if (m_dataSource && m_dataSource->modified()
                && !confirmed(msg(Msg::ConfirmCancel), dialogs::Yes | dialogs::No))
                return;
            core->TransactCancel();
        }
        enable(tbbEnterQuery, true);
        enable(tbbExecQuery, false);
        changed();
        core->Cancel();
        SetDBMode(dmBrowse);
        break;
    case tbbCopyRecord: {
        const int n = m_dataSource ? m_dataSource->fieldCount() : 0;
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values.append(coreSource ? coreSource->fieldValue(i) : QVariant());
        const NavDataState s = core->state();
        if (s == NavDataState::Edit || s == NavDataState::Insert)
            core->PostRecord();
        core->InsertRecord();
        for (int i = 0; i < n && dataSet; ++i)
            dataSet->setFieldValue(i, values[i]);
        SetDBMode(dmAdd);
        break;
    }
    case tbbEnterQuery: {
        const TDBMode before = m_dbMode;
        SetDBMode(dmQuery);
        try {
            core->EnterQuery();
        } catch (...) {
            // No template, no query mode: Cancel must not take the
            // record's changes for a template's.
            SetDBMode(before);
            throw;
        }
        enable(tbbExecQuery, true);
        enable(tbbEnterQuery, false);
        enable(tbbAdd, false);
        enable(tbbCancel, true);
        enable(tbbOK, false);
        changed();
        break;
    }
    case tbbExecQuery: {
        // The navigator's lines end the SQL: QueryParam when it is set, then
        // what OnQueryParam gives, also when that is empty.
        try {
            core->ExecuteQuery([this] {
                QStringList tail;
                if (!m_queryParam.isEmpty())
                    tail.append(m_queryParam);
                QString param;
                if (OnQueryParam)
                    OnQueryParam(m_sender, param);
                tail.append(param);
                return tail;
            });
        } catch (...) {
            // The core gave the template back: the query goes on.
            if (core->inQuery())
                SetDBMode(dmQuery);
            throw;
        }
        enable(tbbEnterQuery, true);
        enable(tbbExecQuery, false);
        changed();
        SetDBMode(dmBrowse);
        break;
    }
    default:
        break;
    }
    if (id == tbbFirst || id == tbbPrior || id == tbbNext || id == tbbLast)
        SetDBMode(dmBrowse);
    afterAction(id);
}

TZCustomCore *NavigatorLogic::boundCore() const
{
    return m_links ? m_links->core() : nullptr;
}

void NavigatorLogic::bindCore(TZCustomCore *core, bool loading)
{
    if (!m_links)
        return;
    NavCore *seam = core ? &m_links->coreLink() : nullptr;
    // Both pointers are compared, because the links may have dropped the core already while m_core
    // still points to its link; the unbinding must then still run.
    if (core == m_links->core() && seam == m_core)
        return;
    m_links->setCore(core);
    // Set before the data source, since the refresh that follows asks m_core for pending changes.
    m_core = seam;
    bindDataSource(core ? core->dataSource() : nullptr, loading);
    ApplyUserRights();
}

::DataSource *NavigatorLogic::boundDataSource() const
{
    return m_links ? m_links->dataSource() : nullptr;
}

void NavigatorLogic::bindDataSource(::DataSource *source, bool loading)
{
    if (!m_links)
        return;
    // Seen by the refresh that pointing the link may start.
    m_dataSource = source ? &m_links->dataLink() : nullptr;
    m_links->setDataSource(source);
    if (!loading)
        UpdateButtons();
}

void NavigatorLogic::setCore(NavCore *core)
{
    if (core == m_core)
        return;
    // Lets go of a real core bound earlier, so the links do not go on observing it beside the new
    // one.
    if (m_links && m_links->core())
        m_links->setCore(nullptr);
    m_core = core;
    setDataSource(core ? core->dataSource() : nullptr);
    ApplyUserRights();
}

void NavigatorLogic::setDataSource(NavDataSource *source, bool loading)
{
    // The link itself may be passed as the source; releasing it then would cut off the very source
    // being set.
    if (m_links && m_links->dataSource() && source != &m_links->dataLink())
        m_links->setDataSource(nullptr);
    m_dataSource = source;
    if (!loading)
        UpdateButtons();
}

void NavigatorLogic::UpdateButtons()
{
    // The edit pass goes second because it can switch to dmModify, which turns off the move
    // buttons; the navigation pass would overwrite that.
    UpdateNavButtons();
    UpdateEditButtons();
}

void NavigatorLogic::UpdateNavButtons()
{
    const bool e = m_host->navEnabled();
    const NavDataSource *ds = m_dataSource;
    // Without an open dataset this is false and so are the flags built on it, which turns all five
    // buttons off.
    const bool a = ds && ds->active();
    const bool d = ds && ds->editing();
    const bool b = a && ds->bof();
    const bool f = a && ds->eof();
    const bool m = a && ds->canModify();
    enable(tbbFirst, e && a && !b && !d);
    enable(tbbPrior, e && a && !b && !d);
    enable(tbbNext, e && a && !f && !d);
    enable(tbbLast, e && a && !f && !d);
    // Begin and end together mean an empty dataset, with nothing to delete. On the first of
    // several records b is true and f false, so First and Prior are off while Delete can be on.
    enable(tbbDelete, e && a && !d && m && !(b && f));
    changed();
}

void NavigatorLogic::UpdateEditButtons(bool designing)
{
    const bool e = m_host->navEnabled();
    const NavDataSource *ds = m_dataSource;
    const bool a = ds && ds->active();
    const bool d = ds && ds->editing();
    const bool empty = a && ds->bof() && ds->eof();
    const bool m = a && ds->canModify();
    const bool h = m_core && m_core->hasChanges();
    enable(tbbAdd, e && a && m && !d);
    enable(tbbModify, e && a && m && !d && !empty);
    const bool okCancel = m_core ? (e && a && m && (d || h)) : (e && a && m && d);
    enable(tbbCancel, okCancel);
    enable(tbbOK, okCancel);
    // Changes in a detail are an edit of the master's record: a query would drop them.
    const bool detailChanges = m_core && m_core->detailsHoldChanges();
    enable(tbbEnterQuery, m_core ? (e && a && m && !(d && h) && !detailChanges) : (e && a && m && !d));
    enable(tbbClose, e && !d);
    enable(tbbCopyRecord, e && a && m && !d && !empty);
    enable(tbbExecQuery, false);
    changed();
    if (designing || !e || !a)
        return;
    // A detail's change is an edit of the record; so is, when asked for,
    // a record posted but not stored (its save under way or refused).
    const bool unsaved = detailChanges || (m_keepsUnsavedMode && h);
    const NavDataState s = ds->state();
    if (s == NavDataState::Edit && m_dbMode == dmBrowse)
        SetDBMode(dmModify);
    else if (s == NavDataState::Insert && m_dbMode == dmBrowse)
        SetDBMode(dmAdd);
    else if (s == NavDataState::Browse && unsaved && m_dbMode == dmBrowse)
        SetDBMode(dmModify);
    if (s == NavDataState::Browse && !unsaved && m_dbMode != dmBrowse)
        SetDBMode(dmBrowse);
}

void NavigatorLogic::ApplyUserRights()
{
    // Rights only take buttons away from the current set, so they never show one that was hidden.
    // With no user component the set stays as it is.
    TVisibleButtons v = m_visible;
    const std::optional<quint8> rights = m_core ? m_core->userRights() : std::nullopt;
    if (rights) {
        const quint8 r = *rights;
        if (!(r & urAdd))
            v = v.without(tbbAdd).without(tbbCopyRecord);
        if (!(r & urModify))
            v = v.without(tbbModify);
        if (!(r & urDelete))
            v = v.without(tbbDelete);
        if (!(r & urQuery))
            v = v.without(tbbEnterQuery).without(tbbExecQuery);
        // OK serves both adding and modifying, and Cancel also leaves a query, so each goes only
        // when none of its uses is left. Rights of 8 (query only) remove OK but keep Cancel.
        if (!(r & (urAdd | urModify)))
            v = v.without(tbbOK);
        if (!(r & (urAdd | urModify | urQuery)))
            v = v.without(tbbCancel);
    }
    setVisibleButtons(v);
}
