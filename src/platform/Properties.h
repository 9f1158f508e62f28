// Published properties by name, resolved without regard to letter case
// as form definitions and the style machinery expect.
#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QString>

namespace props {

// The published (Q_PROPERTY) property of that name, matched without regard
// to case; an invalid QMetaProperty when there is none.
QMetaProperty find(const QObject *object, const QString &name);

} // namespace props
