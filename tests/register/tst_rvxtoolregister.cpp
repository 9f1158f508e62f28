// rvxtool's register commands on SQLite and PostgreSQL: the lines they
// print and their exit codes, a stack of disks registered at once, found,
// written back, and what a usage error or a database that cannot be used
// gives; an export onto the database, input the register must not read,
// and a database another writer holds.
#include "RegisterTestKit.h"

#include "RvxTool.h"
#include "data/sql/Connection.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"

#include <sys/stat.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace regtest;

namespace {

// The --db text for a site (a password travels in the URI here; a desk
// would rather use ~/.pgpass).
QString dbText(const Site &site)
{
    // An SQLite site is named by its database name alone, with no URI around it.
    if (!site.postgres())
        return site.info.databaseName;
    // The last three values go in with one arg() call, so a database name that holds "%4" is not
    // taken for a placeholder.
    return QStringLiteral("postgresql://%1:%2/%3?user=%4&password=%5")
        .arg(site.info.host)
        .arg(site.info.port)
        .arg(site.info.databaseName, site.info.user, site.info.password);
}

// Runs the command inside the test process, so the exit code and both outputs come back as one
// value. Only processExitCodes starts the executable.
rvxtool::Result tool(const QStringList &args)
{
    return rvxtool::run(args);
}

// The output expected for these lines, each ended by a newline: {"a", "b"} gives "a\nb\n".
QByteArray lines(const QStringList &l)
{
    // An empty list must give no bytes at all; joining alone would leave a lone newline.
    return l.isEmpty() ? QByteArray() : (l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

class tst_RvxtoolRegister : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stackOfDisks_data() { addBackends(); }
    void stackOfDisks();
    void usageAndDatabaseErrors_data();
    void usageAndDatabaseErrors();
    void rightsOfTheOneRunningIt_data() { addBackends(); }
    void rightsOfTheOneRunningIt();
    void processExitCodes();
    void exportOntoTheDatabaseIsRefused_data();
    void exportOntoTheDatabaseIsRefused();
    void inputTheRegisterMustNotRead_data();
    void inputTheRegisterMustNotRead();
    void linesComeAsDecided();
    void busyDatabaseStopsTheStack();
};

// The example data file with line `field` (a header field's name) set to
// `value`, or with `from` replaced by `to` in its first item line.
static QString exampleChanged(const Site &site, const QString &name, const QString &field, const QString &value)
{
    QStringList lines = cp950::decodeLines(bytesOf(example()));
    for (QString &l : lines) {
        if (const qsizetype at = l.indexOf(field.mid(1)); field.startsWith(QLatin1Char('#')) && at >= 0)
            l.replace(at, field.size() - 1, value);
        else if (l.startsWith(field + QStringLiteral("#%")))
            l = field + QStringLiteral("#%") + value;
    }
    const QString path = site.file(name);
    writeBytes(path, cp950::encodeLines(lines, u"\r\n"));
    return path;
}

void tst_RvxtoolRegister::exportOntoTheDatabaseIsRefused_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"the file", "a relative path", "a symbolic link", "a hard link", "-wal", "-shm", "-journal"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void tst_RvxtoolRegister::exportOntoTheDatabaseIsRefused()
{
    QFETCH(QString, how);
    Site site(QStringLiteral("QSQLITE"), QStringLiteral("onto"));
    const QString db = site.info.databaseName;
    QCOMPARE(tool({QStringLiteral("register"), QStringLiteral("--db"), db, example()}).exitCode, 0);

    QString out = db;
    if (how == QLatin1String("a relative path")) {
        out = QDir::current().relativeFilePath(db);
    } else if (how == QLatin1String("a symbolic link")) {
        out = site.file(QStringLiteral("link.RVX"));
        QVERIFY(QFile::link(db, out));
    } else if (how == QLatin1String("a hard link")) {
        out = site.file(QStringLiteral("hard.RVX"));
        QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(out).constData()), 0);
    } else if (how.startsWith(QLatin1Char('-'))) {
        out = db + how;
    }
    const QByteArray before = bytesOf(db);
    const rvxtool::Result r = tool({QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("1"), out});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, ("rvxtool: " + msg(Msg::RegisterOntoDatabase).arg(out) + QLatin1Char('\n')).toUtf8());
    QCOMPARE(bytesOf(db), before);
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    // The register still works and writes elsewhere.
    QCOMPARE(tool({QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("1"), site.file(QStringLiteral("ok.RVX"))})
                 .exitCode,
             0);
}

void tst_RvxtoolRegister::inputTheRegisterMustNotRead_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // the start of the file's line after "FILE: "
    const QList<std::pair<const char *, QString>> rows = {
        {"device", msg(Msg::RegisterNotRegularFile).arg(QStringLiteral("/dev/zero"))},
        {"pipe", msg(Msg::RegisterNotRegularFile).section(QLatin1Char('%'), 0, 0)},
        {"too large", msg(Msg::RegisterFileTooLarge).section(QLatin1Char('%'), 0, 0)},
        {"declaration over 16", msg(Msg::RegisterFieldTooLong).arg(QStringLiteral("進口報單號碼"), QStringLiteral("imp_appl_cust")).arg(16)},
        {"country over 3", msg(Msg::RegisterFieldTooLong).arg(QStringLiteral("復退運國別"), QStringLiteral("return_country")).arg(3)},
        {"NUL in a field", msg(Msg::CellCannotHold).arg(QStringLiteral("申請人名稱"), msg(Msg::RegisterNulCharacter))},
        {"NUL in a cell", msg(Msg::CellCannotHold).arg(QStringLiteral("規格"), msg(Msg::RegisterNulCharacter))},
    };
    for (const QString &b : testdb::backends())
        for (const auto &[kind, reason] : rows)
            QTest::addRow("%s %s", qPrintable(b), kind) << b << QString::fromLatin1(kind) << reason;
}

void tst_RvxtoolRegister::inputTheRegisterMustNotRead()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Site site(backend, QStringLiteral("input"));
    QString path;
    if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("pipe")) {
        path = site.file(QStringLiteral("pipe.RVX"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("too large")) {
        path = site.file(QStringLiteral("big.RVX"));
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(regfile::kMaxFileBytes + 1));
    } else if (kind == QLatin1String("declaration over 16")) {
        // Cut to 16 it would be the example's own number.
        path = exampleChanged(site, QStringLiteral("d.RVX"), QStringLiteral("imp_appl_cust"), QStringLiteral("AANB9012345678907"));
    } else if (kind == QLatin1String("country over 3")) {
        path = exampleChanged(site, QStringLiteral("c.RVX"), QStringLiteral("return_country"), QStringLiteral("USAX"));
    } else if (kind == QLatin1String("NUL in a field")) {
        path = exampleChanged(site, QStringLiteral("n.RVX"), QStringLiteral("appl_name"), QStringLiteral("A\0B"));
    } else {
        path = exampleChanged(site, QStringLiteral("m.RVX"), QStringLiteral("#[5#@]"), QStringLiteral("x\0[5#@]"));
    }
    const rvxtool::Result r = tool({QStringLiteral("register"), QStringLiteral("--db"), dbText(site), path, example()});
    QCOMPARE(r.exitCode, 1);
    const QList<QByteArray> out = r.out.split('\n');
    QVERIFY2(out.value(0).startsWith((path + QStringLiteral(": ") + reason).toUtf8()), out.value(0).constData());
    QCOMPARE(out.value(1), (example() + QStringLiteral(": registered 1")).toUtf8());
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
}

void tst_RvxtoolRegister::linesComeAsDecided()
{
    Site site(QStringLiteral("QSQLITE"), QStringLiteral("lines"));
    // "--" ends the options: a file may begin with two dashes.
    const QString dashed = site.file(QStringLiteral("--db.RVX"));
    QVERIFY(QFile::copy(exampleChanged(site, QStringLiteral("x.RVX"), QStringLiteral("imp_appl_cust"),
                                       QStringLiteral("AANB901234567891")),
                        dashed));
    QStringList heard;
    const rvxtool::Result r = rvxtool::run(
        {QStringLiteral("register"), QStringLiteral("--db"), site.info.databaseName, QStringLiteral("--"), example(), dashed},
        [&](int done, int total, const QString &) { heard.append(QStringLiteral("progress %1/%2").arg(done).arg(total)); },
        [&](const QByteArray &line) { heard.append(QString::fromUtf8(line)); });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(heard, (QStringList{QStringLiteral("progress 0/2"), example() + QStringLiteral(": registered 1\n"),
                                 QStringLiteral("progress 1/2"), dashed + QStringLiteral(": registered 2\n"),
                                 QStringLiteral("progress 2/2")}));
}

void tst_RvxtoolRegister::busyDatabaseStopsTheStack()
{
    Site site(QStringLiteral("QSQLITE"), QStringLiteral("busy"));
    auto dm = std::make_unique<RVX3402DM>();
    dm->RemoteServer()->setBusyTimeout(200);
    dm->OpenDatabase(site.target);
    dm->LoadUser(QStringLiteral("clerk"));
    const QString second = exampleChanged(site, QStringLiteral("2.RVX"), QStringLiteral("imp_appl_cust"),
                                          QStringLiteral("AANB901234567891"));
    const QString third = exampleChanged(site, QStringLiteral("3.RVX"), QStringLiteral("imp_appl_cust"),
                                         QStringLiteral("AANB901234567892"));
    QCOMPARE(dm->RegisterFiles({example()}).value(0).key, 1);
    {
        // Another writer holds the write lock.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(site.info.databaseName);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const QList<RVX3402DM::RegisterResult> results = dm->RegisterFiles({second, third});
        QCOMPARE(results.size(), 1);
        QVERIFY(results.at(0).busy);
        QCOMPARE(results.at(0).key, 0);
        QCOMPARE(results.at(0).reason, msg(Msg::DatabaseBusy).arg(0.2));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // The writer gone, the same stack goes in.
    const QList<RVX3402DM::RegisterResult> results = dm->RegisterFiles({second, third});
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(1).key, 3);
    QCOMPARE(site.count(regschema::kApplicationTable), 3);
}


// The steps build on one another: the example gets key 1 and the changed copy key 2, and the find,
// export and count checks below rely on that order.
void tst_RvxtoolRegister::stackOfDisks()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("tool"));
    const QString db = dbText(site);
    const rvxtool::Result init = tool({QStringLiteral("init"), QStringLiteral("--db"), db});
    QCOMPARE(init.exitCode, 0);
    // The password in the URI must not be printed. contains() is true for an empty text, so a site
    // without a password needs the second half.
    QVERIFY(!init.out.contains(site.info.password.toUtf8()) || site.info.password.isEmpty());

    // A different imp_appl_cust keeps this copy from being a duplicate of the example. It still
    // begins with AANB9012345678, so the prefix search below finds both, while the new appl_name
    // does not begin with 示範.
    const QString second = exampleWith(site, QStringLiteral("B.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567891");
        a.header[headerIndex(QStringLiteral("appl_name"))] = QStringLiteral("另一家公司");
    });
    QStringList broken = cp950::decodeLines(bytesOf(example()));
    // The code in the last line grows from 12 to 13 digits, one more than the refusal message
    // allows.
    broken.last().replace(QStringLiteral("847130000010"), QStringLiteral("8471300000101"));
    const QString tooLong = site.file(QStringLiteral("C.RVX"));
    writeBytes(tooLong, cp950::encodeLines(broken, u"\r\n"));
    const QString missing = site.file(QStringLiteral("none.RVX"));

    // All good: exit 0.
    rvxtool::Result r = tool({QStringLiteral("register"), QStringLiteral("--db"), db, example()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, lines({example() + QStringLiteral(": registered 1")}));
    QCOMPARE(r.err, QByteArray());

    // Any refused: exit 1, a line for every file, the good ones registered.
    r = tool({QStringLiteral("register"), QStringLiteral("--db=") + db, second, example(), tooLong, missing});
    QCOMPARE(r.exitCode, 1);
    const QList<QByteArray> out = r.out.split('\n');
    // Four lines, each ended by a newline, split into five parts, the last one empty.
    QCOMPARE(out.size(), 5);
    QCOMPARE(out.at(0), (second + QStringLiteral(": registered 2")).toUtf8());
    QCOMPARE(out.at(1), (example() + QStringLiteral(": 鍵值重覆,資料無法新增！")).toUtf8());
    QCOMPARE(out.at(2), (tooLong + QStringLiteral(": 輸入CCC碼*欄位資料過長!!, 請輸入12碼即可")).toUtf8());
    // Only the start is compared; the reason that follows the file name is left open.
    QVERIFY2(out.at(3).startsWith((missing + QStringLiteral(": 無法讀取檔案「") + missing).toUtf8()), out.at(3).constData());
    QCOMPARE(out.at(4), QByteArray());
    QCOMPARE(site.count(regschema::kApplicationTable), 2);
    // One item from each of the two good files, so the refused ones left no item behind either.
    QCOMPARE(site.count(regschema::kItemTable), 2);

    // Find: one key a line in key order, exit 0 also for none.
    r = tool({QStringLiteral("find"), QStringLiteral("--db"), db, QStringLiteral("imp_appl_cust=AANB9012345678")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("1\n2\n"));
    // Several conditions must all hold, and the name is matched from its start, so key 2 drops
    // out.
    r = tool({QStringLiteral("find"), QStringLiteral("--db"), db, QStringLiteral("appl_name=示範"), QStringLiteral("kind=2")});
    QCOMPARE(r.out, QByteArray("1\n"));
    // The quotes are part of the text looked for. Were they read as SQL, the condition would be
    // true for every row and both keys would be printed.
    r = tool({QStringLiteral("find"), QStringLiteral("--db"), db, QStringLiteral("appl_name=' OR ''='")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(site.count(regschema::kApplicationTable), 2);

    // Export: the file back as it came; exit 1 for no such application.
    const QString out1 = site.file(QStringLiteral("out1.RVX"));
    r = tool({QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("1"), out1});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(bytesOf(out1), bytesOf(example()));
    r = tool({QStringLiteral("export"), QStringLiteral("--db"), db, QStringLiteral("3"), site.file(QStringLiteral("out3.RVX"))});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("rvxtool: 查無申請案件 3\n"));
    // A failed export must not leave an empty file under the name asked for.
    QVERIFY(!QFile::exists(site.file(QStringLiteral("out3.RVX"))));

    // Init again changes nothing.
    QCOMPARE(tool({QStringLiteral("init"), QStringLiteral("--db"), db}).exitCode, 0);
    QCOMPARE(site.count(regschema::kApplicationTable), 2);
}

// Crosses each backend with each wrong command, so ten rows per backend.
void tst_RvxtoolRegister::usageAndDatabaseErrors_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("args");  // "DB" stands for the site's --db text
    QTest::addColumn<QByteArray>("err");    // the start of stderr

    struct Row {
        const char *name;
        QStringList args;
        const char *err;
    };
    const QList<Row> rows = {
        {"register without a file", {"register", "--db", "DB"}, "rvxtool: register needs at least one FILE\nusage:"},
        {"--db without a value", {"find", "--db"}, "rvxtool: --db needs a database\n"},
        {"unknown option", {"find", "--db", "DB", "--all"}, "rvxtool: unknown option --all\n"},
        {"export without OUT", {"export", "--db", "DB", "1"}, "rvxtool: export needs KEY and OUT\n"},
        {"export of a key that is no number", {"export", "--db", "DB", "1;2", "x.RVX"}, "rvxtool: KEY must be a whole number above 0: 1;2\n"},
        {"condition without =", {"find", "--db", "DB", "appl_name"}, "rvxtool: a condition is FIELD=TEXT: appl_name\n"},
        {"unknown field", {"find", "--db", "DB", "password=x"}, "rvxtool: 沒有可查詢的欄位「password」\n"},
        {"key that is no number", {"find", "--db", "DB", "app_key=1 OR 1=1"}, "rvxtool: "},
        {"other database", {"find", "--db", "mysql://h/db"}, "rvxtool: 資料庫位址「mysql://h/db」無法使用："},
        {"bad rights", {"user", "--db", "DB", "clerk", "root"}, "rvxtool: 權限「root」不正確"},
    };
    for (const QString &b : testdb::backends())
        for (const Row &r : rows) {
            QStringList args;
            for (const QString &a : r.args)
                args.append(a);
            // The backend is part of the row's name, which keeps the names apart when the same
            // case runs on several backends.
            QTest::addRow("%s %s", qPrintable(b), r.name) << b << args << QByteArray(r.err);
        }
}

void tst_RvxtoolRegister::usageAndDatabaseErrors()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, err);
    Site site(backend, QStringLiteral("usage"));
    args.replaceInStrings(QStringLiteral("DB"), dbText(site));
    const rvxtool::Result r = tool(args);
    // Exit code 2 means the command could not be carried out at all, unlike 1 for a refused file
    // or an application not found.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QByteArray());
    // A prefix is enough, since the usage text or further detail may follow.
    QVERIFY2(r.err.startsWith(err), r.err.constData());
    QVERIFY(site.info.password.isEmpty() || !r.err.contains(site.info.password.toUtf8()));
}

void tst_RvxtoolRegister::rightsOfTheOneRunningIt()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("toolrights"));
    const QString db = dbText(site);
    const QString me = loginName();

    // A shared database without its tables: named, with the command that makes them.
    if (site.postgres()) {
        const testdb::DatabaseInfo info = testdb::createDatabase(backend, QStringLiteral("notables"));
        const QString text = QStringLiteral("postgresql://%1:%2/%3?user=%4&password=%5")
                                 .arg(info.host).arg(info.port).arg(info.databaseName, info.user, info.password);
        const rvxtool::Result r = tool({QStringLiteral("find"), QStringLiteral("--db"), text});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("rvxtool init --db postgresql://"), r.err.constData());
        QVERIFY(!r.err.contains(info.password.toUtf8()));
    }

    if (site.postgres())
        return;  // the rights are the roles' privileges there (tst_registerroles)

    // The first user set brings the one who set it along, with every right.
    rvxtool::Result r = tool({QStringLiteral("user"), QStringLiteral("--db"), db, QStringLiteral("clerk"), QStringLiteral("add,query")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, lines({me + QStringLiteral(": add,modify,delete,query"), QStringLiteral("clerk: add,query")}));
    r = tool({QStringLiteral("user"), QStringLiteral("--db"), db, QStringLiteral("visitor")});
    QCOMPARE(r.out, lines({QStringLiteral("visitor: query")}));

    // Down to the query right, the one running the tool registers nothing.
    r = tool({QStringLiteral("user"), QStringLiteral("--db"), db, me, QStringLiteral("query")});
    QCOMPARE(r.out, lines({me + QStringLiteral(": query")}));
    r = tool({QStringLiteral("register"), QStringLiteral("--db"), db, example()});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, lines({example() + QStringLiteral(": 你沒有新增資料集權限，請洽系統管理員！")}));
    QCOMPARE(site.count(regschema::kApplicationTable), 0);
    // Nor can it give itself the rights back.
    r = tool({QStringLiteral("user"), QStringLiteral("--db"), db, me, QStringLiteral("all")});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, QByteArray("rvxtool: 你沒有修改資料集權限，請洽系統管理員！\n"));
    // A local file's users have no passwords.
    const QString passwordFile = site.file(QStringLiteral("pw"));
    writeBytes(passwordFile, "secret\n");
    r = tool({QStringLiteral("user"), QStringLiteral("--db"), db, QStringLiteral("--password-file"), passwordFile,
              QStringLiteral("clerk"), QStringLiteral("query")});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("rvxtool: ") + msg(Msg::RegisterPasswordOnSqlite) + QLatin1Char('\n'));
}

// The same QProcess is started again for each command, so each run has to finish before the next
// start.
void tst_RvxtoolRegister::processExitCodes()
{
    // The program itself: exit codes, and no progress line when stderr is a pipe.
    Site site(QStringLiteral("QSQLITE"), QStringLiteral("process"));
    QProcess p;
    // The same file twice gives one success and one duplicate in a single run, hence exit code 1.
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("register"), QStringLiteral("--db"), site.info.databaseName,
                                          example(), example()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(),
             lines({example() + QStringLiteral(": registered 1"), example() + QStringLiteral(": 鍵值重覆,資料無法新增！")}));
    QCOMPARE(p.readAllStandardError(), QByteArray());
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("find"), QStringLiteral("--db"), site.info.databaseName});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // Without conditions, find lists every key; the refused duplicate added none.
    QCOMPARE(p.readAllStandardOutput(), QByteArray("1\n"));
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("export"), QStringLiteral("--db"), site.info.databaseName});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);

    // A data file given as the database by mistake: refused, and left as it was.
    const QString notADatabase = site.file(QStringLiteral("TWRVX000.RVX"));
    // Works on a copy, so the shared example stays whole even if the tool should write to the
    // file.
    QVERIFY(QFile::copy(example(), notADatabase));
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("find"), QStringLiteral("--db"), notADatabase});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().startsWith(QStringLiteral("rvxtool: 無法開啟資料庫「%1」").arg(notADatabase).toUtf8()));
    QCOMPARE(bytesOf(notADatabase), bytesOf(example()));
}

// The tests need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_RvxtoolRegister)
#include "tst_rvxtoolregister.moc"
