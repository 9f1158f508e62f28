#include "data/sql/SqlSelect.h"

#include "resources/Messages.h"

#include <QSet>

namespace sqlselect {

bool Name::matches(const QString &other) const
{
    return text.compare(other, quoted ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

namespace {

struct Token {
    enum Kind { Word, Quoted, String, Number, Param, Punct };
    Kind kind;
    QString text;   // Word, Punct: as written; Quoted: without quotes
    int depth;      // parentheses around it
    qsizetype begin, end;  // position in the statement

    bool isWord(const char *w) const { return kind == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isPunct(char c) const { return kind == Punct && text.size() == 1 && text.at(0) == QLatin1Char(c); }
    bool isName() const { return kind == Word || kind == Quoted; }
};

bool wordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 127; }
bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127; }

// The length of the dollar quote's tag ($$ or $name$) at `i`; 0 when there
// is none there ($1 is a parameter).
qsizetype dollarTag(const QString &s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).isDigit())
        return 0;
    while (j < s.size() && s.at(j) != u'$' && wordChar(s.at(j)))
        ++j;
    return j < s.size() && s.at(j) == u'$' ? j - i + 1 : 0;
}

// Splits the statement; false when a quote or comment does not end.
bool tokenize(const QString &s, QList<Token> &out)
{
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            while (i < n && s.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return false;
            i = close + 2;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && s.at(i + 1) == u'\'' && (i == 0 || !wordChar(s.at(i - 1)))) {
            // PostgreSQL's escape string: a backslash escapes the next
            // character, a quote too.
            qsizetype j = i + 2;
            for (;;) {
                if (j >= n)
                    return false;
                if (s.at(j) == u'\\') {
                    j += 2;
                } else if (s.at(j) == u'\'') {
                    if (j + 1 < n && s.at(j + 1) == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                } else {
                    ++j;
                }
            }
            out.append({Token::String, s.mid(i + 2, j - i - 2), depth, i, j + 1});
            i = j + 1;
        } else if (c == u'$' && (i == 0 || !wordChar(s.at(i - 1))) && dollarTag(s, i) > 0) {
            // PostgreSQL's dollar quotes: $$...$$ or $tag$...$tag$.
            const qsizetype tag = dollarTag(s, i);
            const qsizetype close = s.indexOf(QStringView(s).mid(i, tag), i + tag);
            if (close < 0)
                return false;
            out.append({Token::String, s.mid(i + tag, close - i - tag), depth, i, close + tag});
            i = close + tag;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar closeChar = c == u'[' ? QChar(u']') : c;
            QString text;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return false;
                if (s.at(j) == closeChar) {
                    if (closeChar != u']' && j + 1 < n && s.at(j + 1) == closeChar) {
                        text += closeChar;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s.at(j++);
            }
            out.append({c == u'\'' ? Token::String : Token::Quoted, text, depth, i, j + 1});
            i = j + 1;
        } else if (wordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && wordChar(s.at(j)))
                ++j;
            out.append({Token::Word, s.mid(i, j - i), depth, i, j});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'.'))
                ++j;
            out.append({Token::Number, s.mid(i, j - i), depth, i, j});
            i = j;
        } else if ((c == u':' || c == u'?' || c == u'$' || c == u'@') && i + 1 < n && wordChar(s.at(i + 1))
                   && !(c == u':' && i > 0 && s.at(i - 1) == u':')) {
            qsizetype j = i + 1;
            while (j < n && wordChar(s.at(j)))
                ++j;
            out.append({Token::Param, s.mid(i, j - i), depth, i, j});
            i = j;
        } else {
            if (c == u'(')
                ++depth;
            out.append({Token::Punct, QString(c), c == u'(' ? depth - 1 : depth, i, i + 1});
            if (c == u')')
                depth = std::max(depth - 1, 0);
            ++i;
        }
    }
    return true;
}

// Words that make a statement write or change the database.
bool writes(const QList<Token> &t, qsizetype i)
{
    static const QSet<QString> words{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                     QStringLiteral("MERGE"), QStringLiteral("DROP"), QStringLiteral("CREATE"),
                                     QStringLiteral("ALTER"), QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
                                     QStringLiteral("REVOKE"), QStringLiteral("ATTACH"), QStringLiteral("DETACH"),
                                     QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"), QStringLiteral("COPY"),
                                     QStringLiteral("CALL"), QStringLiteral("REINDEX")};
    if (t[i].kind != Token::Word || !words.contains(t[i].text.toUpper()))
        return false;
    // SELECT ... FOR UPDATE / FOR NO KEY UPDATE only locks.
    return !(t[i].isWord("UPDATE") && i > 0 && (t[i - 1].isWord("FOR") || t[i - 1].isWord("KEY")));
}

Name nameOf(const Token &t)
{
    return {t.text, t.kind == Token::Quoted};
}

// [a.[b.]]c: the parts, or empty when the tokens are not a dotted name.
QList<Name> dottedName(const QList<Token> &t, qsizetype from, qsizetype to)
{
    QList<Name> parts;
    for (qsizetype i = from; i < to; ++i) {
        const bool wantName = (i - from) % 2 == 0;
        if (wantName && t[i].isName())
            parts.append(nameOf(t[i]));
        else if (!wantName && t[i].isPunct('.'))
            continue;
        else
            return {};
    }
    if ((to - from) % 2 == 0)
        return {};
    return parts;
}

Item parseItem(const QList<Token> &t, qsizetype from, qsizetype to, const QString &sql)
{
    Item item;
    item.text = sql.mid(t[from].begin, t[to - 1].end - t[from].begin).trimmed();
    // A trailing alias: "expr AS name" or "expr name".
    qsizetype end = to;
    if (end - from >= 2 && t[end - 1].isName() && !t[end - 1].isWord("AS")) {
        if (t[end - 2].isWord("AS"))
            end -= 2;
        else if (t[end - 2].isName() || t[end - 2].kind == Token::Quoted)
            end -= 1;
    }
    if (end - from == 1 && t[from].isPunct('*')) {
        item.kind = Item::Star;
        return item;
    }
    if (end - from >= 3 && t[end - 1].isPunct('*') && t[end - 2].isPunct('.')) {
        const QList<Name> q = dottedName(t, from, end - 2);
        if (!q.isEmpty()) {
            item.kind = Item::TableStar;
            item.qualifier = q;
        }
        return item;
    }
    const QList<Name> parts = dottedName(t, from, end);
    if (!parts.isEmpty() && parts.size() <= 3 && !(parts.size() == 1 && !parts[0].quoted && t[from].kind == Token::Word
                                                  && (t[from].isWord("NULL") || t[from].isWord("TRUE")
                                                      || t[from].isWord("FALSE")))) {
        item.kind = Item::Column;
        item.column = parts.last();
        item.qualifier = parts.mid(0, parts.size() - 1);
    }
    return item;
}

} // namespace

Analysis analyze(const QString &sql)
{
    Analysis a;
    QList<Token> t;
    if (!tokenize(sql, t) || t.isEmpty())
        return a;
    // One statement: a ";" may only end it.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].isPunct(';') && i + 1 < t.size())
            return a;
    if (t.last().isPunct(';'))
        t.removeLast();
    for (const Token &token : std::as_const(t))
        a.hasParameters = a.hasParameters || token.kind == Token::Param;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (writes(t, i))
            return a;
    const Token &first = t.first();
    if (first.isWord("WITH") || first.isWord("VALUES")) {
        a.isQuery = true;
        a.reason = msg(Msg::MultipleTables);
        return a;
    }
    if (!first.isWord("SELECT"))
        return a;
    a.isQuery = true;
    a.reason = msg(Msg::MultipleTables);

    qsizetype i = 1;
    if (i < t.size() && t[i].isWord("DISTINCT"))
        return a;
    if (i < t.size() && t[i].isWord("ALL"))
        ++i;
    // The select list, up to FROM.
    qsizetype from = -1;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j].depth == 0 && t[j].isWord("FROM")) {
            from = j;
            break;
        }
    if (from < 0)
        return a;
    qsizetype itemStart = i;
    for (qsizetype j = i; j <= from; ++j) {
        if (j == from || (t[j].depth == 0 && t[j].isPunct(','))) {
            if (j == itemStart)
                return a;
            a.items.append(parseItem(t, itemStart, j, sql));
            itemStart = j + 1;
        }
    }
    // The FROM clause: one table, perhaps with an alias.
    static const QSet<QString> clauseEnd{QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"),
                                         QStringLiteral("OFFSET"), QStringLiteral("FOR"), QStringLiteral("FETCH"),
                                         QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
                                         QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WINDOW")};
    qsizetype end = from + 1;
    while (end < t.size() && !(t[end].depth == 0 && t[end].kind == Token::Word && clauseEnd.contains(t[end].text.toUpper())))
        ++end;
    // Anything that groups or combines rows makes them no table's rows.
    static const QSet<QString> combining{QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
                                         QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WINDOW")};
    for (qsizetype j = end; j < t.size(); ++j)
        if (t[j].depth == 0 && t[j].kind == Token::Word && combining.contains(t[j].text.toUpper()))
            return a;
    qsizetype tableEnd = end;
    if (tableEnd - (from + 1) >= 2 && t[tableEnd - 1].isName()) {
        if (t[tableEnd - 2].isWord("AS")) {
            a.alias = nameOf(t[tableEnd - 1]);
            tableEnd -= 2;
        } else if (t[tableEnd - 2].isName()) {
            a.alias = nameOf(t[tableEnd - 1]);
            tableEnd -= 1;
        }
    }
    if (tableEnd <= from + 1)
        return a;
    a.table = dottedName(t, from + 1, tableEnd);
    if (a.table.isEmpty() || a.table.size() > 2 || (a.table.size() == 1 && a.table[0].text.compare(u"ONLY", Qt::CaseInsensitive) == 0))
        return a;
    a.tableText = sql.mid(t[from + 1].begin, t[tableEnd - 1].end - t[from + 1].begin);

    for (const Item &item : std::as_const(a.items)) {
        if (item.kind == Item::Expression) {
            a.reason = msg(Msg::ExpressionColumn).arg(item.text);
            return a;
        }
        // A qualifier names this table (or its alias).
        if (!item.qualifier.isEmpty()) {
            const Name &q = item.qualifier.last();
            const bool ok = a.alias.text.isEmpty() ? q.matches(a.table.last().text) : q.matches(a.alias.text);
            if (!ok) {
                a.reason = msg(Msg::ExpressionColumn).arg(item.text);
                return a;
            }
        }
    }
    a.singleTable = true;
    a.reason.clear();
    return a;
}

} // namespace sqlselect
