#include "datacore/Zt3USER.h"

#include "platform/Cp950.h"
#include "resources/Messages.h"

#include <QSettings>

namespace {

constexpr qsizetype kKeyLength = 37;

bool isWellFormedKey(QByteArrayView key)
{
    if (key.size() != kKeyLength)
        return false;
    for (char c : key)
        if (c < 'a' || c > 'z')
            return false;
    return true;
}

// The messages name the setting, never its value.
[[noreturn]] void missingKey()
{
    throw EPasswordKeyError(msg(Msg::PasswordKeyMissing));
}

[[noreturn]] void malformedKey()
{
    throw EPasswordKeyError(msg(Msg::PasswordKeyMalformed));
}

} // namespace

// --- role

void TUSERRole::AddNotify(TUSERRoleNotify *notify)
{
    if (!notify)
        return;
    if (!m_notifies.contains(notify))
        m_notifies.append(notify);
    if (notify->OnChange)
        notify->OnChange(this);
}

void TUSERRole::RemoveNotify(TUSERRoleNotify *notify)
{
    m_notifies.removeOne(notify);
}

void TUSERRole::NotifyAll()
{
    // A handler may register or remove listeners (a core letting its user
    // go); one removed meanwhile may already be gone and is not reached.
    const QList<TUSERRoleNotify *> notifies = m_notifies;
    for (TUSERRoleNotify *notify : notifies)
        if (m_notifies.contains(notify) && notify->OnChange)
            notify->OnChange(this);
}

// --- user

TCustomUSER::TCustomUSER(Component *owner)
    : QObject(nullptr), Component(this, owner), m_role(std::make_unique<TUSERRole>())
{
}

TCustomUSER::~TCustomUSER()
{
    Destroying();
    m_role.reset();
}

void TCustomUSER::setPassword(const QString &password)
{
    // Only a-z: the byte length stays and a peer that upper-cases the same
    // way gets the same bytes to mask.
    QString upper = password;
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    m_password = upper;
}

void TCustomUSER::RightsChanged()
{
    if (m_role)
        m_role->NotifyAll();
}

QByteArray TCustomUSER::MaskPassword(const QString &Text)
{
    const QByteArray key = PasswordKeyText();
    if (!cp950::canEncode(Text))  // the encoder's own message would quote the character
        throw EEncodingError(msg(Msg::PasswordNotCp950));
    return MaskBytes(cp950::encode(Text), key);
}

QByteArray TCustomUSER::PasswordKeyText()
{
    const QSettings settings(QSettings::SystemScope, QStringLiteral("Zantor"));
    const QVariant value = settings.value(QStringLiteral("PasswordKeyText"));
    if (settings.status() != QSettings::NoError || !value.isValid())
        missingKey();
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        malformedKey();  // a list or another type
    const QString text = value.toString();
    if (text.isEmpty())
        missingKey();
    const QByteArray key = text.toLatin1();
    if (text.size() != kKeyLength || !isWellFormedKey(key))
        malformedKey();
    return key;
}

QByteArray TCustomUSER::MaskBytes(const QByteArray &bytes, const QByteArray &key)
{
    if (!isWellFormedKey(key))
        malformedKey();
    const qsizetype length = bytes.size();
    QByteArray result(length, Qt::Uninitialized);
    if (length == 0)
        return result;
    // Key positions are 1-based, as the format is written down for peers.
    qsizetype k = 3 * length;
    for (qsizetype i = 0; i < length; ++i) {
        if (++k > kKeyLength)
            k = 1;
        result[i] = char(bytes.at(i) ^ key.at(k - 1));
    }
    return result;
}
