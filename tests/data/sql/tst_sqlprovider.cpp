// The SQL provider on both databases: what it says of the columns, the
// values it reads (as Qt SQL reads them, also odd ones), which results can
// be changed, parameters bound and never put into the text, only queries
// opened, the data request, and the codes of refusals.
#include "../DataTestTables.h"

#include "data/ClientDataSet.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"
#include "data/sql/SqlValues.h"

#include <QTest>

#include <memory>

using namespace datatest;


namespace {

std::unique_ptr<ProviderCursor> open(SqlProvider &provider, const QString &sql, const Params &params = Params())
{
    provider.DataRequest(QVariantList{4096, 4097, sql});
    return provider.openCursor(params);
}

const ColumnInfo &column(const ResultDescription &d, const QString &name)
{
    for (const ColumnInfo &c : d.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    static ColumnInfo none;
    qWarning("no column %s", qPrintable(name));
    return none;
}

} // namespace

class tst_SqlProvider : public QObject {
    Q_OBJECT
private slots:
    void describesColumnTypesKeysAndRequired_data() { addBackends(); }
    void describesColumnTypesKeysAndRequired();
    void textSizeAsDeclared_data();
    void textSizeAsDeclared();
    void everyTypeRoundTrips_data() { addBackends(); }
    void everyTypeRoundTrips();
    void readsWhatQtSqlReads_data() { addBackends(); }
    void readsWhatQtSqlReads();
    void insertedRecordHoldsWhatTheDatabaseHolds_data() { addBackends(); }
    void insertedRecordHoldsWhatTheDatabaseHolds();
    void readOnlyResults_data();
    void readOnlyResults();
    void parametersAreBound_data() { addBackends(); }
    void parametersAreBound();
    void onlyQueriesAreOpened_data() { addBackends(); }
    void onlyQueriesAreOpened();
    void dataRequestNamesStatementRefusesUnknown_data() { addBackends(); }
    void dataRequestNamesStatementRefusesUnknown();
    void otherRefusalsKeepTheDatabaseCode_data() { addBackends(); }
    void otherRefusalsKeepTheDatabaseCode();
};

void tst_SqlProvider::describesColumnTypesKeysAndRequired()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("describe")));
    createItems(db.get(), 1);
    SqlProvider provider(db.get());
    const auto cursor = open(provider, QStringLiteral("SELECT id, code, name AS title, qty, price, made, note FROM item"));
    const ResultDescription &d = cursor->description();
    QCOMPARE(d.updateTable, QStringLiteral("item"));
    QVERIFY(d.canModify());
    QCOMPARE(d.columns.size(), 7);
    const ColumnInfo &id = column(d, QStringLiteral("id"));
    QCOMPARE(id.dataType, ftInteger);
    QVERIFY(id.key);
    QVERIFY(id.hasDefault);
    QVERIFY(!id.required);  // the database assigns it
    const ColumnInfo &code = column(d, QStringLiteral("code"));
    QCOMPARE(code.dataType, ftString);
    QCOMPARE(code.size, 10);
    QVERIFY(code.required);
    QVERIFY(!code.key);
    const ColumnInfo &title = column(d, QStringLiteral("title"));
    QCOMPARE(title.baseName, QStringLiteral("name"));
    QCOMPARE(title.size, 40);
    QVERIFY(!title.required);
    QCOMPARE(column(d, QStringLiteral("qty")).dataType, ftInteger);
    QCOMPARE(column(d, QStringLiteral("price")).dataType, ftFloat);
    QCOMPARE(column(d, QStringLiteral("made")).dataType, ftDate);
    QCOMPARE(column(d, QStringLiteral("note")).dataType, ftString);
    for (const ColumnInfo &c : d.columns)
        QVERIFY(!c.readOnly);
}

void tst_SqlProvider::textSizeAsDeclared_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("size");
    struct Case {
        const char *declared;
        int size;
        bool sqliteOnly;  // PostgreSQL spells every type its own way
    };
    const Case cases[] = {{"VARCHAR(20)", 20, false},      {"CHAR(3)", 3, false},
                          {"VARCHAR", 0, false},          {"TEXT", 0, false},
                          {"VARCHAR ( 7 )", 7, true},     {"NVARCHAR(\t12)", 12, true},
                          {"VARCHAR(99999999999)", 0, true}};
    for (const QString &b : testdb::backends())
        for (const Case &c : cases)
            if (!c.sqliteOnly || b == QLatin1String("QSQLITE"))
                QTest::newRow(qPrintable(b + QLatin1Char(' ') + QLatin1String(c.declared)))
                    << b << QString::fromLatin1(c.declared) << c.size;
}

// A text column's size is the first number in parentheses of its declared
// type, none without one (and none that does not fit a number).
void tst_SqlProvider::textSizeAsDeclared()
{
    QFETCH(QString, backend);
    QFETCH(QString, declared);
    QFETCH(int, size);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("sized")));
    exec(db.get(), QStringLiteral("CREATE TABLE sized (k INTEGER PRIMARY KEY, s %1)").arg(declared));
    SqlProvider provider(db.get());
    const auto cursor = open(provider, QStringLiteral("SELECT * FROM sized"));
    const ColumnInfo &s = column(cursor->description(), QStringLiteral("s"));
    QCOMPARE(s.dataType, ftString);
    QCOMPARE(s.size, size);
}

void tst_SqlProvider::everyTypeRoundTrips()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("kinds")));
    const bool pg = isPostgres(db.get());
    exec(db.get(), QStringLiteral("CREATE TABLE kinds (k INTEGER PRIMARY KEY, s VARCHAR(8), si SMALLINT, i INTEGER, "
                                  "bi BIGINT, f DOUBLE PRECISION, b BOOLEAN, m NUMERIC(12,2), d DATE, t TIME, "
                                  "dt TIMESTAMP, bl %1)")
                           .arg(pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    exec(db.get(), QStringLiteral("INSERT INTO kinds (k) VALUES (1)"));
    SqlProvider provider(db.get());
    ClientDataSet ds;
    ds.setProvider(&provider);
    provider.DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM kinds")});
    ds.Open();
    const QList<FieldType> types{ftInteger, ftString, ftSmallint, ftInteger, ftLargeint, ftFloat,
                                 ftBoolean, ftBCD,    ftDate,     ftTime,    ftDateTime, ftBlob};
    for (int i = 0; i < types.size(); ++i)
        QCOMPARE(ds.field(i)->DataType(), types[i]);

    const QVariantList values{1,
                              QStringLiteral("中文字"),
                              -32768,
                              2147483647,
                              9007199254740993LL,
                              0.1,
                              true,
                              QStringLiteral("1234567890.25"),
                              QDate(1999, 12, 31),
                              QTime(23, 59, 58),
                              QDateTime(QDate(2024, 2, 29), QTime(12, 30, 45, 120)),
                              QByteArray("\x00\x01\xff", 3)};
    ds.Edit();
    for (int i = 1; i < values.size(); ++i)
        ds.field(i)->setValue(values[i]);
    ds.Post();
    QCOMPARE(ds.ApplyUpdates(-1), 0);
    ds.Close();
    ds.Open();
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(ds.field(i)->value(), values[i]);
    // A record whose values came back from the database can be changed again.
    ds.Edit();
    ds.field(1)->setAsString(QStringLiteral("再改"));
    ds.Post();
    QCOMPARE(ds.ApplyUpdates(-1), 0);
}

void tst_SqlProvider::readsWhatQtSqlReads()
{
    // The rows of a client dataset hold, value for value, what Qt SQL reads
    // for the same query in the form the field keeps: type, null and value.
    // On SQLite a column holds any type, and texts may be broken UTF-8.
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("oddvalues")));
    if (isPostgres(db.get())) {
        // Texts, numbers and dates at their edges: beyond 9999 and before
        // Christ, infinite, not a number, too long for a compact cell.
        exec(db.get(), QStringLiteral("CREATE TABLE odd (k INTEGER PRIMARY KEY, t TEXT, i BIGINT, f DOUBLE PRECISION, "
                                      "d DATE, b BYTEA, m NUMERIC(12,2), bo BOOLEAN, tm TIME, si SMALLINT, "
                                      "v VARCHAR(8), c CHAR(4), r REAL, ts TIMESTAMP, n NUMERIC)"));
        exec(db.get(), QStringLiteral("INSERT INTO odd VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                                      "NULL, NULL, NULL, NULL, NULL), "
                                      "(2, '', 0, 0, '0001-01-01', '', 0, false, '00:00', 0, '', '', 0, "
                                      "'2024-02-29 12:30:45.12', 0), "
                                      "(3, '退運貨品第12號😀', 9007199254740993, 1e300, '9999-12-31', '\x00ff', "
                                      "1234567890.25, true, '23:59:58.5', -32768, '中文', '中', 1.1, "
                                      "'1999-12-31 23:59:59', 1e-20), "
                                      "(4, repeat('退', 30000), -9223372036854775808, 'NaN', 'infinity', NULL, -0.5, "
                                      "NULL, NULL, 32767, 'abc', 'ab', 'Infinity', 'infinity', 'NaN'), "
                                      "(5, 'A' || chr(65279), 9223372036854775807, '-Infinity', '0044-03-15 BC', NULL, "
                                      "NULL, NULL, NULL, NULL, NULL, NULL, 5e-45, NULL, 12345678901234567890.5), "
                                      "(6, 'x', -1, 4.9e-324, '10000-01-01', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                                      "-0.0, NULL, -1)"));
    } else {
        exec(db.get(), QStringLiteral("CREATE TABLE odd (k INTEGER PRIMARY KEY, t TEXT, i INTEGER, f REAL, d DATE, "
                                      "b BLOB, m NUMERIC(12,2), bo BOOLEAN, tm TIME)"));
        exec(db.get(), QStringLiteral(
            "INSERT INTO odd VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(2, '', 0, 0.0, '2024-01-05', x'', '12.50', 0, '08:05:09'), "
            "(3, '退運貨品第12號😀', 9007199254740993, 1e300, '2024/01/05', x'00ff', 1234567890.25, 1, '23:59:58.500'), "
            "(4, CAST(x'C328' AS TEXT), 'abc', 'text', '2024-02-30', 'text', 'x', 'yes', 'noon'), "
            "(5, CAST(x'EFBBBF41' AS TEXT), 1.5, 7, '2024-01-05 10:00:00', 42, 3, 2, 10), "
            "(6, CAST(x'E282' AS TEXT), -1, -0.0, 2460000, 1.25, NULL, 'true', '25:00'), "
            "(7, 12345, 4, 1, '２０２４-01-05', NULL, NULL, NULL, NULL), "
            "(8, CAST(x'F4908080' AS TEXT), 5, 2, '0000-01-01', NULL, NULL, NULL, NULL)"));
    }
    const QString sql = QStringLiteral("SELECT * FROM odd ORDER BY k");
    SqlProvider provider(db.get());
    ClientDataSet ds;
    ds.setProvider(&provider);
    ds.setCommandText(sql);
    ds.Open();

    QSqlQuery q(db->database());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(q.exec(sql));
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++rows) {
        QVERIFY(q.next());
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const QVariant ours = ds.field(c)->value();
            const QVariant qt = sqlvalues::fromDatabase(ds.fieldDefs()[c].DataType, q.value(c));
            const bool notANumber = ours.typeId() == QMetaType::Double && qIsNaN(ours.toDouble())
                                    && qt.typeId() == QMetaType::Double && qIsNaN(qt.toDouble());
            const bool same = ours.metaType() == qt.metaType() && ours.isNull() == qt.isNull()
                              && (ours.isNull() || ours == qt || notANumber);
            QVERIFY2(same, qPrintable(QStringLiteral("row %1 %2: %3 %4, Qt SQL %5 %6")
                                          .arg(rows + 1)
                                          .arg(ds.field(c)->FieldName(), QString::fromLatin1(ours.typeName()),
                                               ours.toString(), QString::fromLatin1(qt.typeName()), qt.toString())));
        }
    }
    QVERIFY(!q.next());
    QCOMPARE(rows, isPostgres(db.get()) ? 6 : 8);
}

void tst_SqlProvider::insertedRecordHoldsWhatTheDatabaseHolds()
{
    // After an insert the record holds what the database keeps: the key it
    // assigned, a default for a value left empty, a decimal as it was
    // stored; a value kept as sent stays as it was.
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("filled")));
    const bool pg = isPostgres(db.get());
    exec(db.get(), QStringLiteral("CREATE TABLE filled (id %1 PRIMARY KEY, code VARCHAR(10) NOT NULL, "
                                  "desk VARCHAR(10) DEFAULT 'front', amount NUMERIC(8,2), made DATE, qty INTEGER)")
                       .arg(pg ? QStringLiteral("SERIAL") : QStringLiteral("INTEGER")));
    exec(db.get(), QStringLiteral("INSERT INTO filled (id, code) VALUES (7, 'old')"));
    if (pg)
        exec(db.get(), QStringLiteral("SELECT setval('filled_id_seq', 7)"));
    SqlProvider provider(db.get());
    ClientDataSet ds;
    ds.setProvider(&provider);
    ds.setCommandText(QStringLiteral("SELECT * FROM filled ORDER BY id"));
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("code"))->setAsString(QStringLiteral("新"));
    ds.FieldByName(QStringLiteral("amount"))->setAsString(QStringLiteral("12.345"));
    ds.FieldByName(QStringLiteral("made"))->setValue(QDate(2024, 2, 29));
    ds.FieldByName(QStringLiteral("qty"))->setValue(3);
    ds.Post();
    QCOMPARE(ds.ApplyUpdates(-1), 0);
    QCOMPARE(ds.FieldByName(QStringLiteral("id"))->asInteger(), 8);
    QCOMPARE(ds.FieldByName(QStringLiteral("desk"))->asString(), QStringLiteral("front"));
    QVariantList held;
    for (int c = 0; c < ds.fieldCount(); ++c)
        held.append(ds.field(c)->value());
    ds.Close();
    ds.Open();
    ds.Last();
    for (int c = 0; c < ds.fieldCount(); ++c)
        QCOMPARE(held.at(c), ds.field(c)->value());
    // SQLite keeps the decimal as it came; PostgreSQL rounds it.
    QCOMPARE(ds.FieldByName(QStringLiteral("amount"))->asString(), pg ? QStringLiteral("12.35") : QStringLiteral("12.345"));
}

void tst_SqlProvider::readOnlyResults_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    const QList<std::pair<const char *, const char *>> cases{
        {"join", "SELECT item.id, item.code FROM item JOIN part ON part.item = item.id"},
        {"expression", "SELECT id, qty * 2 AS twice FROM item"},
        {"group", "SELECT code, COUNT(*) FROM item GROUP BY code"},
        {"no primary key", "SELECT * FROM part"},
        {"key not shown", "SELECT code, name FROM item"},
    };
    for (const QString &b : testdb::backends())
        for (const auto &[name, sql] : cases)
            QTest::newRow(qPrintable(b + QLatin1Char(' ') + QLatin1String(name))) << b << QString::fromLatin1(sql);
}

void tst_SqlProvider::readOnlyResults()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("readonly")));
    createItems(db.get(), 2);
    exec(db.get(), QStringLiteral("CREATE TABLE part (item INTEGER, label VARCHAR(5))"));
    exec(db.get(), QStringLiteral("INSERT INTO part VALUES (1, 'p')"));
    SqlProvider provider(db.get());
    ClientDataSet ds;
    ds.setProvider(&provider);
    provider.DataRequest(QVariantList{4096, 4097, sql});
    ds.Open();
    QVERIFY(!ds.IsEmpty());
    QVERIFY(!ds.CanModify());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit());
    QCOMPARE(ds.State(), dsBrowse);

    // A change applied anyway is refused as a whole, with the reason.
    Delta delta;
    delta.description = provider.openCursor(Params())->description();
    QVERIFY(!delta.description.readOnlyReason.isEmpty());
    DeltaRecord record;
    record.kind = ukDelete;
    record.original = QVariantList(delta.description.columns.size(), 1);
    delta.records.append(record);
    try {
        provider.ApplyUpdates(delta, -1);
        QFAIL("applied to a result that cannot be updated");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("資料無法更新：")), qPrintable(e.message()));
        QVERIFY(e.message().contains(delta.description.readOnlyReason));
    }
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 2);
}

void tst_SqlProvider::parametersAreBound()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("params")));
    createItems(db.get(), 3);
    SqlProvider provider(db.get());
    Params params;
    params.CreateParam(ftUnknown, QStringLiteral("code"), ptUnknown).setValue(QStringLiteral("C1' OR '1'='1"));
    params.CreateParam(ftUnknown, QStringLiteral("low"), ptUnknown).setValue(0);
    const QString sql = QStringLiteral("SELECT * FROM item WHERE code = :code AND qty > :low\r\n");
    QList<QVariant> rows;
    QCOMPARE(open(provider, sql, params)->fetch(-1, rows), 0);
    params.ParamByName(QStringLiteral("code")).setValue(QStringLiteral("C2"));
    QCOMPARE(open(provider, sql, params)->fetch(-1, rows), 1);
    QCOMPARE(rows.at(1).toString(), QStringLiteral("C2"));
    // A value that looks like SQL changes nothing either.
    params.ParamByName(QStringLiteral("code")).setValue(QStringLiteral("x'; DELETE FROM item; --"));
    rows.clear();
    QCOMPARE(open(provider, sql, params)->fetch(-1, rows), 0);
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 3);
}

void tst_SqlProvider::onlyQueriesAreOpened()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("notquery")));
    createItems(db.get(), 2);
    SqlProvider provider(db.get());
    // The last two hide a second statement in quotes that PostgreSQL reads
    // otherwise (an escaped quote, a dollar quote).
    for (const QString &sql : {QStringLiteral("DELETE FROM item"), QStringLiteral("SELECT * FROM item; DELETE FROM item"),
                               QStringLiteral("SELECT * FROM item WHERE code = E'a\\'' ; DELETE FROM item; --'"),
                               QStringLiteral("SELECT * FROM item WHERE code = $$'$$; DELETE FROM item; --'")}) {
        provider.DataRequest(QVariantList{4096, 4097, sql});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, provider.openCursor(Params()));
    }
    QCOMPARE(scalar(db.get(), QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 2);
    // A query that fails in the database reports the database's message.
    provider.DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM nowhere")});
    try {
        provider.openCursor(Params());
        QFAIL("opened a query on a missing table");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("nowhere")), qPrintable(e.message()));
    }
}

void tst_SqlProvider::dataRequestNamesStatementRefusesUnknown()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("request")));
    SqlProvider provider(db.get());
    const QString text = QStringLiteral("SELECT *\r\nFROM item\r\n");
    QCOMPARE(provider.DataRequest(QVariantList{4096, 4097, text}), QVariant());
    QCOMPARE(provider.commandText(), text);  // unchanged
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, provider.DataRequest(QVariantList{4096, 4098, text}));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, provider.DataRequest(QVariantList{4096, 4097}));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, provider.DataRequest(text));
    QCOMPARE(provider.commandText(), text);
}

void tst_SqlProvider::otherRefusalsKeepTheDatabaseCode()
{
    QFETCH(QString, backend);
    std::unique_ptr<ServerDatabase> db(testdb::openServerDatabase(backend, QStringLiteral("refusal")));
    exec(db.get(), QStringLiteral("CREATE TABLE stock (id INTEGER PRIMARY KEY, qty INTEGER CHECK (qty >= 0))"));
    exec(db.get(), QStringLiteral("INSERT INTO stock VALUES (1, 5)"));
    SqlProvider provider(db.get());
    ClientDataSet ds;
    ds.setProvider(&provider);
    provider.DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM stock")});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("qty"))->setValue(-1);
    ds.Post();
    quint16 code = 0;
    QString message;
    ds.OnReconcileError = [&](ClientDataSet *, EReconcileError &e, UpdateKind, ReconcileAction &) {
        code = e.errorCode();
        message = e.message();
    };
    QCOMPARE(ds.ApplyUpdates(-1), 1);
    if (isPostgres(db.get())) {
        QCOMPARE(code, quint16(23514));
        QVERIFY2(message.startsWith(QStringLiteral("[23514] ")), qPrintable(message));
    } else {
        QCOMPARE(code, quint16(275));  // SQLITE_CONSTRAINT_CHECK
        QVERIFY2(message.contains(QStringLiteral("CHECK")), qPrintable(message));
    }
    QCOMPARE(ds.ChangeCount(), 1);
}

QTEST_GUILESS_MAIN(tst_SqlProvider)
#include "tst_sqlprovider.moc"
