// The data source and its links: what each link hears and in which order,
// Active and Editing as the navigator reads them, the read-only flag, a
// link or a data source destroyed while a notification runs, and the
// property-changed notification.
#include "DataTestTables.h"

#include "data/ClientDataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/sql/ServerDatabase.h"
#include "data/sql/SqlProvider.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace datatest;

namespace {

// Writes every notification, with its name, to a shared log.
class LogLink : public DataLink {
public:
    LogLink(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    std::function<void()> onDataSetChanged;
    std::function<void()> onUpdateData;

protected:
    void ActiveChanged() override { note(QStringLiteral("active %1").arg(Active())); }
    void DataSetChanged() override
    {
        note(QStringLiteral("changed"));
        if (onDataSetChanged)
            onDataSetChanged();
    }
    void EditingChanged() override { note(QStringLiteral("editing %1").arg(Editing())); }
    void RecordChanged(Field *field) override
    {
        note(QStringLiteral("record %1").arg(field ? field->FieldName() : QStringLiteral("-")));
    }
    void UpdateData() override
    {
        note(QStringLiteral("update"));
        if (onUpdateData)
            onUpdateData();
    }
    void PropertyChanged() override { note(QStringLiteral("property")); }

private:
    void note(const QString &what) { m_log.append(m_name + QLatin1Char(' ') + what); }
    QString m_name;
    QStringList &m_log;
};

struct Fixture {
    std::unique_ptr<ServerDatabase> db;
    std::unique_ptr<SqlProvider> provider;
    std::unique_ptr<ClientDataSet> data;
    std::unique_ptr<DataSource> source;
    QStringList log;

    explicit Fixture(const QString &backend)
        : db(testdb::openServerDatabase(backend, QStringLiteral("links"))), provider(new SqlProvider(db.get())),
          data(new ClientDataSet), source(new DataSource)
    {
        createItems(db.get(), 3);
        data->setProvider(provider.get());
        provider->DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM item ORDER BY id")});
        source->setDataSet(data.get());
    }
    ~Fixture()
    {
        source.reset();
        data.reset();
    }
    QStringList take()
    {
        const QStringList got = log;
        log.clear();
        return got;
    }
};

} // namespace

class tst_DataSource : public QObject {
    Q_OBJECT
private slots:
    void linksHearInOrder_data() { addBackends(); }
    void linksHearInOrder();
    void activeAndEditing_data() { addBackends(); }
    void activeAndEditing();
    void switchBetweenOpenDataSets_data() { addBackends(); }
    void switchBetweenOpenDataSets();
    void destroyedWhileNotifying_data() { addBackends(); }
    void destroyedWhileNotifying();
    void updateDataBeforePost_data() { addBackends(); }
    void updateDataBeforePost();
    void propertyChangedAlsoWhenClosed_data() { addBackends(); }
    void propertyChangedAlsoWhenClosed();
    void dataSetGoesAway_data() { addBackends(); }
    void dataSetGoesAway();
};

void tst_DataSource::linksHearInOrder()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    LogLink a(QStringLiteral("A"), t.log), b(QStringLiteral("B"), t.log);
    a.setDataSource(t.source.get());
    b.setDataSource(t.source.get());
    t.source->OnStateChange = [&t](DataSource *s) { t.log.append(QStringLiteral("state %1").arg(int(s->State()))); };
    t.source->OnDataChange = [&t](DataSource *, Field *f) {
        t.log.append(QStringLiteral("data %1").arg(f ? f->FieldName() : QStringLiteral("-")));
    };
    t.data->Open();
    QCOMPARE(t.take(), (QStringList{"A active 1", "B active 1", "state 1", "data -"}));
    t.data->Next();
    QCOMPARE(t.take(), (QStringList{"A changed", "B changed", "data -"}));
    t.data->Edit();
    QCOMPARE(t.take(), (QStringList{"A editing 1", "B editing 1", "state 2", "A record -", "B record -", "data -"}));
    t.data->FieldByName(QStringLiteral("qty"))->setValue(5);
    QCOMPARE(t.take(), (QStringList{"A record qty", "B record qty", "data qty"}));
    t.data->Close();
    QCOMPARE(t.take(), (QStringList{"A active 0", "A editing 0", "B active 0", "B editing 0", "state 0"}));
}

void tst_DataSource::activeAndEditing()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    LogLink link(QStringLiteral("L"), t.log);
    QVERIFY(!link.Active());
    link.setDataSource(t.source.get());
    QVERIFY(!link.Active());
    t.data->Open();
    QVERIFY(link.Active());
    QVERIFY(!link.Editing());
    QCOMPARE(link.dataSet(), t.data.get());
    // Through the data source, with AutoEdit.
    QVERIFY(link.Edit());
    QCOMPARE(t.data->State(), dsEdit);
    QCOMPARE(t.source->State(), dsEdit);
    t.log.clear();
    link.setReadOnly(true);
    QVERIFY(!link.Editing());
    QCOMPARE(t.take(), QStringList{"L editing 0"});
    t.data->Cancel();
    link.setReadOnly(false);
    t.source->setAutoEdit(false);
    QVERIFY(!link.Edit());
    QCOMPARE(t.data->State(), dsBrowse);
    t.source->setEnabled(false);
    QVERIFY(!link.Active());
    t.source->setEnabled(true);
    QVERIFY(link.Active());
    t.data->Insert();
    QVERIFY(link.Editing());
}

// From one open dataset to another the state stays browse; the links
// still hear of it, as their fields and record are the other's now.
void tst_DataSource::switchBetweenOpenDataSets()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    t.data->Open();
    ClientDataSet other;
    other.setProvider(t.provider.get());
    t.provider->DataRequest(QVariantList{4096, 4097, QStringLiteral("SELECT * FROM item ORDER BY id DESC")});
    other.Open();
    LogLink link(QStringLiteral("L"), t.log);
    link.setDataSource(t.source.get());
    t.log.clear();
    t.source->setDataSet(&other);
    QCOMPARE(t.take(), QStringList{"L changed"});
    QCOMPARE(link.dataSet(), &other);
    t.source->setDataSet(t.data.get());
    QCOMPARE(t.take(), QStringList{"L changed"});
}

void tst_DataSource::destroyedWhileNotifying()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    t.data->Open();
    auto a = std::make_unique<LogLink>(QStringLiteral("A"), t.log);
    auto b = std::make_unique<LogLink>(QStringLiteral("B"), t.log);
    auto c = std::make_unique<LogLink>(QStringLiteral("C"), t.log);
    a->setDataSource(t.source.get());
    b->setDataSource(t.source.get());
    c->setDataSource(t.source.get());
    t.log.clear();
    a->onDataSetChanged = [&b] { b.reset(); };
    t.data->Next();
    QCOMPARE(t.take(), (QStringList{"A changed", "C changed"}));  // B never reached
    QCOMPARE(t.source->dataLinks().size(), 2);

    // A link that destroys itself, and one that destroys the data source.
    a->onDataSetChanged = [&a] { a.reset(); };
    c->onDataSetChanged = [&t] { t.source.reset(); };
    auto d = std::make_unique<LogLink>(QStringLiteral("D"), t.log);
    d->setDataSource(t.source.get());
    t.log.clear();
    t.data->Next();
    QCOMPARE(t.take(), (QStringList{"A changed", "C changed", "C active 0", "D active 0"}));
    QVERIFY(!a);
    QCOMPARE(c->dataSource(), nullptr);
    QCOMPARE(d->dataSource(), nullptr);
    QVERIFY(t.data->dataSources().isEmpty());
}

void tst_DataSource::updateDataBeforePost()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    t.data->Open();
    LogLink control(QStringLiteral("E"), t.log);
    control.setDataSource(t.source.get());
    // The control writes what it holds; it does not hear its own write.
    control.onUpdateData = [&t] { t.data->FieldByName(QStringLiteral("name"))->setAsString(QStringLiteral("鍵入")); };
    int updates = 0;
    t.source->OnUpdateData = [&updates](DataSource *) { ++updates; };
    t.data->BeforePost = [&t](DataSet *ds) {
        t.log.append(QStringLiteral("before post ") + ds->FieldByName(QStringLiteral("name"))->asString());
    };
    t.data->Edit();
    t.log.clear();
    t.data->Post();
    QCOMPARE(t.log.mid(0, 2), (QStringList{"E update", "before post 鍵入"}));
    QCOMPARE(updates, 1);
    QCOMPARE(t.data->FieldByName(QStringLiteral("name"))->asString(), QStringLiteral("鍵入"));
}

void tst_DataSource::propertyChangedAlsoWhenClosed()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    LogLink link(QStringLiteral("P"), t.log);
    link.setDataSource(t.source.get());
    t.data->PropertyChanged();
    QCOMPARE(t.take(), QStringList{"P property"});
    t.data->Open();
    t.take();
    t.data->PropertyChanged();
    QCOMPARE(t.take(), QStringList{"P property"});
}

void tst_DataSource::dataSetGoesAway()
{
    QFETCH(QString, backend);
    Fixture t(backend);
    LogLink link(QStringLiteral("G"), t.log);
    link.setDataSource(t.source.get());
    t.data->Open();
    t.take();
    t.data.reset();
    QCOMPARE(t.source->dataSet(), nullptr);
    QCOMPARE(t.source->State(), dsInactive);
    QVERIFY(!link.Active());
    QCOMPARE(t.take(), QStringList{"G active 0"});
}

QTEST_GUILESS_MAIN(tst_DataSource)
#include "tst_datasource.moc"
