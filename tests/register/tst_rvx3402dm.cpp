// The register's data module on SQLite and PostgreSQL, as the receiving
// desk uses it: the worked example registered, found by query by form,
// corrected through the detail core and written back byte for byte; files
// the entry program would refuse and duplicates store nothing; two desks
// changing the same application lose no change; a save holding what the
// entry program's save refuses stores nothing and keeps the change.
#include "NavFind.h"
#include "RegisterTestKit.h"

#include "baseform/ServerBroker.h"
#include "platform/ApplicationComponent.h"
#include "data/ObjectBroker.h"
#include "platform/Cp950.h"
#include "data/Field.h"
#include "entry/ApplicationForm.h"
#include "resources/Messages.h"

#include <QFileInfo>
#include <QTest>

using namespace regtest;

namespace {

// The field is looked up anew on each call, so it means whichever record the core's dataset stands
// on at that moment. The tests put the record into edit or insert before they set a value through
// it.
Field *field(TZrCore *core, const char *name)
{
    return core->dataSet()->FieldByName(QLatin1String(name));
}

// The example's lines with one changed, as bytes of a file.
QByteArray exampleLinesWith(const std::function<void(QStringList &)> &change)
{
    // Works on the decoded lines rather than on ApplicationData, so a change can break the format
    // itself. The tests rely on the last line being the item; the lines go back to Big5 with CRLF
    // ends.
    QStringList lines = cp950::decodeLines(bytesOf(example()));
    change(lines);
    return cp950::encodeLines(lines, u"\r\n");
}

} // namespace

class tst_RVX3402DM : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerFindCorrectExport_data() { addBackends(); }
    void registerFindCorrectExport();
    void refusedFilesStoreNothing_data();
    void refusedFilesStoreNothing();
    void duplicateIsRefused_data() { addBackends(); }
    void duplicateIsRefused();
    void stackOfFiles_data() { addBackends(); }
    void stackOfFiles();
    void openWindowThroughFiveHundredRegistrations_data() { addBackends(); }
    void openWindowThroughFiveHundredRegistrations();
    void twoDesksLoseNoChange_data() { addBackends(); }
    void twoDesksLoseNoChange();
    void itemsFollowTheirApplication_data() { addBackends(); }
    void itemsFollowTheirApplication();
    void saveRunsTheEntryProgramsChecks_data() { addSaveFaultCases(); }
    void saveRunsTheEntryProgramsChecks();
    void sharedDatabaseNeedsItsSetUp();
    void worksThroughTheBroker();
};

void tst_RVX3402DM::registerFindCorrectExport()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("workflow"));
    Boxes boxes;
    auto dm = site.desk();
    dm->OpenAll();

    const qint64 key = dm->RegisterFile(example());
    QVERIFY(key > 0);
    QCOMPARE(dm->CurrentKey(), key);
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    QCOMPARE(site.count(regschema::kItemTable), 1);
    QCOMPARE(site.value(QStringLiteral("SELECT source_file FROM rvx_application")), QStringLiteral("example.rvx"));
    QCOMPARE(site.value(QStringLiteral("SELECT appl_name FROM rvx_application")), QStringLiteral("示範貿易股份有限公司"));
    QCOMPARE(field(dm->coreItem(), "ccc_name")->asString(), QStringLiteral("筆記型電腦"));

    // Unchanged, it comes back as the file it was.
    dm->ExportApplication(key, site.file(QStringLiteral("same.RVX")));
    QCOMPARE(bytesOf(site.file(QStringLiteral("same.RVX"))), bytesOf(example()));

    // Query by form on the applicant's name, through a navigator wired as the window has it.
    NavigatorLogic nav;
    nav.bindCore(dm->coreApplication());
    nav.setQueryParam(RVX3402DM::QueryOrder());
    QObject::connect(dm.get(), &RVX3402DM::itemsChanged, [&nav] { nav.UpdateButtons(); });
    QCOMPARE(findThrough(nav, *dm, {{QStringLiteral("appl_name"), QStringLiteral("範")}}), QList<qint64>{});
    QCOMPARE(findThrough(nav, *dm, {{QStringLiteral("appl_name"), QStringLiteral("示範")}}), QList<qint64>{key});
    QCOMPARE(dm->CurrentKey(), key);

    // The clerk corrects the quantity of the item and saves (OK).
    TZrCore *items = dm->coreItem();
    QCOMPARE(items->dataSet()->RecordCount(), 1);
    items->EditRecord();
    field(items, "qty")->setAsString(QStringLiteral("12"));
    items->PostRecord();
    QVERIFY(dm->coreApplication()->HasChanges());
    QVERIFY(nav.button(tbbOK).enabled);
    nav.ClickButton(tbbOK);
    QVERIFY(!dm->coreApplication()->HasChanges());
    QCOMPARE(site.value(QStringLiteral("SELECT qty FROM rvx_item")), QStringLiteral("12"));

    QByteArray expected = bytesOf(example());
    QCOMPARE(expected.count("10[7#@]"), 1);
    expected.replace("10[7#@]", "12[7#@]");
    dm->ExportCurrent(site.file(QStringLiteral("corrected.RVX")));
    QCOMPARE(bytesOf(site.file(QStringLiteral("corrected.RVX"))), expected);
    // Another desk writes the same file from what was saved.
    auto other = site.desk();
    other->ExportApplication(key, site.file(QStringLiteral("other.RVX")));
    QCOMPARE(bytesOf(site.file(QStringLiteral("other.RVX"))), expected);
    QVERIFY_THROWS_EXCEPTION(ENoSuchApplication, other->ExportApplication(key + 1, site.file(QStringLiteral("none.RVX"))));
    QVERIFY(!QFile::exists(site.file(QStringLiteral("none.RVX"))));
    QCOMPARE(boxes.texts(), QStringList{});
}

void tst_RVX3402DM::refusedFilesStoreNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("bytes");  // empty: no such file
    QTest::addColumn<QString>("message");   // %1: the file's path
    QTest::addColumn<ERegisterRefused::Reason>("reason");

    const QByteArray malformed = exampleLinesWith([](QStringList &l) { l.last().chop(6); });  // no closing [10#@]
    QByteArray notBig5 = bytesOf(example());
    notBig5.insert(notBig5.indexOf("appl_name#%") + 11, "\x81\x20");
    const QByteArray noRegno = exampleLinesWith([](QStringList &l) { l[5] = QStringLiteral("appl_regno#%"); });
    const QByteArray noQty = exampleLinesWith([](QStringList &l) { l.last().replace(QStringLiteral("10[7#@]"), QStringLiteral("***[7#@]")); });
    const QByteArray longCode = exampleLinesWith([](QStringList &l) { l.last().replace(QStringLiteral("847130000010"), QStringLiteral("8471300000101")); });
    const QByteArray weight = exampleLinesWith([](QStringList &l) { l.last().replace(QStringLiteral("25[10#@]"), QStringLiteral("2.5[10#@]")); });
    // A second item that lacks its item number, after a good one.
    const QByteArray secondItem = exampleLinesWith([](QStringList &l) {
        QString second = l.last();
        second.replace(QStringLiteral("1[1#@]"), QStringLiteral("***[1#@]"));
        l.append(second);
    });

    using Reason = ERegisterRefused::Reason;
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
        Reason reason;
    };
    const QList<Case> cases = {
        {"format error", malformed, msg(Msg::FormatError), Reason::FormatError},
        {"not Big5", notBig5, msg(Msg::CannotRead).arg(QStringLiteral("%1"), msg(Msg::NotDataFile)), Reason::NotBig5},
        {"required header field empty", noRegno, QStringLiteral("請輸入完整資料!!"), Reason::SaveCheck},
        {"required cell empty", noQty, QStringLiteral("請輸入復退運進口數量*欄位完整資料!!"), Reason::SaveCheck},
        {"cell too long", longCode, QStringLiteral("輸入CCC碼*欄位資料過長!!,\n\r請輸入12碼即可"), Reason::SaveCheck},
        {"not a whole number", weight, QStringLiteral("請輸入重量*欄位資料為數字!!"), Reason::SaveCheck},
        {"second item faulty", secondItem, QStringLiteral("請輸入項次*欄位完整資料!!"), Reason::SaveCheck},
        {"no such file", QByteArray(), msg(Msg::CannotRead).arg(QStringLiteral("%1"), QString()), Reason::ReadFault},
    };
    for (const QString &b : testdb::backends())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(b), c.name) << b << c.bytes << c.message << c.reason;
}

void tst_RVX3402DM::refusedFilesStoreNothing()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(ERegisterRefused::Reason, reason);
    Site site(backend, QStringLiteral("refused"));
    Boxes boxes;
    const QString path = site.file(QStringLiteral("TWRVX000.RVX"));
    if (!bytes.isEmpty())
        writeBytes(path, bytes);
    auto dm = site.desk();
    dm->OpenAll();

    try {
        dm->RegisterFile(path);
        QFAIL("the file was registered");
    } catch (const ERegisterRefused &e) {
        const QString expected = message.contains(QLatin1String("%1")) ? message.arg(path) : message;
        if (bytes.isEmpty())
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        else
            QCOMPARE(e.message(), expected);
        QCOMPARE(e.reason(), reason);
        QVERIFY(!e.shownInBox());
    }
    QCOMPARE(site.count(regschema::kApplicationTable), 0);
    QCOMPARE(site.count(regschema::kItemTable), 0);
    QVERIFY(!dm->coreApplication()->HasChanges());
    QCOMPARE(dm->coreApplication()->dataSet()->State(), dsBrowse);
    QCOMPARE(boxes.texts(), QStringList{});
    if (!bytes.isEmpty())
        QCOMPARE(bytesOf(path), bytes);  // the file itself is left alone
    // The desk goes on working.
    QVERIFY(dm->RegisterFile(example()) > 0);
    QCOMPARE(site.count(regschema::kItemTable), 1);
}

void tst_RVX3402DM::duplicateIsRefused()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("duplicate"));
    Boxes boxes;
    auto dm = site.desk();
    const qint64 first = dm->RegisterFile(example());

    // The same import declaration again, also with other data around it.
    const QString again = exampleWith(site, QStringLiteral("again.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("另一家公司");
        a.items.append(a.items.first());
    });
    for (const QString &path : {example(), again}) {
        try {
            dm->RegisterFile(path);
            QFAIL("a duplicate was registered");
        } catch (const ERegisterRefused &e) {
            QCOMPARE(e.message(), QStringLiteral("鍵值重覆,資料無法新增！"));
            QCOMPARE(e.reason(), ERegisterRefused::Reason::Duplicate);
            QVERIFY(e.shownInBox());
        }
    }
    // The core's own box, once per refused file, and nothing else.
    QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("鍵值重覆,資料無法新增！")));
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    QCOMPARE(site.count(regschema::kItemTable), 1);
    QVERIFY(!dm->coreApplication()->HasChanges());
    QCOMPARE(dm->CurrentKey(), first);
    QCOMPARE(dm->coreItem()->dataSet()->RecordCount(), 1);

    // Another declaration is another application.
    const QString other = exampleWith(site, QStringLiteral("other.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567891");
    });
    const qint64 second = dm->RegisterFile(other);
    QVERIFY(second > first);
    QCOMPARE(site.count(regschema::kApplicationTable), 2);
    QCOMPARE(site.count(regschema::kItemTable), 2);
}

void tst_RVX3402DM::stackOfFiles()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("stack"));
    Boxes boxes;
    auto dm = site.desk();
    // The second item is a copy of the first with its number set to 2, so this file is a new
    // application with two items.
    const QString two = exampleWith(site, QStringLiteral("two.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567892");
        a.items.append(a.items.first());
        a.items.last()[0] = QStringLiteral("2");
    });
    const QString malformed = site.file(QStringLiteral("bad.RVX"));
    writeBytes(malformed, exampleLinesWith([](QStringList &l) { l.last().chop(1); }));
    // The order matters: the second path repeats the first and is refused as a duplicate, and a
    // good file follows it to show that a refusal does not stop the stack. The malformed one comes
    // last, so the current record must stay on the file before it.
    const QStringList paths{example(), example(), two, malformed};

    QStringList heard;
    const QList<RVX3402DM::RegisterResult> results = dm->RegisterFiles(paths, [&](int done, int total, const QString &path) {
        heard.append(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(QFileInfo(path).fileName()));
    });
    // The callback is heard before each file with the number done so far, and once more at the end
    // with 4 of 4 and an empty path. Four files therefore give five calls.
    QCOMPARE(heard, (QStringList{"0/4 example.rvx", "1/4 example.rvx", "2/4 two.RVX", "3/4 bad.RVX", "4/4 "}));
    QCOMPARE(results.size(), 4);
    QCOMPARE(results.at(0).key, 1);
    QCOMPARE(results.at(1).key, 0);
    QCOMPARE(results.at(1).reason, QStringLiteral("鍵值重覆,資料無法新增！"));
    QVERIFY(results.at(1).shownInBox);
    // Asks for a larger key rather than for 2, which leaves room for a number used up by the
    // refused duplicate.
    QVERIFY(results.at(2).key > 1);
    QCOMPARE(results.at(3).reason, msg(Msg::FormatError));
    QVERIFY(!results.at(3).shownInBox);
    QCOMPARE(site.count(regschema::kApplicationTable), 2);
    // One item from the example and two from the other file make three.
    QCOMPARE(site.count(regschema::kItemTable), 3);
    // The master shows the last one registered, the detail its items only.
    QCOMPARE(dm->CurrentKey(), results.at(2).key);
    QCOMPARE(dm->coreItem()->dataSet()->RecordCount(), 2);
    QCOMPARE(dm->CurrentApplication().items.size(), 2);
    QVERIFY(!dm->coreApplication()->HasChanges());
}

// A window browses the first packet of twenty applications while another
// desk registers 500 files: the window's desk still saves, and on SQLite
// the write-ahead log is folded back meanwhile instead of growing with
// every registration.
void tst_RVX3402DM::openWindowThroughFiveHundredRegistrations()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("walopen"));
    Boxes boxes;
    auto window = site.desk();
    auto other = site.desk();
    QStringList paths;
    for (int i = 0; i < 520; ++i)
        paths.append(exampleWith(site, QStringLiteral("f%1.RVX").arg(i), [i](ApplicationData &a) {
            a.header[headerIndex(QStringLiteral("imp_appl_cust"))] =
                QStringLiteral("AANB90123456%1").arg(i, 4, 10, QLatin1Char('0'));
        }));
    for (const RVX3402DM::RegisterResult &r : other->RegisterFiles(paths.mid(0, 20)))
        QVERIFY2(r.key > 0, qPrintable(r.reason));
    window->OpenAll();
    QCOMPARE(window->coreApplication()->dataSet()->RecordCount(), 5);  // the first packet

    for (const RVX3402DM::RegisterResult &r : other->RegisterFiles(paths.mid(20)))
        QVERIFY2(r.key > 0, qPrintable(r.reason));
    QCOMPARE(site.count(regschema::kApplicationTable), 520);
    if (!site.postgres()) {
        const qint64 wal = QFileInfo(site.info.databaseName + QStringLiteral("-wal")).size();
        qInfo("write-ahead log after 500 registrations with a window open: %lld bytes", wal);
        // SQLite's automatic checkpoint at 1000 pages of 4 KB, and one
        // registration more at the most.
        QVERIFY2(wal < 5 * 1024 * 1024, qPrintable(QString::number(wal)));
    }

    window->coreApplication()->EditRecord();
    field(window->coreApplication(), "appl_name")->setAsString(QStringLiteral("甲desk"));
    window->coreApplication()->TransactSave();
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(site.value(QStringLiteral("SELECT COUNT(*) FROM rvx_application WHERE appl_name = '甲desk'")),
             QStringLiteral("1"));
}

void tst_RVX3402DM::twoDesksLoseNoChange()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("desks"));
    Boxes boxes;
    auto a = site.desk();
    auto b = site.desk();
    const qint64 key = a->RegisterFile(example());
    // Both desks read the application before either changes it, so each holds the same old values
    // to compare with at the save.
    a->OpenAll();
    b->OpenAll();
    QCOMPARE(b->CurrentKey(), key);

    // Both desks change the applicant's name; the first saves.
    a->coreApplication()->EditRecord();
    field(a->coreApplication(), "appl_name")->setAsString(QStringLiteral("甲desk"));
    b->coreApplication()->EditRecord();
    field(b->coreApplication(), "appl_name")->setAsString(QStringLiteral("乙desk"));
    // The edit was not posted beforehand; TransactSave posts it and then writes it. The other
    // desk's save then meets a row that no longer has the values it read, and is refused.
    a->coreApplication()->TransactSave();
    QVERIFY_THROWS_EXCEPTION(Exception, b->coreApplication()->TransactSave());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("資料已被其他使用者異動,資料無法更新,")});
    // The second desk keeps its change; the first one's is saved.
    QVERIFY(b->coreApplication()->HasChanges());
    QCOMPARE(field(b->coreApplication(), "appl_name")->asString(), QStringLiteral("乙desk"));
    QCOMPARE(site.value(QStringLiteral("SELECT appl_name FROM rvx_application")), QStringLiteral("甲desk"));

    // The same for an item, through the detail cores.
    dialogs::clearHistory();
    // The second desk drops its kept change and reads again what the first one saved. Otherwise
    // the header would conflict a second time and hide what this half is about, the item.
    b->coreApplication()->TransactCancel();
    b->coreApplication()->Cancel();
    b->OpenAll();
    a->coreItem()->EditRecord();
    field(a->coreItem(), "qty")->setAsString(QStringLiteral("11"));
    b->coreItem()->EditRecord();
    field(b->coreItem(), "qty")->setAsString(QStringLiteral("13"));
    b->coreItem()->PostRecord();
    // The item is saved through the master, and its edit is still open here, while the other desk
    // posted its own. The stored 11 shows that the save takes in an unposted item too.
    a->coreApplication()->TransactSave();
    QVERIFY_THROWS_EXCEPTION(Exception, b->coreApplication()->TransactSave());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("資料已被其他使用者異動,資料無法更新,")});
    QVERIFY(b->coreApplication()->HasChanges());
    QCOMPARE(field(b->coreItem(), "qty")->asString(), QStringLiteral("13"));
    QCOMPARE(site.value(QStringLiteral("SELECT qty FROM rvx_item")), QStringLiteral("11"));
    // While its item change is unsaved, the second desk's master stays where it is.
    QVERIFY_THROWS_EXCEPTION(EUnsavedItems, b->coreApplication()->Last());
}

void tst_RVX3402DM::itemsFollowTheirApplication()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("follow"));
    Boxes boxes;
    auto dm = site.desk();
    const QString two = exampleWith(site, QStringLiteral("two.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567892");
        QStringList second = a.items.first();
        second[0] = QStringLiteral("2");
        // The two items of this application differ in their declaration number, ending in 780 here
        // and 789 in the first, so the check after Next can tell which one the detail stands on.
        second[1] = QStringLiteral("BENB890123456780");
        a.items.append(second);
    });
    const qint64 k1 = dm->RegisterFile(example());
    const qint64 k2 = dm->RegisterFile(two);
    // Registering leaves the master on the last application; opening again puts it on the first,
    // from where Next leads to the second.
    dm->OpenAll();
    TZrCore *items = dm->coreItem();
    QCOMPARE(dm->CurrentKey(), k1);
    QCOMPARE(items->dataSet()->RecordCount(), 1);
    dm->coreApplication()->Next();
    QCOMPARE(dm->CurrentKey(), k2);
    QCOMPARE(items->dataSet()->RecordCount(), 2);
    QCOMPARE(field(items, "exp_decl_no")->asString(), QStringLiteral("BENB890123456789"));

    // A new application keyed by hand, with an item: one save stores both.
    dm->coreApplication()->InsertRecord();
    QCOMPARE(items->dataSet()->RecordCount(), 0);
    const ApplicationData data = regfile::readChecked(example());
    // Empty values are skipped, so those fields stay as the insert left them.
    for (qsizetype i = 0; i < data.header.size(); ++i)
        if (!data.header.at(i).isEmpty())
            field(dm->coreApplication(), qPrintable(regschema::headerFields().at(i)))->setAsString(data.header.at(i));
    // The example is already registered, so its own declaration number would make this a
    // duplicate.
    field(dm->coreApplication(), "imp_appl_cust")->setAsString(QStringLiteral("AANB901234567893"));
    items->InsertRecord();  // posts the application first: it gets its key
    const qint64 k3 = dm->CurrentKey();
    QVERIFY(k3 > k2);
    // The item gets the application's key and the first line number by itself, as the application
    // has no items yet.
    QCOMPARE(field(items, "app_key")->asLargeInt(), k3);
    QCOMPARE(field(items, "line_no")->asInteger(), 1);
    const QStringList cells = data.items.first();
    for (int c = 0; c < regschema::itemColumns().size(); ++c)
        if (!cells.at(c).isEmpty())
            field(items, qPrintable(regschema::itemColumns().at(c).field))->setAsString(cells.at(c));
    // The item is posted to the detail core, and the master's save then stores both records. One,
    // two and one items make the four counted.
    items->PostRecord();
    dm->coreApplication()->TransactSave();
    QCOMPARE(site.count(regschema::kApplicationTable), 3);
    QCOMPARE(site.count(regschema::kItemTable), 4);

    // Deleting an application deletes its items.
    dm->OpenAll();
    QCOMPARE(dm->CurrentKey(), k1);
    // Deletes and saves in one step. The first application had one item, so four become three, and
    // the master moves on to the next application.
    dm->coreApplication()->TransactDelete();
    QCOMPARE(site.count(regschema::kApplicationTable), 2);
    QCOMPARE(site.count(regschema::kItemTable), 3);
    QCOMPARE(dm->CurrentKey(), k2);
    QCOMPARE(items->dataSet()->RecordCount(), 2);
    QCOMPARE(boxes.texts(), QStringList{});
}

// The master's save (what the navigator's OK runs) refuses the change with
// the entry program's fault; the database keeps the registered value, the
// cores keep the change; put right, it is saved.
void tst_RVX3402DM::saveRunsTheEntryProgramsChecks()
{
    QFETCH(QString, backend);
    QFETCH(QString, field);
    QFETCH(bool, item);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    Site site(backend, QStringLiteral("savecheck"));
    Boxes boxes;
    auto dm = site.desk();
    dm->OpenAll();
    dm->RegisterFile(example());
    QVERIFY(!dm->CheckCurrent());

    TZrCore *core = item ? dm->coreItem() : dm->coreApplication();
    core->EditRecord();
    Field *changed = core->dataSet()->FieldByName(field);
    if (text.isEmpty())
        changed->Clear();
    else
        changed->setAsString(text);
    if (item)
        core->PostRecord();  // into the change log, as a move of the grid's line does

    const std::optional<validation::Fault> fault = dm->CheckCurrent();
    QVERIFY(fault);
    QCOMPARE(fault->message(), message);
    if (item) {
        QCOMPARE(fault->row, 1);  // the item's record
        QCOMPARE(appform::itemColumn(fault->col).field, field);
    } else {
        QCOMPARE(fault->fieldName, field);
    }
    QVERIFY_THROWS_EXCEPTION(ESaveCheck, dm->coreApplication()->TransactSave());
    try {
        dm->coreApplication()->TransactSave();
    } catch (const ESaveCheck &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.fault().kind, fault->kind);
    }
    const QString table = item ? regschema::kItemTable : regschema::kApplicationTable;
    QCOMPARE(site.value(QStringLiteral("SELECT %1 FROM %2").arg(field, table)), stored);
    QCOMPARE(changed->asString(), text);
    QVERIFY(dm->coreApplication()->HasChanges());
    if (!item)
        QCOMPARE(dm->coreApplication()->dataSet()->State(), dsEdit);

    // Put right, the same save stores it.
    core->EditRecord();
    changed->setAsString(stored);
    dm->coreApplication()->TransactSave();
    QVERIFY(!dm->coreApplication()->HasChanges());
    QCOMPARE(site.value(QStringLiteral("SELECT %1 FROM %2").arg(field, table)), stored);
    QCOMPARE(boxes.texts(), QStringList{});
}

void tst_RVX3402DM::sharedDatabaseNeedsItsSetUp()
{
    const testdb::DatabaseInfo info = testdb::createDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    DatabaseTarget target = targetOf(info);
    RVX3402DM dm;
    try {
        dm.OpenDatabase(target);
        QFAIL("opened a database without the register's tables");
    } catch (const EDatabaseTarget &e) {
        QCOMPARE(e.message(), msg(Msg::RegisterNoTables).arg(target.displayText(), target.displayText()));
        QVERIFY(!e.message().contains(target.password));
    }
    QVERIFY(!dm.RemoteServer()->Connected());
    // Through the site's list: the command it suggests names the nodes, as
    // rvxtool takes them.
    {
        ObjectBroker broker;
        broker.addServer(QStringLiteral("%1:%2").arg(info.host).arg(info.port));
        RVX3402DM listed;
        listed.RemoteServer()->setObjectBroker(&broker);
        listed.RemoteServer()->setUseBroker(true);
        DatabaseTarget viaList = target;
        viaList.viaBroker = true;
        try {
            listed.OpenDatabase(viaList);
            QFAIL("opened a database without the register's tables");
        } catch (const EDatabaseTarget &e) {
            const QString suggested = e.message().section(QStringLiteral("--db "), 1);
            const DatabaseTarget again = DatabaseTarget::parse(suggested);
            QCOMPARE(again.databaseName, info.databaseName);
            QCOMPARE(QStringLiteral("%1:%2").arg(again.hostText()).arg(again.port), broker.Servers().first().address());
        }
    }
    // The set-up command may run any number of times.
    RVX3402DM::InitDatabase(target);
    RVX3402DM::InitDatabase(target);
    dm.OpenDatabase(target);
    dm.LoadUser(QStringLiteral("clerk"));
    QVERIFY(dm.RegisterFile(example()) > 0);

    // A wrong password is named as a failure, never shown.
    target.password = QStringLiteral("not-the-password-3402");
    RVX3402DM other;
    try {
        other.OpenDatabase(target);
        QFAIL("opened with a wrong password");
    } catch (const EDatabaseTarget &e) {
        QVERIFY2(e.message().startsWith(msg(Msg::RegisterCannotOpen).arg(target.displayText(), QString())),
                 qPrintable(e.message()));
        QVERIFY(!e.message().contains(target.password));
    }
}

void tst_RVX3402DM::worksThroughTheBroker()
{
    // A site whose QVDACFG.ini lists the server and names the database.
    Site site(QStringLiteral("QPSQL"), QStringLiteral("brokered"));
    QTemporaryDir config;
    {
        // The inner block closes the file, and so writes it out, before anything reads the
        // configuration.
        QFile ini(config.filePath(QStringLiteral("QVDACFG.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[APServer]\napserver2=%1:%2\n[RVX3402]\ndatabase=%3\nuser=%4\n")
                      .arg(site.info.host)
                      .arg(site.info.port)
                      .arg(site.info.databaseName, site.info.user)
                      .toUtf8());
    }
    // Has to be set before the broker and the target are made, as both take their data from this
    // directory. It is cleared again once they have been, because the directory goes away with the
    // test.
    qputenv("RVX_CONFIG_DIR", config.path().toLocal8Bit());

    // The module made before the first form, as the program does; the form's set-up re-points it.
    auto *dm = new RVX3402DM(ApplicationComponent::instance());
    QObject formObject;
    Component form(&formObject, nullptr);
    ObjectBroker *broker = SetUpServerBroker(&form, QStringLiteral("RVX3402"));
    QVERIFY(broker);
    // The module existed before the form, yet the form's set-up must have switched it to the
    // broker just made.
    QVERIFY(dm->RemoteServer()->UseBroker());
    QCOMPARE(dm->RemoteServer()->objectBroker(), broker);

    DatabaseTarget target = DatabaseTarget::brokered();
    qunsetenv("RVX_CONFIG_DIR");
    QVERIFY(target.viaBroker);
    QCOMPARE(target.databaseName, site.info.databaseName);
    QCOMPARE(target.user, site.info.user);
    // The configuration gives the database and the user but no password, so the test adds it
    // before opening.
    target.password = site.info.password;  // a desk keeps it in ~/.pgpass
    dm->OpenDatabase(target);
    QCOMPARE(dm->RemoteServer()->connectedTo(), QStringLiteral("%1:%2").arg(site.info.host).arg(site.info.port));
    dm->LoadUser(QStringLiteral("clerk"));
    Boxes boxes;
    QVERIFY(dm->RegisterFile(example()) > 0);
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    // The module's owner outlives this test, so it is deleted by hand; otherwise its connection
    // would stay open on a database whose site is finished.
    delete dm;
}

// Runs on a QCoreApplication without any windows, so message boxes are checked by their texts.
QTEST_GUILESS_MAIN(tst_RVX3402DM)
#include "tst_rvx3402dm.moc"
