// A form of the family on the three nodes of a PostgreSQL cluster (a
// primary and two synchronous hot standbys) that the site's server list
// (QVDACFG.ini) names, the primary listed last: its connection goes through
// the broker that the first base form builds and lands on the primary. The
// primary is lost in the middle of a save, before its COMMIT reached it:
// killed (SIGKILL), or hung (SIGSTOP: no answer, no error) and given up
// after the connection's answer deadline; a standby is promoted. While the
// form reaches the database again the message line says so under the busy
// cursor; the user then sees one clear message, the form stays in 修改 with
// what was typed, and the next OK saves it on the new primary, once.
//
// The test loses the primary, so each case starts a cluster of its own.
#include "DataWidgetsTest.h"
#include "OwnPgServers.h"
#include "RemoteTestKit.h"

#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "data/widgets/DBEdit.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <thread>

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
    void formSavesAcrossALostPrimary_data();
    void formSavesAcrossALostPrimary();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testdb::OwnPgServers> m_own;
};

void tst_BFROMFailover::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetActionLogPath(m_dir.filePath(QStringLiteral("Action.Log")));
}

void tst_BFROMFailover::formSavesAcrossALostPrimary_data()
{
    QTest::addColumn<bool>("hung");
    QTest::newRow("primary killed") << false;
    QTest::newRow("primary hung") << true;
}

void tst_BFROMFailover::formSavesAcrossALostPrimary()
{
    QFETCH(bool, hung);
    m_own.reset();
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_CLUSTER_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
    const QList<testdb::PgServer> nodes = m_own->servers();
    const testdb::DatabaseInfo info = testdb::createDatabase(nodes[0], kDatabase);  // replicated
    {
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(info, QStringLiteral("schema")));
        coretest::createTable(db.get(), QStringLiteral("item"), 3);
    }
    QVERIFY(m_own->waitForStandbys());
    QFile ini(m_dir.filePath(QStringLiteral("QVDACFG.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[APServer]\r\napserver1=%1\r\napserver2=%2\r\napserver3=%3\r\n")
                  .arg(nodes[1].address(), nodes[2].address(), nodes[0].address())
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
    server->setAnswerTimeout(2000);
    TZrCore *core = form->core.get();
    QVERIFY(server->UseBroker());
    QCOMPARE(server->objectBroker()->Servers().size(), 3);
    form->NAV->setVisibleButtonsBits(0x3FFF);
    form->NAV->setCore(core);
    form->NAV->OnQueryParam = [](QObject *, QString &param) { param = QStringLiteral("ORDER BY id"); };
    form->resize(1100, 400);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    datawidgets::ErrorLog errors;  // what the application would have shown
    const auto click = [&](TButtonID button) { QTest::mouseClick(form->NAV->Buttons(button), Qt::LeftButton); };
    const auto modify = [&](const QString &text) {
        click(tbbModify);
        QTest::mouseClick(form->name, Qt::LeftButton);
        form->name->selectAll();
        QTest::keyClicks(form->name, text);
    };
    const auto rowsOnPrimary = [&] {
        std::unique_ptr<ServerDatabase> check(
            testdb::openDatabase([&] {
                testdb::DatabaseInfo there = info;
                there.host = m_own->servers().at(m_own->primary()).host;
                there.port = m_own->servers().at(m_own->primary()).port;
                return there;
            }(), QStringLiteral("check")));
        return coretest::rowsOf(check.get(), QStringLiteral("item"));
    };

    core->Open();
    QCOMPARE(core->dataSet()->RecordCount(), 3);
    QCOMPARE(server->connectedTo(), nodes[0].address());  // the primary, listed last
    modify(QStringLiteral("first"));
    click(tbbOK);
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));

    // The next save: the primary is lost just before its COMMIT, a standby
    // takes over (a moment later when the primary hangs, as a manager
    // would notice it).
    modify(QStringLiteral("second"));
    bool managed = false;
    std::thread manager;
    server->database()->setBeforeCommit([&] {  // the new link after the loss has none
        if (!hung) {
            managed = m_own->stop(0, SIGKILL) && m_own->promote();
            return;
        }
        if (m_own->freeze(0))
            manager = std::thread([&] {
                QThread::msleep(300);
                managed = m_own->promote();
            });
    });
    // What the user sees while the form reaches the database again (the
    // form hears it first).
    QStringList seen;
    connect(server, &ProviderServer::failingOver, this, [&](bool busy) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        seen.append(QStringLiteral("%1 %2 %3").arg(int(busy)).arg(form->panMsg->text()).arg(cursor ? int(cursor->shape()) : -1));
    });
    click(tbbOK);
    if (manager.joinable())
        manager.join();
    QVERIFY2(managed, qPrintable(m_own->error()));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first(), QStringLiteral("1 主機切換中，請稍候… %1").arg(int(Qt::WaitCursor)));
    QCOMPARE(seen.last(), QStringLiteral("0 資料儲存中 -1"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(errors.messages.size(), 1);
    const QString error = errors.messages.takeFirst();
    QVERIFY2(error.startsWith(QStringLiteral("無法確認交易")), qPrintable(error));
    if (hung)
        QCOMPARE(error, QStringLiteral("無法確認交易：資料庫伺服器 2 秒沒有回應"));
    QVERIFY2(!error.contains(info.password), "the password is shown in the error");
    // Still the edit of the record, with what was typed: OK saves it.
    QCOMPARE(form->name->text(), QStringLiteral("second"));
    QVERIFY(core->HasChanges());
    QCOMPARE(form->NAV->DBMode(), dmModify);
    QCOMPARE(form->panDBMode->text(), QStringLiteral("修改"));
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存中"));
    QVERIFY(form->NAV->Buttons(tbbOK)->isEnabled());
    QCOMPARE(rowsOnPrimary().first(), QStringLiteral("1 C1 first"));

    // The same OK again: saved on the new primary, once, without a conflict.
    click(tbbOK);
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QVERIFY(!core->HasChanges());
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));
    QCOMPARE(form->panDBMode->text(), QStringLiteral("瀏覽"));
    QCOMPARE(server->connectedTo(), m_own->servers().at(m_own->primary()).address());
    const QStringList rows = rowsOnPrimary();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.first(), QStringLiteral("1 C1 second"));

    form.reset();
    TfmBase::setMainForm(nullptr);
    m_own.reset();
}

DATAWIDGETS_TEST_MAIN(tst_BFROMFailover)
#include "tst_bfromfailover.moc"
