// The client dataset over the SQL provider on both databases: packets from
// one cursor, the change log and its apply (two desks, duplicate keys, keys
// the database assigns, the caller's transaction, a refusal among accepted
// changes, dates kept as text), reconcile actions, cancelling updates, a
// lost connection, and SQLite ending the transaction or locked by another
// desk during an apply.
#include "CountingProvider.h"
#include "DataTestTables.h"

#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace datatest;

namespace {

// One desk: its connection, provider and a client dataset on item.
struct Desk {
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<SqlProvider> provider;
    std::unique_ptr<ClientDataSet> data;

    explicit Desk(ServerDatabase *database, const QString &sql = QStringLiteral("SELECT * FROM item ORDER BY id"))
        : db(database), provider(new SqlProvider(database)), data(new ClientDataSet)
    {
        data->setObjectName(QStringLiteral("data"));
        data->setProvider(provider.get());
        provider->DataRequest(QVariantList{4096, 4097, sql});
    }
    ~Desk()
    {
        data.reset();
        provider.reset();
        db.reset();
    }
    Field *f(const char *name) const { return data->FieldByName(QLatin1String(name)); }
    // Moves to the record with that id.
    void go(int id) const
    {
        data->First();
        while (!data->Eof() && f("id")->asInteger() != id)
            data->Next();
        QVERIFY2(f("id")->asInteger() == id, "record not found");
    }
};

struct ReconcileLog {
    QList<quint16> codes;
    QList<UpdateKind> kinds;
    QStringList messages;
    ReconcileAction answer = raSkip;

    void attach(ClientDataSet &ds)
    {
        ds.OnReconcileError = [this](ClientDataSet *, EReconcileError &e, UpdateKind kind, ReconcileAction &action) {
            QCOMPARE(action, raSkip);  // the proposed action
            codes.append(e.errorCode());
            kinds.append(kind);
            messages.append(e.message());
            action = answer;
        };
    }
};

} // namespace

class tst_ClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void packetsComeFromOneCursor_data() { addBackends(); }
    void packetsComeFromOneCursor();
    void openCursorLetsTheOtherDeskSave_data() { addBackends(); }
    void openCursorLetsTheOtherDeskSave();
    void partlyFetchedDeskSavesAfterAnotherCommitted_data() { addBackends(); }
    void partlyFetchedDeskSavesAfterAnotherCommitted();
    void writeAheadLogStaysBoundedWhileADeskIsOpen();
    void allRowsByDefault_data() { addBackends(); }
    void allRowsByDefault();
    void changedByAnotherDesk_data();
    void changedByAnotherDesk();
    void duplicateKeyIsRefusedAndChangeKept_data();
    void duplicateKeyIsRefusedAndChangeKept();
    void insertTakesTheKeyTheDatabaseAssigns_data() { addBackends(); }
    void insertTakesTheKeyTheDatabaseAssigns();
    void outerTransactionDecidesWhenChangesLeaveTheLog_data() { addBackends(); }
    void outerTransactionDecidesWhenChangesLeaveTheLog();
    void appliesOfOneTransactionTakeBackOnlyTheirOwn_data() { addBackends(); }
    void appliesOfOneTransactionTakeBackOnlyTheirOwn();
    void moreRefusalsThanMaxErrorsApplyNothing_data() { addBackends(); }
    void moreRefusalsThanMaxErrorsApplyNothing();
    void refusalAmongAcceptedChanges_data();
    void refusalAmongAcceptedChanges();
    void datesKeptAsTextCanBeSaved_data() { addBackends(); }
    void datesKeptAsTextCanBeSaved();
    void reconcileAbortStopsCancelDropsChanges_data() { addBackends(); }
    void reconcileAbortStopsCancelDropsChanges();
    void cancelUpdatesRestoresTheFetchedRows_data() { addBackends(); }
    void cancelUpdatesRestoresTheFetchedRows();
    void lostConnectionIsAnError_data() { addBackends(); }
    void lostConnectionIsAnError();
    void lostConnectionBetweenPackets_data() { addBackends(); }
    void lostConnectionBetweenPackets();
    void sqliteEndsTheTransaction_data();
    void sqliteEndsTheTransaction();
    void sqliteLockedByAnotherDesk();
};

void tst_ClientDataSet::packetsComeFromOneCursor()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("packets")));
    createItems(a.db.get(), 12);
    CountingProvider counting(a.provider.get());
    a.data->setProvider(&counting);
    a.data->setPacketRecords(5);
    a.data->Open();
    QCOMPARE(counting.opens, 1);
    QCOMPARE(a.data->RecordCount(), 5);
    QVERIFY(a.data->Bof());
    QVERIFY(!a.data->Eof());
    QCOMPARE(a.data->MoveBy(4), 4);
    QCOMPARE(a.f("id")->asInteger(), 5);
    QCOMPARE(a.data->RecordCount(), 5);  // on the fifth: nothing more fetched yet
    a.data->Next();
    QCOMPARE(a.data->RecordCount(), 10);
    QCOMPARE(a.f("id")->asInteger(), 6);
    QCOMPARE(a.data->RecNo(), 6);
    a.data->Last();
    QCOMPARE(a.data->RecordCount(), 12);
    QCOMPARE(a.f("id")->asInteger(), 12);
    QVERIFY(a.data->Eof());
    QVERIFY(a.data->AllFetched());
    QCOMPARE(a.data->GetNextPacket(), 0);
    QCOMPARE(counting.opens, 1);  // the query ran once

    // GetNextPacket on request, also without moving.
    a.data->Close();
    a.data->Open();
    QCOMPARE(counting.opens, 2);
    QCOMPARE(a.data->GetNextPacket(), 5);
    QCOMPARE(a.data->RecordCount(), 10);
    QCOMPARE(a.data->RecNo(), 1);
    QCOMPARE(a.data->GetNextPacket(), 2);
    QCOMPARE(a.data->GetNextPacket(), 0);

    // A packet fetched while another statement ran on the connection.
    a.data->Close();
    a.data->Open();
    exec(a.db.get(), QStringLiteral("UPDATE item SET qty = 0 WHERE id = 1"));
    int seen = 0;
    for (a.data->First(); !a.data->Eof(); a.data->Next())
        ++seen;
    QCOMPARE(seen, 12);
}

void tst_ClientDataSet::openCursorLetsTheOtherDeskSave()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("opencursor")));
    createItems(a.db.get(), 12);
    Desk b(testdb::openSecondDesk(a.db.get(), QStringLiteral("opencursor_b")));
    a.data->setPacketRecords(5);
    a.data->Open();
    QVERIFY(!a.data->AllFetched());
    b.data->Open();
    b.go(8);
    b.data->Edit();
    b.f("qty")->setValue(80);
    b.data->Post();
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(b.data->ApplyUpdates(-1), 0);
    QVERIFY2(waited.elapsed() < 1000, "the other desk waited for a lock");
    a.data->Last();
    QCOMPARE(a.data->RecordCount(), 12);
}

// A form that fetched its first packet of a larger result, while another
// desk commits (in its table and in another): this desk still saves, and
// its packets are still the result as it was at open.
void tst_ClientDataSet::partlyFetchedDeskSavesAfterAnotherCommitted()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("snapshot")));
    createItems(a.db.get(), 20);
    Desk b(testdb::openSecondDesk(a.db.get(), QStringLiteral("snapshot_b")));
    exec(a.db.get(), QStringLiteral("CREATE TABLE other (id INTEGER PRIMARY KEY, v INTEGER)"));
    a.data->setPacketRecords(5);
    a.data->Open();
    QCOMPARE(a.data->RecordCount(), 5);

    exec(b.db.get(), QStringLiteral("INSERT INTO other VALUES (1, 1)"));
    exec(b.db.get(), QStringLiteral("UPDATE item SET qty = 150 WHERE id = 15"));
    exec(b.db.get(), QStringLiteral("INSERT INTO item (id, code) VALUES (21, 'C21')"));

    ReconcileLog log;
    log.attach(*a.data);
    a.go(2);
    a.data->Edit();
    a.f("qty")->setValue(200);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(log.codes, QList<quint16>{});
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(scalar(b.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 2")).toInt(), 200);

    // Once more after the other desk committed again, now from the third packet.
    exec(b.db.get(), QStringLiteral("UPDATE other SET v = 2"));
    a.go(12);
    a.data->Edit();
    a.f("qty")->setValue(120);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(log.codes, QList<quint16>{});

    // A row another desk added is not picked up by the later packets, nor
    // another desk's change of a row not yet fetched.
    a.go(15);
    QCOMPARE(a.f("qty")->asInteger(), 15);
    a.data->Last();
    QCOMPARE(a.data->RecordCount(), 20);
    QCOMPARE(a.f("id")->asInteger(), 20);
}

// A desk with a partly fetched form stays open while another desk
// registers 500 applications, each its own transaction: the write-ahead
// log is folded back as it grows (SQLite's automatic checkpoint), so it
// stays near the checkpoint's size instead of holding every commit.
void tst_ClientDataSet::writeAheadLogStaysBoundedWhileADeskIsOpen()
{
    Desk a(testdb::openServerDatabase(QStringLiteral("QSQLITE"), QStringLiteral("walsize")));
    createItems(a.db.get(), 20);
    Desk b(testdb::openSecondDesk(a.db.get(), QStringLiteral("walsize_b")));
    a.data->setPacketRecords(5);
    a.data->Open();
    QVERIFY(!a.data->AllFetched());

    const QString note(4000, QChar(0x54c1));  // about 12 KB of UTF-8, as an application with its items
    QSqlQuery insert(b.db->database());
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO item (id, code, note) VALUES (?, ?, ?)")));
    for (int i = 0; i < 500; ++i) {
        insert.bindValue(0, 100 + i);
        insert.bindValue(1, QStringLiteral("R%1").arg(i));
        insert.bindValue(2, note);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    insert.finish();

    const qint64 pageSize = scalar(a.db.get(), QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 checkpointPages = scalar(a.db.get(), QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    const qint64 wal = QFileInfo(a.db->database().databaseName() + QStringLiteral("-wal")).size();
    qInfo("write-ahead log after 500 registrations: %lld bytes (checkpoint at %lld pages of %lld bytes)", wal,
          checkpointPages, pageSize);
    QVERIFY(checkpointPages > 0);
    // A checkpoint's worth and one transaction more at the most; the 500
    // commits themselves need well over twice as much.
    QVERIFY2(wal <= (checkpointPages + 64) * (pageSize + 24) + 32, qPrintable(QString::number(wal)));

    // And the desk still saves.
    a.go(3);
    a.data->Edit();
    a.f("qty")->setValue(30);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
}

void tst_ClientDataSet::allRowsByDefault()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("allrows")));
    createItems(a.db.get(), 7);
    QCOMPARE(a.data->PacketRecords(), -1);
    a.data->Open();
    QCOMPARE(a.data->RecordCount(), 7);
    QVERIFY(a.data->AllFetched());
    QCOMPARE(a.f("name")->asString(), QStringLiteral("品名1"));
    QCOMPARE(a.f("made")->value(), QVariant(QDate(2024, 1, 1)));
    QCOMPARE(a.f("price")->asFloat(), 1.5);
}

void tst_ClientDataSet::changedByAnotherDesk_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("otherDeletes");
    QTest::addColumn<bool>("weDelete");
    for (const QString &b : testdb::backends()) {
        QTest::newRow(qPrintable(b + QStringLiteral(" B changes, A changes"))) << b << false << false;
        QTest::newRow(qPrintable(b + QStringLiteral(" B deletes, A changes"))) << b << true << false;
        QTest::newRow(qPrintable(b + QStringLiteral(" B changes, A deletes"))) << b << false << true;
    }
}

void tst_ClientDataSet::changedByAnotherDesk()
{
    QFETCH(QString, backend);
    QFETCH(bool, otherDeletes);
    QFETCH(bool, weDelete);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("desks")));
    createItems(a.db.get(), 5);
    Desk b(testdb::openSecondDesk(a.db.get(), QStringLiteral("desks_b")));
    a.data->Open();
    b.data->Open();

    // A is editing record 3 while B saves its own change of it.
    a.go(3);
    if (!weDelete) {
        a.data->Edit();
        a.f("name")->setAsString(QStringLiteral("甲的名稱"));
        a.data->Post();
    }
    b.go(3);
    if (otherDeletes) {
        b.data->Delete();
    } else {
        b.data->Edit();
        b.f("qty")->setValue(99);
        b.data->Post();
    }
    QCOMPARE(b.data->ApplyUpdates(-1), 0);
    if (weDelete)
        a.data->Delete();

    ReconcileLog log;
    log.attach(*a.data);
    QCOMPARE(a.data->ApplyUpdates(-1), 1);
    QCOMPARE(log.codes, QList<quint16>{1});
    QCOMPARE(log.kinds, QList<UpdateKind>{weDelete ? ukDelete : ukModify});
    QCOMPARE(a.data->ChangeCount(), 1);  // A's change stays in its log
    if (!weDelete) {
        a.go(3);
        QCOMPARE(a.f("name")->asString(), QStringLiteral("甲的名稱"));
    }
    // The database holds B's change.
    if (otherDeletes) {
        QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item WHERE id = 3")).toInt(), 0);
    } else {
        QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), 99);
        QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 3")).toString(),
                 QStringLiteral("品名3"));
    }
}

void tst_ClientDataSet::duplicateKeyIsRefusedAndChangeKept_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<int>("code");
    for (const QString &b : testdb::backends()) {
        QTest::newRow(qPrintable(b + QStringLiteral(" insert"))) << b << true << 9729;
        QTest::newRow(qPrintable(b + QStringLiteral(" update"))) << b << false << 9996;
    }
}

void tst_ClientDataSet::duplicateKeyIsRefusedAndChangeKept()
{
    QFETCH(QString, backend);
    QFETCH(bool, inserting);
    QFETCH(int, code);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("dupkey")));
    createItems(a.db.get(), 3);
    a.data->Open();
    if (inserting) {
        a.data->Append();
        a.f("code")->setAsString(QStringLiteral("C2"));
    } else {
        a.go(3);
        a.data->Edit();
        a.f("code")->setAsString(QStringLiteral("C1"));
    }
    a.data->Post();
    ReconcileLog log;
    log.attach(*a.data);
    QCOMPARE(a.data->ApplyUpdates(-1), 1);
    QCOMPARE(log.codes, QList<quint16>{quint16(code)});
    QVERIFY(!log.messages.first().isEmpty());
    QCOMPARE(a.data->ChangeCount(), 1);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 3);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 3")).toString(), QStringLiteral("C3"));
}

void tst_ClientDataSet::insertTakesTheKeyTheDatabaseAssigns()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("newkey")));
    createItems(a.db.get(), 10);
    a.data->Open();
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N1"));
    a.f("made")->setAsString(QStringLiteral("2024-02-29"));
    a.data->Post();
    QVERIFY(a.f("id")->isNull());
    QCOMPARE(a.data->ChangeCount(), 1);
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(a.f("id")->asInteger(), 11);
    QCOMPARE(a.f("made")->value(), QVariant(QDate(2024, 2, 29)));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 11")).toString(), QStringLiteral("N1"));
    // The new record can be changed again at once: its key is known.
    a.data->Edit();
    a.f("qty")->setValue(4);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 11")).toInt(), 4);
}

void tst_ClientDataSet::outerTransactionDecidesWhenChangesLeaveTheLog()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("outer")));
    createItems(a.db.get(), 4);
    a.data->Open();
    a.go(2);
    a.data->Edit();
    a.f("name")->setAsString(QStringLiteral("改過"));
    a.data->Post();
    a.go(4);
    a.data->Delete();
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N9"));
    a.data->Post();
    QCOMPARE(a.data->ChangeCount(), 3);

    // Applied inside the caller's transaction, rolled back by a later step.
    a.db->startTransaction();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(a.data->ChangeCount(), 3);  // not before the commit
    QVERIFY(!a.f("id")->isNull());       // the rows show what the database holds meanwhile
    a.db->rollback();
    QCOMPARE(a.data->ChangeCount(), 3);
    QCOMPARE(a.data->RecordCount(), 4);
    a.data->Last();
    QCOMPARE(a.f("code")->asString(), QStringLiteral("N9"));
    QVERIFY(a.f("id")->isNull());  // as before the apply
    a.go(2);
    QCOMPARE(a.f("name")->asString(), QStringLiteral("改過"));
    QCOMPARE(a.f("name")->OldValue().toString(), QStringLiteral("品名2"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 4);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 2")).toString(), QStringLiteral("品名2"));

    // The same changes again, committed this time.
    a.db->startTransaction();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    a.db->commit();
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 4);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 2")).toString(), QStringLiteral("改過"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item WHERE code = 'C4'")).toInt(), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item WHERE code = 'N9'")).toInt(), 1);
}

void tst_ClientDataSet::appliesOfOneTransactionTakeBackOnlyTheirOwn()
{
    // Applies one after another in the caller's transaction: a refusal in
    // a later one takes back only that apply's statements (also when the
    // whole apply is given up), and the commit keeps what the others wrote.
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("applies")));
    createItems(a.db.get(), 3);
    a.data->Open();
    ReconcileLog log;
    log.attach(*a.data);
    a.db->startTransaction();
    a.go(3);
    a.data->Edit();
    a.f("qty")->setValue(30);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);

    // A refusal first (PostgreSQL runs the apply again, statement by statement).
    a.go(2);
    a.data->Edit();
    a.f("code")->setAsString(QStringLiteral("C3"));  // a duplicate
    a.data->Post();
    a.go(1);
    a.data->Edit();
    a.f("qty")->setValue(10);
    a.data->Post();
    QCOMPARE(a.data->ApplyUpdates(-1), 1);
    QCOMPARE(log.codes, QList<quint16>{9996});

    // More refusals than allowed: this apply keeps nothing.
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N1"));
    a.data->Post();
    log.codes.clear();
    QCOMPARE(a.data->ApplyUpdates(0), 1);
    QCOMPARE(log.codes, QList<quint16>{9996});
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item WHERE code = 'N1'")).toInt(), 0);

    a.db->commit();
    QCOMPARE(a.data->ChangeCount(), 2);  // the refused change and the new record
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), 30);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), 10);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 2")).toString(), QStringLiteral("C2"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 3);
}

void tst_ClientDataSet::moreRefusalsThanMaxErrorsApplyNothing()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("maxerrors")));
    createItems(a.db.get(), 3);
    a.data->Open();
    const auto change = [&a](int id, const char *code) {
        a.go(id);
        a.data->Edit();
        a.f("code")->setAsString(QLatin1String(code));
        a.data->Post();
    };
    change(1, "X1");  // accepted
    change(2, "C3");  // duplicate
    change(3, "C1");  // duplicate of the old code of 1, which is X1 by then: accepted
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("X1"));  // duplicate
    a.data->Post();

    ReconcileLog log;
    log.attach(*a.data);
    // One refusal more than allowed: the apply keeps nothing.
    QCOMPARE(a.data->ApplyUpdates(0), 1);
    QCOMPARE(log.codes, QList<quint16>{9996});
    QCOMPARE(a.data->ChangeCount(), 4);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 1")).toString(), QStringLiteral("C1"));

    log.codes.clear();
    QCOMPARE(a.data->ApplyUpdates(-1), 2);
    QCOMPARE(log.codes, (QList<quint16>{9996, 9729}));
    QCOMPARE(a.data->ChangeCount(), 2);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 1")).toString(), QStringLiteral("X1"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 3")).toString(), QStringLiteral("C1"));
}

void tst_ClientDataSet::refusalAmongAcceptedChanges_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("outer");
    for (const QString &b : testdb::backends()) {
        QTest::newRow(qPrintable(b + QStringLiteral(" own transaction"))) << b << false;
        QTest::newRow(qPrintable(b + QStringLiteral(" caller's transaction"))) << b << true;
    }
}

void tst_ClientDataSet::refusalAmongAcceptedChanges()
{
    // A refused statement in the middle: the changes before and after it
    // are applied once each, and the rows hold what the database holds
    // (the keys it assigned to the new ones included).
    QFETCH(QString, backend);
    QFETCH(bool, outer);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("midrefusal")));
    createItems(a.db.get(), 3);
    a.data->Open();
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N1"));
    a.data->Post();
    a.go(2);
    a.data->Edit();
    a.f("code")->setAsString(QStringLiteral("C3"));  // a duplicate
    a.data->Post();
    a.go(1);
    a.data->Edit();
    a.f("qty")->setValue(100);
    a.data->Post();
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N2"));
    a.data->Post();

    ReconcileLog log;
    log.attach(*a.data);
    if (outer)
        a.db->startTransaction();
    QCOMPARE(a.data->ApplyUpdates(-1), 1);
    if (outer)
        a.db->commit();
    QCOMPARE(log.codes, QList<quint16>{9996});
    QCOMPARE(a.data->ChangeCount(), 1);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 5);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 1")).toInt(), 100);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT code FROM item WHERE id = 2")).toString(), QStringLiteral("C2"));
    for (const char *code : {"N1", "N2"}) {
        a.data->First();
        while (!a.data->Eof() && a.f("code")->asString() != QLatin1String(code))
            a.data->Next();
        QVERIFY(!a.data->Eof());
        const QVariant held =
            scalar(a.db.get(), QStringLiteral("SELECT id FROM item WHERE code = '%1'").arg(QLatin1String(code)));
        QCOMPARE(a.f("id")->asInteger(), held.toInt());
    }
    a.go(2);
    QCOMPARE(a.f("code")->asString(), QStringLiteral("C3"));  // the refused change, still to apply
}

void tst_ClientDataSet::datesKeptAsTextCanBeSaved()
{
    // SQLite keeps a date as whatever text was written: one that no date
    // reads, a date with a time, or a date its date functions cannot read
    // although it is one ("2024/01/05"). Records with such a date are found
    // again by their original values, in the form they were read in, so
    // they can be changed and deleted, and their date changed too.
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("textdates")));
    createItems(a.db.get(), 6);
    const bool postgres = isPostgres(a.db.get());
    if (!postgres) {
        exec(a.db.get(), QStringLiteral("UPDATE item SET made = 'soon' WHERE id = 1"));
        exec(a.db.get(), QStringLiteral("UPDATE item SET made = '2024-01-05 00:00:00' WHERE id = 2"));
        exec(a.db.get(), QStringLiteral("UPDATE item SET made = '2024/01/05' WHERE id IN (4, 5, 6)"));
    }
    a.data->Open();
    if (!postgres) {
        a.go(4);
        QCOMPARE(a.f("made")->asString(), QStringLiteral("2024/01/05"));  // shown as it is kept
    }
    for (int id = 1; id <= 4; ++id) {
        a.go(id);
        a.data->Edit();
        a.f("qty")->setValue(10 * id);
        a.data->Post();
    }
    a.go(5);
    a.data->Edit();
    a.f("made")->setValue(QDate(2024, 2, 1));
    a.data->Post();
    a.go(6);
    a.data->Delete();
    ReconcileLog log;
    log.attach(*a.data);
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(log.codes, QList<quint16>{});
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT SUM(qty) FROM item")).toInt(), 100 + 5);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 5);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT made FROM item WHERE id = 5")).toDate(), QDate(2024, 2, 1));
    if (!postgres)
        QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT made FROM item WHERE id = 4")).toString(),
                 QStringLiteral("2024/01/05"));  // a date left alone is written back as it was

    // The row changed meanwhile by another desk is still refused.
    if (!postgres) {
        a.go(4);
        exec(a.db.get(), QStringLiteral("UPDATE item SET made = '2024/01/06' WHERE id = 4"));
        a.data->Edit();
        a.f("qty")->setValue(1);
        a.data->Post();
        QCOMPARE(a.data->ApplyUpdates(-1), 1);
        QCOMPARE(log.codes, QList<quint16>{ReconcileChangedByOther});
    }
}

void tst_ClientDataSet::reconcileAbortStopsCancelDropsChanges()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("reconcile")));
    createItems(a.db.get(), 3);
    a.data->Open();
    for (int id = 1; id <= 3; ++id) {
        a.go(id);
        a.data->Edit();
        a.f("code")->setAsString(QStringLiteral("C%1").arg(id % 3 + 1));  // every one a duplicate
        a.data->Post();
    }
    ReconcileLog log;
    log.attach(*a.data);
    log.answer = raAbort;
    QCOMPARE(a.data->ApplyUpdates(-1), 3);
    QCOMPARE(log.codes.size(), 1);  // no more events after raAbort
    QCOMPARE(a.data->ChangeCount(), 3);

    log.codes.clear();
    log.answer = raCancel;
    QCOMPARE(a.data->ApplyUpdates(-1), 3);
    QCOMPARE(log.codes.size(), 3);
    QCOMPARE(a.data->ChangeCount(), 0);
    a.go(2);
    QCOMPARE(a.f("code")->asString(), QStringLiteral("C2"));
}

void tst_ClientDataSet::cancelUpdatesRestoresTheFetchedRows()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("cancelupd")));
    createItems(a.db.get(), 5);
    a.data->Open();
    a.go(2);
    a.data->Delete();
    a.go(4);
    a.data->Delete();
    a.go(3);
    a.data->Edit();
    a.f("qty")->setValue(30);
    a.data->Post();
    a.data->Insert();
    a.f("code")->setAsString(QStringLiteral("N"));
    a.data->Post();
    a.go(5);
    a.data->Edit();
    a.f("qty")->setValue(50);  // still being edited
    QCOMPARE(a.data->ChangeCount(), 4);
    a.data->CancelUpdates();
    QCOMPARE(a.data->State(), dsBrowse);
    QCOMPARE(a.data->ChangeCount(), 0);
    QList<int> ids, qty;
    for (a.data->First(); !a.data->Eof(); a.data->Next()) {
        ids.append(a.f("id")->asInteger());
        qty.append(a.f("qty")->asInteger());
    }
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(qty, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
}

void tst_ClientDataSet::lostConnectionIsAnError()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("lost")));
    createItems(a.db.get(), 3);
    a.data->Open();
    a.go(1);
    a.data->Edit();
    a.f("qty")->setValue(10);
    a.data->Post();
    a.db->startTransaction();
    QSignalSpy ended(a.db.get(), &ServerDatabase::transactionEnded);
    if (isPostgres(a.db.get())) {
        std::unique_ptr<ServerDatabase> other(testdb::openSecondDesk(a.db.get(), QStringLiteral("lost_killer")));
        const int pid = scalar(a.db.get(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
        exec(other.get(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    } else {
        QSqlDatabase db = a.db->database();
        db.close();
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, a.data->ApplyUpdates(-1));
    QCOMPARE(a.data->ChangeCount(), 1);
    QCOMPARE(a.f("qty")->asInteger(), 10);
    QVERIFY(!a.db->inTransaction());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
}

void tst_ClientDataSet::lostConnectionBetweenPackets()
{
    QFETCH(QString, backend);
    Desk a(testdb::openServerDatabase(backend, QStringLiteral("lostpacket")));
    createItems(a.db.get(), 12);
    a.data->setPacketRecords(5);
    a.data->Open();
    QCOMPARE(a.data->RecordCount(), 5);
    // The result came whole at open (SQLite's statement read to its end at
    // the first packet): the packets still come.
    if (isPostgres(a.db.get())) {
        std::unique_ptr<ServerDatabase> other(testdb::openSecondDesk(a.db.get(), QStringLiteral("lostpacket_killer")));
        const int pid = scalar(a.db.get(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
        exec(other.get(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    } else {
        QSqlDatabase db = a.db->database();
        db.close();
    }
    QCOMPARE(a.data->GetNextPacket(), 5);
    a.data->Last();
    QCOMPARE(a.data->RecordCount(), 12);
    QCOMPARE(a.f("id")->asInteger(), 12);
    // The lost connection shows at the next statement: a clear error.
    a.data->Close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, a.data->Open());
}

void tst_ClientDataSet::sqliteEndsTheTransaction_data()
{
    QTest::addColumn<bool>("outer");
    QTest::newRow("own transaction") << false;
    QTest::newRow("caller's transaction") << true;
}

// A full database makes SQLite roll back the whole transaction, not just
// the statement: the apply stops there with an error, keeps nothing (also
// nothing of the records after the failure, which would otherwise run
// outside any transaction), and every change stays in the log.
void tst_ClientDataSet::sqliteEndsTheTransaction()
{
    QFETCH(bool, outer);
    Desk a(testdb::openServerDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full")));
    createItems(a.db.get(), 3);
    a.data->Open();
    QSignalSpy ended(a.db.get(), &ServerDatabase::transactionEnded);
    if (outer) {
        // Accepted by an earlier apply of the same transaction.
        a.db->startTransaction();
        a.go(3);
        a.data->Edit();
        a.f("qty")->setValue(30);
        a.data->Post();
        QCOMPARE(a.data->ApplyUpdates(-1), 0);
    }
    a.go(1);
    a.data->Edit();
    a.f("name")->setAsString(QStringLiteral("前"));
    a.data->Post();
    // An update (one without RETURNING) that needs more than the file may
    // grow: SQLite rolls back the transaction there.
    const QString big(200000, QLatin1Char('x'));
    a.go(2);
    a.data->Edit();
    a.f("note")->setAsString(big);
    a.data->Post();
    a.data->Append();
    a.f("code")->setAsString(QStringLiteral("N9"));
    a.data->Post();
    const int changes = outer ? 4 : 3;
    QCOMPARE(a.data->ChangeCount(), changes);
    const int pages = scalar(a.db.get(), QStringLiteral("PRAGMA page_count")).toInt();
    exec(a.db.get(), QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));

    ReconcileLog log;
    log.attach(*a.data);
    QString error;
    try {
        a.data->ApplyUpdates(-1);
    } catch (const EDatabaseError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("full")), qPrintable(error));  // the database's reason
    QVERIFY(log.codes.isEmpty());  // an error of the apply, not a refusal
    QCOMPARE(a.data->ChangeCount(), changes);
    QVERIFY(!a.db->inTransaction());
    QCOMPARE(ended.size(), outer ? 1 : 0);
    if (outer)
        QCOMPARE(ended.first().first().toBool(), false);
    a.go(3);
    QCOMPARE(a.f("qty")->asInteger(), outer ? 30 : 3);
    a.go(2);
    QCOMPARE(a.f("note")->asString(), big);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 3);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 1")).toString(), QStringLiteral("品名1"));
    QVERIFY(scalar(a.db.get(), QStringLiteral("SELECT note FROM item WHERE id = 2")).isNull());
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), 3);

    // With room again the same connection saves every change.
    exec(a.db.get(), QStringLiteral("PRAGMA max_page_count = 1073741823"));
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 4);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 1")).toString(), QStringLiteral("前"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT note FROM item WHERE id = 2")).toString(), big);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT qty FROM item WHERE id = 3")).toInt(), outer ? 30 : 3);
}

// Another desk holds the write lock and this connection does not wait: the
// transaction stays open, each record is refused with SQLite's code, and
// nothing is kept.
void tst_ClientDataSet::sqliteLockedByAnotherDesk()
{
    Desk a(testdb::openServerDatabase(QStringLiteral("QSQLITE"), QStringLiteral("busy")));
    createItems(a.db.get(), 3);
    std::unique_ptr<ServerDatabase> other(testdb::openSecondDesk(a.db.get(), QStringLiteral("busy_b")));
    a.data->Open();
    a.go(1);
    a.data->Edit();
    a.f("name")->setAsString(QStringLiteral("甲"));
    a.data->Post();
    a.go(2);
    a.data->Edit();
    a.f("name")->setAsString(QStringLiteral("乙"));
    a.data->Post();
    exec(a.db.get(), QStringLiteral("PRAGMA busy_timeout = 0"));
    exec(other.get(), QStringLiteral("BEGIN IMMEDIATE"));
    exec(other.get(), QStringLiteral("UPDATE item SET qty = 99 WHERE id = 3"));

    ReconcileLog log;
    log.attach(*a.data);
    QCOMPARE(a.data->ApplyUpdates(-1), 2);
    QCOMPARE(log.codes, (QList<quint16>{5, 5}));  // SQLITE_BUSY
    QCOMPARE(a.data->ChangeCount(), 2);
    exec(other.get(), QStringLiteral("COMMIT"));
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 1")).toString(), QStringLiteral("品名1"));

    log.codes.clear();
    QCOMPARE(a.data->ApplyUpdates(-1), 0);
    QVERIFY(log.codes.isEmpty());
    QCOMPARE(a.data->ChangeCount(), 0);
    QCOMPARE(scalar(a.db.get(), QStringLiteral("SELECT name FROM item WHERE id = 2")).toString(), QStringLiteral("乙"));
}

QTEST_GUILESS_MAIN(tst_ClientDataSet)
#include "tst_clientdataset.moc"
