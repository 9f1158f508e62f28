// The application-server set-up of the first base form: the server list of
// the site file "QVDACFG.ini", one load-balancing object broker over it, and
// every multi-tier connection of the program re-pointed at that broker.
//
// The file is an INI file, read only. It is looked for in the folder that
// the environment variable RVX_CONFIG_DIR names, when set and not empty;
// otherwise in the system's own folder: the Windows folder on Windows,
// /etc elsewhere. Section "TESTAPServer" when the program title begins with
// "*", else "APServer"; keys "apserver1" to "apserver30", gaps allowed.
// Section and key names are matched without regard to letter case, as the
// Windows profile reader does; a missing or unreadable file, section or key
// reads as empty. QtCore only; GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class Component;
class ObjectBroker;

inline constexpr int MaxServerKeys = 30;

// Where the server list is read from.
QString ServerListPath();
// The section for a program title (Param7).
QString ServerListSection(const QString &programTitle);
// The non-empty values of keys 1 to 30 of that section, in key order.
QStringList ReadServerList(const QString &programTitle);

// Reads the list; when it names no server, returns nullptr and changes
// nothing. Otherwise creates the broker "SOB" owned by `form` (LoadBalanced,
// one enabled entry per server, default port) and visits every component
// owned by the application's forms and data modules (the components of
// ApplicationComponent, one level down, in index order): an active TZrCore
// is closed, an open TZrQuery is closed, a TZMIDASConnection is
// disconnected and set to connect through the broker (ComputerName
// cleared); each such component knows its rule (BrokerClient), every other
// is left alone. Nothing is reopened. An exception from one of them stops the
// visit there and goes to the caller. Returns the broker.
ObjectBroker *SetUpServerBroker(Component *form, const QString &programTitle);
