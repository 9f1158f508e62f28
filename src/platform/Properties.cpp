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
    // Most-derived class first, as an exact lookup would find it: a
    // control's own "MaxLength" wins over its base's "maxLength".
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return {};
}

} // namespace props
