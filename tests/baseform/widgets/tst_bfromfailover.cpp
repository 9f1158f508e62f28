// A form of the family on three PostgreSQL servers that the site's server
// list (QVDACFG.ini) names: its connection goes through the broker that the
// first base form builds. With one server stopped every open still works;
// with the server in use stopped the next open reconnects to another; with
// all stopped a save fails naming every server, the form keeps what the
// user typed, and the save works once a server is back. Each server holds
// the same table, as the servers of a site serve the same data.
//
// The test stops servers, so it starts three of its own.
#include "DataWidgetsTest.h"
#include "OwnPgServers.h"
#include "RemoteTestKit.h"

#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "data/widgets/DBEdit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>

using namespace rtest;

namespace {

const QString kDatabase = QStringLiteral("failover");

// The form: its connection, made in its definition, is one of the
// application's that the server set-up re-points at the broker.
class FailoverForm : public TfmBase {
public:
    using TfmBase::TfmBase;
    testdb::DatabaseInfo info;
    TZMIDASConnection *server = nullptr;
    std::unique_ptr<TZrCore> core;
    DBEdit *name = nullptr;

protected:
    void setupDerivedUi() override
    {
        server = new TZMIDASConnection(this);
        testdb::configure(*server, info);
        server->setConnectTimeout(3);
        server->addProvider(kProvider);
        core = makeCore(QStringLiteral("Core"), server, QStringLiteral("SELECT * FROM item"));
        name = new DBEdit(panMain);
        name->setDataSource(core->dataSource());
        name->setDataField(QStringLiteral("name"));
        name->setGeometry(10, 30, 200, 24);
    }
};

} // namespace

class tst_BFROMFailover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formFailsOverAndSavesWhenServerReturns();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testdb::OwnPgServers> m_own;
};

void tst_BFROMFailover::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetActionLogPath(m_dir.filePath(QStringLiteral("Action.Log")));
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
}

void tst_BFROMFailover::formFailsOverAndSavesWhenServerReturns()
{
    const QList<testdb::PgServer> servers = m_own->servers();
    const testdb::DatabaseInfo info = testdb::createDatabase(servers, kDatabase);
    for (const testdb::PgServer &s : servers) {
        testdb::DatabaseInfo there = info;
        there.host = s.host;
        there.port = s.port;
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(there, QStringLiteral("schema")));
        coretest::createTable(db.get(), QStringLiteral("item"), 3);
    }
    QFile ini(m_dir.filePath(QStringLiteral("QVDACFG.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    for (int i = 0; i < servers.size(); ++i)
        ini.write(QStringLiteral("%1apserver%2=%3\r\n")
                      .arg(i == 0 ? QStringLiteral("[APServer]\r\n") : QString())
                      .arg(i + 1)
                      .arg(servers[i].address())
                      .toLatin1());
    ini.close();
    qputenv("RVX_CONFIG_DIR", m_dir.path().toLocal8Bit());

    std::unique_ptr<FailoverForm> form(new FailoverForm(ApplicationComponent::instance()));
    form->info = info;
    form->info.host = QStringLiteral("127.0.0.1");
    form->info.port = 1;  // never used: the server list decides
    form->create();
    form->OpenMaximized = false;
    TZMIDASConnection *server = form->server;
    TZrCore *core = form->core.get();
    QVERIFY(server->UseBroker());
    QVERIFY(server->objectBroker());
    QCOMPARE(server->objectBroker()->Servers().size(), 3);
    form->NAV->setVisibleButtonsBits(0x3FFF);
    form->NAV->setCore(core);
    form->NAV->OnQueryParam = [](QObject *, QString &param) { param = QStringLiteral("ORDER BY id"); };
    form->resize(1100, 400);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    datawidgets::ErrorLog errors;  // what the application would have shown
    const auto indexOf = [&](const QString &address) {
        for (int i = 0; i < servers.size(); ++i)
            if (servers[i].address() == address)
                return i;
        return -1;
    };
    const auto click = [&](TButtonID button) { QTest::mouseClick(form->NAV->Buttons(button), Qt::LeftButton); };
    const auto reopen = [&] {  // what the user does for fresh data: query for everything
        click(tbbEnterQuery);
        click(tbbExecQuery);
    };

    core->Open();
    QCOMPARE(core->dataSet()->RecordCount(), 3);
    const int first = indexOf(server->connectedTo());
    QVERIFY(first >= 0);

    // One server down, not the one in use: every connect finds a live one.
    const int down = (first + 1) % 3;
    QVERIFY(m_own->stop(down, SIGINT));
    for (int round = 0; round < 8; ++round) {
        server->setConnected(false);
        reopen();
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        QCOMPARE(core->dataSet()->RecordCount(), 3);
        QVERIFY(server->connectedTo() != servers[down].address());
    }

    // The server in use stops: the next open works on the last one.
    const int inUse = indexOf(server->connectedTo());
    const int last = 3 - down - inUse;
    QVERIFY(m_own->stop(inUse, SIGINT));
    QElapsedTimer clock;
    clock.start();
    reopen();
    const qint64 failoverMs = clock.elapsed();
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QCOMPARE(core->dataSet()->RecordCount(), 3);
    QCOMPARE(server->connectedTo(), servers[last].address());
    QCOMPARE(form->panMsg->text(), QStringLiteral("查詢結果如下"));

    // The user changes a name; every server stops before the save.
    click(tbbModify);
    QTest::mouseClick(form->name, Qt::LeftButton);
    form->name->selectAll();
    QTest::keyClicks(form->name, QStringLiteral("changed"));
    QVERIFY(m_own->stop(last, SIGINT));
    click(tbbOK);
    QCOMPARE(errors.messages.size(), 1);
    const QString error = errors.messages.takeFirst();
    QVERIFY2(error.startsWith(QStringLiteral("無法連線到任何伺服器：")), qPrintable(error));
    for (const testdb::PgServer &s : servers)
        QVERIFY2(error.section(QLatin1Char('\n'), 0, 0).contains(s.address()), qPrintable(error));
    QVERIFY2(!error.contains(info.password), "the password is shown in the error");
    QCOMPARE(form->name->text(), QStringLiteral("changed"));
    QVERIFY(core->HasChanges());
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存中"));  // an action that raised keeps it
    QCOMPARE(form->panDBMode->text(), QStringLiteral("修改"));

    // A server is back: the same OK saves there.
    QVERIFY2(m_own->restart(first), qPrintable(m_own->error()));
    click(tbbOK);
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QVERIFY(!core->HasChanges());
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));
    QCOMPARE(form->panDBMode->text(), QStringLiteral("瀏覽"));
    QCOMPARE(server->connectedTo(), servers[first].address());
    testdb::DatabaseInfo there = info;
    there.host = servers[first].host;
    there.port = servers[first].port;
    std::unique_ptr<ServerDatabase> check(testdb::openDatabase(there, QStringLiteral("check")));
    QCOMPARE(coretest::rowsOf(check.get(), QStringLiteral("item")).first(), QStringLiteral("1 C1 changed"));
    qInfo("from the server in use stopped to its data open on another: %lld ms", failoverMs);

    form.reset();
    TfmBase::setMainForm(nullptr);
}

DATAWIDGETS_TEST_MAIN(tst_BFROMFailover)
#include "tst_bfromfailover.moc"
