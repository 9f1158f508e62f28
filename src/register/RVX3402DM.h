// The application register's data module: everything the register window
// (RVX3402) and rvxtool's register, export, find and init work through,
// without a window (QtCore and QtSql only).
//
// Components, owned by the module and named as a form's designer would:
//   RemoteServer     TZMIDASConnection serving the provider "RVX3402" on the
//                    register's database (SQLite or PostgreSQL). The base
//                    form's server-list set-up may re-point it at its broker:
//                    create the module with the application object
//                    (ApplicationComponent) as owner before the first base form.
//   USER             TCustomUSER: the user's rights, read from rvx_user
//                    (SQLite) or the role's privileges (PostgreSQL).
//   coreApplication  TZrCore of the applications (master); its dataset's
//                    fields are the header fields under their names in the
//                    data file, app_key, registered_at and source_file.
//   coreItem         TZrCore of the goods items (detail: Master
//                    coreApplication, MasterFields / LinkFields "app_key"),
//                    kept on the items of the master's current record.
// Both cores have USER as USERMan. Their data sources (dataSource()) are
// what data-aware controls and the navigator bind to.
//
// The module keeps the detail in step: whenever the master's current
// application changes (a move, a query, a save), coreItem is re-synchronised
// (ResyncLink, items by line_no). While the items hold unsaved changes the
// master refuses to move (EUnsavedItems) and its HasChanges is true, so the
// navigator's OK saves both (details first, one transaction) and the close
// question asks. A new application gets its key at once; a new item its
// application's key and the next line number.
//
// Query by form: the module attaches one query link per searchable field
// to coreApplication, so the core's query by form, run by the window's
// navigator (with QueryParam = QueryOrder) or by Find(), builds the SQL with
// TSQLScript::BuildCondition: text fields a prefix match (LIKE 'text%',
// where % and _ keep their wildcard meaning and a backslash is just a
// character, also on PostgreSQL), app_key with "=".
//
// GUI thread only. Failures are exceptions; what a user caused carries the
// text the user reads.
#pragma once

#include "datacore/Zt3HRCore.h"
#include "datacore/sql/Zt3RemoteServer.h"
#include "datacore/Zt3USER.h"
#include "platform/Component.h"
#include "register/DatabaseTarget.h"
#include "register/RegisterErrors.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TApplicationCore;
class TRegisterCore;

class RVX3402DM : public QObject, public Component {
    Q_OBJECT
public:
    static inline const QString ProviderName = QStringLiteral("RVX3402");
    // Saves of one file that a lost link may end before it is given up.
    static constexpr int MaxRegisterAttempts = 5;

    // `owner`: ApplicationComponent::instance() in a program whose base
    // form may set up the broker; any other owner (or none) otherwise.
    explicit RVX3402DM(Component *owner = nullptr);
    ~RVX3402DM() override;

    TZMIDASConnection *RemoteServer() const { return m_server; }
    TCustomUSER *USER() const { return m_user; }
    TZrCore *coreApplication() const;
    TZrCore *coreItem() const { return m_items; }

    // --- the database and the user ------------------------------------------

    // Closes the cores, points RemoteServer at `target` and connects
    // (EUnsavedItems while the cores hold unsaved changes). An
    // SQLite file (and its folder) is created with the tables when missing;
    // a PostgreSQL database must have them (rvxtool init), else
    // EDatabaseTarget names the command. Any failure: EDatabaseTarget
    // with the reason (never the password); the module stays closed.
    // A PostgreSQL login that wants a password libpq does not have, or
    // refused the one given: ERegisterLogin (an EDatabaseTarget), for the
    // caller to ask for one and open again.
    void OpenDatabase(const DatabaseTarget &target);
    // Creates the tables that are missing (idempotent); connects first.
    static void InitDatabase(const DatabaseTarget &target);

    // Reads the user's rights into USER and tells the cores and navigators.
    // SQLite: the rights of `login` (ID = login) from rvx_user: the table's
    // rights for a listed user, query only for one not listed, all four
    // while the table is empty (the window passes the login name).
    // PostgreSQL: the role the connection logged in as (ID = that role,
    // `login` is not used) with the rights its privileges give
    // (RegisterUsers.h), so the buttons and the client queries allow what
    // the server will. Call after OpenDatabase. The rights are read on the
    // connection as it is (the primary of a cluster unless the target was
    // readOnly); for one who may only query (no add, modify or delete), a
    // cluster's connection that may write is then opened again ReadOnly (a
    // standby when one answers), while the cores are still closed.
    void LoadUser(const QString &login);
    // Adds the user or sets its rights (rvxtool user); returns the logins
    // set, in order. SQLite: only a user with all four rights may
    // (EUserRole otherwise): the user LoadUser read. While the table is
    // empty that user is added first with all four rights, so that someone
    // can still manage the users afterwards. A password is refused
    // (ERegisterUsage). PostgreSQL: makes the login role when missing (with
    // `password` when given), grants the group roles of `rights` and
    // revokes the others; the server decides who may (ERoleAdmin).
    QStringList SetUserRights(const QString &login, TUserRights rights, const QString &password = {});
    // The rights `login` has: by the table's rule, or its role's privileges.
    TUserRights RightsOf(const QString &login) const;

    // --- browsing --------------------------------------------------------------

    // Opens coreApplication on every application in key order (and the
    // items of the first). EUnsavedItems while the cores hold unsaved changes.
    void OpenAll();
    // The text the navigator adds after the query-by-form conditions
    // (its QueryParam): the key order.
    static QString QueryOrder();
    // The master's current application key, 0 when there is none.
    qint64 CurrentKey() const;

    // --- register, export, find ------------------------------------------------

    // Registers one application data file: read with the entry program's
    // reader, checked with its save checks, inserted through coreApplication
    // and coreItem and saved in one transaction. Returns the new key; the
    // new application is the master's current record afterwards. Refused
    // (ERegisterRefused with its reason; nothing stored, the cores as before): a file that
    // is not Big5 text, a format error, a save-check fault, an application
    // whose import declaration is registered, a user without the add
    // right. EUnsavedItems/ERegisterRefused while the cores hold unsaved
    // changes. Opens coreApplication when it is closed.
    qint64 RegisterFile(const QString &path);

    // What became of one file of a stack: its key, or why it was refused
    // (ERegisterRefused's message and shownInBox).
    struct RegisterResult {
        QString path;
        qint64 key = 0;  // 0: refused
        QString reason;
        bool shownInBox = false;
        bool busy = false;  // another writer held the database past the wait
        bool unreachable = false;  // no primary answered in time: the file's outcome may be unknown
    };
    using RegisterProgress = std::function<void(int done, int total, const QString &path)>;
    // RegisterFile for each file in turn, each in its own transaction, a
    // refusal of one not stopping the others; quicker than one call a file,
    // as the detail is read again once at the end only, and the next files
    // are read and checked on a thread of Qt's pool while this one is
    // saved (whose commit mostly waits for the disk). `progress` hears
    // (i, total, path) before file i and (total, total, "") at the end.
    // Throws only what RegisterFile throws before it reads a file (unsaved
    // changes, no database). `decided` (may be empty) hears each file's
    // result as soon as it is stored or refused. A file refused because
    // the database stayed busy or out of reach ends the stack: the files
    // after it are not tried and have no result.
    // A failover under a file is no refusal of it: a file whose save lost
    // the link (before its COMMIT, or with the COMMIT's answer lost and the
    // connection's lookup undecided) is saved again on the primary the
    // cluster has then; refused there as registered already under the key
    // of that earlier attempt, it is registered under that key (the attempt
    // committed). So each file is registered once whenever the primary dies.
    QList<RegisterResult> RegisterFiles(const QStringList &paths, const RegisterProgress &progress = {},
                                        const std::function<void(const RegisterResult &)> &decided = {});

    // Writes the current application (what the cores hold now, unsaved
    // changes included) with the entry program's writer, after its save
    // checks (ERegisterRefused with the check's message). EInOutError when
    // the file cannot be written; an existing file is replaced whole.
    // EExportOntoDatabase, nothing written, for the open SQLite database
    // file or its journal, write-ahead log or shared-memory file.
    void ExportCurrent(const QString &path);
    // Makes application `key` current (a query by form on app_key) and
    // exports it. ENoSuchApplication when there is none.
    void ExportApplication(qint64 key, const QString &path);
    // The current application as the data file would hold it (what the
    // cores hold now); regfile::toForm puts it into an entry form.
    ApplicationData CurrentApplication() const;
    // The entry program's save checks on the current application (what
    // the cores hold now): the first fault, a cell's row being the item's
    // record in coreItem (RecNo). coreApplication's save refuses what they
    // refuse (ESaveCheck, nothing stored, the change kept), except a query
    // template and the module's own registering, which checked the file.
    std::optional<validation::Fault> CheckCurrent() const;

    // One query-by-form condition: a field's name (header fields by their
    // names in the data file; app_key, registered_at, source_file) and the
    // text as typed.
    struct Condition {
        QString field;
        QString text;
    };
    // The searchable fields, in the order of the data file, then app_key,
    // registered_at, source_file.
    static QStringList QueryFields();
    // Query by form without a window, on coreApplication's own operations
    // as the window's navigator runs them (EnterQuery, the template's
    // fields, ExecuteQuery with QueryOrder): the keys found, in key order;
    // the master holds the result afterwards. ERegisterUsage for a field
    // that is not searchable, a text the field cannot take (app_key not a
    // whole number) or an application being keyed with unsaved changes;
    // EUserRole for a user without the query right.
    QList<qint64> Find(const QList<Condition> &conditions);

Q_SIGNALS:
    // The items started or ended an edit, or their records changed: the
    // master's HasChanges may have changed with them. A navigator bound to
    // coreApplication refreshes on its own dataset only; connect this to
    // its UpdateButtons().
    void itemsChanged();

private:
    friend class TApplicationCore;
    friend class TRegisterCore;
    class Busy;
    class Follower;
    class ItemWatcher;
    class QueryLink;

    // PostgreSQL: the rights are the roles' privileges, not rvx_user.
    bool rightsInDatabase() const;
    // After a save or delete the server refused for want of a privilege:
    // the rights are read again, so the navigator shows what it allows now.
    void rereadRights(const EApplyFailed &failed);
    void configureCores();
    void closeAll();
    void followMaster();
    void postMaster();
    bool itemsHoldChanges() const;
    void requireOpen() const;
    void refuseUnsaved() const;
    qint64 nextKey();
    int nextLineNo();
    void prepareRegister();
    // `heldRefusals` gathers the cores' refusal boxes of the file, for
    // showHeld once the refused file is off the screen.
    // Saves the application read from `path` (`read` gives it, or raises
    // the reader's refusal).
    qint64 registerOne(const QString &path, const std::function<ApplicationData()> &read, bool &detailEmptied,
                       QStringList &heldRefusals);
    // One attempt; `key` the key it gave the application (0 before it got one).
    qint64 saveOne(const ApplicationData &application, const QString &sourceFile, bool &detailEmptied,
                   QStringList &heldRefusals, qint64 &key);
    // The key under which the application's import declaration is stored, 0 for none.
    qint64 keyOfDeclaration(const ApplicationData &application);
    void showHeld(const QStringList &refusals);
    void insertApplication(const ApplicationData &application, const QString &sourceFile, bool &detailEmptied);

    TZMIDASConnection *m_server = nullptr;  // owned (component)
    TCustomUSER *m_user = nullptr;          // owned
    TApplicationCore *m_applications = nullptr;  // owned
    TZrCore *m_items = nullptr;             // owned
    std::unique_ptr<Follower> m_follower;
    std::unique_ptr<ItemWatcher> m_itemWatcher;
    std::unique_ptr<regschema::KeyCounter> m_keys;  // on the connection while connected
    QList<QueryLink *> m_queryLinks;        // owned
    QString m_databaseText;                 // the database opened, as displayText() gives it
    qint64 m_syncedKey = -1;                // the master key coreItem shows
    int m_busy = 0;                         // Busy scopes open: no following
    int m_lineHint = 0;                     // the next item's line while registering
    QStringList *m_heldRefusals = nullptr;  // while registering: the boxes held back
};
