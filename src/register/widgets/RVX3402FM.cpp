#include "register/widgets/RVX3402FM.h"

#include "ui_RVX3402FM.h"

#include "controls/widgets/Zt3DBCodeBox.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "datacore/Zt3HrQuery.h"
#include "entry/ApplicationForm.h"
#include "entry/EntryCommands.h"
#include "platform/widgets/WindowFonts.h"
#include "resources/widgets/WindowPictures.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/BusyCursor.h"
#include "data/widgets/DBEdit.h"
#include "platform/widgets/Application.h"
#include "register/RVX3402DM.h"
#include "register/RegisterSchema.h"
#include "data/widgets/DBGrid.h"
#include "resources/Messages.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int FormFontPixels = 16;
// Where the header and the grid sit in panMain, as designed at 800x553.
constexpr int PartsLeft = 2;
constexpr int HeaderTop = 10;
constexpr int GridGap = 8;      // between the header and the grid
constexpr int BottomGap = 6;    // below the grid
constexpr int RightGap = 6;     // right of both
// What the header leaves the grid when the window is too small for both:
// its column titles and three lines.
constexpr int GridMinHeight = 4 * 24 + 4;
constexpr int HeaderMinHeight = 48;

// The header field's background colour on the entry form (aqua for a
// field that must be filled).
TColor fieldColour(const QString &field)
{
    const appform::FieldDesign *f = appform::headerField(field);
    return f ? f->colour : clWindow;
}

// Calls back after every resize of the watched widget.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget *watched, std::function<void()> onResize)
        : QObject(watched), m_onResize(std::move(onResize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        return false;
    }

private:
    std::function<void()> m_onResize;
};

// A file the module refused for a reason of its reading (it could not be
// read, or it is not Big5 text): the entry program lets those reach the
// application's error handling, which shows an error box; its other
// refusals (a format error, a save check) are plain boxes.
bool isReadFault(const ERegisterRefused &refused)
{
    using Reason = ERegisterRefused::Reason;
    return refused.reason() == Reason::ReadFault || refused.reason() == Reason::NotBig5;
}

} // namespace

// Applies the user's rights again whenever they change.
class TRVX3402FM::RightsWatch {
public:
    explicit RightsWatch(TRVX3402FM *form)
    {
        m_rights.OnChange = [form](TUSERRole *) { form->applyAccess(); };
    }
    ~RightsWatch()
    {
        if (TUSERRole *role = m_role)
            role->RemoveNotify(&m_rights);
    }
    void watchRole(TUSERRole *role)
    {
        m_role = role;
        role->AddNotify(&m_rights);
    }

private:
    TUSERRoleNotify m_rights;
    TUSERRole *m_role = nullptr;
};

TRVX3402FM::TRVX3402FM(RVX3402DM *dm, Component *owner, QWidget *parent)
    : TfmBase(owner, parent), m_dm(dm), m_ui(std::make_unique<Ui::TRVX3402FM>())
{
}

TRVX3402FM::~TRVX3402FM()
{
    // The controls let go of the module's data sources before the module
    // may go; closing the window can still send them focus events.
    Destroying();
    m_rightsWatch.reset();
    delete headerScroll;  // with panel_rvx3402
    delete DBGrid_Detail;
}

void TRVX3402FM::setupDerivedUi()
{
    // Every navigator button; the rights hide what the user may not do.
    NAV->setVisibleButtonsBits(0x3FFF);
    NAV->setImages(nullptr);  // the fourteen resource glyphs
    // Each button as wide as its glyph and caption: the fourteen and the
    // two commands fit two rows at 800 wide.
    NAV->setFitCaptions(true);
    NAV->setQueryParam(RVX3402DM::QueryOrder());
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    fonts::setPixelFont(panMain, msg(Msg::MingFace), FormFontPixels);
    resize(800, 553);

    // The form's own definition: its parts go onto NAV and into panMain.
    QWidget definition;
    definition.setFont(panMain->font());
    m_ui->setupUi(&definition);
    panel_rvx3402 = m_ui->panel_rvx3402;
    kind = m_ui->kind;
    imp_appl_cust = m_ui->imp_appl_cust;
    middle_no = m_ui->middle_no;
    applno_trov = m_ui->applno_trov;
    exp_appl_cust = m_ui->exp_appl_cust;
    appl_regno = m_ui->appl_regno;
    appl_name = m_ui->appl_name;
    appl_c_address = m_ui->appl_c_address;
    appl_e_address = m_ui->appl_e_address;
    appl_tel_1 = m_ui->appl_tel_1;
    appl_tel_2 = m_ui->appl_tel_2;
    appl_tel_3 = m_ui->appl_tel_3;
    appl_fax_1 = m_ui->appl_fax_1;
    appl_fax_2 = m_ui->appl_fax_2;
    return_code = m_ui->return_code;
    return_country = m_ui->return_country;
    goods_st_addr = m_ui->goods_st_addr;
    app_key = m_ui->app_key;
    registered_at = m_ui->registered_at;
    source_file = m_ui->source_file;
    ZLabel5 = m_ui->ZLabel5;
    DBGrid_Detail = m_ui->DBGrid_Detail;
    SpeedButton1 = m_ui->SpeedButton1;
    SpeedButton2 = m_ui->SpeedButton2;
    for (QToolButton *b : {SpeedButton1, SpeedButton2}) {
        b->setParent(NAV);
        b->show();
    }
    // The header scrolls (and follows the focus) where panMain is smaller
    // than it; at the designed size it shows whole, without scroll bars.
    headerScroll = new QScrollArea(panMain);
    headerScroll->setObjectName(QStringLiteral("headerScroll"));
    headerScroll->setFrameShape(QFrame::NoFrame);
    headerScroll->setFocusPolicy(Qt::NoFocus);
    headerScroll->setWidget(panel_rvx3402);
    // panMain's own background shows through, as it did under the panel.
    headerScroll->viewport()->setAutoFillBackground(false);
    panel_rvx3402->setAutoFillBackground(false);
    // The field that takes the focus comes into view whole, however it got
    // it (Tab, Enter, a save check pointing at it); the scroll area's own
    // following keeps only a text cursor in view.
    connect(qApp, &QApplication::focusChanged, headerScroll, [this](QWidget *, QWidget *now) {
        if (now && panel_rvx3402->isAncestorOf(now))
            showWhole(now);
    });
    headerScroll->show();
    DBGrid_Detail->setParent(panMain);
    DBGrid_Detail->show();
    m_ui.reset();  // the definition's own container goes with `definition`

    bindControls();
    setupGrid();
    setupButtons();
    NAV->setCore(m_dm->coreApplication());
    // A refused save leaves the clerk in 修改 or 新增 with 資料儲存中.
    NAV->logic().setKeepsUnsavedMode(true);
    m_rightsWatch = std::make_unique<RightsWatch>(this);
    // A change in the grid is a change of the application, which the
    // master's OK and Cancel save or cancel.
    connect(m_dm, &RVX3402DM::itemsChanged, this, [this] {
        if (NAV && NAV->Core())
            NAV->logic().UpdateEditButtons();
    });
    // Cancel asks before dropping changes: the navigator asks when the
    // application's own record is changed; changed items alone are
    // unsaved changes too.
    const TBeforeClick before = NAV->BeforeActive;
    NAV->BeforeActive = [this, before](QObject *sender, TButtonID id, bool &canActive) {
        before(sender, id, canActive);
        // OK saves only what the entry program's save would take; a query
        // template's OK is no save.
        if (id == tbbOK && canActive && NAV->DBMode() != dmQuery) {
            DBControl::Flush(QApplication::focusWidget());
            if (const auto fault = m_dm->CheckCurrent()) {
                canActive = false;
                showSaveFault(*fault);
            }
        }
        if (id == tbbCancel && NAV->DBMode() != dmQuery && !m_dm->coreApplication()->dataSet()->Modified()
            && m_dm->coreItem()->HasChanges())
            canActive = ConfirmBox(msg(Msg::ConfirmCancel), dialogs::Yes | dialogs::No) == dialogs::Yes;
    };
    // The base form's reaction to a new data mode, then which controls
    // and commands take input in it.
    const TDBModeChange reaction = NAV->OnDBModeChange;
    NAV->OnDBModeChange = [this, reaction](QObject *sender, TDBMode mode) {
        reaction(sender, mode);
        applyAccess();
    };
    new ResizeWatcher(panMain, [this] { placeParts(); });
    placeParts();
}

QList<QWidget *> TRVX3402FM::headerControls() const
{
    QList<QWidget *> controls;
    for (const QString &name : regschema::headerFields())
        if (auto *control = panel_rvx3402->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
            controls.append(control);
    return controls;
}

void TRVX3402FM::bindControls()
{
    DataSource *source = m_dm->coreApplication()->dataSource();
    QWidget *previous = nullptr;
    const auto chain = [&previous](QWidget *control) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    };
    for (QWidget *control : headerControls()) {
        if (auto *edit = qobject_cast<DBEdit *>(control)) {
            edit->setDataSource(source);
            edit->setDataField(edit->objectName());
            applyBackgroundColor(edit, fieldColour(edit->objectName()));
        } else if (auto *box = qobject_cast<TZDBCodeBox *>(control)) {
            bindCodeBox(box, box->objectName());
        }
        chain(control);
    }
    // Shown read-only; typed into only as query conditions.
    for (DBEdit *edit : {app_key, registered_at, source_file}) {
        edit->setDataSource(source);
        edit->setDataField(edit->objectName());
        edit->setReadOnly(true);
        applyBackgroundColor(edit, clInfoBk);
        chain(edit);
    }
    chain(DBGrid_Detail);
}

void TRVX3402FM::bindCodeBox(TZDBCodeBox *box, const QString &field)
{
    if (const appform::FieldDesign *design = appform::headerField(field)) {
        box->setValues(design->values);
        box->setItems(design->items);
    }
    box->setEditVisible(true);
    box->setCharCase(TZCustomEdit::ecUpperCase);
    box->setAddChar(QChar());
    box->setAutoSkip(false);
    box->setMaxLength(0);
    box->setTabStop(true);
    box->setColor(fieldColour(field));
    box->setComboBoxColor(clSilver);
    box->setDataSource(m_dm->coreApplication()->dataSource());
    box->setDataField(field);
}

void TRVX3402FM::setupGrid()
{
    DBGrid *grid = DBGrid_Detail;
    for (const regschema::ItemColumn &c : regschema::itemColumns()) {
        grid->setColumnTitle(c.field, c.header);
        grid->setFieldWidth(c.field, c.width);
    }
    grid->setColumnVisible(regschema::kKey, false);
    grid->setColumnVisible(regschema::kLineNo, false);
    grid->setEditing(true);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setDataSource(m_dm->coreItem()->dataSource());
}

void TRVX3402FM::setupButtons()
{
    struct Bound {
        QToolButton *button;
        void (TRVX3402FM::*handler)(QObject *);
        const char *picture;
    };
    const Bound bound[] = {
        {SpeedButton1, &TRVX3402FM::SpeedButton1Click, "load"},
        {SpeedButton2, &TRVX3402FM::SpeedButton2Click, "save"},
    };
    for (const Bound &b : bound) {
        b.button->setIcon(pictures::button(b.picture));
        b.button->setIconSize(QSize(16, 16));
        b.button->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
        fonts::setPixelFont(b.button, msg(Msg::MingFace), FormFontPixels);
        b.button->resize(b.button->sizeHint().width(), b.button->height());  // the caption whole, as the navigator's own
        connect(b.button, &QToolButton::clicked, this,
                [this, handler = b.handler, button = b.button] { (this->*handler)(button); });
    }
}

void TRVX3402FM::placeParts()
{
    const QSize header = panel_rvx3402->size();
    const int barExtent = headerScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, headerScroll);
    const int roomWidth = qMax(0, panMain->width() - PartsLeft - RightGap);
    const int roomHeight = qMax(HeaderMinHeight, panMain->height() - HeaderTop - GridGap - GridMinHeight - BottomGap);
    // The header whole where it fits; a scroll bar one way takes room
    // the other way.
    int width = qMin(header.width(), roomWidth);
    int height = qMin(header.height(), roomHeight);
    if (width < header.width())
        height = qMin(header.height() + barExtent, roomHeight);
    if (height < header.height())
        width = qMin(header.width() + barExtent, roomWidth);
    if (width < header.width())
        height = qMin(header.height() + barExtent, roomHeight);
    headerScroll->setGeometry(PartsLeft, HeaderTop, width, height);
    if (QWidget *focus = QApplication::focusWidget(); focus && panel_rvx3402->isAncestorOf(focus))
        showWhole(focus);
    const int gridTop = HeaderTop + height + GridGap;
    DBGrid_Detail->setGeometry(PartsLeft, gridTop, roomWidth, qMax(0, panMain->height() - gridTop - BottomGap));
}

void TRVX3402FM::showWhole(QWidget *headerControl)
{
    // A code box's edit part: the box is what is shown.
    QWidget *control = headerControl;
    while (control->parentWidget() != panel_rvx3402)
        control = control->parentWidget();
    const QRect r(control->pos(), control->size());
    headerScroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
}

void TRVX3402FM::FormCreate()
{
    TfmBase::FormCreate();
    // Labels size themselves to their caption in the font they were given.
    for (QLabel *label : panel_rvx3402->findChildren<QLabel *>())
        label->adjustSize();
    m_rightsWatch->watchRole(m_dm->USER()->Role());
}

void TRVX3402FM::FormCloseQuery(bool &canClose)
{
    DBControl::Flush(QApplication::focusWidget());  // what is being typed is a change too
    TfmBase::FormCloseQuery(canClose);
}

void TRVX3402FM::applyAccess()
{
    const TUserRights rights = m_dm->USER()->Role()->Rights();
    const bool querying = NAV->DBMode() == dmQuery;
    const bool modify = rights.testFlag(urModify);
    // Without the modify right typing starts no edit; Add and query by
    // form still have their record to type into.
    m_dm->coreApplication()->dataSource()->setAutoEdit(modify);
    m_dm->coreItem()->dataSource()->setAutoEdit(modify);
    DBGrid_Detail->setEditing(modify);
    for (DBEdit *edit : {app_key, registered_at, source_file})
        edit->setReadOnly(!querying);
    // Registering adds applications. Taken off the strip without the right,
    // as the navigator detaches its own buttons (a hidden control would
    // keep its place there).
    const bool canRegister = rights.testFlag(urAdd);
    if ((SpeedButton1->parentWidget() == NAV) != canRegister) {
        SpeedButton1->setParent(canRegister ? static_cast<QWidget *>(NAV) : this);
        SpeedButton1->setVisible(canRegister);
        NAV->LayoutButtons();
    }
    SpeedButton1->setEnabled(!querying);
    SpeedButton2->setEnabled(!querying);
}

void TRVX3402FM::run(void (TRVX3402FM::*command)(), QObject *sender)
{
    try {
        (this->*command)();
    } catch (const std::exception &e) {
        Application::handleException(sender ? sender : this, e);
    }
}

void TRVX3402FM::showSaveFault(const validation::Fault &fault)
{
    dialogs::plain(fault.message());
    if (fault.isHeaderFault()) {
        if (auto *control = panel_rvx3402->findChild<QWidget *>(fault.fieldName, Qt::FindDirectChildrenOnly))
            control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The item's record and the cell's column; a pending edit of another
    // item goes into the change log with the move, as any move takes it.
    DataSet *items = m_dm->coreItem()->dataSet();
    if (items->RecNo() != fault.row)
        items->setRecNo(fault.row);
    DBGrid *grid = DBGrid_Detail;
    const int column = grid->columnOf(appform::itemColumn(fault.col).field);
    if (column >= 0)
        grid->setCurrentIndex(grid->model()->index(items->RecNo() - 1, column));
    grid->setFocus(Qt::OtherFocusReason);
}

dialogs::FileRequest TRVX3402FM::inLastFolder(dialogs::FileRequest request) const
{
    if (!m_lastFolder.isEmpty())
        request.directory = m_lastFolder;
    return request;
}

void TRVX3402FM::rememberFolder(const QString &file)
{
    m_lastFolder = QFileInfo(file).absolutePath();
}

void TRVX3402FM::SpeedButton1Click(QObject *sender) { run(&TRVX3402FM::registerFiles, sender); }
void TRVX3402FM::SpeedButton2Click(QObject *sender) { run(&TRVX3402FM::writeBack, sender); }

void TRVX3402FM::registerFiles()
{
    if (NAV->DBMode() == dmQuery)
        return;
    DBControl::Flush(QApplication::focusWidget());
    if (m_dm->coreApplication()->HasChanges()) {
        dialogs::plain(msg(Msg::RegisterUnsavedChanges));
        return;
    }
    // Files handed in carry names of their own: no default name.
    dialogs::FileRequest request = EntryCommands::OpenDialog1();
    request.fileName.clear();
    const std::optional<QStringList> files = dialogs::chooseFiles(inLastFolder(request));
    if (!files)
        return;
    rememberFolder(files->first());
    ShowMessageLine(msg(Msg::RegisterRunning));
    int registered = 0;
    QStringList refused;
    for (const QString &path : *files) {
        try {
            BusyCursor busy;
            m_dm->RegisterFile(path);
            ++registered;
        } catch (const ERegisterRefused &e) {
            // As the entry program tells it; a refusal of the database
            // was told in the core's own box already.
            if (!e.shownInBox()) {
                if (isReadFault(e))
                    dialogs::show(dialogs::Kind::Error, e.message());
                else
                    dialogs::plain(e.message());
            }
            refused.append(msg(Msg::RegisterRefusedFile).arg(QFileInfo(path).fileName(), e.message()));
        }
    }
    // The batch's saves ran beside the navigator: its buttons follow now.
    NAV->logic().UpdateButtons();
    const QString summary =
        msg(Msg::RegisterSummary).arg(QString::number(registered), QString::number(refused.size()));
    ShowMessageLine(summary);
    InfoBox((QStringList{summary} + refused).join(QLatin1Char('\n')), dialogs::Ok);
}

void TRVX3402FM::writeBack()
{
    if (NAV->DBMode() == dmQuery)
        return;
    DBControl::Flush(QApplication::focusWidget());
    const TZrQuery *q = m_dm->coreApplication()->dataSet();
    if (m_dm->CurrentKey() <= 0 && q->State() != dsInsert) {
        dialogs::plain(msg(Msg::RegisterNothingToWrite));
        return;
    }
    // The entry program's save: its checks first, then the dialog.
    if (const auto fault = m_dm->CheckCurrent()) {
        showSaveFault(*fault);
        return;
    }
    const std::optional<QString> chosen = dialogs::chooseFile(inLastFolder(EntryCommands::SaveDialog1()));
    if (!chosen)
        return;
    rememberFolder(*chosen);
    const QString name = EntryCommands::finalFileName(*chosen);
    if (QFileInfo::exists(name)
        && dialogs::show(dialogs::Kind::Confirmation, EntryCommands::replaceQuestion(name),
                         dialogs::Yes | dialogs::No | dialogs::Cancel)
               != dialogs::Yes)
        return;
    try {
        m_dm->ExportCurrent(name);
    } catch (const ERegisterRefused &e) {
        dialogs::plain(e.message());
    } catch (const EExportOntoDatabase &e) {
        dialogs::show(dialogs::Kind::Error, e.message());
    }
}
