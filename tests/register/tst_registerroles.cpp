// Rights the shared database enforces: each clerk a PostgreSQL role of its
// own, logging in with its password (the test servers ask for one,
// scram-sha-256), its rights the privileges of its group roles. What the
// client shows is what the server allows; what the server refuses, by psql,
// rvxtool or the module a window works through, is refused with the
// system's own message and changes nothing. Passwords go through libpq's
// password file, never a command line or an output.
#include "NavFind.h"
#include "RegisterTestKit.h"

#include "RvxTool.h"
#include "data/Field.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#ifndef RVXTOOL_EXE
#error "RVXTOOL_EXE: the program under test"
#endif

using namespace regtest;

namespace {

QByteArray lines(const QStringList &texts)
{
    QByteArray out;
    for (const QString &t : texts)
        out += t.toUtf8() + '\n';
    return out;
}

// The --db text for `role` on the site: no password in it.
QString uriFor(const testdb::DatabaseInfo &info, const QString &role)
{
    return QStringLiteral("postgresql://%1:%2/%3?user=%4").arg(info.host).arg(info.port).arg(info.databaseName, role);
}
QString uriFor(const Site &site, const QString &role)
{
    return uriFor(site.info, role);
}

// libpq's password file of the test: one line a role, readable by its owner only.
class PasswordFile {
public:
    PasswordFile() : m_path(m_dir.filePath(QStringLiteral("pgpass"))) { write(); }
    const QString &path() const { return m_path; }
    void add(const testdb::DatabaseInfo &info, const QString &role, const QString &password)
    {
        m_lines.append(QStringLiteral("%1:%2:%3:%4:%5").arg(info.host).arg(info.port).arg(info.databaseName, role, password));
        write();
    }
    void add(const Site &site, const QString &role, const QString &password) { add(site.info, role, password); }

private:
    void write()
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines(m_lines));
        file.close();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_lines;
};

// psql as `role` (its password from the password file): the exit code and
// what it wrote.
struct Psql {
    int exitCode = -1;
    QByteArray output;
};
Psql psql(const Site &site, const QString &role, const QString &passfile, const QString &sql)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passfile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                     QStringLiteral("-h"), site.info.host, QStringLiteral("-p"),
                                     QString::number(site.info.port), QStringLiteral("-U"), role, QStringLiteral("-d"),
                                     site.info.databaseName, QStringLiteral("-c"), sql});
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// A client that skips its own checks: the rights set to all four, so only the server stands in the way.
void forceAllRights(RVX3402DM &dm)
{
    dm.USER()->Role()->setRights(AllUserRights);
    dm.USER()->RightsChanged();
}

} // namespace

class tst_RegisterRoles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void rightsAreThePrivileges_data();
    void rightsAreThePrivileges();
    void queryOnlyClerkChangesNothingByAnyPath();
    void addClerkRegistersButDoesNotDelete();
    void rightRevokedWhileRunningRefusesTheNextSave();
    void threeCommandsSetUpAClerk();
    void headlessLoginSaysWhatItNeeds();

private:
    std::unique_ptr<PasswordFile> m_passwords;
};

void tst_RegisterRoles::initTestCase()
{
    // libpq finds passwords in the test's own file only.
    m_passwords = std::make_unique<PasswordFile>();
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", m_passwords->path().toLocal8Bit());
}

void tst_RegisterRoles::cleanupTestCase()
{
    qunsetenv("PGPASSFILE");
}

void tst_RegisterRoles::rightsAreThePrivileges_data()
{
    QTest::addColumn<QString>("rights");
    for (const char *rights : {"query", "add,query", "add,modify,query", "add,modify,delete,query", "delete,query", "none"})
        QTest::newRow(rights) << QString::fromLatin1(rights);
}

// The rights matrix: the buttons and the client queries follow the
// privileges; rvxtool user names them.
void tst_RegisterRoles::rightsAreThePrivileges()
{
    QFETCH(QString, rights);
    const TUserRights expected = regusers::parseRights(rights);
    Site site(QStringLiteral("QPSQL"), QStringLiteral("privileges"));
    site.clerk(QStringLiteral("clerk"), expected);
    const QString role = site.roles.value(QStringLiteral("clerk"));

    auto dm = site.desk(QStringLiteral("clerk"));
    QCOMPARE(dm->USER()->ID(), role);
    QCOMPARE(int(dm->USER()->Role()->Rights()), int(expected));
    QCOMPARE(int(site.desk(QString())->RightsOf(role)), int(expected));
    const rvxtool::Result shown = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), uriFor(site, site.info.user) + QStringLiteral("&password=") + site.info.password, role});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, lines({role + QStringLiteral(": ") + regusers::rightsText(expected)}));

    if (!expected.testFlag(urQuery))
        return;  // nothing to browse
    dm->OpenAll();
    NavigatorLogic nav;
    nav.bindCore(dm->coreApplication());
    const TVisibleButtons visible = nav.VisibleButtons();
    QCOMPARE(visible.contains(tbbAdd), expected.testFlag(urAdd));
    QCOMPARE(visible.contains(tbbModify), expected.testFlag(urModify));
    QCOMPARE(visible.contains(tbbDelete), expected.testFlag(urDelete));
}

void tst_RegisterRoles::queryOnlyClerkChangesNothingByAnyPath()
{
    Site site(QStringLiteral("QPSQL"), QStringLiteral("queryonly_roles"));
    Boxes boxes;
    const qint64 key = site.desk(QString())->RegisterFile(example());
    site.clerk(QStringLiteral("clerk"), urQuery);
    const QString role = site.roles.value(QStringLiteral("clerk"));
    m_passwords->add(site, role, site.rolePassword);
    const QString name = QStringLiteral("示範貿易股份有限公司");
    const auto unchanged = [&] {
        QCOMPARE(site.count(regschema::kApplicationTable), 1);
        QCOMPARE(site.count(regschema::kItemTable), 1);
        QCOMPARE(site.value(QStringLiteral("SELECT appl_name FROM rvx_application")), name);
    };

    // psql, past the program: the server refuses every change, the user table included.
    for (const QString &sql : {QStringLiteral("INSERT INTO rvx_application (app_key) VALUES (99)"),
                               QStringLiteral("UPDATE rvx_application SET appl_name = 'x'"),
                               QStringLiteral("DELETE FROM rvx_item"), QStringLiteral("DELETE FROM rvx_application"),
                               QStringLiteral("SELECT nextval('rvx_application_key_seq')"),
                               QStringLiteral("CREATE TABLE rvx_user (login_name TEXT)")}) {
        const Psql p = psql(site, role, m_passwords->path(), sql);
        QVERIFY2(p.exitCode != 0 && p.output.contains("permission denied"), qPrintable(sql + QLatin1Char(' ') + QString::fromUtf8(p.output)));
    }
    QCOMPARE(psql(site, role, m_passwords->path(), QStringLiteral("SELECT count(*) FROM rvx_application")).exitCode, 0);
    unchanged();

    // rvxtool: its rights are the privileges, so it refuses first.
    const QString another = exampleWith(site, QStringLiteral("new.RVX"), [](ApplicationData &a) {
        a.header[headerIndex(QStringLiteral("imp_appl_cust"))] = QStringLiteral("AANB901234567899");
    });
    rvxtool::Result r = rvxtool::run({QStringLiteral("register"), QStringLiteral("--db"), uriFor(site, role), another});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, lines({another + QStringLiteral(": ") + msg(Msg::NoAddRight)}));
    r = rvxtool::run({QStringLiteral("find"), QStringLiteral("--db"), uriFor(site, role)});
    QCOMPARE(r.out, QByteArray::number(key) + '\n');
    unchanged();

    // The module a window works through, its own checks skipped: the
    // server refuses, with the system's message, not the database's.
    auto dm = site.desk(QStringLiteral("clerk"));
    dm->OpenAll();
    forceAllRights(*dm);
    try {
        dm->RegisterFile(another);
        QFAIL("registered without the INSERT privilege");
    } catch (const ERegisterRefused &e) {
        QCOMPARE(e.message(), msg(Msg::NoPrivilege));
    }
    dm->OpenAll();
    dm->coreApplication()->EditRecord();
    dm->coreApplication()->dataSet()->FieldByName(QStringLiteral("appl_name"))->setAsString(QStringLiteral("改名"));
    QVERIFY_THROWS_EXCEPTION(Exception, dm->coreApplication()->TransactSave());
    dm->coreApplication()->Cancel();
    QVERIFY_THROWS_EXCEPTION(Exception, dm->coreApplication()->TransactDelete());
    unchanged();
    const QStringList shown = boxes.texts();
    QVERIFY(!shown.isEmpty());
    for (const QString &text : shown) {
        QVERIFY2(text.contains(msg(Msg::NoPrivilege)), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("permission denied")), qPrintable(text));
    }
}

void tst_RegisterRoles::addClerkRegistersButDoesNotDelete()
{
    Site site(QStringLiteral("QPSQL"), QStringLiteral("adder_roles"));
    Boxes boxes;
    site.clerk(QStringLiteral("clerk"), urAdd | urQuery);
    auto dm = site.desk(QStringLiteral("clerk"));
    dm->OpenAll();
    const qint64 key = dm->RegisterFile(example());
    QVERIFY(key > 0);
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    QCOMPARE(site.count(regschema::kItemTable), 1);

    QVERIFY_THROWS_EXCEPTION(EUserRole, dm->coreApplication()->DeleteRecord());
    QVERIFY_THROWS_EXCEPTION(EUserRole, dm->coreApplication()->EditRecord());
    forceAllRights(*dm);
    QVERIFY_THROWS_EXCEPTION(Exception, dm->coreApplication()->TransactDelete());
    QCOMPARE(site.count(regschema::kApplicationTable), 1);
    QCOMPARE(site.count(regschema::kItemTable), 1);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts().first().contains(msg(Msg::NoPrivilege)), qPrintable(boxes.texts().first()));
}

// The rights were read at the start; the administrator takes one away
// meanwhile: the next save is refused by the server with the clear message,
// and the database keeps what it had.
void tst_RegisterRoles::rightRevokedWhileRunningRefusesTheNextSave()
{
    Site site(QStringLiteral("QPSQL"), QStringLiteral("revoked"));
    Boxes boxes;
    site.desk(QString())->RegisterFile(example());
    site.clerk(QStringLiteral("clerk"), urAdd | urModify | urQuery);
    auto dm = site.desk(QStringLiteral("clerk"));
    dm->OpenAll();
    QVERIFY(dm->USER()->Role()->Rights().testFlag(urModify));

    const QString admin = uriFor(site, site.info.user) + QStringLiteral("&password=") + site.info.password;
    const QString role = site.roles.value(QStringLiteral("clerk"));
    const rvxtool::Result r = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), admin, role, QStringLiteral("add,query")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, lines({role + QStringLiteral(": add,query")}));

    dm->coreApplication()->EditRecord();
    dm->coreApplication()->dataSet()->FieldByName(QStringLiteral("appl_name"))->setAsString(QStringLiteral("改名"));
    QVERIFY_THROWS_EXCEPTION(Exception, dm->coreApplication()->TransactSave());
    QCOMPARE(boxes.texts(), QStringList{msg(Msg::RefusedOther).arg(msg(Msg::NoPrivilege), QStringLiteral("42501"))});
    QCOMPARE(site.value(QStringLiteral("SELECT appl_name FROM rvx_application")), QStringLiteral("示範貿易股份有限公司"));
    // The change is kept, and the rights are read again: the navigator
    // offers what the server allows now.
    QVERIFY(dm->coreApplication()->HasChanges());
    QCOMPARE(dm->USER()->Role()->Rights(), TUserRights(urAdd | urQuery));
    dm->coreApplication()->Cancel();
    NavigatorLogic nav;
    nav.bindCore(dm->coreApplication());
    QVERIFY(!nav.VisibleButtons().contains(tbbModify));
    QVERIFY(nav.VisibleButtons().contains(tbbAdd));
}

// A shared database and a clerk in three commands, by the database's
// owner (not a superuser): init, user with a password file, and the clerk
// works; managing roles is refused to the clerk.
void tst_RegisterRoles::threeCommandsSetUpAClerk()
{
    const testdb::DatabaseInfo bare = testdb::createDatabase(QStringLiteral("QPSQL"), QStringLiteral("owned"));
    const QString owner = QStringLiteral("owner_") + bare.databaseName;
    const QString clerk = QStringLiteral("chen_") + bare.databaseName;
    const QString ownerPassword = QStringLiteral("owner-secret-3402");
    const QString clerkPassword = QStringLiteral("clerk-secret-3402");
    {
        std::unique_ptr<ServerDatabase> su(testdb::openDatabase(bare, QStringLiteral("su")));
        QSqlQuery q(su->database());
        QVERIFY(q.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN CREATEROLE PASSWORD '%2'").arg(owner, ownerPassword)));
        QVERIFY(q.exec(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO \"%2\"").arg(bare.databaseName, owner)));
    }
    m_passwords->add(bare, owner, ownerPassword);
    const QString db = uriFor(bare, owner);

    QTemporaryDir dir;
    const QString passwordFile = dir.filePath(QStringLiteral("chen.pw"));
    {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(clerkPassword.toUtf8() + '\n');
    }
    rvxtool::Result r = rvxtool::run({QStringLiteral("init"), QStringLiteral("--db"), db});
    QCOMPARE(r.exitCode, 0);
    // The owner is the register's administrator: all four rights.
    r = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), db, owner});
    QCOMPARE(r.out, lines({owner + QStringLiteral(": add,modify,delete,query")}));
    r = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), db, QStringLiteral("--password-file"), passwordFile, clerk,
                      QStringLiteral("add,modify,query")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, lines({clerk + QStringLiteral(": add,modify,query")}));
    QVERIFY(!(r.out + r.err).contains(clerkPassword.toUtf8()));

    m_passwords->add(bare, clerk, clerkPassword);
    r = rvxtool::run({QStringLiteral("register"), QStringLiteral("--db"), uriFor(bare, clerk), example()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(": registered "), r.out.constData());

    // The clerk may not hand out rights: the server says no, the tool says what is needed.
    r = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), uriFor(bare, clerk), clerk, QStringLiteral("all")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(("rvxtool: " + msg(Msg::RoleAdminNeeded).arg(QString())).left(40).toUtf8()), r.err.constData());
    // Nor set the register up: the server refuses, in the system's words.
    r = rvxtool::run({QStringLiteral("init"), QStringLiteral("--db"), uriFor(bare, clerk)});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).endsWith(msg(Msg::NoPrivilege) + QLatin1Char('\n')), r.err.constData());
    r = rvxtool::run({QStringLiteral("user"), QStringLiteral("--db"), db, clerk});
    QCOMPARE(r.out, lines({clerk + QStringLiteral(": add,modify,query")}));
}

// rvxtool has no one to ask: without a password libpq can find it says
// where to put one; a wrong one is refused; neither shows a password.
// As a program, too: the password is in no argument and no output.
void tst_RegisterRoles::headlessLoginSaysWhatItNeeds()
{
    Site site(QStringLiteral("QPSQL"), QStringLiteral("headless"));
    site.clerk(QStringLiteral("clerk"), urQuery);
    const QString role = site.roles.value(QStringLiteral("clerk"));
    const QString db = uriFor(site, role);
    const DatabaseTarget shown = site.targetFor(QStringLiteral("clerk"));
    const QString server = site.info.host + QLatin1Char(':') + QString::number(site.info.port);
    rvxtool::Result r = rvxtool::run({QStringLiteral("find"), QStringLiteral("--db"), db});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("rvxtool: ") + msg(Msg::RegisterCannotOpen).arg(shown.displayText(), msg(Msg::LoginPasswordNeeded).arg(site.info.databaseName, server, role))
                 + msg(Msg::ReasonSeparator) + msg(Msg::LoginHeadless) + QLatin1Char('\n'));

    PasswordFile wrong;
    wrong.add(site, role, QStringLiteral("not-") + site.rolePassword);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), wrong.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("find"), QStringLiteral("--db"), db});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QByteArray output = p.readAllStandardOutput() + p.readAllStandardError();
    QVERIFY2(output.contains(msg(Msg::LoginPasswordRefused).arg(site.info.databaseName, server, role).toUtf8()), output.constData());
    QVERIFY(!output.contains(site.rolePassword.toUtf8()));

    PasswordFile right;
    right.add(site, role, site.rolePassword);
    env.insert(QStringLiteral("PGPASSFILE"), right.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RVXTOOL_EXE), {QStringLiteral("user"), QStringLiteral("--db"), db, role});
    QVERIFY(p.waitForStarted());
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    const QByteArray arguments = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    output = p.readAllStandardOutput() + p.readAllStandardError();
    QCOMPARE(output, lines({role + QStringLiteral(": query")}));
    QVERIFY(!arguments.contains(site.rolePassword.toUtf8()));
}

QTEST_GUILESS_MAIN(tst_RegisterRoles)
#include "tst_registerroles.moc"
