#include "platform/FieldLists.h"

#include "platform/StringList.h"

namespace fieldlist {

QStringList FieldListNames(const QString &text)
{
    // ";" is never part of a two-byte CP950 character, so splitting the
    // text is the same as walking its bytes.
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString NormalizeFieldList(const QString &text)
{
    return FieldListNames(text).join(QLatin1Char(';'));
}

void SplitFieldList(const QString &text, StringList &list)
{
    const QStringList names = FieldListNames(text);
    StringList::UpdateGuard guard(list);  // notifications resume even when an append throws
    list.clear();
    for (const QString &name : names)
        list.append(name);
}

} // namespace fieldlist
