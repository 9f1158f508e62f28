#include "entry/widgets/RVX3401FM.h"

#include "ui_RVX3401FM.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "entry/EntryCommands.h"
#include "entry/EntryModel.h"
#include "entry/widgets/DetailGridWidget.h"
#include "entry/widgets/Help.h"
#include "entry/widgets/MaskEditWidget.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowFonts.h"
#include "resources/Messages.h"
#include "resources/widgets/WindowPictures.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

constexpr int FormFontPixels = 16;
constexpr int NavWidth = 800;  // the toolbar strip's design width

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

} // namespace

TFORM_RPT::TFORM_RPT(Component *owner, QWidget *parent)
    : TfmBase(owner, parent)
    , m_ui(std::make_unique<Ui::TFORM_RPT>())
    , m_model(std::make_unique<EntryModel>())
    , m_commands(std::make_unique<EntryCommands>(*m_model, *this))
{
}

TFORM_RPT::~TFORM_RPT()
{
    // The header fields and the grid view point into the model, which
    // goes with this class; the base class would delete them later, when
    // closing the window can still send them focus and change events.
    Destroying();
    delete panel_rvx3002;
    delete AdvStringGrid_Detail;
}

void TFORM_RPT::setupDerivedUi()
{
    // The inherited frame, as the entry form sets it.
    NAV->setVisibleButtons(TVisibleButtons());
    // The strip keeps its design width: in a narrower window the toolbar
    // buttons stay in their places and the window's edge cuts them off,
    // where a narrower strip would have the layout pass wrap 結束 F12 onto
    // a second row over the title strip. The window takes no minimum width
    // from it.
    NAV->setMinimumWidth(NavWidth);
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    panProgID->setMinimumWidth(1);
    TrovSplitter1->setSizes({1, 796});
    panDBMode->setFixedWidth(0);
    fonts::setPixelFont(panMain, msg(Msg::MingFace), FormFontPixels);
    resize(800, 553);  // client area of the 808 by 580 design

    // The form's own definition: its parts go onto NAV and into panMain.
    // Built in panMain's font so the parts need no new font when they move.
    QWidget definition;
    definition.setFont(panMain->font());
    m_ui->setupUi(&definition);
    panel_rvx3002 = m_ui->panel_rvx3002;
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
    ZLabel4 = m_ui->ZLabel4;
    ZLabel5 = m_ui->ZLabel5;
    AdvStringGrid_Detail = m_ui->AdvStringGrid_Detail;
    Memo1 = m_ui->Memo1;
    SpeedButton1 = m_ui->SpeedButton1;
    SpeedButton2 = m_ui->SpeedButton2;
    SpeedButton3 = m_ui->SpeedButton3;
    SpeedButton4 = m_ui->SpeedButton4;
    SpeedButton5 = m_ui->SpeedButton5;
    SpeedButton6 = m_ui->SpeedButton6;
    SpeedButton7 = m_ui->SpeedButton7;
    SpeedButton8 = m_ui->SpeedButton8;
    SpeedButton9 = m_ui->SpeedButton9;
    SpeedButton10 = m_ui->SpeedButton10;
    SpeedButton11 = m_ui->SpeedButton11;
    SpeedButton12 = m_ui->SpeedButton12;
    SpeedButton13 = m_ui->SpeedButton13;

    // Toolbar buttons in their NAV order (the layout pass places them so).
    for (QToolButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton6, SpeedButton4, SpeedButton5}) {
        b->setParent(NAV);
        b->show();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{panel_rvx3002, SpeedButton7, SpeedButton8, SpeedButton9,
                                                       SpeedButton10, SpeedButton11, SpeedButton12, SpeedButton13,
                                                       AdvStringGrid_Detail, Memo1}) {
        w->setParent(panMain);
        w->setVisible(w != Memo1);
    }
    m_ui.reset();  // the definition's own container goes with `definition`

    setupButtons();
    bindModel();
    setupActions();
    new ResizeWatcher(panMain, [this] { placeGrid(); });
    placeGrid();
    NAV->LayoutButtons();
}

void TFORM_RPT::setupButtons()
{
    struct Bound {
        QToolButton *button;
        void (TFORM_RPT::*handler)(QObject *);
        const char *picture;
    };
    const Bound bound[] = {
        {SpeedButton1, &TFORM_RPT::SpeedButton1Click, "clear"},
        {SpeedButton2, &TFORM_RPT::SpeedButton2Click, "load"},
        {SpeedButton3, &TFORM_RPT::SpeedButton3Click, "save"},
        {SpeedButton6, nullptr, "print"},
        {SpeedButton4, &TFORM_RPT::SpeedButton4Click, "help"},
        {SpeedButton5, &TFORM_RPT::SpeedButton5Click, "exit"},
        {SpeedButton7, &TFORM_RPT::SpeedButton7Click, "first"},
        {SpeedButton8, &TFORM_RPT::SpeedButton8Click, "prior"},
        {SpeedButton9, &TFORM_RPT::SpeedButton9Click, "next"},
        {SpeedButton10, &TFORM_RPT::SpeedButton10Click, "last"},
        {SpeedButton11, &TFORM_RPT::SpeedButton11Click, "add"},
        {SpeedButton12, &TFORM_RPT::SpeedButton12Click, "delete"},
        {SpeedButton13, &TFORM_RPT::SpeedButton13Click, "deleteall"},
    };
    for (const Bound &b : bound) {
        b.button->setIcon(pictures::button(b.picture));
        b.button->setIconSize(QSize(16, 16));
        b.button->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
        if (b.button->parentWidget() == NAV)  // the others have panMain's font
            fonts::setPixelFont(b.button, msg(Msg::MingFace), FormFontPixels);
        if (b.handler)
            connect(b.button, &QToolButton::clicked, this,
                    [this, handler = b.handler, button = b.button] { (this->*handler)(button); });
    }
    // Printing is not a function of this program.
    SpeedButton6->setEnabled(false);
    SpeedButton6->setVisible(false);
}

void TFORM_RPT::bindModel()
{
    QList<HeaderField *> byTab = m_model->fields();
    std::stable_sort(byTab.begin(), byTab.end(),
                     [](const HeaderField *a, const HeaderField *b) { return a->tabOrder() < b->tabOrder(); });
    QWidget *previous = nullptr;
    for (HeaderField *field : byTab) {
        QWidget *control = panel_rvx3002->findChild<QWidget *>(field->name(), Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        if (auto *edit = qobject_cast<MaskEditWidget *>(control)) {
            edit->bind(static_cast<MaskedField *>(field));
            applyBackgroundColor(edit, field->colour());
        } else if (auto *box = qobject_cast<TZCodeBox *>(control)) {
            bindCodeBox(box, static_cast<CodeBoxField *>(field));
        }
        control->setVisible(field->isVisible());
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    if (previous)
        QWidget::setTabOrder(previous, AdvStringGrid_Detail);

    AdvStringGrid_Detail->setGrid(&m_model->grid());

    // Memo1 realises the line buffer: it mirrors every change of it.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(&m_model->lineBuffer(), &StringList::changed, Memo1,
            [this] { Memo1->setPlainText(m_model->lineBuffer().strings().join(QLatin1Char('\n'))); });
}

void TFORM_RPT::bindCodeBox(TZCodeBox *box, CodeBoxField *field)
{
    box->setValues(field->Values());
    box->setItems(field->Items());
    box->setEditVisible(true);
    box->setCharCase(TZCustomEdit::ecUpperCase);
    box->setAddChar(QChar());
    box->setAutoSkip(false);
    box->setMaxLength(0);
    box->setReadOnly(false);
    box->setTabStop(true);
    box->setColor(field->colour());
    box->setComboBoxColor(clSilver);
    // The shown code is the one state both sides keep; the selected entry
    // follows from it on either side.
    box->OnChange = [box, field](QObject *) { field->setShownCode(box->Text()); };
    connect(field, &CodeBoxField::shownCodeChanged, box, [box](const QString &code) {
        if (box->Text() != code)
            box->setText(code);
    });
    connect(field, &CodeBoxField::itemIndexChanged, box, [box](int index) {
        if (box->ItemIndex() != index)
            box->setItemIndex(index);
    });
    box->setText(field->shownCode());
}

void TFORM_RPT::setupActions()
{
    struct Bound {
        QAction **action;
        const char *name;
        Qt::Key key;
        void (TFORM_RPT::*handler)(QObject *);
    };
    const Bound bound[] = {
        {&Action1, "Action1", Qt::Key_F1, &TFORM_RPT::SpeedButton4Click},
        {&Action2, "Action2", Qt::Key_F2, &TFORM_RPT::SpeedButton1Click},
        {&Action3, "Action3", Qt::Key_F3, nullptr},
        {&Action4, "Action4", Qt::Key_F4, &TFORM_RPT::SpeedButton3Click},
        {&Action5, "Action5", Qt::Key_F5, &TFORM_RPT::SpeedButton2Click},
        {&Action6, "Action6", Qt::Key_F12, &TFORM_RPT::SpeedButton5Click},
    };
    for (const Bound &b : bound) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(b.name));
        action->setShortcut(QKeySequence(b.key));
        // Wherever the focus is on this form, ahead of the key preview.
        action->setShortcutContext(Qt::WindowShortcut);
        if (b.handler)
            connect(action, &QAction::triggered, this, [this, action, handler = b.handler] { (this->*handler)(action); });
        else
            action->setEnabled(false);  // no handler: the key is not taken and passes on
        addAction(action);
        *b.action = action;
        ActionList1.append(action);
    }
}

void TFORM_RPT::placeGrid()
{
    // Aligned to the lower edge of panMain (left 2, top 306, 792 by 193 at
    // the design size of 800 by 505).
    const int height = 193;
    AdvStringGrid_Detail->setGeometry(2, panMain->height() - height - 6, qMax(0, panMain->width() - 8), height);
}

void TFORM_RPT::FormCreate()
{
    TfmBase::FormCreate();
    defaultParam5();
    fitLabels();
}

// The program's own code when the launcher gave none.
void TFORM_RPT::defaultParam5()
{
    if (Param5.isEmpty())
        Param5 = QStringLiteral("0900430");
}

// Labels size themselves to their caption in the font the style gave them;
// ZLabel4 keeps its designed size, wholly under middle_no.
void TFORM_RPT::fitLabels()
{
    for (QLabel *label : panel_rvx3002->findChildren<QLabel *>())
        if (label != ZLabel4)
            label->adjustSize();
}

void TFORM_RPT::setAboutBox(TAboutBox1 *box)
{
    m_aboutBox = box;
}

TAboutBox1 *TFORM_RPT::aboutBox() const
{
    return m_aboutBox;
}

void TFORM_RPT::run(void (EntryCommands::*command)(), QObject *sender)
{
    try {
        (m_commands.get()->*command)();
    } catch (const std::exception &e) {
        Application::handleException(sender ? sender : this, e);
    }
}

void TFORM_RPT::SpeedButton1Click(QObject *sender) { run(&EntryCommands::clearScreen, sender); }
void TFORM_RPT::SpeedButton2Click(QObject *sender) { run(&EntryCommands::load, sender); }
void TFORM_RPT::SpeedButton3Click(QObject *sender) { run(&EntryCommands::save, sender); }
void TFORM_RPT::SpeedButton5Click(QObject *sender) { run(&EntryCommands::exit, sender); }
void TFORM_RPT::SpeedButton7Click(QObject *sender) { run(&EntryCommands::firstRow, sender); }
void TFORM_RPT::SpeedButton8Click(QObject *sender) { run(&EntryCommands::priorRow, sender); }
void TFORM_RPT::SpeedButton9Click(QObject *sender) { run(&EntryCommands::nextRow, sender); }
void TFORM_RPT::SpeedButton10Click(QObject *sender) { run(&EntryCommands::lastRow, sender); }
void TFORM_RPT::SpeedButton11Click(QObject *sender) { run(&EntryCommands::insertRow, sender); }
void TFORM_RPT::SpeedButton12Click(QObject *sender) { run(&EntryCommands::deleteRow, sender); }
void TFORM_RPT::SpeedButton13Click(QObject *sender) { run(&EntryCommands::deleteAllRows, sender); }

void TFORM_RPT::SpeedButton4Click(QObject *)
{
    if (!m_aboutBox) {
        m_ownAboutBox = std::make_unique<TAboutBox1>();
        m_aboutBox = m_ownAboutBox.get();
    }
    m_aboutBox->exec();
}

void TFORM_RPT::focusField(const QString &componentName)
{
    if (auto *control = panel_rvx3002->findChild<QWidget *>(componentName, Qt::FindDirectChildrenOnly))
        control->setFocus(Qt::OtherFocusReason);
}

void TFORM_RPT::setMessage(const QString &text)
{
    ShowMessageLine(text);
}

void TFORM_RPT::closeForm()
{
    close();
}
