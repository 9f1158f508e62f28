// The entry form TFORM_RPT as the applicant uses it: a real window on the
// offscreen platform driven by key events, with the user's answers to
// message boxes and file dialogs scripted.
#include "../tst_workedexample.h"
#include "ScriptedUser.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "entry/EntryCommands.h"
#include "entry/EntryModel.h"
#include "entry/widgets/DetailGridWidget.h"
#include "entry/widgets/Help.h"
#include "entry/widgets/MaskEditWidget.h"
#include "entry/widgets/RVX3401FM.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/Dialogs.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowFonts.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The worked example as the applicant keys it, field by field in tab
// order: the fixture's values, the two declaration numbers typed with the
// literals their fields show.
struct Keyed {
    // The name serves three purposes: model field, key in the fixture and object name of the
    // control on the form.
    QString field;
    QString text;
};

// Lists the visible header fields in tab order with the text to key into each. The order comes
// from the model, so keyWorkedExample() can step through the form with Tab and check that the
// focus arrives where the model says.
QList<Keyed> workedExampleHeader(const EntryModel &model)
{
    // These texts contain the slashes and dashes of the mask.
    // requiredFieldTakesInputAfterClearScreen() keys a number without them.
    const QHash<QString, QString> typedWithLiterals{
        {QStringLiteral("imp_appl_cust"), QStringLiteral("AA/NB/901/2345/67890")},
        {QStringLiteral("applno_trov"), QStringLiteral("1A2B3456789-01-2")},
    };
    // Pointers are sorted, not the model's own fields, so the model's order stays as it is.
    QList<const HeaderField *> fields(model.fields().cbegin(), model.fields().cend());
    std::sort(fields.begin(), fields.end(),
              [](const HeaderField *a, const HeaderField *b) { return a->tabOrder() < b->tabOrder(); });
    QList<Keyed> keyed;
    // Tab cannot stop at a hidden field; listing one would put the texts out of step with the
    // focus.
    for (const HeaderField *f : fields)
        if (f->isVisible())
            keyed.append({f->name(), typedWithLiterals.value(f->name(), workedExampleValue(f->name()))});
    return keyed;
}

// Types like a user: ASCII by key clicks, anything else as an input
// method's committed text.
void type(QWidget *target, const QString &text)
{
    // All characters go to the one target, even if the focus moves during typing. A caller that
    // wants to follow the focus must ask focus() again for each character, as
    // typingRightAfterClickOnCurrentCell() does.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(target, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(target, &commit);
        }
    }
}

// Asked anew for every action, since Tab, message boxes and commands move the focus. The result is
// null while no widget has it.
QWidget *focus()
{
    return QApplication::focusWidget();
}

} // namespace

class tst_Rvx3401 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsInTheFirstField();
    void formPartsSitAtDesignedPlaces();
    void gridScrollsToColumnsThatDoNotFit();
    void narrowWindowCutsOffTheToolbar_data();
    void narrowWindowCutsOffTheToolbar();
    void layoutOfFields_data();
    void layoutOfFields();
    void saveOnFreshFormAsksForRequiredField();
    void requiredFieldTakesInputAfterClearScreen();
    void keyedWorkedExampleSavesByteExact();
    void loadReadsTheFileBack();
    void loadRefusesFileNotBig5InPlainWords();
    void enterOnLastCellAppendsRow();
    void typingRightAfterClickOnCurrentCell_data();
    void typingRightAfterClickOnCurrentCell();
    void keysWithoutCommandChangeNothing_data();
    void keysWithoutCommandChangeNothing();
    void unknownCodeIsRefusedOnLeaving();
    void unknownCodeIsRefusedWhenSaveMovesTheFocus();
    void helpKeyShowsInstructionsModally();
    void gridButtonsMoveTheCursor();
    void deleteAfterInsertKeepsTheColumn();
    void exitKeyClosesTheForm();
    void clearKeyWorksFromTheGrid();
    void writeErrorReachesTheErrorBox();
    void param5IsFifthArgumentOrDefault_data();
    void param5IsFifthArgumentOrDefault();

private:
    void keyWorkedExample();
    QString saveTo(const QString &name);
    // A snapshot of everything a key could change.
    QStringList state() const;

    std::unique_ptr<TFORM_RPT> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Answers every box with Yes where offered, else OK.
    std::unique_ptr<testsupport::ScriptedUser> m_user;
};

void tst_Rvx3401::initTestCase()
{
    fonts::installFontSubstitutions();
}

void tst_Rvx3401::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_user = std::make_unique<testsupport::ScriptedUser>(testsupport::ScriptedUser::EveryBox);
    m_form.reset(TfmBase::createForm<TFORM_RPT>());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->kind->setFocus(Qt::OtherFocusReason);
}

void tst_Rvx3401::cleanup()
{
    m_form.reset();
    m_user.reset();
}

QString tst_Rvx3401::saveTo(const QString &name)
{
    const QString path = m_dir->filePath(name);
    m_user->save = path;
    return path;
}

QStringList tst_Rvx3401::state() const
{
    QStringList s;
    const EntryModel &model = m_form->model();
    for (const HeaderField *f : model.fields())
        s << f->name() + QLatin1Char('=') + f->value();
    const DetailGrid &grid = model.grid();
    for (int r = 0; r < grid.rowCount(); ++r)
        s << QStringList(grid.itemCells(r)).join(QLatin1Char('|'));
    s << QStringLiteral("current %1,%2").arg(grid.currentRow()).arg(grid.currentCol());
    s << QStringLiteral("message ") + m_form->panMsg->text();
    s << QStringLiteral("boxes %1 files %2").arg(m_user->shown().size()).arg(m_user->fileRequests.size());
    s << QStringLiteral("visible %1 focus %2").arg(m_form->isVisible()).arg(focus() ? focus()->objectName() : QString());
    return s;
}

void tst_Rvx3401::startsInTheFirstField()
{
    // init() has already set the focus by hand, which would hide the form's own choice. A second
    // form is shown without that step to see where the focus lands by itself.
    m_form.reset();
    m_form.reset(TfmBase::createForm<TFORM_RPT>());
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(focus(), m_form->kind->EditPart());
}

// At any width short of the columns' own the last columns are reached by
// the grid's horizontal scroll bar.
void tst_Rvx3401::gridScrollsToColumnsThatDoNotFit()
{
    TFORM_RPT &f = *m_form;
    for (const int width : {800, 1280}) {
        f.resize(width, 553);
        QTRY_VERIFY(f.AdvStringGrid_Detail->horizontalScrollBar()->isVisible());
        QVERIFY(f.AdvStringGrid_Detail->horizontalScrollBar()->maximum() > 0);
    }
    f.resize(1700, 553);
    QTRY_VERIFY(!f.AdvStringGrid_Detail->horizontalScrollBar()->isVisible());
}

void tst_Rvx3401::formPartsSitAtDesignedPlaces()
{
    TFORM_RPT &f = *m_form;
    // NAV shows no navigator button and carries the six toolbar buttons.
    QCOMPARE(f.NAV->VisibleButtons(), TVisibleButtons());
    QCOMPARE(f.NAV->height(), 26);
    const QList<QToolButton *> toolbar{f.SpeedButton1, f.SpeedButton2, f.SpeedButton3,
                                       f.SpeedButton6, f.SpeedButton4, f.SpeedButton5};
    const int lefts[] = {0, 112, 241, 371, 469, 564};
    const int widths[] = {112, 129, 130, 98, 95, 94};
    for (int i = 0; i < toolbar.size(); ++i) {
        QCOMPARE(toolbar[i]->parentWidget(), f.NAV);
        QCOMPARE(toolbar[i]->geometry(), QRect(lefts[i], 0, widths[i], 25));
        QVERIFY(!toolbar[i]->icon().isNull());
        QCOMPARE(toolbar[i]->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(f.SpeedButton1->text(), QStringLiteral("清畫面 F2"));
    QCOMPARE(f.SpeedButton5->text(), QStringLiteral("結束 F12"));
    QVERIFY(!f.SpeedButton6->isEnabled());
    QVERIFY(!f.SpeedButton6->isVisible());
    // The title strip below NAV, panMain below it.
    QCOMPARE(f.panTitle->y(), 26);
    QCOMPARE(f.panMain->y(), 48);
    QCOMPARE(f.panProgID->width(), 1);
    QCOMPARE(f.panDBMode->width(), 0);
    // Grid buttons and the grid at the lower edge of panMain.
    const QList<QToolButton *> gridButtons{f.SpeedButton7, f.SpeedButton8, f.SpeedButton9, f.SpeedButton10,
                                           f.SpeedButton11, f.SpeedButton12, f.SpeedButton13};
    const int gridLefts[] = {102, 181, 260, 339, 418, 497, 576};
    for (int i = 0; i < gridButtons.size(); ++i) {
        QCOMPARE(gridButtons[i]->geometry(), QRect(gridLefts[i], 276, i == 6 ? 105 : 80, 26));
        QVERIFY(!gridButtons[i]->icon().pixmap(16, 16, QIcon::Disabled).isNull());
    }
    QCOMPARE(f.AdvStringGrid_Detail->geometry().bottom(), f.panMain->height() - 7);
    QCOMPARE(f.AdvStringGrid_Detail->height(), 193);
    QCOMPARE(f.AdvStringGrid_Detail->x(), 2);
    QCOMPARE(f.panel_rvx3002->geometry(), QRect(2, 10, 792, 256));
    // The hidden line buffer and the styled labels.
    QVERIFY(!f.Memo1->isVisible());
    QCOMPARE(f.Memo1->toPlainText(), QStringLiteral("Memo1"));
    QCOMPARE(f.Memo1->width(), 10000);
    QCOMPARE(f.ZLabel4->text(), QStringLiteral("ZLabel4"));
    QCOMPARE(f.ZLabel4->geometry(), QRect(519, 35, 56, 16));
    QVERIFY(f.middle_no->geometry().contains(f.ZLabel4->geometry()));
    QCOMPARE(f.ZLabel5->text(), QStringLiteral("媒体申報代號"));
    QVERIFY(f.ZLabel5->width() >= f.ZLabel5->sizeHint().width());  // the whole caption shows
    // middle_no lies over ZLabel4.
    const QObjectList &children = f.panel_rvx3002->children();
    QVERIFY(children.indexOf(f.ZLabel4) < children.indexOf(f.middle_no));
    // At run time the style None gives the code boxes' edit parts the window colour.
    QCOMPARE(f.kind->Color(), clWindow);
    QCOMPARE(f.return_code->ComboBoxColor(), clSilver);
    QCOMPARE(QFontInfo(f.appl_name->font()).family(), QString::fromLatin1(fonts::MingFace));
    QCOMPARE(f.appl_name->font().pixelSize(), 16);
}

void tst_Rvx3401::narrowWindowCutsOffTheToolbar_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrower than the toolbar") << 500;
    // The last button reaches from 564 to 658, so at 600 its first 36 pixels are visible.
    QTest::newRow("last button half shown") << 600;
    QTest::newRow("wide") << 1200;
}

// The toolbar buttons keep their places at any window width: a narrow
// window cuts them off at its edge, nothing wraps onto the title strip.
void tst_Rvx3401::narrowWindowCutsOffTheToolbar()
{
    QFETCH(int, width);
    TFORM_RPT &f = *m_form;
    f.resize(width, 553);
    // Polls, because the window system may apply the new size only after some events have been
    // processed.
    QTRY_COMPARE(f.width(), width);
    QCoreApplication::processEvents();
    QCOMPARE(f.SpeedButton5->geometry(), QRect(564, 0, 94, 25));
    QCOMPARE(f.SpeedButton4->geometry(), QRect(469, 0, 95, 25));
    QCOMPARE(f.NAV->height(), 26);
    QCOMPARE(f.panTitle->y(), 26);
    QCOMPARE(f.panMain->y(), 48);
    QCOMPARE(f.panTitle->width(), width);  // the message line follows the window
    // The bar itself never gets narrower than 800. At 500 it runs past the window's edge, and the
    // buttons, which end at 658, still have room on it.
    QVERIFY(f.NAV->width() >= qMax(width, 800));
}

void tst_Rvx3401::layoutOfFields_data()
{
    QTest::addColumn<QString>("field");
    // A height of 0 means that the height is not compared.
    QTest::addColumn<QRect>("geometry");
    // An empty label skips the search for one: appl_tel_3 and appl_fax_2 have no caption of their
    // own.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QPoint>("labelPos");
    // True for imp_appl_cust and appl_regno, the two header fields that the validation tests fill
    // to get a form accepted.
    QTest::addColumn<bool>("aqua");
    QTest::newRow("kind") << "kind" << QRect(144, 3, 185, 0) << "類別" << QPoint(96, 8) << false;
    QTest::newRow("imp_appl_cust") << "imp_appl_cust" << QRect(144, 30, 171, 24) << "進口報單號碼" << QPoint(31, 36) << true;
    QTest::newRow("middle_no") << "middle_no" << QRect(484, 30, 171, 24) << "媒体申報代號" << QPoint(361, 36) << false;
    QTest::newRow("applno_trov") << "applno_trov" << QRect(144, 59, 171, 24) << "原合格證號" << QPoint(47, 63) << false;
    QTest::newRow("appl_regno") << "appl_regno" << QRect(144, 87, 171, 24) << "申請人代號" << QPoint(47, 93) << true;
    QTest::newRow("appl_name") << "appl_name" << QRect(400, 87, 377, 24) << "申請人名稱" << QPoint(318, 90) << false;
    QTest::newRow("appl_c_address") << "appl_c_address" << QRect(144, 115, 633, 24) << "申請人地址中" << QPoint(31, 120) << false;
    QTest::newRow("appl_e_address") << "appl_e_address" << QRect(144, 142, 633, 24) << "英" << QPoint(111, 147) << false;
    QTest::newRow("appl_tel_1") << "appl_tel_1" << QRect(144, 169, 109, 24) << "電話" << QPoint(95, 174) << false;
    QTest::newRow("appl_tel_3") << "appl_tel_3" << QRect(367, 169, 109, 24) << QString() << QPoint() << false;
    QTest::newRow("appl_fax_2") << "appl_fax_2" << QRect(663, 169, 109, 24) << QString() << QPoint() << false;
    QTest::newRow("appl_fax_1") << "appl_fax_1" << QRect(551, 169, 109, 24) << "傳真" << QPoint(514, 174) << false;
    QTest::newRow("return_code") << "return_code" << QRect(144, 195, 185, 0) << "復退運原因代號" << QPoint(15, 199) << false;
    QTest::newRow("return_country") << "return_country" << QRect(503, 198, 109, 24) << "復退運國別" << QPoint(411, 201) << false;
    QTest::newRow("goods_st_addr") << "goods_st_addr" << QRect(144, 223, 417, 24) << "堆積地點" << QPoint(63, 229) << false;
}

void tst_Rvx3401::layoutOfFields()
{
    QFETCH(QString, field);
    QFETCH(QRect, geometry);
    QFETCH(QString, label);
    QFETCH(QPoint, labelPos);
    QFETCH(bool, aqua);
    QWidget *control = m_form->panel_rvx3002->findChild<QWidget *>(field);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->width(), geometry.width());
    if (geometry.height())  // a code box takes the height of its list part
        QCOMPARE(control->height(), geometry.height());
    // The colour is compared for mask edits only. With aqua false the field may have any other
    // colour, just not this one.
    if (auto *edit = qobject_cast<MaskEditWidget *>(control))
        QCOMPARE(edit->palette().color(QPalette::Base) == QColor(0, 255, 255), aqua);
    if (!label.isEmpty()) {
        // Labels are found by caption. If several carry the same text, the last one found is
        // compared.
        QLabel *found = nullptr;
        for (QLabel *l : m_form->panel_rvx3002->findChildren<QLabel *>())
            if (l->text() == label)
                found = l;
        QVERIFY(found);
        QVERIFY(found->isVisible());
        QCOMPARE(found->pos(), labelPos);
    }
}

void tst_Rvx3401::saveOnFreshFormAsksForRequiredField()
{
    QTest::keyClick(focus(), Qt::Key_F4);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(m_user->shown().first().kind, dialogs::Kind::Plain);
    QCOMPARE(m_user->shown().first().text, QStringLiteral("請輸入完整資料!!"));
    QCOMPARE(focus(), m_form->imp_appl_cust);
    QVERIFY(m_user->fileRequests.isEmpty());
    // The user types on at once into the field the message pointed to.
    type(focus(), QStringLiteral("AB"));
    QCOMPARE(m_form->imp_appl_cust->displayText(), QStringLiteral("AB/__/___/____/_____"));
}

void tst_Rvx3401::requiredFieldTakesInputAfterClearScreen()
{
    type(m_form->kind->EditPart(), QStringLiteral("2"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    type(focus(), QStringLiteral("AANB901234567890"));
    QTest::keyClick(focus(), Qt::Key_F2);
    QTest::keyClick(focus(), Qt::Key_F4);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(focus(), m_form->imp_appl_cust);
    type(focus(), QStringLiteral("CD"));
    QCOMPARE(m_form->imp_appl_cust->displayText(), QStringLiteral("CD/__/___/____/_____"));
}

void tst_Rvx3401::keyWorkedExample()
{
    // Field by field with Tab, from the first field of the tab order.
    QCOMPARE(focus(), m_form->kind->EditPart());
    for (const Keyed &k : workedExampleHeader(m_form->model())) {
        QWidget *control = m_form->panel_rvx3002->findChild<QWidget *>(k.field);
        // In a code box the focus sits in the edit part, a child of the control, so the parent is
        // accepted as well. The failure text names the field at which tab order and model part.
        QVERIFY2(focus() == control || focus()->parentWidget() == control, qPrintable(k.field));
        type(focus(), k.text);
        QTest::keyClick(focus(), Qt::Key_Tab);
    }
    // The grid takes over with its editor on the first cell.
    QCOMPARE(focus(), m_form->AdvStringGrid_Detail->cellEditor());
    for (const QString &cell : workedExampleCells()) {
        type(focus(), cell);
        QTest::keyClick(focus(), Qt::Key_Tab);
    }
}

void tst_Rvx3401::keyedWorkedExampleSavesByteExact()
{
    keyWorkedExample();
    QVERIFY(m_user->shown().isEmpty());
    const QString path = saveTo(QStringLiteral("TWRVX000"));
    QTest::keyClick(focus(), Qt::Key_F4);
    QVERIFY2(m_user->shown().isEmpty(), qPrintable(m_user->shown().value(0).text));
    QCOMPARE(m_user->fileRequests.size(), 1);
    const dialogs::FileRequest &request = m_user->fileRequests.first();
    QVERIFY(request.save);
    QCOMPARE(request.fileName, QStringLiteral("TWRVX000"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("RVX"));
    QVERIFY(request.filter.startsWith(QStringLiteral("RVX Files [*.RVX] (*.RVX")));
    QCOMPARE(request.directory, EntryCommands::initialFolder());

    QFile file(path + QStringLiteral(".RVX"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), readAll(entryData("example.rvx")));
    // Memo1 holds the file image too.
    QCOMPARE(m_form->Memo1->toPlainText(), workedExampleLines().join(QLatin1Char('\n')));
}

void tst_Rvx3401::loadReadsTheFileBack()
{
    const QString path = m_dir->filePath(QStringLiteral("BACK.RVX"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(readAll(entryData("example.rvx")));
    }
    m_form->goods_st_addr->setFocus();
    type(focus(), QStringLiteral("to be replaced"));
    m_user->open = {path};
    QTest::keyClick(focus(), Qt::Key_F5);
    QVERIFY(m_user->shown().isEmpty());
    QCOMPARE(m_user->fileRequests.size(), 1);
    QVERIFY(!m_user->fileRequests.first().save);
    QCOMPARE(m_user->fileRequests.first().fileName, QStringLiteral("TWRVX000.RVX"));

    // What the applicant sees.
    QCOMPARE(m_form->kind->Text(), QStringLiteral("2"));
    QCOMPARE(m_form->kind->ListPart()->currentText(), QStringLiteral("洋貨"));
    QCOMPARE(m_form->return_code->ListPart()->currentText(), QStringLiteral("不良品"));
    QCOMPARE(m_form->imp_appl_cust->displayText(), QStringLiteral("AA/NB/901/2345/67890"));
    QCOMPARE(m_form->applno_trov->displayText(), QStringLiteral("1A2B3456789-01-2"));
    QCOMPARE(m_form->appl_name->text(), QStringLiteral("示範貿易股份有限公司"));
    QCOMPARE(m_form->goods_st_addr->text(), QStringLiteral("基隆港"));
    QCOMPARE(m_form->return_country->displayText(), QStringLiteral("US_"));
    const DetailGrid &grid = m_form->model().grid();
    QCOMPARE(grid.itemRowCount(), 1);
    QCOMPARE(grid.itemCells(1), workedExampleCells());
    const QModelIndex brand = m_form->AdvStringGrid_Detail->viewIndex(1, 9);
    QCOMPARE(brand.data().toString(), QString());
    QCOMPARE(m_form->AdvStringGrid_Detail->viewIndex(1, 4).data().toString(), QStringLiteral("筆記型電腦"));

    // Saved again, it is the same file.
    const QString again = saveTo(QStringLiteral("AGAIN"));
    QTest::keyClick(focus(), Qt::Key_F4);
    QFile file(again + QStringLiteral(".RVX"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), readAll(entryData("example.rvx")));
}

void tst_Rvx3401::loadRefusesFileNotBig5InPlainWords()
{
    // What another editor makes of the example: UTF-8 text.
    const QString path = m_dir->filePath(QStringLiteral("UTF8.RVX"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(workedExampleLines().join(QStringLiteral("\r\n")).toUtf8());
    }
    m_user->open = {path};
    QTest::keyClick(focus(), Qt::Key_F5);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(m_user->shown().first().kind, dialogs::Kind::Error);
    QCOMPARE(m_user->shown().first().text, QStringLiteral("無法讀取檔案「%1」：這不是本程式的申請資料檔").arg(path));
    QCOMPARE(m_form->appl_name->text(), QString());
    QVERIFY(m_form->isVisible());
}

void tst_Rvx3401::enterOnLastCellAppendsRow()
{
    DetailGrid &grid = m_form->model().grid();
    // goods_st_addr is the last stop before the grid, so one Tab from here opens the editor in the
    // first cell.
    m_form->goods_st_addr->setFocus();
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(focus(), m_form->AdvStringGrid_Detail->cellEditor());
    // Nine times Enter leads from column 1 to column 10. The row count checked below shows that
    // none of them added a row; that is left to Enter in the last column.
    for (int c = 1; c < 10; ++c)
        QTest::keyClick(focus(), Qt::Key_Return);
    QCOMPARE(grid.currentCol(), 10);
    QCOMPARE(grid.itemRowCount(), 1);
    QTest::keyClick(focus(), Qt::Key_Return);
    QCOMPARE(grid.itemRowCount(), 2);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentCol(), 1);
    QCOMPARE(focus(), m_form->AdvStringGrid_Detail->cellEditor());
    type(focus(), QStringLiteral("2"));
    // The model already has the text although the cell has not been left: the editor passes on
    // each change as it is typed.
    QCOMPARE(grid.cell(2, 1), QStringLiteral("2"));
}

void tst_Rvx3401::typingRightAfterClickOnCurrentCell_data()
{
    QTest::addColumn<bool>("leftByClick");  // the cell was clicked before, then a field
    // In milliseconds, like the next column. The pauses let timers and queued events run between
    // the click and the keys, which is where an editor could be opened, closed or replaced.
    QTest::addColumn<int>("waitAfterClick");
    QTest::addColumn<int>("betweenKeys");
    QTest::newRow("at once") << false << 0 << 0;
    QTest::newRow("100 ms after the click") << false << 100 << 0;
    QTest::newRow("a key every 100 ms") << false << 0 << 100;
    QTest::newRow("back into the cell left before") << true << 0 << 0;
    QTest::newRow("back into it, a key every 100 ms") << true << 0 << 100;
}

// The focus is outside the grid; a click on the grid's current cell and
// the user types on at once: every key reaches the cell.
void tst_Rvx3401::typingRightAfterClickOnCurrentCell()
{
    QFETCH(bool, leftByClick);
    QFETCH(int, waitAfterClick);
    QFETCH(int, betweenKeys);
    DetailGridView *view = m_form->AdvStringGrid_Detail;
    const DetailGrid &grid = m_form->model().grid();
    const int row = 1, col = 1;
    // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
    // view around it.
    const QPoint cell = view->visualRect(view->viewIndex(row, col)).center();
    // Opens an editor in the cell and leaves it by clicking a field. The cell stays current
    // without an editor, a different starting point from a cell that was never edited.
    if (leftByClick) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTRY_VERIFY(view->cellEditor());
        QTest::mouseClick(m_form->appl_name, Qt::LeftButton);
        QCOMPARE(focus(), m_form->appl_name);
        QTest::qWait(100);  // the hand goes back to the grid
    }
    // Both ways of starting must meet here: no editor open, and the clicked cell already current,
    // so the click itself changes no current cell.
    QVERIFY(!view->cellEditor());
    QCOMPARE(grid.currentCol(), col);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::qWait(waitAfterClick);
    const QString typed = QStringLiteral("ABCDEFGHIJKLMNO");
    // focus() is asked before each key. Should the editor lose the focus or be replaced midway,
    // the remaining letters would go elsewhere, as they would for a user, and the cell would lack
    // them. At 100 ms per key the 15 letters take about one and a half seconds.
    for (const QChar c : typed) {
        QTest::qWait(betweenKeys);
        QTest::keyClicks(focus(), QString(c));
    }
    QCOMPARE(grid.cell(row, col), typed);
    QCOMPARE(focus(), view->cellEditor());
    QCOMPARE(grid.currentRow(), row);
    QCOMPARE(grid.currentCol(), col);
}

void tst_Rvx3401::keysWithoutCommandChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("inGrid");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    // Each key is tried from a field and from the grid, because the cell editor and the view
    // handle keys of their own before or besides the form.
    for (bool inGrid : {false, true}) {
        const char *where = inGrid ? " in the grid" : " in a field";
        QTest::addRow("F3%s", where) << int(Qt::Key_F3) << none << inGrid;
        // Qt numbers the function keys consecutively, so n = 6 gives Key_F1 + 5, which is F6.
        for (int n = 6; n <= 11; ++n)
            QTest::addRow("F%d%s", n, where) << int(Qt::Key_F1 + n - 1) << none << inGrid;
        QTest::addRow("Shift+F7%s", where) << int(Qt::Key_F7) << shift << inGrid;
        QTest::addRow("Shift+F8%s", where) << int(Qt::Key_F8) << shift << inGrid;
    }
}

void tst_Rvx3401::keysWithoutCommandChangeNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, inGrid);
    // Gives the form something to lose: three rows, a filled cell and a typed name. On an empty
    // form a key that clears or deletes could go unnoticed.
    m_form->model().grid().setRowCount(3);
    m_form->model().grid().setCell(2, 3, QStringLiteral("x"));
    m_form->appl_name->setFocus();
    type(focus(), QStringLiteral("名稱"));
    if (inGrid) {
        m_form->goods_st_addr->setFocus();
        QTest::keyClick(focus(), Qt::Key_Tab);
        type(focus(), QStringLiteral("7"));
    }
    // Taken after all typing, so the one key pressed below is the only possible cause of a
    // difference.
    const QStringList before = state();
    QTest::keyClick(focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(state(), before);
}

void tst_Rvx3401::unknownCodeIsRefusedOnLeaving()
{
    TZCodeBox *box = m_form->return_code;
    box->EditPart()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(focus(), QStringLiteral("9"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(m_user->shown().first().kind, dialogs::Kind::Error);
    QCOMPARE(m_user->shown().first().text, QStringLiteral("代碼不存在，請重新輸入！"));
    QCOMPARE(focus(), box->EditPart());
    QCOMPARE(box->ItemIndex(), -1);
    QCOMPARE(m_form->model().field(QStringLiteral("return_code"))->value(), QString());
    // A known code passes.
    box->EditPart()->selectAll();
    QTest::keyClicks(focus(), QStringLiteral("5"));
    QTest::keyClick(focus(), Qt::Key_Tab);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(focus(), m_form->return_country);
    QCOMPARE(m_form->model().field(QStringLiteral("return_code"))->value(), QStringLiteral("5"));
}

// The real message boxes, each closed by the user with Enter. On the
// offscreen platform no window manager gives the form the activation back
// when a box has closed: the test does that, after the command has run,
// as a window manager does.
void tst_Rvx3401::unknownCodeIsRefusedWhenSaveMovesTheFocus()
{
    m_user->showRealBoxes();
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, this, [] {
        if (QWidget *box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox"))
            QTest::keyClick(box, Qt::Key_Return);
    });
    user.start();
    auto giveBackActivation = [this] {
        m_form->activateWindow();
        return QTest::qWaitForWindowActive(m_form.get());
    };
    TZCodeBox *kind = m_form->kind;
    QCOMPARE(focus(), kind->EditPart());
    type(focus(), QStringLiteral("9"));
    QTest::keyClick(focus(), Qt::Key_F4);
    QVERIFY(!m_user->shown().isEmpty());
    QCOMPARE(m_user->shown().first().text, QStringLiteral("請輸入完整資料!!"));
    QVERIFY(giveBackActivation());
    // The save command moved the focus to 進口報單號碼: 類別 is left, and
    // its unknown code refused; the user is back in 類別.
    QTRY_COMPARE(m_user->shown().size(), 2);
    QCOMPARE(m_user->shown().at(1).kind, dialogs::Kind::Error);
    QCOMPARE(m_user->shown().at(1).text, QStringLiteral("代碼不存在，請重新輸入！"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(giveBackActivation());
    QCOMPARE(focus(), kind->EditPart());
    QCOMPARE(kind->Text(), QStringLiteral("9"));
    QCOMPARE(kind->ItemIndex(), -1);
    // A known code passes; the next save points at 進口報單號碼 again.
    kind->EditPart()->selectAll();
    type(focus(), QStringLiteral("2"));
    QTest::keyClick(focus(), Qt::Key_F4);
    QVERIFY(giveBackActivation());
    QCoreApplication::processEvents();
    QCOMPARE(m_user->shown().size(), 3);
    QCOMPARE(m_user->shown().at(2).text, QStringLiteral("請輸入完整資料!!"));
    QCOMPARE(focus(), m_form->imp_appl_cust);
    QCOMPARE(m_form->model().field(QStringLiteral("kind"))->value(), QStringLiteral("2"));
}

void tst_Rvx3401::helpKeyShowsInstructionsModally()
{
    TAboutBox1 about(m_form.get());
    m_form->setAboutBox(&about);
    int shown = 0;
    int scrolledTo = -1;
    QTimer::singleShot(0, &about, [&] {
        ++shown;
        QVERIFY(about.isVisible());
        // The entry form's keys do nothing while the dialog is open.
        QTest::keyClick(&about, Qt::Key_F4);
        QTest::keyClick(&about, Qt::Key_F12);
        about.Memo1->verticalScrollBar()->setValue(40);
        scrolledTo = about.Memo1->verticalScrollBar()->value();
        QTest::mouseClick(about.OKButton, Qt::LeftButton);
    });
    QTest::keyClick(focus(), Qt::Key_F1);
    QCOMPARE(shown, 1);
    QVERIFY(!about.isVisible());
    QVERIFY(m_user->shown().isEmpty());
    QVERIFY(m_form->isVisible());
    // The offscreen platform has no window manager to give the form back
    // the activation.
    m_form->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_form.get());
    int again = -1;
    QTimer::singleShot(0, &about, [&] {
        again = about.Memo1->verticalScrollBar()->value();
        about.close();
    });
    QTest::keyClick(m_form->imp_appl_cust, Qt::Key_F1);
    QCOMPARE(again, scrolledTo);
    m_form->setAboutBox(nullptr);
}

// A user in column 2 adds a row with 新增 (column 1 becomes current) and
// deletes it again with 刪除: grid and view agree on the current cell.
void tst_Rvx3401::deleteAfterInsertKeepsTheColumn()
{
    DetailGrid &grid = m_form->model().grid();
    DetailGridView *view = m_form->AdvStringGrid_Detail;
    view->setFocus(Qt::TabFocusReason);
    // Tab moves the editor from column 1 to column 2, so the X is typed into a column other than
    // the one an inserted row starts in.
    QTest::keyClick(focus(), Qt::Key_Tab);
    type(focus(), QStringLiteral("X"));
    QCOMPARE(grid.currentCol(), 2);
    QTest::mouseClick(m_form->SpeedButton11, Qt::LeftButton);  // 新增
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentCol(), 1);
    // The grid keeps a current cell of its own beside the view's index. Both are compared after
    // every step, since a key would otherwise go into a different cell from the one marked.
    QCOMPARE(view->currentIndex(), view->viewIndex(2, 1));
    QTest::mouseClick(m_form->SpeedButton12, Qt::LeftButton);  // 刪除
    QCOMPARE(grid.itemRowCount(), 1);
    QCOMPARE(grid.currentRow(), 1);
    // The column is the one that was current in the deleted row, 1, not the 2 in which the user
    // had been typing before.
    QCOMPARE(grid.currentCol(), 1);
    QCOMPARE(view->currentIndex(), view->viewIndex(1, 1));
    // The X survives, so it was the added row that was deleted and not the one above it.
    QCOMPARE(grid.cell(1, 2), QStringLiteral("X"));
    // The buttons take no focus, so the user can type on at once; the editor must be open again on
    // the cell that is now current.
    QCOMPARE(focus(), view->cellEditor());
}

void tst_Rvx3401::gridButtonsMoveTheCursor()
{
    DetailGrid &grid = m_form->model().grid();
    QTest::mouseClick(m_form->SpeedButton8, Qt::LeftButton);  // 上筆 on the first row
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(m_user->shown().first().kind, dialogs::Kind::Information);
    QCOMPARE(m_user->shown().first().text, QStringLiteral("已至最首筆!"));
    QTest::mouseClick(m_form->SpeedButton11, Qt::LeftButton);  // 新增
    QTest::mouseClick(m_form->SpeedButton11, Qt::LeftButton);
    QCOMPARE(grid.itemRowCount(), 3);
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(m_form->AdvStringGrid_Detail->currentIndex(), m_form->AdvStringGrid_Detail->viewIndex(3, 1));
    QTest::mouseClick(m_form->SpeedButton7, Qt::LeftButton);  // 首筆
    QCOMPARE(m_form->AdvStringGrid_Detail->currentIndex(), m_form->AdvStringGrid_Detail->viewIndex(1, 1));
    QTest::mouseClick(m_form->SpeedButton13, Qt::LeftButton);  // 刪除全部
    QCOMPARE(grid.itemRowCount(), 1);
    // The buttons take no focus and the grid does not take it either.
    QCOMPARE(focus(), m_form->kind->EditPart());
}

void tst_Rvx3401::exitKeyClosesTheForm()
{
    QTest::keyClick(focus(), Qt::Key_F12);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_user->shown().isEmpty());
}

void tst_Rvx3401::clearKeyWorksFromTheGrid()
{
    m_form->appl_name->setFocus();
    type(focus(), QStringLiteral("名稱"));
    m_form->goods_st_addr->setFocus();
    QTest::keyClick(focus(), Qt::Key_Tab);
    type(focus(), QStringLiteral("12"));
    QCOMPARE(m_form->model().grid().cell(1, 1), QStringLiteral("12"));
    // F2 is also the grid's own edit key: the action list takes it first.
    QTest::keyClick(focus(), Qt::Key_F2);
    QCOMPARE(m_form->model().grid().cell(1, 1), QString());
    QCOMPARE(m_form->appl_name->text(), QString());
    QCOMPARE(static_cast<QLineEdit *>(m_form->AdvStringGrid_Detail->cellEditor())->text(), QString());
    QVERIFY(m_user->shown().isEmpty());
}

void tst_Rvx3401::writeErrorReachesTheErrorBox()
{
    keyWorkedExample();
    m_user->save = m_dir->filePath(QStringLiteral("no such folder/TWRVX000"));
    QTest::keyClick(focus(), Qt::Key_F4);
    QCOMPARE(m_user->shown().size(), 1);
    QCOMPARE(m_user->shown().first().kind, dialogs::Kind::Error);
    QVERIFY(m_form->isVisible());
    QVERIFY(!QFile::exists(m_user->save + QStringLiteral(".RVX")));
}

void tst_Rvx3401::param5IsFifthArgumentOrDefault_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("param5");
    QTest::newRow("no parameters") << QStringList() << "0900430";
    QTest::newRow("four parameters") << QStringList{"a", "b", "c", "d"} << "0900430";
    QTest::newRow("fifth parameter") << QStringList{"a", "b", "c", "d", "0920101"} << "0920101";
}

void tst_Rvx3401::param5IsFifthArgumentOrDefault()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, param5);
    // The parameters are the process's own: run this program again with them.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_RVX3401_PRINT_PARAM5"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), param5);
}

// Serves two purposes: normally it runs the tests, and as the child process started by param5() it
// prints the form's Param5 and ends.
int main(int argc, char **argv)
{
    // Decided before QTest sees the arguments, which it would take for names of test functions to
    // run.
    if (qEnvironmentVariableIsSet("TST_RVX3401_PRINT_PARAM5")) {
        Application app(argc, argv);
        // The form is created but not shown: Param5 must be set by then.
        std::unique_ptr<TFORM_RPT> form(TfmBase::createForm<TFORM_RPT>());
        std::fputs(form->Param5.toUtf8().constData(), stdout);
        return 0;
    }
    Application app(argc, argv);
    tst_Rvx3401 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rvx3401.moc"
