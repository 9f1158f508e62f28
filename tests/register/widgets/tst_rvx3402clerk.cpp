// The register window as a clerk meets it, SQLite and PostgreSQL, by
// mouse and keys: a goods cell opened any way (a key, a double click) and
// changed is a change that OK saves and Cancel drops; a copied application
// is saved under a key of its own; a pending item change keeps query by
// form away and is asked about before Cancel drops it; a query that fails
// (refused, or its database out of reach) keeps what was typed for the
// next F6; the database's refusal of a file comes up with the file off the
// screen.
#include "OwnPgServers.h"
#include "RegisterDesk.h"
#include "RegisterTestKit.h"
#include "ScriptedUser.h"

#include "data/Field.h"
#include "data/widgets/DBEdit.h"
#include "data/widgets/DBGrid.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/widgets/Application.h"
#include "entry/EntryCommands.h"
#include "register/widgets/RVX3402FM.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <csignal>

using namespace regtest;

namespace {

// The clerk: every question Yes unless told otherwise (answers), the
// files chosen in the open dialog; what was shown kept.
using Answers = testsupport::ScriptedUser;

// The register window on a fresh site, shown and active.
struct Window : RegisterDesk {
    using RegisterDesk::RegisterDesk;

    DBGrid *grid() const { return form->DBGrid_Detail; }
    bool enabled(TButtonID id) const { return form->NAV->Buttons(id)->isEnabled(); }
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void typeChars(QWidget *target, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Clicked into, all of it selected, typed over.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        typeChars(edit, text);
    }
    QModelIndex cellIndex(int row, const QString &field) const
    {
        return grid()->model()->index(row, grid()->columnOf(field));
    }
    QString cell(int row, const QString &field) const { return cellIndex(row, field).data().toString(); }
    QPoint cellCentre(int row, const QString &field) const
    {
        return grid()->visualRect(cellIndex(row, field)).center();
    }
    // The cell's editor, opened the way named: "typing" (the first key
    // opens it) or "double click" (then its whole text is typed over).
    // The editor stays open.
    void openAndType(const QString &way, int row, const QString &field, const QString &text)
    {
        const QPoint at = cellCentre(row, field);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(grid()->currentIndex(), cellIndex(row, field));
        if (way == QLatin1String("typing")) {
            typeChars(QApplication::focusWidget(), text);
            return;
        }
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
        QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(editor && grid()->viewport()->isAncestorOf(editor), qPrintable(way));
        QCOMPARE(editor->text(), cell(row, field));
        editor->selectAll();
        typeChars(editor, text);
    }
    QString stored(const QString &sql) const { return site.value(sql); }
    // Another desk's statement, committed on its own connection; it
    // changes one row unless it is told it changes none (a table's).
    void otherDesk(const QString &sql, bool oneRow = true) const
    {
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(site.info, QStringLiteral("other_desk")));
        QSqlQuery q(db->database());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        if (oneRow)
            QCOMPARE(q.numRowsAffected(), 1);
    }
};

} // namespace

class tst_RVX3402Clerk : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("RVX_CONFIG_DIR", m_dir.path().toLocal8Bit());  // no site file, no broker
    }
    void cleanup() { TfmBase::setMainForm(nullptr); }

    void cellEditIsAChangeHoweverTheCellWasOpened_data();
    void cellEditIsAChangeHoweverTheCellWasOpened();
    void copiedApplicationIsSavedUnderItsOwnKey_data() { addBackends(); }
    void copiedApplicationIsSavedUnderItsOwnKey();
    void pendingItemChangeKeepsQueryAwayAndIsAskedAbout_data() { addBackends(); }
    void pendingItemChangeKeepsQueryAwayAndIsAskedAbout();
    void failedQueryKeepsItsConditions_data() { addBackends(); }
    void failedQueryKeepsItsConditions();
    void queryOnAGoneDatabaseKeepsItsConditions_data() { addBackends(); }
    void queryOnAGoneDatabaseKeepsItsConditions();
    void conflictReadsTheRecordAgain_data();
    void conflictReadsTheRecordAgain();
    void refusalBoxComesOnceTheRefusedFileIsGone_data() { addBackends(); }
    void refusalBoxComesOnceTheRefusedFileIsGone();
    void registeredFilesComeInKeyAndLineOrder_data() { addBackends(); }
    void registeredFilesComeInKeyAndLineOrder();
    void fileDialogsOpenWhereTheLastOneWasLeft();
};

void tst_RVX3402Clerk::cellEditIsAChangeHoweverTheCellWasOpened_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("save");  // F4, else F2 answered Yes
    for (const QString &b : testdb::backends())
        for (const char *way : {"typing", "double click"})
            for (const bool save : {true, false})
                QTest::addRow("%s %s %s", qPrintable(b), way, save ? "F4" : "F2") << b << QString::fromLatin1(way) << save;
}

// The quantity changed in a cell opened by the way named, the editor still
// open: OK and Cancel offer themselves at once; F4 saves it, F2 asks and
// drops it (the cell shows the stored value again).
void tst_RVX3402Clerk::cellEditIsAChangeHoweverTheCellWasOpened()
{
    QFETCH(QString, backend);
    QFETCH(QString, way);
    QFETCH(bool, save);
    Window w(backend, QStringLiteral("clerk_cell"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example()};
    w.click(w.form->SpeedButton1);
    const qint64 key = w.dm->CurrentKey();
    QVERIFY(key > 0);
    QVERIFY(!w.enabled(tbbOK));
    dialogs::clearHistory();

    w.openAndType(way, 0, QStringLiteral("qty"), QStringLiteral("7"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w.enabled(tbbOK));
    QVERIFY(w.enabled(tbbCancel));
    QCOMPARE(w.indicator(), QStringLiteral("修改"));
    const QString qty = QStringLiteral("SELECT qty FROM rvx_item WHERE app_key = %1").arg(key);
    if (save) {
        w.hotKey(tbbOK);
        QCOMPARE(w.message(), QStringLiteral("資料儲存完成"));
        QCOMPARE(w.stored(qty), QStringLiteral("7"));
        QCOMPARE(w.cell(0, QStringLiteral("qty")), QStringLiteral("7"));
    } else {
        w.hotKey(tbbCancel);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("資料尚未存檔,是否確定取消?")});
        QCOMPARE(w.stored(qty), QStringLiteral("10"));
        QCOMPARE(w.cell(0, QStringLiteral("qty")), QStringLiteral("10"));
    }
    QVERIFY(!w.dm->coreApplication()->HasChanges());
    QVERIFY(!w.enabled(tbbOK));
    QVERIFY(!w.enabled(tbbCancel));
    QCOMPARE(w.indicator(), QStringLiteral("瀏覽"));
}

// F3 copies the current application; with its own declaration number typed
// in, F4 stores it beside the original under a new key (the original
// untouched), its item-less copy the current record.
void tst_RVX3402Clerk::copiedApplicationIsSavedUnderItsOwnKey()
{
    QFETCH(QString, backend);
    Window w(backend, QStringLiteral("clerk_copy"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example()};
    w.click(w.form->SpeedButton1);
    const qint64 original = w.dm->CurrentKey();
    dialogs::clearHistory();

    w.hotKey(tbbCopyRecord);
    QCOMPARE(w.indicator(), QStringLiteral("新增"));
    Window::typeInto(w.form->imp_appl_cust, QStringLiteral("AANB901234567891"));
    w.hotKey(tbbOK);
    QCOMPARE(answers.texts(), QStringList());
    QCOMPARE(w.message(), QStringLiteral("資料儲存完成"));
    QCOMPARE(w.site.count(regschema::kApplicationTable), 2);
    const qint64 copy = w.dm->CurrentKey();
    QVERIFY(copy > original);
    QCOMPARE(w.form->app_key->text(), QString::number(copy));
    QCOMPARE(w.stored(QStringLiteral("SELECT appl_name FROM rvx_application WHERE app_key = %1").arg(copy)),
             w.stored(QStringLiteral("SELECT appl_name FROM rvx_application WHERE app_key = %1").arg(original)));
    QCOMPARE(w.stored(QStringLiteral("SELECT imp_appl_cust FROM rvx_application WHERE app_key = %1").arg(original)),
             regfile::readChecked(example()).header.at(headerIndex(QStringLiteral("imp_appl_cust"))));
    QVERIFY(!w.dm->coreApplication()->HasChanges());
}

// A quantity changed and ended (Enter): the header is browsing, the item
// change pending. Query by form is not offered (F5 does nothing, the mode
// stays), F2 asks before it drops the change; answered No it is kept and
// F4 saves it.
void tst_RVX3402Clerk::pendingItemChangeKeepsQueryAwayAndIsAskedAbout()
{
    QFETCH(QString, backend);
    Window w(backend, QStringLiteral("clerk_pending"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example()};
    w.click(w.form->SpeedButton1);
    const qint64 key = w.dm->CurrentKey();
    dialogs::clearHistory();

    w.openAndType(QStringLiteral("typing"), 0, QStringLiteral("qty"), QStringLiteral("8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.grid()));
    QVERIFY(w.dm->coreApplication()->HasChanges());
    QVERIFY(!w.enabled(tbbEnterQuery));
    const QString mode = w.indicator();
    w.hotKey(tbbEnterQuery);
    QCOMPARE(w.indicator(), mode);
    QVERIFY(answers.texts().isEmpty());
    QVERIFY(w.dm->coreApplication()->HasChanges());

    answers.answers = {false};
    w.hotKey(tbbCancel);
    QCOMPARE(answers.texts(), QStringList{QStringLiteral("資料尚未存檔,是否確定取消?")});
    QVERIFY(w.dm->coreApplication()->HasChanges());
    QCOMPARE(w.cell(0, QStringLiteral("qty")), QStringLiteral("8"));
    w.hotKey(tbbOK);
    QCOMPARE(w.message(), QStringLiteral("資料儲存完成"));
    QCOMPARE(w.stored(QStringLiteral("SELECT qty FROM rvx_item WHERE app_key = %1").arg(key)), QStringLiteral("8"));
    QVERIFY(w.enabled(tbbEnterQuery));
}

// A query the database cannot run (here: a sort on a column it does not
// have) fails with its box; the window stays in query mode with the
// conditions typed, and F6 once the query can run finds by them.
void tst_RVX3402Clerk::failedQueryKeepsItsConditions()
{
    QFETCH(QString, backend);
    Window w(backend, QStringLiteral("clerk_query"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example(), exampleWith(w.site, QStringLiteral("OTHER.RVX"), [](ApplicationData &a) {
                        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567891");
                        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("範例商行");
                    })};
    w.click(w.form->SpeedButton1);
    QCOMPARE(w.site.count(regschema::kApplicationTable), 2);
    dialogs::clearHistory();

    w.hotKey(tbbEnterQuery);
    Window::typeInto(w.form->appl_name, QStringLiteral("示範"));
    const QString order = w.form->NAV->QueryParam();
    w.form->NAV->setQueryParam(QStringLiteral("ORDER BY no_such_column"));
    w.hotKey(tbbExecQuery);
    QCOMPARE(answers.texts().size(), 1);  // the database's refusal
    QCOMPARE(w.indicator(), QStringLiteral("查詢"));
    QCOMPARE(w.form->appl_name->text(), QStringLiteral("示範"));
    QVERIFY(w.enabled(tbbExecQuery));
    QVERIFY(w.enabled(tbbCancel));

    w.form->NAV->setQueryParam(order);
    w.hotKey(tbbExecQuery);
    QCOMPARE(answers.texts().size(), 1);
    QCOMPARE(w.message(), QStringLiteral("查詢結果如下"));
    QCOMPARE(w.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(w.applications()->RecordCount(), 1);
    QCOMPARE(w.form->appl_name->text(), QStringLiteral("示範貿易股份有限公司"));
}

// F5, a name typed, the database out of reach (PostgreSQL: the server
// stopped; SQLite: the table gone under another connection), F6: it fails
// with its box, the window stays in 查詢 on the template holding the name
// (the applications read before still behind it). The database back, F6
// finds by the name.
void tst_RVX3402Clerk::queryOnAGoneDatabaseKeepsItsConditions()
{
    QFETCH(QString, backend);
    std::unique_ptr<testdb::OwnPgServers> own;
    std::unique_ptr<Window> window;
    if (backend == QLatin1String("QPSQL")) {
        own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_SCRIPT), 1);
        QVERIFY2(own->ok(), qPrintable(own->error()));
        window = std::make_unique<Window>(testdb::createDatabase(own->servers().first(), QStringLiteral("clerk_gone")));
    } else {
        window = std::make_unique<Window>(backend, QStringLiteral("clerk_gone"));
    }
    Window &w = *window;
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example(), exampleWith(w.site, QStringLiteral("OTHER.RVX"), [](ApplicationData &a) {
                        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567891");
                        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("範例商行");
                    })};
    w.click(w.form->SpeedButton1);
    QCOMPARE(w.site.count(regschema::kApplicationTable), 2);
    dialogs::clearHistory();
    const auto cut = [&] {
        if (own)
            return own->stop(0, SIGINT);
        w.otherDesk(QStringLiteral("ALTER TABLE rvx_application RENAME TO rvx_application_away"), false);
        return !QTest::currentTestFailed();
    };
    const auto mend = [&] {
        if (own)
            return own->restart(0);
        w.otherDesk(QStringLiteral("ALTER TABLE rvx_application_away RENAME TO rvx_application"), false);
        return !QTest::currentTestFailed();
    };

    w.hotKey(tbbEnterQuery);
    Window::typeInto(w.form->appl_name, QStringLiteral("範例"));
    QVERIFY(cut());
    w.hotKey(tbbExecQuery);
    QCOMPARE(answers.texts().size(), 1);  // why the database could not answer
    QCOMPARE(w.indicator(), QStringLiteral("查詢"));
    QCOMPARE(w.form->appl_name->text(), QStringLiteral("範例"));
    QVERIFY(w.enabled(tbbExecQuery));
    QVERIFY(w.enabled(tbbCancel));
    QCOMPARE(w.applications()->RecordCount(), 2);

    QVERIFY2(mend(), own ? qPrintable(own->error()) : "");
    w.hotKey(tbbExecQuery);
    QCOMPARE(answers.texts().size(), 1);
    QCOMPARE(w.message(), QStringLiteral("查詢結果如下"));
    QCOMPARE(w.indicator(), QStringLiteral("瀏覽"));
    QCOMPARE(w.applications()->RecordCount(), 1);
    QCOMPARE(w.form->appl_name->text(), QStringLiteral("範例商行"));
    QCOMPARE(w.form->imp_appl_cust->text(), QStringLiteral("AANB901234567891"));
}

void tst_RVX3402Clerk::conflictReadsTheRecordAgain_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("save");  // F4 once more, else F2
    for (const QString &b : testdb::backends())
        for (const bool save : {true, false})
            QTest::addRow("%s then %s", qPrintable(b), save ? "F4" : "F2") << b << save;
}

// Another desk changes the English address and a quantity after this desk
// read the application; this desk changes the name and saves. The save is
// refused (the core's box, then what to do); the record is read again:
// the other desk's address and quantity are on screen beside the clerk's
// name, the window still in 修改 with 資料儲存中. F4 then stores the name
// and keeps the other desk's changes; F2 drops the name, the screen
// showing what the database holds.
void tst_RVX3402Clerk::conflictReadsTheRecordAgain()
{
    QFETCH(QString, backend);
    QFETCH(bool, save);
    Window w(backend, QStringLiteral("clerk_conflict"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example()};
    w.click(w.form->SpeedButton1);
    const qint64 key = w.dm->CurrentKey();
    dialogs::clearHistory();
    const QString where = QStringLiteral(" WHERE app_key = %1").arg(key);
    w.otherDesk(QStringLiteral("UPDATE rvx_application SET appl_e_address = 'OTHER DESK RD.'") + where);
    w.otherDesk(QStringLiteral("UPDATE rvx_item SET qty = '12'") + where);
    if (QTest::currentTestFailed())
        return;

    Window::typeInto(w.form->appl_name, QStringLiteral("本desk商行"));
    w.hotKey(tbbOK);
    QCOMPARE(answers.texts(), (QStringList{QStringLiteral("資料已被其他使用者異動,資料無法更新,"),
                                           QStringLiteral("資料已重新讀取:畫面上是其他使用者存入的資料與您的修改,"
                                                          "請確認後按確認再存檔,或按取消放棄您的修改")}));
    QCOMPARE(w.form->appl_name->text(), QStringLiteral("本desk商行"));
    QCOMPARE(w.form->appl_e_address->text(), QStringLiteral("OTHER DESK RD."));
    QCOMPARE(w.cell(0, QStringLiteral("qty")), QStringLiteral("12"));
    QVERIFY(w.dm->coreApplication()->HasChanges());
    QVERIFY(w.enabled(tbbOK));
    QVERIFY(w.enabled(tbbCancel));
    // Still being changed, and the line says where the save got to.
    QCOMPARE(w.indicator(), QStringLiteral("修改"));
    QCOMPARE(w.message(), QStringLiteral("資料儲存中"));
    const QString name = QStringLiteral("SELECT appl_name FROM rvx_application") + where;
    QCOMPARE(w.stored(name), QStringLiteral("示範貿易股份有限公司"));
    dialogs::clearHistory();

    if (save) {
        w.hotKey(tbbOK);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(w.message(), QStringLiteral("資料儲存完成"));
        QCOMPARE(w.stored(name), QStringLiteral("本desk商行"));
    } else {
        w.hotKey(tbbCancel);
        QCOMPARE(w.stored(name), QStringLiteral("示範貿易股份有限公司"));
        QCOMPARE(w.form->appl_name->text(), QStringLiteral("示範貿易股份有限公司"));
    }
    QCOMPARE(w.stored(QStringLiteral("SELECT appl_e_address FROM rvx_application") + where),
             QStringLiteral("OTHER DESK RD."));
    QCOMPARE(w.form->appl_e_address->text(), QStringLiteral("OTHER DESK RD."));
    QCOMPARE(w.stored(QStringLiteral("SELECT qty FROM rvx_item") + where), QStringLiteral("12"));
    QVERIFY(!w.dm->coreApplication()->HasChanges());
    QVERIFY(!w.enabled(tbbOK));
    QCOMPARE(w.indicator(), QStringLiteral("瀏覽"));
}

// A file whose declaration is registered already, with another name and
// two items: while the database's refusal box is up the window shows the
// application registered before (its key, name and one item), browsing,
// OK and Cancel grey; then the summary.
void tst_RVX3402Clerk::refusalBoxComesOnceTheRefusedFileIsGone()
{
    QFETCH(QString, backend);
    Window w(backend, QStringLiteral("clerk_refused"));
    QVERIFY(w.start());
    Answers answers;
    answers.open = {example()};
    w.click(w.form->SpeedButton1);
    const qint64 key = w.dm->CurrentKey();
    QVERIFY(key > 0);
    const QString name = w.form->appl_name->text();
    answers.open = {exampleWith(w.site, QStringLiteral("AGAIN.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("另一家公司");
        a.items.append(a.items.first());
        a.items.last()[0] = QStringLiteral("2");
    })};
    dialogs::clearHistory();

    struct Seen {
        QString text, indicator, key, name;
        bool ok = false, cancel = false;
        int rows = 0;
    };
    QList<Seen> seen;
    answers.onBox = [&](const dialogs::Shown &box) {
        seen.append({box.text, w.indicator(), w.form->app_key->text(), w.form->appl_name->text(), w.enabled(tbbOK),
                     w.enabled(tbbCancel), w.grid()->model()->rowCount()});
    };
    w.click(w.form->SpeedButton1);
    answers.onBox = {};
    QCOMPARE(seen.size(), 2);  // the refusal, then the summary
    const Seen &refusal = seen.first();
    QCOMPARE(refusal.text, QStringLiteral("鍵值重覆,資料無法新增！"));
    QCOMPARE(answers.shown().first().kind, dialogs::Kind::Error);
    QCOMPARE(refusal.indicator, QStringLiteral("瀏覽"));
    QCOMPARE(refusal.key, QString::number(key));
    QCOMPARE(refusal.name, name);
    QCOMPARE(refusal.rows, 1);
    QVERIFY(!refusal.ok);
    QVERIFY(!refusal.cancel);
    QCOMPARE(w.site.count(regschema::kApplicationTable), 1);
    QCOMPARE(w.dm->CurrentKey(), key);
    QVERIFY(!w.enabled(tbbOK));
    QVERIFY(!w.enabled(tbbCancel));
}

// Three files of three items each (item numbers 1, 2, 3) chosen in one
// dialog: the applications in key order, the last registered current (下筆
// at the end goes nowhere, 上筆 to the one before); the grid's items in
// line order at every step of the way, never 3, 2, 1.
void tst_RVX3402Clerk::registeredFilesComeInKeyAndLineOrder()
{
    QFETCH(QString, backend);
    Window w(backend, QStringLiteral("clerk_order"));
    QVERIFY(w.start());
    Answers answers;
    for (const char *declaration : {"AANB901234567891", "AANB901234567892", "AANB901234567893"})
        answers.open.append(exampleWith(w.site, QStringLiteral("%1.RVX").arg(QLatin1String(declaration)),
                                        [declaration](ApplicationData &a) {
                                            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] =
                                                QString::fromLatin1(declaration);
                                            while (a.items.size() < 3)
                                                a.items.append(a.items.first());
                                            for (int i = 0; i < 3; ++i)
                                                a.items[i][0] = QString::number(i + 1);
                                        }));
    // What the grid shows each time its rows change: the item numbers.
    QStringList disorder;
    QAbstractItemModel *model = w.grid()->model();
    const auto look = [&] {
        QList<int> numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            if (const QString n = w.cell(row, QStringLiteral("item_no")); !n.isEmpty())
                numbers.append(n.toInt());
        if (!std::is_sorted(numbers.cbegin(), numbers.cend()))
            disorder.append(QString::number(numbers.size()));
    };
    connect(model, &QAbstractItemModel::modelReset, this, look);
    connect(model, &QAbstractItemModel::layoutChanged, this, look);
    connect(model, &QAbstractItemModel::rowsInserted, this, look);
    connect(model, &QAbstractItemModel::dataChanged, this, look);
    w.click(w.form->SpeedButton1);
    QCOMPARE(w.site.count(regschema::kApplicationTable), 3);
    QCOMPARE(disorder, QStringList());

    TZrQuery *q = w.applications();
    const Field *keyField = q->FieldByName(regschema::kKey);
    QList<qint64> keys;
    for (int i = 0; i < q->RecordCount(); ++i)
        keys.append(q->RecordFieldValue(i, keyField).toLongLong());
    QCOMPARE(keys.size(), 3);
    QVERIFY(std::is_sorted(keys.cbegin(), keys.cend()));
    QCOMPARE(w.dm->CurrentKey(), keys.last());
    QCOMPARE(w.form->imp_appl_cust->text(), QStringLiteral("AANB901234567893"));
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(w.cell(row, QStringLiteral("item_no")), QString::number(row + 1));
    QVERIFY(!w.enabled(tbbNext));
    w.hotKey(tbbPrior);
    QCOMPARE(w.dm->CurrentKey(), keys.at(1));
}

// 登錄磁碟片's dialog has no default name; each dialog of the window
// opens in the folder of the file last chosen in either.
void tst_RVX3402Clerk::fileDialogsOpenWhereTheLastOneWasLeft()
{
    Window w(QStringLiteral("QSQLITE"), QStringLiteral("clerk_folders"));
    QVERIFY(w.start());
    QTemporaryDir handedIn, written;
    QVERIFY(handedIn.isValid() && written.isValid());
    const QString file = handedIn.filePath(QStringLiteral("A.RVX"));
    QVERIFY(QFile::copy(example(), file));
    Answers answers;
    answers.open = {file};
    w.click(w.form->SpeedButton1);
    answers.save = written.filePath(QStringLiteral("OUT"));
    w.click(w.form->SpeedButton2);
    QVERIFY(QFileInfo::exists(written.filePath(QStringLiteral("OUT.RVX"))));
    answers.open.clear();  // cancelled
    w.click(w.form->SpeedButton1);

    const QList<dialogs::FileRequest> &asked = answers.fileRequests;
    QCOMPARE(asked.size(), 3);
    QVERIFY(!asked.at(0).save);
    QCOMPARE(asked.at(0).fileName, QString());
    QCOMPARE(asked.at(0).directory, EntryCommands::initialFolder());
    QVERIFY(asked.at(1).save);
    QCOMPARE(asked.at(1).fileName, QStringLiteral("TWRVX000"));
    QCOMPARE(QDir(asked.at(1).directory), QDir(handedIn.path()));
    QCOMPARE(asked.at(2).fileName, QString());
    QCOMPARE(QDir(asked.at(2).directory), QDir(written.path()));
}

QTEST_MAIN(tst_RVX3402Clerk)
#include "tst_rvx3402clerk.moc"
