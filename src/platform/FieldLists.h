// ";"-separated field lists, as the data core keeps its master and link
// fields: the names are taken exactly as written (blanks are not trimmed)
// and empty names (";;", a leading or a trailing ";") are skipped. Pure
// text functions; they never fail. GUI thread or any thread.
#pragma once

#include <QString>
#include <QStringList>

class StringList;

namespace fieldlist {

// The non-empty names of the list, in order.
QStringList FieldListNames(const QString &text);
// The list without empty names, joined by ";": "A;;B;" gives "A;B".
QString NormalizeFieldList(const QString &text);
// Replaces the lines of `list` by the non-empty names; the list tells of
// the change once, at the end.
void SplitFieldList(const QString &text, StringList &list);

} // namespace fieldlist
