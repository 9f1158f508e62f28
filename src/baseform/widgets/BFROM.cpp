#include "BFROM.h"

#include "ui_BFROM.h"

#include "baseform/ActionLog.h"
#include "baseform/Launcher.h"
#include "baseform/MemShare.h"
#include "baseform/ServerBroker.h"
#include "baseform/widgets/LauncherWidgets.h"
#include "controls/widgets/Zt3Common.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "data/ProviderServer.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "platform/BusyCursor.h"
#include "platform/Exceptions.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/X11.h"
#include "resources/Messages.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace {

QPointer<TfmBase> &mainFormRef()
{
    static QPointer<TfmBase> form;
    return form;
}

// The form whose LogAppException is the application's exception handler.
QPointer<TfmBase> &loggingFormRef()
{
    static QPointer<TfmBase> form;
    return form;
}

// The base form's hot keys, as its definition sets them.
struct HotKeySetting {
    TButtonID id;
    quint16 value;
};
constexpr HotKeySetting BaseHotKeys[] = {
    {tbbFirst, 8310}, {tbbPrior, 118},      {tbbNext, 119},      {tbbLast, 8311},
    {tbbAdd, 120},    {tbbModify, 121},     {tbbDelete, 122},    {tbbOK, 115},
    {tbbCancel, 113}, {tbbEnterQuery, 116}, {tbbExecQuery, 117}, {tbbCopyRecord, 114},
    {tbbHelp, 112},   {tbbClose, 123},
};

constexpr int StyleFontPoints = 14;

// WM_SETAP on this form. The end of the application comes after the
// current message (quitting inside the platform's native-event dispatch
// closes windows under it) and lets the form close without the close question.
class FormSetApTarget : public WidgetSetApTarget {
public:
    FormSetApTarget(QWidget *form, bool &ending) : WidgetSetApTarget(form), m_form(form), m_ending(ending) {}
    void terminateApplication() override
    {
        m_ending = true;
        QTimer::singleShot(0, qApp, [form = m_form] { WidgetSetApTarget(form).terminateApplication(); });
    }

private:
    QPointer<QWidget> m_form;
    bool &m_ending;
};

} // namespace

TfmBase::TfmBase(Component *owner, QWidget *parent)
    : QWidget(parent, Qt::Window), Component(this, owner), m_ui(std::make_unique<Ui::fmBase>())
{
}

TfmBase::~TfmBase()
{
    Destroying();
    if (qApp)
        qApp->removeEventFilter(this);
    if (launched())
        WriteActionLog(EndEntryText());
    if (loggingFormRef() == this) {
        Application::setExceptionHandler(nullptr);
        loggingFormRef() = nullptr;
    }
    FormDestroy();
    // The owned components go next (Component), then the remaining child widgets.
}

void TfmBase::create()
{
    if (m_created)
        return;
    m_created = true;

    beginLoading();
    m_ui->setupUi(this);
    NAV = m_ui->NAV;
    panTitle = m_ui->panTitle;
    panProgID = m_ui->panProgID;
    TrovSplitter1 = m_ui->TrovSplitter1;
    panMsg = m_ui->panMsg;
    panDBMode = m_ui->panDBMode;
    panMain = m_ui->panMain;
    TrovSplitter1->setSizes({129, 373});
    TrovSplitter1->setStretchFactor(1, 1);
    TrovSplitter1->handle(1)->setCursor(Qt::SplitHCursor);
    setupNavigator();
    // Centred on the screen; opens maximized (setVisible), which also keeps
    // the native window from being created before the form is shown.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    setupDerivedUi();

    adoptComponents();
    beginLoading();  // also the components adopted just now
    finishLoading();

    FormCreate();
    hearFailover();
    if (!mainForm())
        setMainForm(this);
    qApp->installEventFilter(this);
}

void TfmBase::setupNavigator()
{
    for (const HotKeySetting &k : BaseHotKeys)
        NAV->HotKey().setValue(k.id, k.value);
    NAV->BeforeActive = [this](QObject *sender, TButtonID id, bool &canActive) {
        NAVBeforeActive(sender, id, canActive);
    };
    NAV->AfterActive = [this](QObject *sender, TButtonID id) { NAVAfterActive(sender, id); };
    NAV->OnDone = [this](QObject *sender, TButtonID id) { NAVDone(sender, id); };
    NAV->OnDBModeChange = [this](QObject *sender, TDBMode mode) { NavDBModeChange(sender, mode); };
    // A save that failed keeps its changes: the form stays in 修改 or 新增
    // for the next OK, rather than showing 瀏覽 over unsaved data.
    NAV->logic().setKeepsUnsavedMode(true);
}

// The connections the form's data may go through: its own and those of the
// application's modules (forms and data modules, one level down).
void TfmBase::hearFailover()
{
    QList<Component *> candidates = components();
    if (ApplicationComponent *application = ApplicationComponent::instance())
        for (Component *module : application->components())
            candidates += module->components();
    for (Component *component : std::as_const(candidates))
        if (auto *server = dynamic_cast<ProviderServer *>(component))
            connect(server, &ProviderServer::failingOver, this, &TfmBase::showFailingOver, Qt::UniqueConnection);
}

// The reconnect blocks this thread: the line is painted at once, and the
// text it replaced comes back when the reconnect ends.
void TfmBase::showFailingOver(bool busy)
{
    if (busy) {
        if (m_failingOver++ == 0) {
            m_failoverCursor = std::make_unique<BusyCursor>();
            m_lineBeforeFailover = panMsg->text();
        }
        ShowMessageLine(msg(Msg::FailingOver));
        return;
    }
    if (m_failingOver == 0 || --m_failingOver > 0)
        return;
    m_failoverCursor.reset();
    if (panMsg->text() == msg(Msg::FailingOver))
        ShowMessageLine(m_lineBeforeFailover);
}

// Every component in the widget tree without an owner becomes the form's,
// in document order (uic creates them in that order, parents first).
void TfmBase::adoptComponents()
{
    std::function<void(QObject *)> visit = [&](QObject *object) {
        const QObjectList children = object->children();
        for (QObject *child : children) {
            Component *c = Component::from(child);
            if (c && c != this && !c->owner())
                c->setOwner(this);
            visit(child);
        }
    };
    visit(this);
}

QString TfmBase::applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

void TfmBase::setApplicationTitle(const QString &title)
{
    // The application name, which the display name follows while none is set:
    // Qt appends an explicitly set display name to every native window title.
    QCoreApplication::setApplicationName(title);
}

TfmBase *TfmBase::mainForm()
{
    return mainFormRef();
}

void TfmBase::setMainForm(TfmBase *form)
{
    mainFormRef() = form;
}

bool TfmBase::launched()
{
    return LaunchParams().isLaunched();
}

void TfmBase::FormCreate()
{
    openLauncherBlock();
    createStyleSet();
    FirstActivatePending = true;
    ShowModeIndicator = true;
    bindStyleLinks();
    copyLaunchParameters();
    composeCaption();
    if (!mainForm())
        firstFormSteps();
}

void TfmBase::openLauncherBlock()
{
    SharedBlock = new TSharedMemory(QString::fromLatin1(LauncherBlockName), LauncherBlockSize);
}

// The form's style set with the family's face, colours and size.
void TfmBase::createStyleSet()
{
    FormStyleSet = new TStyleSet(nullptr);
    for (TStyleCont *style : FormStyleSet->styles()) {
        QFont font = style->Font();
        font.setFamily(msg(Msg::MingFace));
        style->setFont(font);
    }
    if (!KeepDesignColors) {
        FormStyleSet->Display()->setColor(clInfoBk);
        FormStyleSet->InQuery()->setColor(clYellow);
        FormStyleSet->MustKeyin()->setColor(clAqua);
        FormStyleSet->Code()->setColor(clLime);
        FormStyleSet->None()->setColor(clWindow);
        FormStyleSet->Ignore()->setColor(clBtnFace);
    }
    if (!KeepDesignFontSize) {
        for (TStyleCont *style : FormStyleSet->styles()) {
            QFont font = style->Font();
            font.setPointSize(StyleFontPoints);
            style->setFont(font);
        }
    }
}

void TfmBase::copyLaunchParameters()
{
    const LaunchParams params;
    QString *const fields[] = {&Param1, &Param2, &Param3, &Param4, &Param5, &Param6, &Param7, &Param8};
    for (int i = 0; i < 8; ++i)
        *fields[i] = params.param(i + 1);
}

// Program id, program name and the operator.
void TfmBase::composeCaption()
{
    setWindowTitle(msg(Msg::Caption).arg(Param6, Param7, Param3));
}

// The first form of the program names the application and sets up the servers.
void TfmBase::firstFormSteps()
{
    if (!Param7.isEmpty())
        setApplicationTitle(Param7);
    SetUpServerBroker();
}

void TfmBase::bindStyleLinks()
{
    const QList<Component *> owned = components();
    for (Component *c : owned) {
        QObject *value = ReadObjectProperty(c->object(), QStringLiteral("StyleLink"));
        if (!value)
            continue;
        auto *link = qobject_cast<TStyleLink *>(value);
        if (!link)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        if (!link->StyleSet())
            link->setStyleSet(FormStyleSet);
    }
}

void TfmBase::SetUpServerBroker()
{
    ::SetUpServerBroker(this, Param7);
}

void TfmBase::FormActivate()
{
    if (!FirstActivatePending || m_activating)
        return;
    m_activating = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        TfmBase *form;
        ~Restore()
        {
            QGuiApplication::restoreOverrideCursor();
            form->FirstActivatePending = false;
            form->m_activating = false;
        }
    } restore{this};
    FirstActivate();
}

void TfmBase::FormCloseQuery(bool &canClose)
{
    // Asks only with a bound core that has unsaved changes.
    NavCore *core = NAV ? NAV->logic().Core() : nullptr;
    if (core && core->hasChanges())
        canClose = ConfirmBox(msg(Msg::CloseUnsaved), dialogs::Yes | dialogs::No) == dialogs::Yes;
}

void TfmBase::FormDestroy()
{
    delete FormStyleSet;
    FormStyleSet = nullptr;
    if (SharedBlock) {
        std::unique_ptr<TSharedMemory> block(SharedBlock);
        SharedBlock = nullptr;
        try {
            block->close();
        } catch (const std::exception &e) {
            // A destructor cannot pass it on: report it as the platform would.
            Application::handleException(this, e);
        }
    }
}

bool TfmBase::FormKeyDown(const QKeyEvent *event)
{
    return NAV && NAV->PerformHotKey(event);
}

void TfmBase::FormKeyUp(const QKeyEvent *)
{
}

void TfmBase::NAVBeforeActive(QObject *, TButtonID id, bool &)
{
    if (id == tbbOK)
        ShowMessageLine(msg(Msg::Saving));
    else if (id == tbbExecQuery)
        ShowMessageLine(msg(Msg::Querying));
}

void TfmBase::NAVAfterActive(QObject *, TButtonID id)
{
    NavCore *core = NAV->logic().Core();
    switch (id) {
    case tbbOK:
        if (core)
            ShowMessageLine(msg(core->hasChanges() ? Msg::SaveFailed : Msg::Saved));
        break;
    case tbbEnterQuery:
        ShowMessageLine(msg(Msg::EnterQuery));
        break;
    case tbbExecQuery:
        // The core's own dataset: the one the query opened.
        if (core) {
            const NavDataSource *data = core->dataSet();
            ShowMessageLine(msg(data->bof() == data->eof() ? Msg::NoQueryResult : Msg::QueryResult));
        }
        break;
    case tbbPrior:
    case tbbNext:
    case tbbCancel:
        ShowMessageLine(QString());
        break;
    default:
        break;
    }
}

// At the first record a Prior has not yet found the beginning of the data,
// and at the last fetched record a Next has not found its end: one more
// click does, and the navigator then turns the button off. Before that,
// the records after the last fetched one are asked for. The repeat runs
// once: its own OnDone repeats nothing, so a move that keeps failing at
// the edge cannot click itself without end.
void TfmBase::NAVDone(QObject *, TButtonID id)
{
    if (m_repeatingClick || (id != tbbPrior && id != tbbNext))
        return;
    NavCore *core = NAV->logic().Core();
    if (!core)
        return;
    NavDataSource *data = core->dataSet();
    bool repeat = false;
    if (id == tbbPrior) {
        repeat = data->recNo() == 1 && NAV->logic().button(tbbPrior).enabled;
    } else if (data->recordCount() == data->recNo()) {
        data->fetchNextPacket();
        repeat = data->recordCount() == data->recNo();
    }
    if (!repeat)
        return;
    m_repeatingClick = true;
    const auto done = qScopeGuard([this] { m_repeatingClick = false; });
    NAV->ClickButton(id);
}

void TfmBase::NavDBModeChange(QObject *, TDBMode mode)
{
    if (ShowModeIndicator)
        RefreshModeIndicator();
    switch (mode) {
    case dmBrowse:
        ShowMessageLine(QString());
        break;
    case dmAdd:
        ShowMessageLine(msg(Msg::EnterNew));
        break;
    case dmModify:
        ShowMessageLine(msg(Msg::EnterChanges));
        break;
    default:
        break;
    }
}

void TfmBase::RefreshModeIndicator()
{
    // Whether the core is active reads its own dataset, as its Active does.
    NavCore *core = NAV->logic().Core();
    QString text;
    if (core && core->dataSet()->active()) {
        switch (NAV->DBMode()) {
        case dmBrowse: text = msg(Msg::ModeBrowse); break;
        case dmAdd: text = msg(Msg::Add); break;
        case dmModify: text = msg(Msg::ModeModify); break;
        case dmQuery: text = msg(Msg::Query); break;
        default: break;
        }
    }
    panDBMode->setText(text);
}

void TfmBase::ShowMessageLine(const QString &text)
{
    if (panMsg->text() == text)
        return;
    panMsg->setText(text);
    panMsg->repaint();
}

dialogs::Answer TfmBase::ConfirmBox(const QString &text, dialogs::Buttons buttons)
{
    return dialogs::show(dialogs::Kind::Confirmation, text, buttons);
}

dialogs::Answer TfmBase::InfoBox(const QString &text, dialogs::Buttons buttons)
{
    return dialogs::show(dialogs::Kind::Information, text, buttons);
}

void TfmBase::LogAppException(QObject *sender, const std::exception &e)
{
    ::LogAppException(sender, e);
}

void TfmBase::windowCreated()
{
    TrimActionLog();
    const LaunchParams params;
    if (!params.isLaunched())
        return;
    if (const std::optional<QString> name = launcher::windowClassName(params)) {
        m_windowClassName = *name;
        x11::setWindowClass(this, *name);
    }
    loggingFormRef() = this;
    Application::setExceptionHandler([form = QPointer<TfmBase>(this)](QObject *sender, const std::exception &e) {
        if (form)
            form->LogAppException(sender, e);
        else
            ::LogAppException(sender, e);
    });
    WriteActionLog(StartEntryText(params.arguments()));
}

bool TfmBase::WndProc(quint32 message, quint64 wParam)
{
    FormSetApTarget target(this, m_ending);
    launcher::HandleSetAp(message, wParam, target);
    return false;  // every message goes on to the normal processing
}

void TfmBase::setVisible(bool visible)
{
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        if (OpenMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    QWidget::setVisible(visible);
}

bool TfmBase::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        if (internalWinId())
            windowCreated();
        break;
    case QEvent::WindowActivate: {
        const bool handled = QWidget::event(event);
        FormActivate();
        return handled;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// The key preview: a key press aimed at any widget of this window is offered
// to the form first. While the press climbs from an ignoring child to its
// parents it is offered only once.
bool TfmBase::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == this) {
            const bool climbing = event == m_previewEvent && m_previewReceiver
                                  && widget == m_previewReceiver->parentWidget();
            m_previewEvent = event;
            m_previewReceiver = widget;
            if (!climbing) {
                auto *key = static_cast<QKeyEvent *>(event);
                // A hot key's action that fails is reported here: an
                // exception must not climb through Qt's delivery of the key.
                try {
                    if (type == QEvent::KeyPress) {
                        if (FormKeyDown(key))
                            return true;
                    } else {
                        FormKeyUp(key);
                    }
                } catch (const std::exception &e) {
                    Application::handleException(this, e);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TfmBase::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    if (const std::optional<x11::ClientMessage> m = x11::clientMessage(eventType, message))
        WndProc(m->message, m->wParam);
    return QWidget::nativeEvent(eventType, message, result);
}

void TfmBase::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    if (!m_ending)
        FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
