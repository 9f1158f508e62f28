// The register program as the launcher starts it, on a real X server: the
// eight parameters, its window found by the class name of parameter 6, the
// launcher's end command (WM_SETAP 0) obeyed, the start and end entries in
// the Action.Log beside the program. Where its data is: the embedded SQLite
// file in the user's data folder when no site file lists servers, the
// shared PostgreSQL database of QVDACFG.ini's section RVX3402 through the
// broker when one does (and then no embedded file), logged in there as
// the clerk that parameter 1 names, whose password is nowhere in its
// command line, its output or the log; on the embedded file the rights
// are the login's, and a parameter 1 that differs is noted in the log.
#include "RegisterTestKit.h"

#include "platform/Cp950.h"
#include "resources/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#ifndef RVX3402_PATH
#error "RVX3402_PATH: the program under test"
#endif
#ifndef RVX_SEND_SETAP
#error "RVX_SEND_SETAP: path of the stand-in launcher"
#endif

using namespace regtest;

namespace {

const QString kClass = QStringLiteral("RVX3402");
const QStringList kParameters = {"clerk01", "PW", "王小明", "D1", "", kClass, "收件登錄", "X8"};

} // namespace

class tst_RVX3402Launched : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOnItsDatabaseAndEndsOnTheLaunchersCommand_data();
    void startsOnItsDatabaseAndEndsOnTheLaunchersCommand();
};

void tst_RVX3402Launched::startsOnItsDatabaseAndEndsOnTheLaunchersCommand_data()
{
    QTest::addColumn<bool>("brokered");
    QTest::newRow("embedded") << false;
    QTest::newRow("brokered, PostgreSQL") << true;
}

void tst_RVX3402Launched::startsOnItsDatabaseAndEndsOnTheLaunchersCommand()
{
    QFETCH(bool, brokered);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A copy of its own, so the Action.Log beside it is this test's.
    const QString program = dir.filePath(QStringLiteral("rvx3402"));
    QVERIFY(QFile::copy(QStringLiteral(RVX3402_PATH), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("etc"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("RVX3402_DB"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("RVX_CONFIG_DIR"), dir.filePath(QStringLiteral("etc")));
    QString password;
    if (brokered) {
        // A shared database with its tables, named by the site file, which
        // also names a user for every desk: the program logs in as the
        // clerk of parameter 1 instead, a role with its password.
        const Site site(QStringLiteral("QPSQL"), QStringLiteral("launched"));
        password = site.rolePassword;
        site.desk(QString())->SetUserRights(kParameters.at(0), TUserRights(urQuery), password);
        const testdb::PgServer server = testdb::postgresServers().first();
        QSettings ini(dir.filePath(QStringLiteral("etc/QVDACFG.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("APServer/apserver1"), server.address());
        ini.setValue(QStringLiteral("RVX3402/database"), site.target.databaseName);
        ini.setValue(QStringLiteral("RVX3402/user"), site.target.user);
        ini.sync();
        env.insert(QStringLiteral("PGPASSWORD"), password);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, kParameters);
    QVERIFY(process.waitForStarted());
    if (brokered) {
        // Once its window is there (a command that does nothing), no
        // password on its command line.
        QProcess probe;
        probe.start(QStringLiteral(RVX_SEND_SETAP), {QStringLiteral("--class"), kClass, QStringLiteral("9"),
                                                     QStringLiteral("--wait"), QStringLiteral("60000")});
        QVERIFY(probe.waitForFinished(70000));
        QCOMPARE(probe.exitCode(), 0);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QByteArray arguments = cmdline.readAll();
        QVERIFY(arguments.contains(kParameters.at(0).toUtf8()));
        QVERIFY(!arguments.contains(password.toUtf8()));
    }
    QProcess launcher;
    launcher.start(QStringLiteral(RVX_SEND_SETAP),
                   {QStringLiteral("--class"), kClass, QStringLiteral("0"), QStringLiteral("--wait"), QStringLiteral("60000")});
    QVERIFY(launcher.waitForFinished(70000));
    const bool sent = launcher.exitCode() == 0;
    if (!sent)
        process.kill();
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    QVERIFY2(sent, output.constData());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QByteArray logBytes = bytesOf(dir.filePath(QStringLiteral("Action.Log")));
    const QStringList log = cp950::decodeLines(logBytes);
    // On the embedded file the rights are the login's: parameter 1 (not
    // the login) is noted as not followed.
    QCOMPARE(log.size(), brokered ? 2 : 3);
    QVERIFY2(log[0].endsWith(QStringLiteral("rvx3402 - 動作: 程式執行 (ParamStr: %1 %2 )")
                                 .arg(QFileInfo(program).absoluteFilePath(), kParameters.join(QLatin1Char(' ')))),
             qPrintable(log[0]));
    if (!brokered)
        QVERIFY2(log[1].endsWith(QStringLiteral("rvx3402 - ") + msg(Msg::LoginNotParam1).arg(kParameters.at(0), loginName())),
                 qPrintable(log[1]));
    QVERIFY2(log.last().endsWith(QStringLiteral("rvx3402 - 動作: 程式結束")), qPrintable(log.last()));
    if (brokered) {
        QVERIFY(!logBytes.contains(password.toUtf8()));
        QVERIFY(!output.contains(password.toUtf8()));
    }

    const bool embeddedFile = QFileInfo::exists(dir.filePath(QStringLiteral("data/Zantor/RVX3402/register.sqlite")));
    QCOMPARE(embeddedFile, !brokered);
}

QTEST_GUILESS_MAIN(tst_RVX3402Launched)
#include "tst_rvx3402launched.moc"
