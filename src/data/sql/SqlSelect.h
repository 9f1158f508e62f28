// What the SQL provider needs to know of a statement before it opens a
// cursor on it: whether it is a query (a statement that only reads), and
// whether its rows are the rows of one table, column for column, so that
// changes can go back to that table. Reads the text token by token (quotes,
// comments and parentheses respected); it does not validate the SQL, the
// database does that.
#pragma once

#include <QList>
#include <QString>

namespace sqlselect {

// An identifier as written: its text without quotes, and whether it was
// quoted (then it matches exactly, else without regard to case).
struct Name {
    QString text;
    bool quoted = false;
    bool matches(const QString &other) const;
};

struct Item {
    enum Kind { Star, TableStar, Column, Expression };
    Kind kind = Expression;
    QList<Name> qualifier;  // table (or schema and table) before the column or "*"
    Name column;
    QString text;           // the item as written (for messages)
};

struct Analysis {
    bool isQuery = false;     // a SELECT (or WITH ... SELECT, VALUES) and nothing else
    bool hasParameters = false; // a parameter marker (:name, ?, $1, @name) outside quotes
    bool singleTable = false; // the rows are those of one table
    QString reason;           // why not, when !singleTable (user-visible)
    QList<Name> table;        // [schema,] table as written
    QString tableText;        // the table as written in the statement
    Name alias;               // the table's alias, when it has one
    QList<Item> items;
};

Analysis analyze(const QString &sql);

} // namespace sqlselect
