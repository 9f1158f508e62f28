// The register window on a fresh database, SQLite and PostgreSQL, driven
// as a clerk drives it: the files chosen in the open dialog registered
// (each refused one told as the entry program tells it, nothing of it
// stored, a summary at the end), an application found by query by form on
// a prefix of the applicant's name, an item's quantity changed in the grid
// and saved with OK, the application written back and compared byte for
// byte, then deleted; the navigator's fourteen buttons with glyphs and hot keys and the
// fields where the entry form has them; what a query-only user sees and
// can do; the close question with unsaved changes in the header or in the
// items; OK refusing what the entry program's save refuses.
#include "EntryFormLayout.h"
#include "RegisterDesk.h"
#include "RegisterTestKit.h"
#include "ScriptedUser.h"

#include "baseform/ActionLog.h"
#include "controls/widgets/Zt3DBCodeBox.h"
#include "navigator/widgets/Zt3Nav.h"
#include "data/widgets/DBEdit.h"
#include "platform/widgets/Application.h"
#include "data/widgets/DBGrid.h"
#include "register/widgets/RVX3402FM.h"
#include "resources/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace regtest;

namespace {

const QString kDuplicate = QStringLiteral("鍵值重覆,資料無法新增！");

// The user: answers the questions as told (then Yes), closes every other
// box with OK, and chooses the files the test names.
using Clerk = testsupport::ScriptedUser;

// The register window on a site, shown and active, with `login`'s rights.
struct Desk : RegisterDesk {
    using RegisterDesk::RegisterDesk;

    TZrQuery *items() const { return dm->coreItem()->dataSet(); }
    QToolButton *button(TButtonID id) const { return form->NAV->Buttons(id); }
    bool shows(TButtonID id) const { return button(id)->isVisibleTo(form.get()); }
    void click(TButtonID id)
    {
        QVERIFY2(shows(id) && button(id)->isEnabled(), qPrintable(QString::number(id)));
        QTest::mouseClick(button(id), Qt::LeftButton);
    }
    void clickCommand(QToolButton *command)
    {
        QVERIFY(command->isVisibleTo(form.get()) && command->isEnabled());
        QTest::mouseClick(command, Qt::LeftButton);
    }
    // Typed key by key into the control, also characters beyond Latin-1
    // (as an input method commits them).
    static void type(QWidget *control, const QString &text)
    {
        QTest::mouseClick(control, Qt::LeftButton);
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->selectAll();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Types into a grid cell of the current line, as the entry grid is
    // keyed: the first key opens the editor, Enter ends it (or it stays
    // open, the text not yet handed over).
    void typeInCell(const QString &field, const QString &text, bool enter = true)
    {
        DBGrid *grid = form->DBGrid_Detail;
        const int column = grid->columnOf(field);
        QVERIFY(column >= 0);
        const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTRY_COMPARE(grid->currentIndex(), cell);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        if (!enter)
            return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor hands its text over once the event loop runs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    }
    QString cell(int row, const QString &field) const
    {
        DBGrid *grid = form->DBGrid_Detail;
        return grid->model()->index(row, grid->columnOf(field)).data().toString();
    }
};

// The worked example's bytes with its quantity 10 made `qty`.
QByteArray exampleWithQuantity(const QByteArray &qty)
{
    QByteArray bytes = bytesOf(example());
    const QByteArray cell = "10[7#@]";
    const qsizetype at = bytes.indexOf(cell);
    return at < 0 ? QByteArray() : bytes.replace(at, 2, qty);
}

} // namespace

class tst_RVX3402FM : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetActionLogPath(m_dir.filePath(QStringLiteral("Action.Log")));
        // No site file: no broker, whatever the machine's /etc holds.
        qputenv("RVX_CONFIG_DIR", m_dir.path().toLocal8Bit());
    }
    void cleanup() { TfmBase::setMainForm(nullptr); }

    void frameAsTheEntryFormHasIt();
    void headerWholeAtTheDesignedSize();
    void toolbarTakesTwoRowsAtTheDesignedSize();
    void smallWindowScrollsTheHeaderAndKeepsTheGrid();
    void registerFindCorrectAndWriteBack_data() { addBackends(); }
    void registerFindCorrectAndWriteBack();
    void refusedFilesAreToldAndNothingOfThemStored_data() { addBackends(); }
    void refusedFilesAreToldAndNothingOfThemStored();
    void queryOnlyUserSeesNoAddModifyOrDelete_data() { addBackends(); }
    void queryOnlyUserSeesNoAddModifyOrDelete();
    void closeQuestionWithUnsavedChanges_data() { addBackends(); }
    void closeQuestionWithUnsavedChanges();
    void okRunsTheEntryProgramsChecks_data() { addSaveFaultCases(); }
    void okRunsTheEntryProgramsChecks();
};

// All fourteen navigator buttons with their glyphs and hot keys; the
// seventeen header fields where the entry form has them, under the same
// labels; the coded fields with the entry form's lists; the grid's
// column headers those of the entry form's grid, its key columns hidden.
void tst_RVX3402FM::frameAsTheEntryFormHasIt()
{
    Desk d(QStringLiteral("QSQLITE"), QStringLiteral("frame"));
    QVERIFY(d.start());
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        QVERIFY2(d.shows(id), qPrintable(QString::number(i)));
        QVERIFY2(!d.button(id)->icon().isNull(), qPrintable(d.button(id)->text()));
    }
    QCOMPARE(d.button(tbbAdd)->text(), QStringLiteral("新增F9"));
    QCOMPARE(d.button(tbbFirst)->text(), QStringLiteral("首筆Shift+F7"));
    QCOMPARE(d.button(tbbClose)->text(), QStringLiteral("結束F12"));
    for (QToolButton *command : {d.form->SpeedButton1, d.form->SpeedButton2}) {
        QCOMPARE(command->parentWidget(), static_cast<QWidget *>(d.form->NAV));
        QVERIFY(!command->icon().isNull());
    }
    QCOMPARE(d.form->SpeedButton1->text(), QStringLiteral("登錄磁碟片"));
    QCOMPARE(d.form->SpeedButton2->text(), QStringLiteral("存入磁碟片"));

    const EntryFormLayout entry = entryFormLayout();
    QCOMPARE(d.form->headerControls().size(), 17);
    for (QWidget *control : d.form->headerControls()) {
        const QString name = control->objectName();
        QVERIFY2(entry.fields.contains(name), qPrintable(name));
        QCOMPARE(control->pos(), entry.fields.value(name).topLeft());
        QCOMPARE(control->width(), entry.fields.value(name).width());
        QVERIFY2(control->isVisibleTo(d.form.get()), qPrintable(name));  // the clerk sees them all
        if (auto *box = qobject_cast<TZDBCodeBox *>(control)) {
            QCOMPARE(box->Values(), entry.codeValues.value(name));
            QCOMPARE(box->Items(), entry.codeItems.value(name));
            QCOMPARE(box->DataField(), name);
        } else {
            QVERIFY(qobject_cast<DBEdit *>(control));
            QCOMPARE(static_cast<DBEdit *>(control)->DataField(), name);
        }
    }
    QStringList ours;
    for (const QLabel *l : d.form->panel_rvx3402->findChildren<QLabel *>())
        ours.append(l->text());
    for (const QString &label : entry.labels)
        QVERIFY2(ours.contains(label), qPrintable(label));

    DBGrid *grid = d.form->DBGrid_Detail;
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            headers.append(grid->model()->headerData(c, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"項次*", "出口報單*", "CCC碼*", "CCC碼中文名稱*", "規格", "型號", "復退運進口數量*",
                                   "數量單位*", "廠牌", "重量*"}));
    QCOMPARE(grid->columnOf(QStringLiteral("app_key")), -1);  // hidden
    QCOMPARE(grid->columnOf(QStringLiteral("line_no")), -1);
    for (QLineEdit *shown : {static_cast<QLineEdit *>(d.form->app_key), static_cast<QLineEdit *>(d.form->registered_at),
                             static_cast<QLineEdit *>(d.form->source_file)})
        QVERIFY(shown->isReadOnly());
}

namespace {

// Whether all of `w` lies in what the scroll area shows.
bool wholeInView(QScrollArea *area, QWidget *w)
{
    return area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
}

} // namespace

// At 800x553 the header shows whole where the form has it, with no scroll
// bar, and the grid below it where it always was.
void tst_RVX3402FM::headerWholeAtTheDesignedSize()
{
    Desk d(QStringLiteral("QSQLITE"), QStringLiteral("designed"));
    QVERIFY(d.start());
    d.form->resize(800, 553);
    QScrollArea *area = d.form->headerScroll;
    QTRY_COMPARE(area->size(), d.form->panel_rvx3402->size());
    QCOMPARE(d.form->panel_rvx3402->mapTo(d.form->panMain, QPoint()), QPoint(2, 10));
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    const QRect grid = d.form->DBGrid_Detail->geometry();
    QCOMPARE(grid.topLeft(), QPoint(2, 302));
    QCOMPARE(grid.width(), 792);
    QCOMPARE(grid.bottom(), d.form->panMain->height() - 7);
}

// At 800x553 the fourteen buttons and the two commands take two rows,
// each caption whole beside its glyph.
void tst_RVX3402FM::toolbarTakesTwoRowsAtTheDesignedSize()
{
    Desk d(QStringLiteral("QSQLITE"), QStringLiteral("toolbar"));
    QVERIFY(d.start());
    d.form->resize(800, 553);
    QList<QToolButton *> strip{d.form->SpeedButton1, d.form->SpeedButton2};
    for (int i = 0; i < NavButtonCount; ++i)
        strip.append(d.button(TButtonID(i)));
    QTRY_VERIFY(d.form->NAV->width() <= 800);
    QSet<int> rows;
    for (QToolButton *b : strip) {
        QVERIFY2(b->isVisibleTo(d.form.get()), qPrintable(b->text()));
        // Glyph, spacing and caption with a margin: nothing elided.
        QVERIFY2(b->iconSize().width() + b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(),
                 qPrintable(b->text()));
        QVERIFY2(b->geometry().right() < d.form->NAV->width(), qPrintable(b->text()));
        rows.insert(b->y());
    }
    QCOMPARE(rows.size(), 2);
}

// At 600x400 the clerk reaches every header field by Tab, the header
// scrolling to the focused one, and the grid keeps lines of its own below.
void tst_RVX3402FM::smallWindowScrollsTheHeaderAndKeepsTheGrid()
{
    Desk d(QStringLiteral("QSQLITE"), QStringLiteral("small"));
    QVERIFY(d.start());
    d.form->resize(600, 400);
    QScrollArea *area = d.form->headerScroll;
    QTRY_VERIFY(area->height() < d.form->panel_rvx3402->height());
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());

    QTest::mouseClick(d.form->kind, Qt::LeftButton);
    QWidget *last = d.form->source_file;  // lowest and rightmost
    QVERIFY(!wholeInView(area, last));
    for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != last; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), last);
    QVERIFY(wholeInView(area, last));

    DBGrid *grid = d.form->DBGrid_Detail;
    QVERIFY(grid->isVisibleTo(d.form.get()));
    QVERIFY(grid->y() >= area->geometry().bottom());
    QVERIFY(grid->geometry().bottom() < d.form->panMain->height());
    QVERIFY2(grid->height() >= grid->horizontalHeader()->height() + 3 * 24, qPrintable(QString::number(grid->height())));
    // Tab goes on from the header's last field into the grid.
    QTest::keyClick(last, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
}

void tst_RVX3402FM::registerFindCorrectAndWriteBack()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("fm_flow"));
    QVERIFY(d.start());
    Clerk clerk;
    QCOMPARE(d.applications()->RecordCount(), 0);
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    // Nothing to write back yet: said so, no dialog.
    d.clickCommand(d.form->SpeedButton2);
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("目前無申請案件資料,無法存入磁碟片!")});
    QVERIFY(clerk.fileRequests.isEmpty());
    dialogs::clearHistory();

    // Two applications from one open dialog; the second is someone else's.
    const QString other = exampleWith(d.site, QStringLiteral("OTHER.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567891");
        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("範例示範商行");
    });
    clerk.open = {example(), other};
    d.clickCommand(d.form->SpeedButton1);
    QCOMPARE(clerk.fileRequests.size(), 1);
    QCOMPARE(clerk.fileRequests.first().fileName, QString());  // files handed in have names of their own
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("資料登錄完成,登錄 2 件,未登錄 0 件")});
    QCOMPARE(clerk.shown().first().kind, dialogs::Kind::Information);
    QCOMPARE(d.message(), QStringLiteral("資料登錄完成,登錄 2 件,未登錄 0 件"));
    QCOMPARE(d.site.count(regschema::kApplicationTable), 2);
    QCOMPARE(d.form->appl_name->text(), QStringLiteral("範例示範商行"));  // the last one registered

    // The key, read-only, takes a query condition.
    const QString otherKey = d.form->app_key->text();
    d.hotKey(tbbEnterQuery);
    QVERIFY(!d.form->app_key->isReadOnly());
    Desk::type(d.form->app_key, otherKey);
    d.hotKey(tbbExecQuery);
    QCOMPARE(d.applications()->RecordCount(), 1);
    QCOMPARE(d.form->app_key->text(), otherKey);
    QVERIFY(d.form->app_key->isReadOnly());

    // What is typed is a text to look for, nothing else.
    d.hotKey(tbbEnterQuery);
    Desk::type(d.form->appl_name, QStringLiteral("示範'; DELETE FROM rvx_item; --"));
    d.hotKey(tbbExecQuery);
    QCOMPARE(d.message(), QStringLiteral("查詢無符合條件資料!"));
    QCOMPARE(d.site.count(regschema::kItemTable), 2);

    // Query by form: a prefix of the applicant's name finds the example
    // (the other name holds 示範 only further in).
    d.hotKey(tbbEnterQuery);
    QCOMPARE(d.message(), QStringLiteral("請輸入查詢欄位資料"));
    QCOMPARE(d.indicator(), QStringLiteral("查詢"));
    QVERIFY(!d.form->SpeedButton1->isEnabled());
    Desk::type(d.form->appl_name, QStringLiteral("示範"));
    d.hotKey(tbbExecQuery);
    QCOMPARE(d.message(), QStringLiteral("查詢結果如下"));
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(d.applications()->RecordCount(), 1);
    QCOMPARE(d.form->appl_name->text(), QStringLiteral("示範貿易股份有限公司"));
    QCOMPARE(d.form->kind->ListPart()->currentText(), QStringLiteral("洋貨"));
    QCOMPARE(d.form->return_code->ListPart()->currentText(), QStringLiteral("不良品"));
    QCOMPARE(d.form->source_file->text(), QStringLiteral("example.rvx"));
    const QString key = d.form->app_key->text();
    QCOMPARE(key, QString::number(d.dm->CurrentKey()));
    QCOMPARE(d.items()->RecordCount(), 1);
    QCOMPARE(d.cell(0, QStringLiteral("qty")), QStringLiteral("10"));
    QCOMPARE(d.cell(0, QStringLiteral("ccc_name")), QStringLiteral("筆記型電腦"));

    // The quantity typed into the grid; OK by its hot key while the cell
    // is still being typed into saves it.
    d.typeInCell(QStringLiteral("qty"), QStringLiteral("12"), false);
    d.hotKey(tbbOK);
    QCOMPARE(d.cell(0, QStringLiteral("qty")), QStringLiteral("12"));
    QCOMPARE(d.message(), QStringLiteral("資料儲存完成"));
    QVERIFY(!d.dm->coreApplication()->HasChanges());
    QCOMPARE(d.site.value(QStringLiteral("SELECT qty FROM rvx_item WHERE app_key = %1").arg(key)),
             QStringLiteral("12"));

    // Written back: the entry program's file with the new quantity.
    dialogs::clearHistory();
    clerk.save = d.site.file(QStringLiteral("BACK"));
    d.clickCommand(d.form->SpeedButton2);
    QCOMPARE(clerk.fileRequests.last().fileName, QStringLiteral("TWRVX000"));
    QVERIFY(clerk.fileRequests.last().save);
    QVERIFY(clerk.texts().isEmpty());
    QCOMPARE(bytesOf(d.site.file(QStringLiteral("BACK.RVX"))), exampleWithQuantity("12"));
    // Again onto the same name: the entry program's replace question.
    clerk.answers = {false};
    d.clickCommand(d.form->SpeedButton2);
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("是否要取代原有檔案%1").arg(d.site.file(QStringLiteral("BACK.RVX")))});

    // Deleted with its items, after the navigator's question.
    dialogs::clearHistory();
    d.hotKey(tbbDelete);
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("你確定要刪除資料?")});
    QCOMPARE(d.site.count(regschema::kApplicationTable), 1);
    QCOMPARE(d.site.count(regschema::kItemTable), 1);
    QCOMPARE(d.site.value(QStringLiteral("SELECT COUNT(*) FROM rvx_item WHERE app_key = %1").arg(key)), QStringLiteral("0"));
}

// Four files chosen at once: the valid one is registered; the same
// application again is refused by the database (its box, shown once), a
// malformed one with the plain box of the entry program, a file that is
// not Big5 with its error box. Nothing of the refused ones is stored.
void tst_RVX3402FM::refusedFilesAreToldAndNothingOfThemStored()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("fm_refused"));
    QVERIFY(d.start());
    Clerk clerk;
    const QString again = d.site.file(QStringLiteral("AGAIN.RVX"));
    writeBytes(again, bytesOf(example()));
    // The item line's last tag cut short.
    QByteArray broken = bytesOf(example());
    QVERIFY(broken.endsWith("[10#@]\r\n"));
    broken.chop(8);
    const QString malformed = d.site.file(QStringLiteral("BROKEN.RVX"));
    writeBytes(malformed, broken + "[10#\r\n");
    const QString notBig5 = d.site.file(QStringLiteral("UTF8.RVX"));
    writeBytes(notBig5, QStringLiteral("kind#%2\r\nappl_name#%示範\r\n").toUtf8());

    clerk.open = {example(), again, malformed, notBig5};
    d.clickCommand(d.form->SpeedButton1);
    const QList<dialogs::Shown> shown = clerk.shown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, dialogs::Kind::Error);
    QCOMPARE(shown[0].text, kDuplicate);
    QCOMPARE(shown[1].kind, dialogs::Kind::Plain);
    QCOMPARE(shown[1].text, QStringLiteral("輸入格式錯誤!!"));
    QCOMPARE(shown[2].kind, dialogs::Kind::Error);
    QCOMPARE(shown[2].text, QStringLiteral("無法讀取檔案「%1」：這不是本程式的申請資料檔").arg(notBig5));
    QCOMPARE(shown[3].kind, dialogs::Kind::Information);
    QCOMPARE(shown[3].text, QStringList({QStringLiteral("資料登錄完成,登錄 1 件,未登錄 3 件"),
                                          QStringLiteral("AGAIN.RVX：") + kDuplicate,
                                          QStringLiteral("BROKEN.RVX：輸入格式錯誤!!"),
                                          QStringLiteral("UTF8.RVX：") + shown[2].text})
                                   .join(QLatin1Char('\n')));
    QCOMPARE(d.site.count(regschema::kApplicationTable), 1);
    QCOMPARE(d.site.count(regschema::kItemTable), 1);
    QCOMPARE(d.applications()->RecordCount(), 1);
    QVERIFY(!d.dm->coreApplication()->HasChanges());
    QCOMPARE(d.form->source_file->text(), QStringLiteral("example.rvx"));
}

// A user the table does not list (on PostgreSQL: a role that may only
// SELECT): no add, modify, delete (nor OK, copy
// or registering); typing starts no edit and the item cells take nothing;
// query by form and writing back still work.
void tst_RVX3402FM::queryOnlyUserSeesNoAddModifyOrDelete()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("fm_rights"));
    {
        std::unique_ptr<RVX3402DM> boss = d.site.desk(QStringLiteral("boss"));
        boss->OpenAll();
        boss->RegisterFile(example());
        if (!d.site.postgres())
            boss->SetUserRights(QStringLiteral("boss"), AllUserRights);
    }
    // On PostgreSQL the role's privileges: SELECT only.
    QVERIFY(d.start(d.site.postgres() ? d.site.clerk(QStringLiteral("clerk"), urQuery) : QStringLiteral("clerk")));
    Clerk clerk;
    for (TButtonID id : {tbbAdd, tbbModify, tbbDelete, tbbOK, tbbCopyRecord})
        QVERIFY2(!d.shows(id), qPrintable(QString::number(id)));
    for (TButtonID id : {tbbEnterQuery, tbbExecQuery, tbbCancel, tbbFirst, tbbPrior, tbbNext, tbbLast, tbbClose, tbbHelp})
        QVERIFY2(d.shows(id), qPrintable(QString::number(id)));
    QVERIFY(!d.form->SpeedButton1->isVisibleTo(d.form.get()));
    QVERIFY(d.form->SpeedButton2->isVisibleTo(d.form.get()));

    const QString name = d.form->appl_name->text();
    Desk::type(d.form->appl_name, QStringLiteral("改"));
    QCOMPARE(d.applications()->State(), dsBrowse);
    QCOMPARE(d.form->appl_name->text(), name);
    d.hotKey(tbbModify);  // the hot key of a hidden button does nothing
    QCOMPARE(d.applications()->State(), dsBrowse);
    d.typeInCell(QStringLiteral("qty"), QStringLiteral("99"));
    QCOMPARE(d.items()->State(), dsBrowse);
    QCOMPARE(d.cell(0, QStringLiteral("qty")), QStringLiteral("10"));
    QVERIFY(!d.dm->coreApplication()->HasChanges());
    QVERIFY(clerk.texts().isEmpty());

    d.hotKey(tbbEnterQuery);
    Desk::type(d.form->appl_name, QStringLiteral("示範"));
    d.hotKey(tbbExecQuery);
    QCOMPARE(d.message(), QStringLiteral("查詢結果如下"));
    clerk.save = d.site.file(QStringLiteral("COPY"));
    d.clickCommand(d.form->SpeedButton2);
    QCOMPARE(bytesOf(d.site.file(QStringLiteral("COPY.RVX"))), bytesOf(example()));
}

// Closing with a changed header field, and with a changed item only, asks
// once each time; No keeps the form and the change, Yes lets it close.
// Cancel with a changed item only asks as with a changed header.
void tst_RVX3402FM::closeQuestionWithUnsavedChanges()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("fm_close"));
    {
        std::unique_ptr<RVX3402DM> other = d.site.desk();
        other->OpenAll();
        other->RegisterFile(example());
    }
    QVERIFY(d.start());
    Clerk clerk;
    QVERIFY(d.form->close());  // nothing changed: no question
    QVERIFY(clerk.texts().isEmpty());
    d.form->show();
    d.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.form.get()));

    Desk::type(d.form->appl_name, QStringLiteral("未存"));
    QCOMPARE(d.indicator(), QStringLiteral("修改"));
    clerk.answers = {false};
    QVERIFY(!d.form->close());
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("資料尚未儲存,確定結束？")});
    QCOMPARE(d.form->appl_name->text(), QStringLiteral("未存"));
    // Registering waits for the change to be saved or cancelled.
    clerk.open = {example()};
    d.clickCommand(d.form->SpeedButton1);
    QCOMPARE(clerk.texts().last(), msg(Msg::RegisterUnsavedChanges));
    QVERIFY(clerk.fileRequests.isEmpty());
    d.click(tbbCancel);  // 資料尚未存檔,是否確定取消? Yes
    QCOMPARE(d.applications()->State(), dsBrowse);

    // A cell typed into and left with Escape changed nothing.
    dialogs::clearHistory();
    d.typeInCell(QStringLiteral("unit"), QStringLiteral("X"), false);
    QCOMPARE(d.items()->State(), dsEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.form->DBGrid_Detail));
    QCOMPARE(d.items()->State(), dsBrowse);
    QVERIFY(!d.dm->coreApplication()->HasChanges());

    // Cancel with a changed item only asks too; No keeps the change.
    d.typeInCell(QStringLiteral("unit"), QStringLiteral("PCS"));
    QVERIFY(d.dm->coreApplication()->HasChanges());
    dialogs::clearHistory();
    clerk.answers = {false};
    d.click(tbbCancel);
    QCOMPARE(clerk.texts(), QStringList{msg(Msg::ConfirmCancel)});
    QCOMPARE(d.cell(0, QStringLiteral("unit")), QStringLiteral("PCS"));
    QVERIFY(d.dm->coreApplication()->HasChanges());

    dialogs::clearHistory();
    clerk.answers = {false};
    QVERIFY(!d.form->close());
    QCOMPARE(clerk.texts(), QStringList{QStringLiteral("資料尚未儲存,確定結束？")});
    QCOMPARE(d.cell(0, QStringLiteral("unit")), QStringLiteral("PCS"));
    QVERIFY(d.form->close());
    QVERIFY(!d.form->isVisible());
    QCOMPARE(d.site.value(QStringLiteral("SELECT unit FROM rvx_item")), QStringLiteral("SET"));
}

// A change keyed into a header field or an item's cell that the entry
// program's save refuses: OK tells its message in a plain box and puts the
// focus on the control or the cell; nothing is stored and the change
// stays on screen, still being edited.
void tst_RVX3402FM::okRunsTheEntryProgramsChecks()
{
    QFETCH(QString, backend);
    QFETCH(QString, field);
    QFETCH(bool, item);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    Desk d(backend, QStringLiteral("fm_savecheck"));
    {
        std::unique_ptr<RVX3402DM> other = d.site.desk();
        other->OpenAll();
        other->RegisterFile(example());
    }
    QVERIFY(d.start());
    Clerk clerk;
    DBGrid *grid = d.form->DBGrid_Detail;
    QWidget *control = nullptr;
    if (item) {
        d.typeInCell(field, text);
        QTest::keyClick(grid, Qt::Key_Home);  // the focus leaves the cell
    } else {
        control = d.form->panel_rvx3402->findChild<QWidget *>(field);
        QVERIFY(control);
        QTest::mouseClick(control, Qt::LeftButton);
        static_cast<QLineEdit *>(control)->selectAll();
        if (text.isEmpty())
            QTest::keyClick(control, Qt::Key_Delete);
        else  // at once, as an input method commits it
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, text, Qt::NoModifier);
        QTest::mouseClick(d.form->appl_e_address, Qt::LeftButton);
        QCOMPARE(d.indicator(), QStringLiteral("修改"));
    }

    d.hotKey(tbbOK);
    QCOMPARE(clerk.texts(), QStringList{message});
    QCOMPARE(clerk.shown().first().kind, dialogs::Kind::Plain);
    const QString table = item ? regschema::kItemTable : regschema::kApplicationTable;
    QCOMPARE(d.site.value(QStringLiteral("SELECT %1 FROM %2").arg(field, table)), stored);
    QVERIFY(d.dm->coreApplication()->HasChanges());
    QVERIFY(d.message() != QStringLiteral("資料儲存完成"));
    if (item) {
        QCOMPARE(d.cell(0, field), text);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, grid->columnOf(field)));
    } else {
        QCOMPARE(static_cast<QLineEdit *>(control)->text(), text);
        QCOMPARE(d.indicator(), QStringLiteral("修改"));
        QCOMPARE(d.applications()->State(), dsEdit);
        QCOMPARE(QApplication::focusWidget(), control);
    }
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    tst_RVX3402FM test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_rvx3402fm.moc"
