// The server set-up as the base form runs it: the first form of the program
// builds the broker and re-points the connections of the application's
// forms (its own included) and data modules; a base form created later,
// when there is a main form, does not; the broker goes with its form.
#include "baseform/widgets/BFROM.h"
#include "datacore/sql/Zt3RemoteServer.h"
#include "platform/ApplicationComponent.h"
#include "data/ObjectBroker.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class DataModule : public QObject, public Component {
public:
    explicit DataModule(Component *owner) : QObject(nullptr), Component(this, owner)
    {
        setName(QStringLiteral("dmData"));
    }
    ~DataModule() override { Destroying(); }
};

// A connected SQLite connection owned by `owner`.
TZMIDASConnection *connected(Component *owner, const QString &file)
{
    auto *c = new TZMIDASConnection(owner);
    c->setDatabaseName(file);
    c->Open();
    return c;
}

// A form whose definition brings a connection of its own.
class DataForm : public TfmBase {
public:
    using TfmBase::TfmBase;
    QString file;
    TZMIDASConnection *server = nullptr;

protected:
    void setupDerivedUi() override { server = connected(this, file); }
};

} // namespace

class tst_BFROMServerBroker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstFormOnly();
};

void tst_BFROMServerBroker::firstFormOnly()
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("QVDACFG.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[APServer]\r\napserver1=ap1\r\napserver2=ap2\r\n");
    ini.close();
    qputenv("RVX_CONFIG_DIR", dir.path().toLocal8Bit());
    const QString file = dir.filePath(QStringLiteral("data.db"));

    ApplicationComponent *application = ApplicationComponent::instance();
    auto module = std::make_unique<DataModule>(application);
    TZMIDASConnection *moduleServer = connected(module.get(), file);

    QCOMPARE(TfmBase::mainForm(), nullptr);
    std::unique_ptr<DataForm> first(new DataForm(application));
    first->file = file;
    first->create();
    QCOMPARE(TfmBase::mainForm(), first.get());

    Component *sob = first->findComponent(QStringLiteral("SOB"));
    QVERIFY(sob);
    auto *broker = qobject_cast<ObjectBroker *>(sob->object());
    QVERIFY(broker);
    QCOMPARE(broker->owner(), static_cast<Component *>(first.get()));
    QVERIFY(broker->LoadBalanced());
    QCOMPARE(broker->Servers().size(), 2);
    QCOMPARE(broker->Servers()[0].ComputerName, QStringLiteral("ap1"));
    QCOMPARE(broker->Servers()[1].ComputerName, QStringLiteral("ap2"));
    for (TZMIDASConnection *c : {first->server, moduleServer}) {
        QVERIFY(!c->Connected());
        QCOMPARE(c->objectBroker(), broker);
        QVERIFY(c->UseBroker());
    }

    // Later forms and data modules are not re-pointed.
    TZMIDASConnection *later = connected(module.get(), file);
    std::unique_ptr<DataForm> second(new DataForm(application));
    second->file = file;
    second->create();
    QCOMPARE(TfmBase::mainForm(), first.get());
    QVERIFY(!second->findComponent(QStringLiteral("SOB")));
    for (TZMIDASConnection *c : {second->server, later}) {
        QVERIFY(c->Connected());
        QCOMPARE(c->objectBroker(), nullptr);
        QVERIFY(!c->UseBroker());
    }

    // The broker lives as long as its form; the connections let go of it.
    first.reset();
    QCOMPARE(moduleServer->objectBroker(), nullptr);
    second.reset();
    module.reset();
    QCOMPARE(application->componentCount(), 0);
    qunsetenv("RVX_CONFIG_DIR");
}

QTEST_MAIN(tst_BFROMServerBroker)
#include "tst_bfrom_serverbroker.moc"
