// The register program as the launcher starts it, on a real X server: the
// eight parameters, its window found by the class name of parameter 6, the
// launcher's end command (WM_SETAP 0) obeyed, the start and end entries in
// the Action.Log beside the program. Where its data is: the embedded SQLite
// file in the user's data folder when no site file lists servers, the
// shared PostgreSQL database of QVDACFG.ini's section RVX3402 through the
// broker when one does (and then no embedded file).
#include "RegisterTestKit.h"

#include "platform/Cp950.h"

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
    if (brokered) {
        // A shared database with its tables, named by the site file.
        const Site site(QStringLiteral("QPSQL"), QStringLiteral("launched"));
        const testdb::PgServer server = testdb::postgresServers().first();
        QSettings ini(dir.filePath(QStringLiteral("etc/QVDACFG.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("APServer/apserver1"), server.address());
        ini.setValue(QStringLiteral("RVX3402/database"), site.target.databaseName);
        ini.setValue(QStringLiteral("RVX3402/user"), site.target.user);
        ini.sync();
        env.insert(QStringLiteral("PGPASSWORD"), site.target.password);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, kParameters);
    QVERIFY(process.waitForStarted());
    QProcess launcher;
    launcher.start(QStringLiteral(RVX_SEND_SETAP),
                   {QStringLiteral("--class"), kClass, QStringLiteral("0"), QStringLiteral("--wait"), QStringLiteral("60000")});
    QVERIFY(launcher.waitForFinished(70000));
    const bool sent = launcher.exitCode() == 0;
    if (!sent)
        process.kill();
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(sent, process.readAllStandardError().constData());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QStringList log = cp950::decodeLines(bytesOf(dir.filePath(QStringLiteral("Action.Log"))));
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].endsWith(QStringLiteral("rvx3402 - 動作: 程式執行 (ParamStr: %1 %2 )")
                                 .arg(QFileInfo(program).absoluteFilePath(), kParameters.join(QLatin1Char(' ')))),
             qPrintable(log[0]));
    QVERIFY2(log[1].endsWith(QStringLiteral("rvx3402 - 動作: 程式結束")), qPrintable(log[1]));

    const bool embeddedFile = QFileInfo::exists(dir.filePath(QStringLiteral("data/Zantor/RVX3402/register.sqlite")));
    QCOMPARE(embeddedFile, !brokered);
}

QTEST_GUILESS_MAIN(tst_RVX3402Launched)
#include "tst_rvx3402launched.moc"
