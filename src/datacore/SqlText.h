// The SQL text of a core or a client query as one string, the form in
// which it is compared, sent to the provider and rewritten by the
// query-by-form builder. Pure text functions.
#pragma once

#include <QString>
#include <QStringList>

namespace sqltext {

// The lines joined by CR LF, also after the last one.
inline QString WholeText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

// The text up to its first "WHERE", found without regard to letter case
// anywhere (inside a longer word, a literal or a subquery too); the whole
// text when it has none.
inline QString BeforeWhere(const QString &text)
{
    const qsizetype where = text.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    return where >= 0 ? text.left(where) : text;
}

} // namespace sqltext
