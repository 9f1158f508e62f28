#include "Properties.h"

#include <QMetaObject>

namespace props {

QMetaProperty find(const QObject *object, const QString &name)
{
    if (!object || name.isEmpty())
        return {};
    const QMetaObject *meta = object->metaObject();
    const QByteArray exact = name.toLatin1();
    const int direct = meta->indexOfProperty(exact.constData());
    if (direct >= 0)
        return meta->property(direct);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return {};
}

} // namespace props
