#include "register/RVX3402DM.h"

#include "data/DataErrors.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "data/ObjectBroker.h"
#include "data/Provider.h"
#include "data/sql/ServerDatabase.h"
#include "register/ApplicationRecord.h"
#include "register/DatabaseFiles.h"
#include "register/RegisterSchema.h"
#include "register/RegisterUsers.h"
#include "resources/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <future>

namespace {

const QString kAllApplications = QStringLiteral("SELECT * FROM rvx_application WHERE 1=1 ORDER BY app_key");
const QString kNoApplications = QStringLiteral("SELECT * FROM rvx_application WHERE 1=0");
const QString kNoItems = QStringLiteral("SELECT * FROM rvx_item WHERE 1=0");
const QString kItemOrder = QStringLiteral("ORDER BY line_no");

// The refusal code of PostgreSQL's insufficient_privilege (SQLSTATE 42501).
constexpr int kPrivilegeRefusal = 42501;

bool isNumeric(FieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat;
}

} // namespace

// --- the cores and their queries ------------------------------------------------

// Holds the detail still for its scope: followMaster does nothing while
// one lives (scopes nest); the end of the scope, also by an error, lets go.
class RVX3402DM::Busy {
public:
    explicit Busy(RVX3402DM *module) : m_count(module->m_busy) { ++m_count; }
    ~Busy() { --m_count; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    int &m_count;
};

// A core of the register: a record another user changed since it was read
// is read again, the clerk's change kept on it (OK stores it over the
// other user's, Cancel drops it); otherwise every later save of that
// record would be refused as well.
// While the module registers a file, the box of a refusal waits until
// the refused file is off the screen (rolled back and cancelled): shown at
// once it would stand over the file as if it were a record.
class TRegisterCore : public TZrCore {
public:
    explicit TRegisterCore(RVX3402DM *module) : TZrCore(module), m_module(module) {}

    void ShowRefusal(const QString &text) override
    {
        if (m_module->m_heldRefusals)
            m_module->m_heldRefusals->append(text);
        else
            TZrCore::ShowRefusal(text);
    }
    void HandleReconcileError(ClientDataSet *dataSet, EReconcileError &error, UpdateKind kind,
                              ReconcileAction &action) override
    {
        TZrCore::HandleReconcileError(dataSet, error, kind, action);
        if (error.errorCode() == ReconcileChangedByOther)
            action = raMerge;
    }

private:
    RVX3402DM *m_module;
};

// The master core: its HasChanges counts the items' changes too, and its
// flows hold the detail still until they are over.
class TApplicationCore : public TRegisterCore {
public:
    explicit TApplicationCore(RVX3402DM *module) : TRegisterCore(module), m_module(module) {}

    bool HasChanges() override { return TZrCore::HasChanges() || m_module->itemsHoldChanges(); }
    void TransactSave() override
    {
        // What the entry program would refuse to save is not stored either.
        if (DataMode() != cmQuery && m_module->m_busy == 0)
            if (auto fault = m_module->CheckCurrent())
                throw ESaveCheck(std::move(*fault));
        guarded([this] {
            try {
                TZrCore::TransactSave();
            } catch (const EApplyFailed &e) {
                const bool changedByOther = std::any_of(e.refusals().cbegin(), e.refusals().cend(),
                    [](const TRefusal &r) { return r.code == ReconcileChangedByOther; });
                if (!changedByOther)
                    throw;
                // The application was read again: its items, unless they
                // hold the clerk's changes, are read again with it, and the
                // clerk is told what to do now.
                m_module->m_syncedKey = -1;
                throw EApplyFailed(msg(Msg::RegisterChangedByOther), e.refusals());
            }
        });
    }
    void TransactDelete() override { guarded([this] { TZrCore::TransactDelete(); }); }
    void TransactCancel() override { guarded([this] { TZrCore::TransactCancel(); }); }
    void Cancel() override { guarded([this] { TZrCore::Cancel(); }); }

    template <class F>
    void guarded(F &&flow)
    {
        try {
            const RVX3402DM::Busy busy(m_module);
            flow();
        } catch (const EApplyFailed &e) {
            m_module->rereadRights(e);
            try {
                m_module->followMaster();
            } catch (const std::exception &) {
                // The flow's own error is the one to report.
            }
            throw;
        } catch (...) {
            try {
                m_module->followMaster();
            } catch (const std::exception &) {
                // The flow's own error is the one to report.
            }
            throw;
        }
        m_module->followMaster();
    }

private:
    RVX3402DM *m_module;
};

std::optional<validation::Fault> RVX3402DM::CheckCurrent() const
{
    QList<int> records;
    const ApplicationData application = apprecord::read(*m_applications->dataSet(), *m_items->dataSet(), &records);
    std::optional<validation::Fault> fault = regfile::check(application);
    if (fault && fault->row >= 1)
        fault->row = records.value(fault->row - 1, fault->row);
    return fault;
}

namespace {

// Now as registered_at holds it ("yyyy-MM-dd HH:mm:ss", local time): made
// once a second, as a stack of files registers many in one.
QString registeredAtNow()
{
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second || text.isEmpty()) {
        text = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        second = now;
    }
    return text;
}

// The applications: a new one gets its key (and its registration time)
// when it is first posted, after the rights allowed the post; the master
// does not move while its items hold unsaved changes.
class TApplicationQuery : public TZrQuery {
public:
    TApplicationQuery(Component *owner, std::function<bool()> itemsChanged, std::function<qint64()> nextKey,
                      const int *busy)
        : TZrQuery(owner), m_itemsChanged(std::move(itemsChanged)), m_nextKey(std::move(nextKey)), m_busy(busy)
    {
    }

protected:
    void DoBeforeScroll() override
    {
        if (*m_busy == 0 && m_itemsChanged())
            throw EUnsavedItems(msg(Msg::RegisterUnsavedItems));
        TZrQuery::DoBeforeScroll();
    }
    void DoBeforePost() override
    {
        TZrQuery::DoBeforePost();
        if (State() != dsInsert)
            return;
        // Every new application, a copy of another one too (which holds
        // the copied key and time), gets its own.
        FieldByName(regschema::kKey)->setValue(m_nextKey());
        FieldByName(regschema::kRegisteredAt)->setValue(registeredAtNow());
    }

private:
    std::function<bool()> m_itemsChanged;
    std::function<qint64()> m_nextKey;
    const int *m_busy;
};

// The items: a new one belongs to the master's current application
// (posted first when it is being entered) and takes the next line number.
class TItemQuery : public TZrQuery {
public:
    TItemQuery(Component *owner, std::function<qint64()> ownerKey, std::function<int()> nextLine,
               std::function<void()> postOwner)
        : TZrQuery(owner), m_ownerKey(std::move(ownerKey)), m_nextLine(std::move(nextLine)),
          m_postOwner(std::move(postOwner))
    {
    }

protected:
    void DoBeforeInsert() override
    {
        m_postOwner();
        if (m_ownerKey() <= 0)
            throw EUnsavedItems(msg(Msg::RegisterNoApplication));
        TZrQuery::DoBeforeInsert();
    }
    void DoOnNewRecord() override
    {
        FieldByName(regschema::kKey)->setValue(m_ownerKey());
        FieldByName(regschema::kLineNo)->setValue(m_nextLine());
        TZrQuery::DoOnNewRecord();
    }

private:
    std::function<qint64()> m_ownerKey;
    std::function<int()> m_nextLine;
    std::function<void()> m_postOwner;
};

} // namespace

// Keeps coreItem on the items of the master's current application.
class RVX3402DM::Follower : public DataLink {
public:
    explicit Follower(RVX3402DM *module) : m_module(module) {}

protected:
    void ActiveChanged() override { m_module->followMaster(); }
    void DataSetChanged() override { m_module->followMaster(); }
    void EditingChanged() override { m_module->followMaster(); }

private:
    RVX3402DM *m_module;
};

// Tells the window that the items' editing or changes moved on: the
// navigator on the master refreshes its OK and Cancel buttons only when the
// master's own state changes.
class RVX3402DM::ItemWatcher : public DataLink {
public:
    explicit ItemWatcher(RVX3402DM *module) : m_module(module) {}

protected:
    void DataSetChanged() override { Q_EMIT m_module->itemsChanged(); }
    void EditingChanged() override { Q_EMIT m_module->itemsChanged(); }
    void ActiveChanged() override { Q_EMIT m_module->itemsChanged(); }

private:
    RVX3402DM *m_module;
};

// One searchable field's part in query by form: when the template holds a
// value in the field, its condition from TSQLScript.
class RVX3402DM::QueryLink {
public:
    QueryLink(RVX3402DM *module, TZrCore *core, QString field) : m_module(module), m_field(std::move(field))
    {
        link.OnGetQuerySQL = [this](TCoreDataLink *sender, QString &sql) { condition(sender, sql); };
        link.SetCore(core);
    }

    TCoreDataLink link;

private:
    void condition(TCoreDataLink *sender, QString &sql) const
    {
        auto *core = static_cast<TZrCore *>(sender->Core());
        const Field *field = core->dataSet()->FindField(m_field);
        if (!field || field->isNull())
            return;
        TSQLScript script;  // AND, a prefix match (= for a number)
        sql = script.BuildCondition(m_field, field);
        // PostgreSQL reads a backslash in a LIKE pattern as an escape; here
        // it is a character the user typed, as it is on SQLite.
        if (!sql.isEmpty() && !isNumeric(field->DataType()) && m_module->m_server->DriverName() == QLatin1String("QPSQL"))
            sql += QStringLiteral(" ESCAPE ''");
    }

    RVX3402DM *m_module;
    QString m_field;
};

RVX3402DM::RVX3402DM(Component *owner) : QObject(nullptr), Component(this, owner)
{
    m_server = new TZMIDASConnection(this);
    m_server->setName(QStringLiteral("RemoteServer"));
    m_server->addProvider(ProviderName);
    // Every connect is a new database connection (the broker may pick another server).
    connect(m_server, &Connection::afterConnect, this, [this] {
        if (ServerDatabase *db = m_server->database())
            regschema::prepareConnection(db->database());
    });
    connect(m_server, &Connection::beforeDisconnect, this, [this] { m_keys.reset(); });

    m_user = new TCustomUSER(this);
    m_user->setName(QStringLiteral("USER"));
    m_user->setTableName(regschema::kUserTable);
    m_user->setID_FIELD(QStringLiteral("login_name"));

    m_applications = new TApplicationCore(this);
    m_applications->setName(QStringLiteral("coreApplication"));
    m_applications->setDataSet(new TApplicationQuery(
        m_applications, [this] { return itemsHoldChanges(); }, [this] { return nextKey(); }, &m_busy));
    m_applications->dataSet()->setName(QStringLiteral("qryApplication"));

    m_items = new TRegisterCore(this);
    m_items->setName(QStringLiteral("coreItem"));
    m_items->setDataSet(new TItemQuery(
        m_items, [this] { return CurrentKey(); }, [this] { return nextLineNo(); }, [this] { postMaster(); }));
    m_items->dataSet()->setName(QStringLiteral("qryItem"));
    // An assigned query gets the core's reconcile handler only when asked.
    for (TZrCore *core : {static_cast<TZrCore *>(m_applications), m_items})
        core->setOnReconcileError(core->OnReconcileError());

    configureCores();
    m_follower = std::make_unique<Follower>(this);
    m_follower->setDataSource(m_applications->dataSource());
    m_itemWatcher = std::make_unique<ItemWatcher>(this);
    m_itemWatcher->setDataSource(m_items->dataSource());
    for (const QString &field : QueryFields())
        m_queryLinks.append(new QueryLink(this, m_applications, field));
}

RVX3402DM::~RVX3402DM()
{
    Destroying();
    // The owned components go after this body; nothing may call back into it then.
    disconnect(m_server, nullptr, this, nullptr);
    m_keys.reset();
    m_follower.reset();
    m_itemWatcher.reset();
    qDeleteAll(m_queryLinks);
    m_queryLinks.clear();
}

TZrCore *RVX3402DM::coreApplication() const
{
    return m_applications;
}

void RVX3402DM::configureCores()
{
    for (TZrCore *core : {static_cast<TZrCore *>(m_applications), m_items}) {
        core->setRemoteServer(m_server);
        core->setProviderName(ProviderName);
        core->setUSERMan(m_user);
    }
    m_applications->setSQL({kAllApplications});
    m_items->setSQL({kNoItems});
    // Every item of an application at once: it is written out whole.
    m_items->setPacketRecords(-1);
    m_items->setMaster(m_applications);
    m_items->setMasterFields(regschema::kKey);
    m_items->setLinkFields(regschema::kKey);
    m_items->setOnResyncLink([](QObject *, QString &sql) { sql = kItemOrder; });
}

// --- the database and the user -----------------------------------------------------

namespace {

// The --db text of the set-up command for the database: through the
// broker, its nodes (the broker's "*" is no address rvxtool could use).
QString initText(const TZMIDASConnection &server, const DatabaseTarget &target)
{
    if (!target.viaBroker || !server.objectBroker())
        return target.displayText();
    DatabaseTarget listed = target;
    listed.viaBroker = false;
    for (const BrokerServer &node : server.objectBroker()->Servers())
        if (node.Enabled)
            listed.nodes.append(node.address(Connection::DefaultPostgresPort));
    return listed.displayText();
}

void connectTo(TZMIDASConnection &server, const DatabaseTarget &target, bool createTables)
{
    if (!target.isPostgres()) {
        const QString folder = QFileInfo(target.databaseName).absolutePath();
        if (!QDir().mkpath(folder))
            throw EDatabaseTarget(msg(Msg::RegisterCannotCreateFolder).arg(QDir::toNativeSeparators(folder)));
    }
    target.configure(server);
    try {
        server.Open();
        const QSqlDatabase db = server.database()->database();
        // An SQLite file gets its tables on first use; a shared database once, by its set-up command.
        if (createTables || (!target.isPostgres() && !regschema::exists(db)))
            regschema::create(db);
        else if (!regschema::exists(db))
            throw EDatabaseTarget(msg(Msg::RegisterNoTables).arg(target.displayText(), initText(server, target)));
    } catch (const EDatabaseTarget &) {
        server.Close();
        throw;
    } catch (const ELoginRequired &e) {
        server.Close();
        // The caller may ask for the password and open again.
        throw ERegisterLogin(e.reason(), msg(Msg::RegisterCannotOpen).arg(target.displayText(), e.message()));
    } catch (const ERoleAdmin &e) {
        server.Close();
        throw EDatabaseTarget(e.message());
    } catch (const Exception &e) {
        server.Close();
        throw EDatabaseTarget(msg(Msg::RegisterCannotOpen).arg(target.displayText(), e.message()));
    }
}

} // namespace

void RVX3402DM::refuseUnsaved() const
{
    if (m_applications->Active() && m_applications->HasChanges())
        throw EUnsavedItems(msg(Msg::RegisterUnsavedChanges));
}

void RVX3402DM::OpenDatabase(const DatabaseTarget &target)
{
    refuseUnsaved();
    closeAll();
    m_databaseText.clear();
    connectTo(*m_server, target, false);
    m_databaseText = target.displayText();
}

void RVX3402DM::InitDatabase(const DatabaseTarget &target)
{
    TZMIDASConnection server;
    server.addProvider(ProviderName);
    connectTo(server, target, true);
    server.Close();
}

void RVX3402DM::closeAll()
{
    const Busy busy(this);
    m_items->Close();
    m_applications->Close();
    m_server->Close();
    m_syncedKey = -1;
}

void RVX3402DM::requireOpen() const
{
    if (!m_server->Connected())
        throw EDatabaseTarget(msg(Msg::RegisterCannotOpen).arg(m_databaseText, msg(Msg::DatabaseGone)));
}

bool RVX3402DM::rightsInDatabase() const
{
    return m_server->DriverName() == QLatin1String("QPSQL");
}

void RVX3402DM::LoadUser(const QString &login)
{
    requireOpen();
    const QSqlDatabase db = m_server->database()->database();
    // On PostgreSQL the server proved who the clerk is: its role, not the name given.
    const regusers::RoleRights user = rightsInDatabase() ? regusers::currentRoleRights(db)
                                                         : regusers::RoleRights{login, regusers::rightsOf(db, login)};
    const TUserRights rights = user.rights;
    m_user->setID(user.role);
    m_user->Role()->setRights(rights);
    m_user->RightsChanged();
    // One who may only query writes nothing: on a cluster the reading goes
    // to a standby from now on, when one answers. The rights stay the ones
    // just read on the primary (a standby may lag behind a change of them).
    constexpr TUserRights writing = TUserRights(urAdd) | urModify | urDelete;
    if ((rights & writing) || m_server->ReadOnly() || !m_server->UseBroker()
        || m_server->DriverName() != QLatin1String("QPSQL") || m_applications->Active() || m_items->Active())
        return;
    m_server->Close();
    m_server->setReadOnly(true);
    try {
        m_server->Open();
    } catch (const Exception &e) {
        throw EDatabaseTarget(msg(Msg::RegisterCannotOpen).arg(m_databaseText, e.message()));
    }
}

void RVX3402DM::rereadRights(const EApplyFailed &failed)
{
    // The server refused a privilege: the rights changed since they were
    // read, and the buttons are to show what it allows now.
    const bool privilege = std::any_of(failed.refusals().cbegin(), failed.refusals().cend(),
                                       [](const TRefusal &r) { return r.code == kPrivilegeRefusal; });
    if (!privilege || !rightsInDatabase())
        return;
    try {
        LoadUser(m_user->ID());
    } catch (const std::exception &) {
        // The refusal is what the clerk must hear about.
    }
}

QStringList RVX3402DM::SetUserRights(const QString &login, TUserRights rights, const QString &password)
{
    requireOpen();
    if (rightsInDatabase()) {
        // The server decides who may: no check of the client's own rights.
        regusers::setRoleRights(m_server->database()->database(), login, rights, password);
        if (login == m_user->ID())
            LoadUser(login);
        return {login};
    }
    if (!password.isEmpty())
        throw ERegisterUsage(msg(Msg::RegisterPasswordOnSqlite));
    if (m_user->Role()->Rights() != AllUserRights)
        throw EUserRole(msg(Msg::NoModifyRight));
    const QSqlDatabase db = m_server->database()->database();
    QStringList set;
    const QString me = m_user->ID();
    if (!me.isEmpty() && me != login && regusers::isEmpty(db)) {
        regusers::setRights(db, me, AllUserRights);
        set.append(me);
    }
    regusers::setRights(db, login, rights);
    set.append(login);
    if (login == me)
        LoadUser(me);
    return set;
}

TUserRights RVX3402DM::RightsOf(const QString &login) const
{
    requireOpen();
    const QSqlDatabase db = m_server->database()->database();
    return rightsInDatabase() ? regusers::privilegesOf(db, login) : regusers::rightsOf(db, login);
}

qint64 RVX3402DM::nextKey()
{
    requireOpen();
    if (!m_keys)
        m_keys = std::make_unique<regschema::KeyCounter>(m_server->database());
    return m_keys->next();
}

// --- browsing ----------------------------------------------------------------------

void RVX3402DM::OpenAll()
{
    requireOpen();
    refuseUnsaved();
    m_applications->Close();
    m_applications->setSQL({kAllApplications});
    m_applications->Open();
}

QString RVX3402DM::QueryOrder()
{
    return QStringLiteral("ORDER BY app_key");
}

qint64 RVX3402DM::CurrentKey() const
{
    TZrQuery *q = m_applications->dataSet();
    if (!q->Active() || q->IsEmpty())
        return 0;
    const Field *key = q->FindField(regschema::kKey);
    return key && !key->isNull() ? key->asLargeInt() : 0;
}

bool RVX3402DM::itemsHoldChanges() const
{
    return m_items->HasChanges();
}

int RVX3402DM::nextLineNo()
{
    if (m_lineHint > 0)
        return m_lineHint++;  // the register numbers the file's items itself
    TZrQuery *q = m_items->dataSet();
    const Field *line = q->FieldByName(regschema::kLineNo);
    int last = 0;
    for (int i = 0; i < q->RecordCount(); ++i)
        last = qMax(last, q->RecordFieldValue(i, line).toInt());
    return last + 1;
}

// An item is added to an application being entered: the application is
// posted first (into the change log), so that it has its key.
void RVX3402DM::postMaster()
{
    if (!isEditState(m_applications->State()))
        return;
    {
        const Busy busy(this);
        m_applications->PostRecord();
    }
    // The detail was emptied for the new application and stays so.
    m_syncedKey = CurrentKey();
}

// The detail shows the items of the master's current application: none
// for a new one that is not posted yet, an empty master or a query
// template; nothing while the master is closed. Never while a flow runs
// (it follows once the flow is over) nor while the items hold changes.
void RVX3402DM::followMaster()
{
    if (m_busy > 0 || isDestroying() || m_items->HasChanges())
        return;
    TZrQuery *master = m_applications->dataSet();
    if (!master->Active()) {
        if (m_items->Active()) {
            const Busy busy(this);
            m_items->Close();
        }
        m_syncedKey = -1;
        return;
    }
    const qint64 key = master->State() == dsInsert ? 0 : CurrentKey();
    if (key == m_syncedKey && m_items->Active())
        return;
    try {
        const Busy busy(this);
        if (key > 0) {
            m_items->ResyncLink(m_applications);
        } else {
            m_items->Close();
            m_items->setSQL({kNoItems});
            m_items->Open();
        }
    } catch (const std::exception &) {
        m_syncedKey = -1;
        // A new record or a query template has no items to show: with the
        // database out of reach the detail stays closed, and the master's
        // step (a template put back after a failed query) goes on.
        if (key == 0)
            return;
        throw;
    }
    m_syncedKey = key;
}

// --- register, export, find ------------------------------------------------------------

void RVX3402DM::prepareRegister()
{
    requireOpen();
    if (m_applications->HasChanges())
        throw ERegisterRefused(ERegisterRefused::Reason::Unsaved, msg(Msg::RegisterUnsavedChanges));
    if (!m_applications->Active()) {
        m_applications->setSQL({kNoApplications});
        m_applications->Open();
    }
}

qint64 RVX3402DM::RegisterFile(const QString &path)
{
    prepareRegister();
    bool detailEmptied = false;
    qint64 key = 0;
    QStringList held;
    try {
        key = registerOne(path, [&path] { return regfile::readChecked(path); }, detailEmptied, held);
    } catch (...) {
        if (detailEmptied)
            m_syncedKey = -1;  // it holds what is left of the refused file
        try {
            followMaster();
        } catch (const std::exception &) {
            // The refusal is what the user must hear about.
        }
        showHeld(held);
        throw;
    }
    // The detail holds exactly the new application's items.
    m_syncedKey = key;
    followMaster();
    return key;
}

namespace {

// Reads and checks the files of a stack ahead of their saves, a file or
// two ahead, on threads of Qt's pool: the reader is QtCore only and
// shares nothing with the saves. Each file is read once, in the order
// asked for; what is read and never asked for (a stack ended early) is
// waited for and dropped.
class FilesAhead {
public:
    explicit FilesAhead(const QStringList &paths) : m_paths(paths), m_reads(size_t(paths.size()))
    {
        for (qsizetype i = 0; i < Ahead; ++i)
            start(i);
    }
    ~FilesAhead()
    {
        for (std::future<ApplicationData> &read : m_reads)
            if (read.valid())
                read.wait();
    }
    FilesAhead(const FilesAhead &) = delete;
    FilesAhead &operator=(const FilesAhead &) = delete;

    // File i as the reader gives it; raises what the reader raised.
    ApplicationData take(qsizetype i)
    {
        start(i);
        start(i + Ahead);
        return m_reads[size_t(i)].get();
    }

private:
    static constexpr qsizetype Ahead = 2;

    void start(qsizetype i)
    {
        if (i >= m_paths.size() || m_reads[size_t(i)].valid())
            return;
        auto read = std::make_shared<std::promise<ApplicationData>>();
        m_reads[size_t(i)] = read->get_future();
        QThreadPool::globalInstance()->start([read, path = m_paths.at(i)] {
            try {
                read->set_value(regfile::readChecked(path));
            } catch (...) {
                read->set_exception(std::current_exception());
            }
        });
    }

    const QStringList m_paths;
    std::vector<std::future<ApplicationData>> m_reads;
};

} // namespace

QList<RVX3402DM::RegisterResult> RVX3402DM::RegisterFiles(const QStringList &paths, const RegisterProgress &progress,
                                                         const std::function<void(const RegisterResult &)> &decided)
{
    prepareRegister();
    FilesAhead ahead(paths);
    QList<RegisterResult> results;
    bool detailEmptied = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (progress)
            progress(int(i), int(paths.size()), path);
        RegisterResult r;
        r.path = path;
        QStringList held;
        try {
            r.key = registerOne(path, [&ahead, i] { return ahead.take(i); }, detailEmptied, held);
        } catch (const ERegisterRefused &e) {
            showHeld(held);
            r.reason = e.message();
            r.shownInBox = e.shownInBox();
            r.busy = e.reason() == ERegisterRefused::Reason::Busy;
            r.unreachable = e.reason() == ERegisterRefused::Reason::Unreachable;
        }
        results.append(r);
        if (decided)
            decided(r);
        if (r.busy || r.unreachable)
            break;  // the next files would wait as long again
    }
    if (progress)
        progress(int(paths.size()), int(paths.size()), QString());
    // The detail gathered the items of every file; now only the current one's.
    if (detailEmptied)
        m_syncedKey = -1;
    try {
        followMaster();
    } catch (const std::exception &) {
        // The database went out of reach: what became of each file is what
        // the caller must hear; the detail follows at the next move.
        m_syncedKey = -1;
    }
    return results;
}

namespace {

// Why the save of a file failed. A record the database refused was told in
// the core's box, and that text is the reason (the first one refused).
ERegisterRefused refusalOf(const std::exception &e)
{
    using Reason = ERegisterRefused::Reason;
    if (const auto *apply = dynamic_cast<const EApplyFailed *>(&e); apply && !apply->refusals().isEmpty()) {
        const TRefusal &first = apply->refusals().first();
        const bool duplicate = first.code == ReconcileDuplicateOnInsert && first.kind == ukInsert;
        return ERegisterRefused(duplicate ? Reason::Duplicate : Reason::Database, first.text, true);
    }
    if (const auto *busy = dynamic_cast<const EDatabaseBusy *>(&e))
        return ERegisterRefused(Reason::Busy, busy->message());
    if (const auto *role = dynamic_cast<const EUserRole *>(&e))
        return ERegisterRefused(Reason::NoRight, role->message());
    const auto *own = dynamic_cast<const Exception *>(&e);
    return ERegisterRefused(Reason::Database, own ? own->message() : QString::fromUtf8(e.what()));
}

} // namespace

void RVX3402DM::showHeld(const QStringList &refusals)
{
    for (const QString &text : refusals)
        m_applications->TZrCore::ShowRefusal(text);
}

qint64 RVX3402DM::registerOne(const QString &path, const std::function<ApplicationData()> &read, bool &detailEmptied,
                              QStringList &heldRefusals)
{
    using Reason = ERegisterRefused::Reason;
    // The entry program's reader and save checks: nothing is touched before they pass.
    const ApplicationData application = read();
    const QString sourceFile = QFileInfo(path).fileName();
    // The keys of attempts that the lost link left undecided: one of them
    // may have committed all the same.
    QList<qint64> undecided;
    for (int attempt = 1;; ++attempt) {
        qint64 key = 0;
        try {
            return saveOne(application, sourceFile, detailEmptied, heldRefusals, key);
        } catch (const ERegisterRefused &e) {
            // The file refused as registered already, under the key of an
            // attempt of its own: that attempt committed, and the file is
            // registered once, under that key.
            if (e.reason() == Reason::Duplicate && !undecided.isEmpty())
                if (const qint64 stored = keyOfDeclaration(application); undecided.contains(stored)) {
                    heldRefusals.clear();
                    return stored;
                }
            if (e.reason() != Reason::Lost)
                throw;
            if (key > 0)
                undecided.append(key);
            if (attempt >= MaxRegisterAttempts)
                throw ERegisterRefused(Reason::Unreachable, e.message());
            // On the primary the cluster has now (after a failover, the new one).
            try {
                m_server->restoreLink();
            } catch (const Exception &lost) {
                throw ERegisterRefused(Reason::Unreachable, lost.message());
            }
        }
    }
}

qint64 RVX3402DM::keyOfDeclaration(const ApplicationData &application)
{
    const qsizetype field = regschema::headerFields().indexOf(QStringLiteral("imp_appl_cust"));
    QSqlQuery q(m_server->database()->database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT app_key FROM rvx_application WHERE imp_appl_cust = ?"));
    q.addBindValue(application.header.value(field));
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

qint64 RVX3402DM::saveOne(const ApplicationData &application, const QString &sourceFile, bool &detailEmptied,
                          QStringList &heldRefusals, qint64 &key)
{
    const Busy busy(this);
    // The cores' refusal boxes wait for the caller (showHeld).
    m_heldRefusals = &heldRefusals;
    const auto release = qScopeGuard([this] { m_heldRefusals = nullptr; });
    try {
        // One transaction from the new key to the commit: TransactSave finds
        // it open and commits it (SQLite: one write to the disk, and two
        // desks on one file never take the same key).
        m_applications->StartTransaction();
        insertApplication(application, sourceFile, detailEmptied);
        key = CurrentKey();
        m_applications->TransactSave();
    } catch (const std::exception &e) {
        m_lineHint = 0;
        ERegisterRefused refused = refusalOf(e);
        // The link went down under the save: nothing was committed, or the
        // commit's outcome is unknown; either way no refusal of the file.
        if (m_server->linkLost())
            refused = ERegisterRefused(ERegisterRefused::Reason::Lost, refused.message());
        try {
            m_applications->Rollback();  // when the save did not get to it
            m_applications->Cancel();
        } catch (const std::exception &) {
            // The refusal is what the user must hear about.
        }
        throw refused;
    }
    return key;
}

void RVX3402DM::insertApplication(const ApplicationData &application, const QString &sourceFile, bool &detailEmptied)
{
    // Appended: the new key is the highest, and the items go in line order.
    TZrQuery *master = m_applications->dataSet();
    m_applications->AppendRecord();
    apprecord::headerToRecord(application, *master);
    master->FieldByName(regschema::kSourceFile)->setValue(sourceFile);
    m_applications->PostRecord();

    // A new application has no items yet: the detail starts empty (and,
    // through a stack of files, holds those registered since).
    if (!detailEmptied) {
        m_items->Close();
        m_items->setSQL({kNoItems});
        m_items->Open();
        detailEmptied = true;
    }
    const apprecord::ItemFields fields(*m_items->dataSet());
    m_lineHint = 1;
    for (const QStringList &cells : application.items) {
        m_items->AppendRecord();
        fields.put(cells);
        m_items->PostRecord();
    }
    m_lineHint = 0;
}

ApplicationData RVX3402DM::CurrentApplication() const
{
    return apprecord::read(*m_applications->dataSet(), *m_items->dataSet());
}

void RVX3402DM::ExportCurrent(const QString &path)
{
    requireOpen();
    // A new application being keyed is written too; a query template is no application.
    if (m_applications->DataMode() == cmQuery
        || (CurrentKey() <= 0 && m_applications->dataSet()->State() != dsInsert))
        throw ENoSuchApplication(msg(Msg::RegisterNoSuchApplication).arg(QString()));
    // The writer replaces the file whole: onto the open database it would
    // leave one data file where the register was.
    if (m_server->DriverName() == QLatin1String("QSQLITE")
        && regfiles::isDatabaseFile(path, m_server->DatabaseName()))
        throw EExportOntoDatabase(msg(Msg::RegisterOntoDatabase).arg(QDir::toNativeSeparators(path)));
    regfile::write(CurrentApplication(), path);
}

void RVX3402DM::ExportApplication(qint64 key, const QString &path)
{
    if (Find({{regschema::kKey, QString::number(key)}}).isEmpty())
        throw ENoSuchApplication(msg(Msg::RegisterNoSuchApplication).arg(key));
    ExportCurrent(path);
}

QStringList RVX3402DM::QueryFields()
{
    return regschema::headerFields() + QStringList{regschema::kKey, regschema::kRegisteredAt, regschema::kSourceFile};
}

QList<qint64> RVX3402DM::Find(const QList<Condition> &conditions)
{
    requireOpen();
    // The window hides query by form from such a user; here it is refused.
    if (!m_user->Role()->Rights().testFlag(urQuery))
        throw EUserRole(msg(Msg::RegisterNoQueryRight));
    const QStringList searchable = QueryFields();
    for (const Condition &c : conditions)
        if (!searchable.contains(c.field))
            throw ERegisterUsage(msg(Msg::RegisterNotSearchable).arg(c.field));
    if (!m_applications->Active()) {
        m_applications->setSQL({kNoApplications});
        m_applications->Open();
    }
    // As the window's navigator: no query by form over an application
    // being keyed with unsaved changes.
    if (isEditState(m_applications->State()) && m_applications->HasChanges())
        throw ERegisterUsage(msg(Msg::RegisterUnsavedChanges));
    m_applications->EnterQuery();
    TZrQuery *q = m_applications->dataSet();
    try {
        for (const Condition &c : conditions)
            q->FieldByName(c.field)->setAsString(c.text);
    } catch (const EConvertError &e) {
        m_applications->CancelQuery();
        m_applications->Cancel();
        throw ERegisterUsage(e.message());
    }
    // The window's tail lines: its QueryParam, then an empty line.
    m_applications->ExecuteQuery(QStringList{QueryOrder(), QString()});

    // Read without moving: the detail follows the first one only.
    while (!q->AllFetched() && q->GetNextPacket() > 0) {
    }
    const Field *key = q->FieldByName(regschema::kKey);
    QList<qint64> keys;
    for (int i = 0; i < q->RecordCount(); ++i)
        keys.append(q->RecordFieldValue(i, key).toLongLong());
    return keys;
}
