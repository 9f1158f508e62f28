#include "register/DatabaseTarget.h"

#include "baseform/ServerBroker.h"
#include "data/sql/Connection.h"
#include "resources/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QString kSection = QStringLiteral("RVX3402");
const QString kDefaultDatabase = QStringLiteral("rvx3402");

bool isPostgresScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refuse(const QString &text, Msg reason)
{
    throw EDatabaseTarget(msg(Msg::RegisterBadAddress).arg(text, msg(reason)));
}

// The URI as given, but with any password left out.
QString withoutPassword(const QString &text)
{
    QUrl url(text);
    url.setPassword(QString());
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        url.setQuery(query);
    }
    return url.toString();
}

// The port as written in the authority, before QUrl (which calls a URI with
// a bad port invalid and says no more): a port that is no number of 1 to
// 65535 is named as such.
void refuseBadPort(const QString &text)
{
    static const QRegularExpression authority(
        QStringLiteral("^[^:]+://(?:[^@/?#]*@)?(?:\\[[^\\]/?#]*\\]|[^:/?#]*)(?::([^/?#]*))?"));
    const QRegularExpressionMatch m = authority.match(text);
    if (!m.hasMatch() || !m.hasCaptured(1))
        return;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString port = m.captured(1);
    if (digits.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= 65535)
        return;
    // Named as typed (QUrl would drop the port it cannot read), without the password.
    static const QRegularExpression userPassword(QStringLiteral("^([^:]+://[^:@/?#]*):[^@/?#]*@"));
    static const QRegularExpression queryPassword(QStringLiteral("[?&]password=[^&#]*"));
    QString shown = text;
    shown.replace(userPassword, QStringLiteral("\\1@"));
    shown.remove(queryPassword);
    refuse(shown, Msg::RegisterBadPort);
}

DatabaseTarget parseUri(const QString &text)
{
    refuseBadPort(text);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        refuse(withoutPassword(text), Msg::RegisterMalformedUri);
    DatabaseTarget t;
    t.driver = QStringLiteral("QPSQL");
    t.host = url.host();
    t.port = url.port(Connection::DefaultPostgresPort);
    if (t.port <= 0 || t.port > 65535)
        refuse(withoutPassword(text), Msg::RegisterBadPort);
    t.databaseName = url.path(QUrl::FullyDecoded);
    if (t.databaseName.startsWith(QLatin1Char('/')))
        t.databaseName.remove(0, 1);
    if (t.databaseName.isEmpty())
        refuse(withoutPassword(text), Msg::RegisterNoDatabaseName);
    const QUrlQuery query(url);
    t.user = query.hasQueryItem(QStringLiteral("user")) ? query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded)
                                                         : url.userName(QUrl::FullyDecoded);
    t.password = query.hasQueryItem(QStringLiteral("password"))
                     ? query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)
                     : url.password(QUrl::FullyDecoded);
    return t;
}

} // namespace

DatabaseTarget DatabaseTarget::parse(const QString &text)
{
    if (text.isEmpty())
        return embeddedDefault();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        if (!isPostgresScheme(text.left(scheme)))
            refuse(withoutPassword(text), Msg::RegisterUnknownScheme);
        return parseUri(text);
    }
    // A URI mistyped ("postgresql:/h/db", "postgresql//h/db") must not
    // become a new local file: a scheme before a colon, or a first part
    // that is the scheme's name, is refused as a URI. A drive letter is no scheme.
    static const QRegularExpression schemeLike(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    if (const QRegularExpressionMatch m = schemeLike.match(text); m.hasMatch())
        refuse(withoutPassword(text),
               isPostgresScheme(m.captured(1)) ? Msg::RegisterMalformedUri : Msg::RegisterUnknownScheme);
    if (isPostgresScheme(text.section(QLatin1Char('/'), 0, 0)))
        refuse(text, Msg::RegisterMalformedUri);
    // A new SQLite file only under a database's name; any file that exists is opened.
    const QFileInfo file(text);
    if (!file.exists() && !file.fileName().endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive)
        && !file.fileName().endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        refuse(text, Msg::RegisterNotSqliteName);
    DatabaseTarget t;
    t.databaseName = file.absoluteFilePath();
    return t;
}

QString DatabaseTarget::defaultSqlitePath()
{
    // Not AppDataLocation: the application name follows the program title
    // the launcher gives, and rvxtool has its own; the window and the tool
    // must find the same file. The family's folder, as the action log's.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Zantor/RVX3402/register.sqlite"));
}

DatabaseTarget DatabaseTarget::embeddedDefault()
{
    DatabaseTarget t;
    t.databaseName = defaultSqlitePath();
    return t;
}

DatabaseTarget DatabaseTarget::brokered()
{
    DatabaseTarget t;
    t.driver = QStringLiteral("QPSQL");
    t.viaBroker = true;
    QSettings file(ServerListPath(), QSettings::IniFormat);
    file.beginGroup(kSection);
    t.databaseName = file.value(QStringLiteral("database")).toString().trimmed();
    t.user = file.value(QStringLiteral("user")).toString().trimmed();
    if (t.databaseName.isEmpty())
        t.databaseName = kDefaultDatabase;
    if (t.user.isEmpty())
        t.user = loginName();
    return t;
}

QString DatabaseTarget::displayText() const
{
    if (!isPostgres())
        return QDir::toNativeSeparators(databaseName);
    const QString address = viaBroker ? QStringLiteral("*") : hostText() + QLatin1Char(':') + QString::number(port);
    return QStringLiteral("postgresql://") + (user.isEmpty() ? QString() : user + QLatin1Char('@')) + address
           + QLatin1Char('/') + databaseName;
}

QString DatabaseTarget::hostText() const
{
    if (host.isEmpty())
        return QStringLiteral("localhost");
    // An IPv6 address keeps its brackets, so that the port stays apart from it.
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

void DatabaseTarget::configure(Connection &connection) const
{
    connection.setDriverName(driver);
    connection.setDatabaseName(databaseName);
    connection.setUserName(user);
    connection.setPassword(password);
    if (viaBroker)
        return;  // the broker the base form set keeps choosing the server
    connection.setUseBroker(false);
    connection.setComputerName(hostText() + QLatin1Char(':') + QString::number(port));
    connection.setPort(port);
}

QString loginName()
{
#ifdef Q_OS_UNIX
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
