// The base form's data reactions on a real remote core, on SQLite and
// PostgreSQL: a form with data-aware edits and the navigator, driven by
// clicks and hot keys on the navigator's buttons, with the message line and
// the mode indicator after each step, the questions the user answers, the
// close question with unsaved changes, the repeat of Prior and Next at the
// edge of a partly fetched result and the buttons the user's rights hide.
#include "RemoteTestKit.h"

#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "navigator/widgets/Zt3Nav.h"
#include "data/widgets/DBEdit.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace rtest;
using IdList = QList<int>;

namespace {

const QString kSelect = QStringLiteral("SELECT * FROM item ORDER BY id");
// For query by form, which puts its conditions after the text: the order
// comes in the navigator's last line.
const QString kQuerySelect = QStringLiteral("SELECT * FROM item");

// The user's answers to the form's boxes, first to last; an exhausted
// list answers Yes or OK.
struct User : testsupport::ScriptedUser {
    User() : ScriptedUser(EveryBox) {}
};

// What a query-by-form control adds beside its edit: a condition on its
// column when the template holds a value there.
struct QueryCondition {
    TCoreDataLink link;
    TSQLScript script;

    QueryCondition(TZrCore *core, const QString &column)
    {
        script.Command = scEqual;
        link.OnGetQuerySQL = [this, column](TCoreDataLink *sender, QString &sql) {
            Field *field = static_cast<TZrCore *>(sender->Core())->dataSet()->FieldByName(column);
            if (!field->isNull())
                sql = script.BuildCondition(column, field);
        };
        link.SetCore(core);
    }
};

// A base form on the table item (ids 1 to `rows`): a core bound to its
// navigator, an edit for each column, the form shown and active.
struct Desk {
    Site site;
    std::unique_ptr<TZrCore> core;
    std::unique_ptr<QueryCondition> codeQuery, nameQuery;
    std::unique_ptr<TfmBase> form;
    DBEdit *id = nullptr, *code = nullptr, *name = nullptr;
    QString before;  // the message line when BeforeActive ran

    Desk(const QString &backend, const QString &dbName, int rows = 3, int packet = 5, const QString &sql = kSelect)
        : site(backend, dbName)
    {
        coretest::createTable(site.db(), QStringLiteral("item"), rows);
        core = makeCore(QStringLiteral("Core"), site.server.get(), sql);
        core->setPacketRecords(packet);
        codeQuery = std::make_unique<QueryCondition>(core.get(), QStringLiteral("code"));
        nameQuery = std::make_unique<QueryCondition>(core.get(), QStringLiteral("name"));
        core->Open();
        form.reset(TfmBase::createForm<TfmBase>());
        form->OpenMaximized = false;
        int y = 0;
        for (auto [edit, field] : {std::pair{&id, "id"}, {&code, "code"}, {&name, "name"}}) {
            *edit = new DBEdit(form->panMain);
            (*edit)->setDataSource(core->dataSource());
            (*edit)->setDataField(QLatin1String(field));
            (*edit)->setGeometry(10, y += 30, 200, 24);
        }
        // Every button shown (the base form's definition hides help, copy
        // record, first and last; a derived form shows what it needs).
        form->NAV->setVisibleButtonsBits(0x3FFF);
        form->NAV->setCore(core.get());
        const TBeforeClick reaction = form->NAV->BeforeActive;
        form->NAV->BeforeActive = [this, reaction](QObject *sender, TButtonID button, bool &canActive) {
            reaction(sender, button, canActive);
            before = form->panMsg->text();
        };
        form->resize(1100, 400);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    ~Desk()
    {
        form.reset();
        core.reset();
    }

    TZrQuery *q() const { return core->dataSet(); }
    QString field(const char *name) const { return q()->FieldByName(QLatin1String(name))->asString(); }
    QStringList committed() const { return site.committedRows(QStringLiteral("item")); }
    QString message() const { return form->panMsg->text(); }
    QString indicator() const { return form->panDBMode->text(); }
    bool enabled(TButtonID button) const { return form->NAV->Buttons(button)->isEnabled(); }
    void click(TButtonID button)
    {
        QVERIFY(form->NAV->Buttons(button)->isVisible());
        QTest::mouseClick(form->NAV->Buttons(button), Qt::LeftButton);
    }
    // The button's hot key pressed in the focused control.
    void hotKey(TButtonID button)
    {
        const quint16 key = form->NAV->HotKey().value(button);
        QVERIFY2(key >= 112 && key <= 123, "an F key without modifiers");
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : form.get(), Qt::Key(Qt::Key_F1 + key - 112));
    }
    void type(DBEdit *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit);
        edit->selectAll();
        keys(edit, text);
    }
    // Typed key by key, also characters beyond Latin-1 (as an input method
    // commits them: a key press carrying the text).
    static void keys(QWidget *widget, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

} // namespace

class tst_BFROMData : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetActionLogPath(m_dir.filePath(QStringLiteral("Action.Log")));
    }
    void cleanup() { TfmBase::setMainForm(nullptr); }

    void addModifyAndStatusTexts_data() { addBackends(); }
    void addModifyAndStatusTexts();
    void deleteAndCancelQuestions_data() { addBackends(); }
    void deleteAndCancelQuestions();
    void copyRecordStartsInsertWithCurrentValues_data() { addBackends(); }
    void copyRecordStartsInsertWithCurrentValues();
    void queryByForm_data() { addBackends(); }
    void queryByForm();
    void closeAsksOnlyWithUnsavedChanges_data() { addBackends(); }
    void closeAsksOnlyWithUnsavedChanges();
    void priorAndNextAtTheEdge_data() { addBackends(); }
    void priorAndNextAtTheEdge();
    void rightsHideButtons_data() { addBackends(); }
    void rightsHideButtons();
};

// Add, type, OK saves a row; modify by hot key while typing in an edit,
// OK by hot key saves what was typed (it reached the field before the save).
void tst_BFROMData::addModifyAndStatusTexts()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_add"));
    User user;
    QCOMPARE(d.name->text(), QStringLiteral("item1"));

    d.click(tbbAdd);
    QCOMPARE(d.q()->State(), dsInsert);
    QCOMPARE(d.message(), QStringLiteral("請輸入新增的資料"));
    QCOMPARE(d.indicator(), QStringLiteral("新增"));
    d.type(d.id, QStringLiteral("4"));
    d.type(d.code, QStringLiteral("C4"));
    d.type(d.name, QStringLiteral("新品"));
    d.click(tbbOK);
    QCOMPARE(d.before, QStringLiteral("資料儲存中"));
    QCOMPARE(d.message(), QStringLiteral("資料儲存完成"));
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(d.q()->State(), dsBrowse);
    QVERIFY(d.committed().contains(QStringLiteral("4 C4 新品")));

    // Modify by hot key with the focus in an edit, type, OK by hot key.
    d.click(tbbFirst);
    const QString current = d.field("id");
    QTest::mouseClick(d.name, Qt::LeftButton);
    d.hotKey(tbbModify);
    QCOMPARE(d.q()->State(), dsEdit);
    QCOMPARE(d.message(), QStringLiteral("請輸入修改的資料"));
    QCOMPARE(d.indicator(), QStringLiteral("修改"));
    d.name->selectAll();
    Desk::keys(d.name, QStringLiteral("改過"));
    d.hotKey(tbbOK);
    QCOMPARE(d.before, QStringLiteral("資料儲存中"));
    QCOMPARE(d.message(), QStringLiteral("資料儲存完成"));
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    QVERIFY(d.committed().contains(QStringLiteral("%1 C%1 改過").arg(current)));

    // Moves clear the line.
    d.click(tbbNext);
    QCOMPARE(d.message(), QString());
    QCOMPARE(d.q()->RecNo(), 2);
    QVERIFY(user.texts().isEmpty());
}

void tst_BFROMData::deleteAndCancelQuestions()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_delete"));
    User user;

    // Delete answered Cancel: nothing deleted, the mode is back to browse.
    d.click(tbbNext);
    user.answers = {false};
    d.click(tbbDelete);
    QCOMPARE(user.texts(), QStringList{QStringLiteral("你確定要刪除資料?")});
    QCOMPARE(d.committed().size(), 3);
    QCOMPARE(d.form->NAV->DBMode(), dmBrowse);
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    // Answered OK: the row goes.
    d.click(tbbDelete);
    QCOMPARE(d.committed(), (QStringList{"1 C1 item1", "3 C3 item3"}));
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(d.message(), QString());

    // Cancel of typed changes: No keeps them, Yes drops them.
    dialogs::clearHistory();
    d.type(d.name, QStringLiteral("不要"));
    QCOMPARE(d.indicator(), QStringLiteral("修改"));
    user.answers = {false};
    d.hotKey(tbbCancel);
    QCOMPARE(user.texts(), QStringList{QStringLiteral("資料尚未存檔,是否確定取消?")});
    QCOMPARE(d.q()->State(), dsEdit);
    QCOMPARE(d.name->text(), QStringLiteral("不要"));
    QCOMPARE(d.indicator(), QStringLiteral("修改"));
    d.click(tbbCancel);
    QCOMPARE(user.texts().size(), 2);
    QCOMPARE(d.q()->State(), dsBrowse);
    QCOMPARE(d.name->text(), d.field("name"));
    QVERIFY(d.name->text() != QStringLiteral("不要"));
    QCOMPARE(d.message(), QString());
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(d.committed(), (QStringList{"1 C1 item1", "3 C3 item3"}));
}

void tst_BFROMData::copyRecordStartsInsertWithCurrentValues()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_copy"));
    User user;
    d.click(tbbLast);
    d.hotKey(tbbCopyRecord);
    QCOMPARE(d.q()->State(), dsInsert);
    QCOMPARE(d.indicator(), QStringLiteral("新增"));
    QCOMPARE(d.message(), QStringLiteral("請輸入新增的資料"));
    QCOMPARE(d.code->text(), QStringLiteral("C3"));
    QCOMPARE(d.name->text(), QStringLiteral("item3"));
    d.type(d.id, QStringLiteral("9"));
    d.type(d.code, QStringLiteral("C9"));
    d.click(tbbOK);
    QCOMPARE(d.message(), QStringLiteral("資料儲存完成"));
    QVERIFY(d.committed().contains(QStringLiteral("9 C9 item3")));
}

// Enter query, type into two edits, execute query: rows found, then none.
void tst_BFROMData::queryByForm()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_query"), 3, 5, kQuerySelect);
    d.form->NAV->OnQueryParam = [](QObject *, QString &param) { param = QStringLiteral("ORDER BY id"); };
    User user;
    struct Round {
        QString code, name, message;
        int records;
    };
    for (const Round &r : {Round{"C2", "item2", "查詢結果如下", 1}, Round{"C2", "item3", "查詢無符合條件資料!", 0}}) {
        d.hotKey(tbbEnterQuery);
        QCOMPARE(d.message(), QStringLiteral("請輸入查詢欄位資料"));
        QCOMPARE(d.indicator(), QStringLiteral("查詢"));
        QVERIFY(d.enabled(tbbExecQuery));
        QVERIFY(!d.enabled(tbbAdd));
        d.type(d.code, r.code);
        d.type(d.name, r.name);
        d.click(tbbExecQuery);
        QCOMPARE(d.before, QStringLiteral("資料查詢中"));
        QCOMPARE(d.message(), r.message);
        QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
        QCOMPARE(d.q()->RecordCount(), r.records);
        QCOMPARE(d.code->text(), r.records ? r.code : QString());
        QVERIFY(d.enabled(tbbEnterQuery));
        QVERIFY(!d.enabled(tbbExecQuery));
    }
    QVERIFY(user.texts().isEmpty());
}

// Closing asks only with unsaved changes; No keeps the form and what was
// typed, Yes lets it close.
void tst_BFROMData::closeAsksOnlyWithUnsavedChanges()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_close"));
    User user;
    QVERIFY(d.form->close());
    QVERIFY(user.texts().isEmpty());
    d.form->show();
    d.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.form.get()));

    d.type(d.name, QStringLiteral("未存"));
    user.answers = {false};
    QVERIFY(!d.form->close());
    QCOMPARE(user.texts(), QStringList{QStringLiteral("資料尚未儲存,確定結束？")});
    QVERIFY(d.form->isVisible());
    QCOMPARE(d.q()->State(), dsEdit);
    QCOMPARE(d.name->text(), QStringLiteral("未存"));
    QVERIFY(d.form->close());
    QCOMPARE(user.texts().size(), 2);
    QVERIFY(!d.form->isVisible());
}

// PacketRecords 3 of 7 rows. Next onto the last fetched record fetches the
// next packet; Next onto the very last record, and Prior onto the first,
// click once more, so the button goes off where the data ends.
void tst_BFROMData::priorAndNextAtTheEdge()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_edge"), 7, 3);
    User user;
    QCOMPARE(d.q()->RecordCount(), 3);
    d.click(tbbNext);
    d.click(tbbNext);
    QCOMPARE(d.q()->RecNo(), 3);
    QCOMPARE(d.q()->RecordCount(), 6);  // fetched at the edge
    QVERIFY(d.enabled(tbbNext));
    for (int i = 0; i < 3; ++i)
        d.hotKey(tbbNext);
    QCOMPARE(d.q()->RecNo(), 6);
    QCOMPARE(d.q()->RecordCount(), 7);
    d.click(tbbNext);
    QCOMPARE(d.q()->RecNo(), 7);
    QCOMPARE(d.field("id"), QStringLiteral("7"));
    QVERIFY(d.q()->Eof());
    QVERIFY(!d.enabled(tbbNext));
    QVERIFY(!d.enabled(tbbLast));
    QCOMPARE(d.message(), QString());

    for (int i = 0; i < 5; ++i)
        d.click(tbbPrior);
    QCOMPARE(d.q()->RecNo(), 2);
    QVERIFY(d.enabled(tbbPrior));
    d.hotKey(tbbPrior);
    QCOMPARE(d.q()->RecNo(), 1);
    QVERIFY(d.q()->Bof());
    QVERIFY(!d.enabled(tbbPrior));
    QVERIFY(!d.enabled(tbbFirst));
    QVERIFY(d.enabled(tbbNext));

    // At the first record without the beginning found, a Prior that fails
    // is repeated once, not without end: the error reaches the caller.
    d.q()->Last();
    d.q()->MoveBy(-6);
    QCOMPARE(d.q()->RecNo(), 1);
    QVERIFY(!d.q()->Bof());
    QVERIFY(d.enabled(tbbPrior));
    int scrolls = 0;
    const auto scroll = d.q()->BeforeScroll;
    d.q()->BeforeScroll = [&](DataSet *) {
        ++scrolls;
        throw EDatabaseError(QStringLiteral("scroll refused"));
    };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, d.form->NAV->ClickButton(tbbPrior));
    d.q()->BeforeScroll = scroll;
    QCOMPARE(scrolls, 2);
    QCOMPARE(d.q()->RecNo(), 1);
}

void tst_BFROMData::rightsHideButtons()
{
    QFETCH(QString, backend);
    Desk d(backend, QStringLiteral("bf_rights"));
    TCustomUSER user;
    user.Role()->setRights(TUserRights(urQuery));
    d.core->setUSERMan(&user);
    for (TButtonID b : {tbbAdd, tbbModify, tbbDelete, tbbOK, tbbCopyRecord})
        QVERIFY2(!d.form->NAV->Buttons(b)->isVisible(), qPrintable(QString::number(b)));
    for (TButtonID b : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbEnterQuery, tbbCancel, tbbClose})
        QVERIFY2(d.form->NAV->Buttons(b)->isVisible(), qPrintable(QString::number(b)));
    // The hot key of a hidden button does nothing.
    d.click(tbbNext);
    QTest::mouseClick(d.name, Qt::LeftButton);
    d.hotKey(tbbModify);
    QCOMPARE(d.q()->State(), dsBrowse);
    QCOMPARE(d.indicator(), QStringLiteral("瀏覽"));
    d.core->setUSERMan(nullptr);
}

QTEST_MAIN(tst_BFROMData)
#include "tst_bfromdata.moc"
