// A form of the family on a PostgreSQL cluster that pg_auto_failover keeps
// (a monitor, a primary and two synchronous hot standbys), its three nodes
// named by the site's server list (QVDACFG.ini), the primary listed last.
// The primary dies in the middle of a save: just before its COMMIT reached
// it, its machine lost (keeper and server killed at once: the monitor
// promotes a standby) or only its postmaster killed (its keeper restarts
// it, or the monitor fails over first); or after the COMMIT reached it and
// the standbys hold it, before its answer came back (the form must find out
// on the new primary that it committed). Nobody in the test promotes
// anything: the form finds the primary the cluster has by itself. Whatever
// the manager did, a save that was acknowledged is there once, a save cut
// off before its COMMIT gives one message and keeps what was typed for the
// next OK, one that committed is reported saved, and the clerk never sees
// a false conflict.
//
// The test kills the primary, so it starts a cluster of its own.
#include "DataWidgetsTest.h"
#include "OwnPgServers.h"
#include "RemoteTestKit.h"

#include "baseform/ActionLog.h"
#include "baseform/widgets/BFROM.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/ApplicationComponent.h"
#include "data/widgets/DBEdit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <csignal>
#include <thread>

using namespace rtest;

namespace {

const QString kDatabase = QStringLiteral("autofailover");

// The form: its connection, made in its definition, is one of the
// application's that the server set-up re-points at the broker.
class FailoverForm : public TfmBase {
public:
    using TfmBase::TfmBase;
    testdb::DatabaseInfo info;
    TZMIDASConnection *server = nullptr;
    std::unique_ptr<TZrCore> core;
    DBEdit *id = nullptr;
    DBEdit *code = nullptr;
    DBEdit *name = nullptr;

protected:
    void setupDerivedUi() override
    {
        server = new TZMIDASConnection(this);
        testdb::configure(*server, info);
        server->setConnectTimeout(3);
        server->addProvider(kProvider);
        core = makeCore(QStringLiteral("Core"), server, QStringLiteral("SELECT * FROM item"));
        int y = 30;
        for (auto [edit, field] : {std::pair{&id, "id"}, std::pair{&code, "code"}, std::pair{&name, "name"}}) {
            *edit = new DBEdit(panMain);
            (*edit)->setDataSource(core->dataSource());
            (*edit)->setDataField(QLatin1String(field));
            (*edit)->setGeometry(10, y, 200, 24);
            y += 30;
        }
    }
};

// Whether process `pid` still runs (a backend of a killed postmaster lives
// on briefly).
bool running(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

enum class Loss { Machine, Postmaster, AnswerOfCommit };

testdb::DatabaseInfo on(const testdb::PgServer &server, testdb::DatabaseInfo info)
{
    info.host = server.host;
    info.port = server.port;
    return info;
}

} // namespace

class tst_BFROMAutoFailover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void formSavesAcrossALostPrimary_data();
    void formSavesAcrossALostPrimary();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testdb::OwnPgServers> m_own;
};

void tst_BFROMAutoFailover::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetActionLogPath(m_dir.filePath(QStringLiteral("Action.Log")));
    m_own = std::make_unique<testdb::OwnPgServers>(QStringLiteral(RVX_PG_AUTOFAILOVER_SCRIPT), 3);
    QVERIFY2(m_own->ok(), qPrintable(m_own->error()));
}

void tst_BFROMAutoFailover::formSavesAcrossALostPrimary_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::newRow("the primary's machine lost before COMMIT") << Loss::Machine;
    QTest::newRow("the primary's postmaster killed before COMMIT") << Loss::Postmaster;
    QTest::newRow("the primary's machine lost, COMMIT not answered") << Loss::AnswerOfCommit;
}

void tst_BFROMAutoFailover::formSavesAcrossALostPrimary()
{
    QFETCH(Loss, loss);
    const bool wholeNode = loss != Loss::Postmaster;
    QVERIFY2(m_own->settle(), qPrintable(m_own->error()));
    const QList<testdb::PgServer> nodes = m_own->servers();
    const int old = m_own->primary();
    const testdb::DatabaseInfo info = testdb::createDatabase(nodes[old], kDatabase);  // replicated
    {
        std::unique_ptr<ServerDatabase> db(testdb::openDatabase(info, QStringLiteral("schema")));
        coretest::createTable(db.get(), QStringLiteral("item"), 3);
    }
    QVERIFY(m_own->waitForStandbys());
    QStringList listed;
    for (int i = 1; i <= nodes.size(); ++i)  // the primary last
        listed.append(QStringLiteral("apserver%1=%2\r\n").arg(i).arg(nodes[(old + i) % nodes.size()].address()));
    QFile ini(m_dir.filePath(QStringLiteral("QVDACFG.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write((QStringLiteral("[APServer]\r\n") + listed.join(QString())).toLatin1());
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
    const auto type = [&](DBEdit *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const auto noFalseConflict = [&] {
        for (const QString &m : std::as_const(errors.messages))
            if (m.contains(QStringLiteral("鍵值重覆")) || m.contains(QStringLiteral("資料已被其他使用者異動")))
                return false;
        return true;
    };

    core->Open();
    QCOMPARE(core->dataSet()->RecordCount(), 3);
    QCOMPARE(server->connectedTo(), nodes[old].address());
    click(tbbModify);
    type(form->name, QStringLiteral("first"));
    click(tbbOK);  // acknowledged before the primary dies
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));

    // A new record in a save that the primary's death cuts off. Applied
    // twice, it would be refused as a conflict.
    click(tbbAdd);
    type(form->id, QStringLiteral("4"));
    type(form->code, QStringLiteral("C4"));
    type(form->name, QStringLiteral("new"));
    bool killed = false;
    std::thread manager;
    server->database()->setBeforeCommit([&] {  // the new link after the kill has none
        if (loss == Loss::Machine) {
            killed = m_own->lose(old);
            return;
        }
        if (loss == Loss::AnswerOfCommit) {
            // The primary commits but waits for a standby that never
            // answers, while the log (the commit with it) streams to both
            // standbys; once they hold it, the machine is lost.
            const testdb::DatabaseInfo admin = on(nodes[old], info);
            QVERIFY(testdb::holdCommitAnswers(admin));
            manager = std::thread([&, admin] { killed = testdb::heldCommitStreamed(admin) && m_own->lose(old); });
            return;
        }
        QSqlQuery q(server->database()->database());
        QVERIFY(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next());
        const qint64 backend = q.value(0).toLongLong();
        killed = ::kill(pid_t(nodes[old].pid), SIGKILL) == 0;
        for (int i = 0; i < 2000 && running(backend); ++i)  // its session gone with it
            QThread::msleep(5);
        killed = killed && !running(backend);
    });
    click(tbbOK);
    if (manager.joinable())
        manager.join();
    QVERIFY2(killed, qPrintable(m_own->error()));
    QVERIFY2(noFalseConflict(), qPrintable(errors.messages.join('\n')));
    if (loss == Loss::AnswerOfCommit) {
        // It committed: said so, nothing left to save twice.
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    } else {
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY2(!errors.messages.first().contains(info.password), "the password is shown in the error");
        errors.messages.clear();
        QCOMPARE(form->id->text(), QStringLiteral("4"));
        QCOMPARE(form->code->text(), QStringLiteral("C4"));
        QCOMPARE(form->name->text(), QStringLiteral("new"));
        QVERIFY(core->HasChanges());
        // The same OK again: saved on the primary the cluster has now, once.
        click(tbbOK);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
    }
    QVERIFY(!core->HasChanges());
    QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));
    QVERIFY2(m_own->settle(), qPrintable(m_own->error()));
    const testdb::PgServer now = m_own->servers().at(m_own->primary());
    if (loss != Loss::AnswerOfCommit)  // that link died with the answer: the next work replaces it
        QCOMPARE(server->connectedTo(), now.address());
    const QStringList expected{QStringLiteral("1 C1 first"), QStringLiteral("2 C2 item2"),
                               QStringLiteral("3 C3 item3"), QStringLiteral("4 C4 new")};
    {
        std::unique_ptr<ServerDatabase> check(testdb::openDatabase(on(now, info), QStringLiteral("check")));
        QCOMPARE(coretest::rowsOf(check.get(), QStringLiteral("item")), expected);
    }

    // And it goes on there (after a restart of the killed postmaster the
    // monitor may still fail over).
    if (wholeNode) {
        click(tbbModify);
        type(form->name, QStringLiteral("after"));
        click(tbbOK);
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join('\n')));
        QCOMPARE(form->panMsg->text(), QStringLiteral("資料儲存完成"));
        QCOMPARE(server->connectedTo(), now.address());
    }

    form.reset();
    TfmBase::setMainForm(nullptr);
    if (wholeNode)  // back to three nodes for the next case
        QVERIFY2(m_own->rejoin(old), qPrintable(m_own->error()));
}

DATAWIDGETS_TEST_MAIN(tst_BFROMAutoFailover)
#include "tst_bfromautofailover.moc"
