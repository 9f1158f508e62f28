// Users and roles: the signed-on user of a form (TCustomUSER) with the
// settings of a user table, and its role (TUSERRole) holding the rights
// that cores, client queries and navigators follow. A change of the rights
// reaches every registered TUSERRoleNotify. GUI thread only.
//
// MaskPassword is an exchange format, not protection: it XORs the bytes
// with a key that every peer shares, so anyone who has the key (or one
// password and its mask) can undo it. Treat a mask like the password
// itself: never log it, show it or put it into a message.
#pragma once

#include "platform/Component.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DataSet;
class TUSERRole;

// Raised when the user's rights refuse an operation.
RVX_DECLARE_EXCEPTION(EUserRole, Exception)
// Raised by MaskPassword when the site's password key is missing or malformed.
RVX_DECLARE_EXCEPTION(EPasswordKeyError, Exception)

// The rights, held in one byte with these bit values.
enum TUserRight : quint8 { urAdd = 1, urModify = 2, urDelete = 4, urQuery = 8 };
Q_DECLARE_FLAGS(TUserRights, TUserRight)
Q_DECLARE_OPERATORS_FOR_FLAGS(TUserRights)
inline constexpr TUserRights AllUserRights = TUserRights(urAdd | urModify | urDelete | urQuery);

// Events: fired only when assigned.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TUserDataEvent = std::function<void(QObject *Sender, DataSet *DataSet)>;
using TRoleChangeEvent = std::function<void(TUSERRole *Sender)>;

// One listener to a role's changes; fired with the role as Sender. Never
// owned by the role: whoever registers it removes it (RemoveNotify) before
// destroying it.
class TUSERRoleNotify {
public:
    TRoleChangeEvent OnChange;
};

class TUSERRole {
public:
    TUSERRole() = default;
    TUSERRole(const TUSERRole &) = delete;
    TUSERRole &operator=(const TUSERRole &) = delete;

    // Registered listeners in registration order, without duplicates.
    const QList<TUSERRoleNotify *> &Notifies() const { return m_notifies; }
    // All four rights on a new role. Writing them tells nobody: a caller
    // that wants cores and navigators to follow calls the user's RightsChanged.
    TUserRights Rights() const { return m_rights; }
    void setRights(TUserRights rights) { m_rights = rights; }

    // Registers the listener unless it is already there, then fires its
    // OnChange once either way. Nothing for none.
    void AddNotify(TUSERRoleNotify *notify);
    // Nothing when the listener is not registered.
    void RemoveNotify(TUSERRoleNotify *notify);
    // Fires every registered listener that has a handler, in registration
    // order. A listener removed by an earlier handler is not reached.
    void NotifyAll();

private:
    QList<TUSERRoleNotify *> m_notifies;
    TUserRights m_rights = AllUserRights;
};

class TCustomUSER : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
    Q_PROPERTY(QString ID_FIELD READ ID_FIELD WRITE setID_FIELD)
    Q_PROPERTY(QString PASSWORD_FIELD READ PASSWORD_FIELD WRITE setPASSWORD_FIELD)
    Q_PROPERTY(QString ID READ ID WRITE setID)
    // A run-time value: never written into a form file.
    Q_PROPERTY(QString Password READ Password WRITE setPassword STORED false)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE setLoginPrompt)
    Q_PROPERTY(bool ErrorHalt READ ErrorHalt WRITE setErrorHalt)
    Q_PROPERTY(TNotifyEvent OnLogon READ OnLogon WRITE setOnLogon)
    Q_PROPERTY(TNotifyEvent OnLogonSuccess READ OnLogonSuccess WRITE setOnLogonSuccess)
    Q_PROPERTY(TUserDataEvent OnUserData READ OnUserData WRITE setOnUserData)

public:
    explicit TCustomUSER(Component *owner = nullptr);
    ~TCustomUSER() override;

    QString TableName() const { return m_tableName; }
    void setTableName(const QString &name) { m_tableName = name; }
    QString ID_FIELD() const { return m_idField; }
    void setID_FIELD(const QString &name) { m_idField = name; }
    QString PASSWORD_FIELD() const { return m_passwordField; }
    void setPASSWORD_FIELD(const QString &name) { m_passwordField = name; }
    QString ID() const { return m_id; }
    void setID(const QString &id) { m_id = id; }
    // Stored with the letters a-z in capitals; every other character as written.
    QString Password() const { return m_password; }
    void setPassword(const QString &password);
    bool LoginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    bool ErrorHalt() const { return m_errorHalt; }
    void setErrorHalt(bool on) { m_errorHalt = on; }

    const TNotifyEvent &OnLogon() const { return m_onLogon; }
    void setOnLogon(TNotifyEvent handler) { m_onLogon = std::move(handler); }
    const TNotifyEvent &OnLogonSuccess() const { return m_onLogonSuccess; }
    void setOnLogonSuccess(TNotifyEvent handler) { m_onLogonSuccess = std::move(handler); }
    const TUserDataEvent &OnUserData() const { return m_onUserData; }
    void setOnUserData(TUserDataEvent handler) { m_onUserData = std::move(handler); }

    // Owned; lives as long as the user. None only while the user is being
    // destroyed, when those it told of its removal may still ask.
    TUSERRole *Role() const { return m_role.get(); }

    // Tells the role's listeners that the rights changed.
    virtual void RightsChanged();

    // The CP950 bytes of the text, each XORed with a letter of the site's
    // password key: for L bytes the key positions (1 to 37) start at 3L+1,
    // or at 1 when that is past 37, and wrap from 37 to 1. The result has
    // L bytes and may hold any byte value, zero included. Raises
    // EPasswordKeyError when the key is missing or malformed (also for the
    // empty text) and EEncodingError for text that CP950 cannot hold.
    virtual QByteArray MaskPassword(const QString &Text);

    // The site's password key: the system settings' value "PasswordKeyText"
    // (organisation "Zantor", where the input-method setting lives), which
    // must be exactly 37 lowercase ASCII letters and the same for every
    // program that exchanges masks. Read on every call, never written.
    static QByteArray PasswordKeyText();
    // MaskPassword's algorithm on bytes with a given key (37 letters).
    static QByteArray MaskBytes(const QByteArray &bytes, const QByteArray &key);

private:
    QString m_tableName;
    QString m_idField;
    QString m_passwordField;
    QString m_id;
    QString m_password;
    bool m_loginPrompt = false;
    bool m_errorHalt = true;
    TNotifyEvent m_onLogon;
    TNotifyEvent m_onLogonSuccess;
    TUserDataEvent m_onUserData;
    std::unique_ptr<TUSERRole> m_role;
};
