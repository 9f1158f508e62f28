#include "baseform/ServerBroker.h"

#include "platform/ApplicationComponent.h"
#include "data/BrokerClient.h"
#include "data/ObjectBroker.h"

#include <QDir>
#include <QHash>
#include <QSettings>

namespace {

const QString ServerListFileName = QStringLiteral("QVDACFG.ini");
const QString KeyPrefix = QStringLiteral("apserver");

QString systemConfigFolder()
{
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariable("SystemRoot", qEnvironmentVariable("windir"));
    // windir counts only when SystemRoot is not set; the fixed folder stands in when the result is
    // empty.
    return windows.isEmpty() ? QStringLiteral("C:/Windows") : QDir::fromNativeSeparators(windows);
#else
    return QStringLiteral("/etc");
#endif
}

// The section's values by key name in lower case.
QHash<QString, QString> readSection(const QString &path, const QString &section)
{
    QHash<QString, QString> values;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return values;
    // An exact match first, then one that differs in letter case only.
    const QStringList groups = file.childGroups();
    QString group;
    if (groups.contains(section))
        group = section;
    else
        for (const QString &g : groups)
            if (g.compare(section, Qt::CaseInsensitive) == 0) {
                group = g;
                break;
            }
    if (group.isEmpty())
        return values;
    file.beginGroup(group);
    const QStringList keys = file.childKeys();
    for (const QString &key : keys) {
        const QString lower = key.toLower();
        // If the list holds both APSERVER1 and apserver1, the second is kept whatever their order;
        // of two spellings that both have capitals, the earlier one stays.
        if (values.contains(lower) && key != lower)
            continue;  // the key as written in lower case wins
        // A value with commas reads as a list; it is one text here.
        values.insert(lower, file.value(key).toStringList().join(QLatin1Char(',')));
    }
    return values;
}

// The remote core, the client query and the multi-tier connection each
// know their own rule; every other component is left alone.
void repoint(Component *component, ObjectBroker *broker)
{
    if (auto *client = dynamic_cast<BrokerClient *>(component))
        client->RepointAtBroker(broker);
}

} // namespace

QString ServerListPath()
{
    QString folder = qEnvironmentVariable("RVX_CONFIG_DIR");
    if (folder.isEmpty())
        folder = systemConfigFolder();
    return QDir(folder).filePath(ServerListFileName);
}

QString ServerListSection(const QString &programTitle)
{
    return programTitle.startsWith(QLatin1Char('*')) ? QStringLiteral("TESTAPServer") : QStringLiteral("APServer");
}

QStringList ReadServerList(const QString &programTitle)
{
    const QHash<QString, QString> values = readSection(ServerListPath(), ServerListSection(programTitle));
    QStringList servers;
    // A gap does not end the loop: with only apserver1 and apserver3 filled, the result is those
    // two values in that order. The lookup relies on KeyPrefix being lower case, like the hash
    // keys.
    for (int n = 1; n <= MaxServerKeys; ++n) {
        const QString value = values.value(KeyPrefix + QString::number(n));
        if (!value.isEmpty())
            servers.append(value);
    }
    return servers;
}

ObjectBroker *SetUpServerBroker(Component *form, const QString &programTitle)
{
    const QStringList servers = ReadServerList(programTitle);
    // Tested before the broker is created, so an empty list leaves the form and its connections as
    // they were.
    if (servers.isEmpty())
        return nullptr;
    auto *broker = new ObjectBroker(form);
    broker->setName(QStringLiteral("SOB"));
    broker->setLoadBalanced(true);
    for (const QString &server : servers)
        broker->addServer(server).Enabled = true;

    // Copies: a closing core or connection may change what is owned.
    ApplicationComponent *application = ApplicationComponent::instance();
    const QList<Component *> modules = application->components();
    for (Component *module : modules) {
        // Only the pointer is compared with the live list before it is used: repointing an earlier
        // component may have removed this module, while the copy would still name it.
        if (!application->components().contains(module))
            continue;
        const QList<Component *> owned = module->components();
        for (Component *component : owned)
            if (module->components().contains(component))
                repoint(component, broker);
    }
    return broker;
}
