#include "register/DatabaseTarget.h"

#include "baseform/ServerBroker.h"
#include "data/ObjectBroker.h"
#include "data/sql/Connection.h"
#include "resources/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QString kSection = QStringLiteral("RVX3402");
const QString kDefaultDatabase = QStringLiteral("rvx3402");
const QString kNodesBroker = QStringLiteral("DatabaseNodes");

bool isPostgresScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

// The text goes into the message as it is, so callers pass it through withoutPassword first.
[[noreturn]] void refuse(const QString &text, Msg reason)
{
    throw EDatabaseTarget(msg(Msg::RegisterBadAddress).arg(text, msg(reason)));
}

// A URI cut at its delimiters, as typed (nothing decoded yet):
// scheme://[userinfo@]hosts[/path][?query][#fragment].
struct UriParts {
    QString scheme;
    QString userInfo;
    bool hasUserInfo = false;
    QString hosts;
    QString path;
    QString query;
    QString fragment;
    bool hasFragment = false;
};

UriParts split(const QString &text)
{
    UriParts u;
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    u.scheme = text.left(schemeEnd);
    const QString rest = text.mid(schemeEnd + 3);
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype cut = rest.indexOf(authorityEnd);
    const QString authority = cut < 0 ? rest : rest.left(cut);
    QString tail = cut < 0 ? QString() : rest.mid(cut);
    // The last "@": a password may hold one, a host never does.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    u.hasUserInfo = at >= 0;
    u.userInfo = authority.left(std::max<qsizetype>(at, 0));
    u.hosts = authority.mid(at + 1);
    if (const qsizetype hash = tail.indexOf(QLatin1Char('#')); hash >= 0) {
        u.hasFragment = true;
        u.fragment = tail.mid(hash + 1);
        tail.truncate(hash);
    }
    if (const qsizetype question = tail.indexOf(QLatin1Char('?')); question >= 0) {
        u.query = tail.mid(question + 1);
        tail.truncate(question);
    }
    u.path = tail;
    return u;
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The query's items as typed, "key=value" each.
QStringList queryItems(const QString &query)
{
    return query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
}

QString itemKey(const QString &item)
{
    return decoded(item.section(QLatin1Char('='), 0, 0));
}

// A query option that holds a secret: the password, and libpq's sslpassword.
bool isSecret(const QString &key)
{
    return key.endsWith(QLatin1String("password"));
}

// The URI as given, but with any password left out (of the user part and
// of the query).
QString withoutPassword(const QString &text)
{
    if (!text.contains(QLatin1String("://"))) {
        static const QRegularExpression queryPassword(QStringLiteral("[?&][a-z]*password=[^&#]*"));
        QString shown = text;
        return shown.remove(queryPassword);
    }
    const UriParts u = split(text);
    QString shown = u.scheme + QStringLiteral("://");
    if (u.hasUserInfo)
        shown += u.userInfo.section(QLatin1Char(':'), 0, 0) + QLatin1Char('@');
    shown += u.hosts + u.path;
    QStringList kept;
    for (const QString &item : queryItems(u.query))
        if (!isSecret(itemKey(item)))
            kept.append(item);
    if (!kept.isEmpty())
        shown += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    if (u.hasFragment)
        shown += QLatin1Char('#') + u.fragment;
    return shown;
}

// "host:port" as a broker entry and the messages name a node.
QString address(const QString &host, int port)
{
    const QString h = host.isEmpty() ? QStringLiteral("localhost") : host;
    return (h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : h) + QLatin1Char(':')
           + QString::number(port);
}

struct Node {
    QString host;
    int port = Connection::DefaultPostgresPort;
};

// One entry of the host list: host, host:port, [v6] or [v6]:port, the host
// percent-decoded. A port that is no number of 1 to 65535 is named as such.
Node parseNode(const QString &entry, const QString &shown, bool alone)
{
    Node node;
    QString portText;
    bool hasPort = false;
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0)
            refuse(shown, Msg::RegisterMalformedUri);
        node.host = decoded(entry.mid(1, close - 1));
        const QString rest = entry.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            refuse(shown, Msg::RegisterMalformedUri);
        hasPort = !rest.isEmpty();
        portText = rest.mid(1);
        if (!node.host.contains(QLatin1Char(':')))
            refuse(shown, Msg::RegisterMalformedUri);  // brackets are for IPv6 only
    } else {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        hasPort = colon >= 0;
        node.host = decoded(colon < 0 ? entry : entry.left(colon));
        portText = colon < 0 ? QString() : entry.mid(colon + 1);
    }
    if (hasPort) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        node.port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
        if (node.port < 1 || node.port > 65535)
            refuse(shown, Msg::RegisterBadPort);
    }
    // Only one host may be left out (libpq's localhost); a list names each.
    if (node.host.isEmpty() && !alone)
        refuse(shown, Msg::RegisterMalformedUri);
    if (!node.host.isEmpty()) {
        QUrl check;
        check.setHost(node.host, QUrl::StrictMode);
        if (!check.isValid() || check.host().isEmpty())
            refuse(shown, Msg::RegisterMalformedUri);
    }
    return node;
}

// What the connection sets by itself: a URI must not change it behind its back.
bool isOwnSetting(const QString &key)
{
    static const QStringList own = {QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),
                                    QStringLiteral("dbname"), QStringLiteral("target_session_attrs"),
                                    QStringLiteral("options"), QStringLiteral("replication"),
                                    QStringLiteral("service")};
    return own.contains(key);
}

// A libpq setting as the driver's options take it: the value quoted (the
// driver turns ";" into a blank, so a value cannot hold one).
QString setting(const QString &key, const QString &value, const QString &shown)
{
    static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_]*$"));
    if (!name.match(key).hasMatch() || value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('\0'))
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw EDatabaseTarget(msg(Msg::RegisterBadAddress).arg(shown, msg(Msg::RegisterBadSetting).arg(key)));
    if (isOwnSetting(key))
        throw EDatabaseTarget(msg(Msg::RegisterBadAddress).arg(shown, msg(Msg::RegisterOwnSetting).arg(key)));
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return key + QStringLiteral("='") + quoted + QLatin1Char('\'');
}

DatabaseTarget parseUri(const QString &text)
{
    const QString shown = withoutPassword(text);
    const UriParts u = split(text);
    if (u.hasFragment)
        refuse(shown, Msg::RegisterMalformedUri);
    DatabaseTarget t;
    t.driver = QStringLiteral("QPSQL");

    const QStringList entries = u.hosts.split(QLatin1Char(','));
    QList<Node> nodes;
    for (const QString &entry : entries)
        nodes.append(parseNode(entry, shown, entries.size() == 1));
    t.host = nodes.first().host;
    t.port = nodes.first().port;
    if (nodes.size() > 1)
        for (const Node &node : std::as_const(nodes))
            t.nodes.append(address(node.host, node.port));

    if (!u.path.isEmpty() && !u.path.startsWith(QLatin1Char('/')))
        refuse(shown, Msg::RegisterMalformedUri);
    t.databaseName = decoded(u.path.mid(1));
    if (t.databaseName.isEmpty())
        refuse(shown, Msg::RegisterNoDatabaseName);

    if (u.hasUserInfo) {
        const qsizetype colon = u.userInfo.indexOf(QLatin1Char(':'));
        t.user = decoded(u.userInfo.left(colon < 0 ? u.userInfo.size() : colon));
        if (colon >= 0)
            t.password = decoded(u.userInfo.mid(colon + 1));
    }
    QStringList settings;
    for (const QString &item : queryItems(u.query)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // A "+" is a blank in a query, as libpq reads it too.
        const QString key = decoded(item.left(eq < 0 ? item.size() : eq));
        QString rawValue = eq < 0 ? QString() : item.mid(eq + 1);
        const QString value = decoded(rawValue.replace(QLatin1Char('+'), QLatin1Char(' ')));
        if (eq < 0)
            throw EDatabaseTarget(msg(Msg::RegisterBadAddress).arg(shown, msg(Msg::RegisterBadSetting).arg(key)));
        if (key == QLatin1String("user"))
            t.user = value;
        else if (key == QLatin1String("password"))
            t.password = value;
        else
            settings.append(setting(key, value, shown));
    }
    t.options = settings.join(QLatin1Char(';'));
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
    // Only a text with a colon can match: a plain path (the usual case at
    // a start) does without compiling the pattern.
    static const QRegularExpression schemeLike(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    if (text.contains(QLatin1Char(':')))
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
    // Missing keys and values of blanks alone both arrive here as empty texts, thanks to
    // trimmed(), and get the defaults.
    if (t.databaseName.isEmpty())
        t.databaseName = kDefaultDatabase;
    if (t.user.isEmpty())
        t.user = loginName();
    return t;
}

DatabaseTarget DatabaseTarget::siteDefault(const QString &programTitle)
{
    const QStringList servers = ReadServerList(programTitle);
    if (servers.isEmpty())
        return embeddedDefault();
    DatabaseTarget t = brokered();
    t.viaBroker = false;
    // Each as the broker takes it: "host" (PostgreSQL's port) or "host:port".
    for (const QString &server : servers) {
        BrokerServer entry;
        entry.ComputerName = server;
        try {
            if (t.nodes.isEmpty()) {
                t.host = entry.host();
                t.port = entry.port(Connection::DefaultPostgresPort);
            } else {
                entry.host();  // a malformed entry is named now, not at the connect
            }
        } catch (const Exception &e) {
            throw EDatabaseTarget(msg(Msg::RegisterCannotOpen).arg(ServerListPath(), e.message()));
        }
        t.nodes.append(entry.address(Connection::DefaultPostgresPort));
    }
    return t;
}

QString DatabaseTarget::displayText() const
{
    if (!isPostgres())
        return QDir::toNativeSeparators(databaseName);
    const QString address = viaBroker ? QStringLiteral("*")
                            : !nodes.isEmpty() ? nodes.join(QLatin1Char(','))
                                               : hostText() + QLatin1Char(':') + QString::number(port);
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
    connection.setExtraOptions(options);
    connection.setReadOnly(readOnly);
    if (viaBroker)
        return;  // the broker the base form set keeps choosing the server
    if (!nodes.isEmpty()) {
        // The cluster's nodes, the broker's entries: the connection opens one
        // libpq connection over them, the primary for what may write.
        auto *broker = dynamic_cast<ObjectBroker *>(connection.findComponent(kNodesBroker));
        if (!broker) {
            broker = new ObjectBroker(&connection);
            broker->setName(kNodesBroker);
        }
        broker->setLoadBalanced(true);  // spreads what only reads
        broker->Servers().clear();
        for (const QString &node : nodes)
            broker->addServer(node).Enabled = true;
        connection.setObjectBroker(broker);
        connection.setUseBroker(true);
        connection.setComputerName(QString());
        return;
    }
    connection.setUseBroker(false);
    connection.setComputerName(hostText() + QLatin1Char(':') + QString::number(port));
    connection.setPort(port);
}

QString loginName()
{
#ifdef Q_OS_UNIX
    // This is the account of the effective user id. The entry lies in storage that later calls may
    // overwrite, so the name is copied at once; an id without an entry falls back to the
    // environment.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
