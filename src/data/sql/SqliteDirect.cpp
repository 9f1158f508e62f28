#include "data/sql/SqliteDirect.h"

#include "data/RowStore.h"
#include "data/sql/SqlValues.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#if RVX_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace sqlitedirect {

#if RVX_SQLITE_DIRECT

namespace {

// As Qt's driver reads a column: texts through SQLite's own UTF-16.
QVariant rawValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default: {
        const void *text = sqlite3_column_text16(stmt, column);
        return QVariant(QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(stmt, column) / 2));
    }
    }
}

// The buffer of parameter `index`; its room is kept between runs.
QByteArray &buffer(std::vector<QByteArray> &buffers, int index, qsizetype size)
{
    if (buffers.size() <= size_t(index))
        buffers.resize(size_t(index) + 1);
    QByteArray &b = buffers[size_t(index)];
    b.resize(size);
    return b;
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text, std::vector<QByteArray> &buffers)
{
    // At most three bytes a UTF-16 unit.
    QByteArray &b = buffer(buffers, index, text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *end = encoder.appendToBuffer(b.data(), text);
    if (encoder.hasError()) {
        // A broken surrogate pair: SQLite encodes it its own way, as for Qt.
        sqlite3_bind_text16(stmt, index + 1, text.constData(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    b.truncate(end - b.constData());
    sqlite3_bind_text(stmt, index + 1, b.constData(), int(b.size()), SQLITE_STATIC);
}

} // namespace

sqlite3_stmt *statement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

bool standsOnRow(sqlite3_stmt *stmt, int columns)
{
    return sqlite3_stmt_busy(stmt) && sqlite3_data_count(stmt) == columns;
}

Step step(sqlite3_stmt *stmt)
{
    switch (sqlite3_step(stmt)) {
    case SQLITE_ROW: return Step::Row;
    case SQLITE_DONE: return Step::Done;
    default: return Step::Failed;
    }
}

QSqlError stepError(sqlite3_stmt *stmt)
{
    sqlite3 *db = sqlite3_db_handle(stmt);
    return QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
}

void reset(sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
}

int changes(sqlite3_stmt *stmt)
{
    return sqlite3_changes(sqlite3_db_handle(stmt));
}

std::optional<bool> inTransaction(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return std::nullopt;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return std::nullopt;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return std::nullopt;
    return sqlite3_get_autocommit(connection) == 0;
}

QVariant value(sqlite3_stmt *stmt, int column, FieldType type)
{
    return sqlvalues::fromDatabase(type, rawValue(stmt, column));
}

void read(sqlite3_stmt *stmt, int column, FieldType type, RowStore &rows, qint32 row)
{
    // One call a column; the value is then read as it is, which is safe
    // because a Qt SQL connection is used by one thread only. What
    // fromDatabase leaves as it is goes into the store straight away.
    sqlite3_value *v = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        if (sqlvalues::convertsFromDatabase(type))
            break;
        rows.setLongLong(row, column, sqlite3_value_int64(v));
        return;
    case SQLITE_FLOAT:
        if (sqlvalues::convertsFromDatabase(type))
            break;
        rows.setDouble(row, column, sqlite3_value_double(v));
        return;
    case SQLITE_NULL:
        rows.setNull(row, column, QMetaType::fromType<QString>());
        return;
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int bytes = sqlite3_value_bytes(v);
        if (type == ftDate && bytes == 10) {
            const QDate d = sqlvalues::isoDate(text);
            if (d.isValid()) {
                rows.setDate(row, column, d);
                return;
            }
        }
        if (sqlvalues::convertsFromDatabase(type) || !rows.setText(row, column, text, bytes))
            break;
        return;
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_value_blob(v);
        const int bytes = sqlite3_value_bytes(v);
        if (sqlvalues::convertsFromDatabase(type) || bytes == 0)  // an empty blob is Qt's null QByteArray
            break;
        rows.setBytes(row, column, static_cast<const char *>(data), bytes);
        return;
    }
    default:
        break;
    }
    rows.set(row, column, value(stmt, column, type));
}

void bind(sqlite3_stmt *stmt, int index, const QVariant &value, std::vector<QByteArray> &buffers)
{
    const int at = index + 1;
    if (value.isNull()) {
        sqlite3_bind_null(stmt, at);
        return;
    }
    switch (value.typeId()) {
    // In the forms sqlvalues::toDatabase gives them for SQLite.
    case QMetaType::QDate: {
        QByteArray &b = buffer(buffers, index, 10);
        if (sqlvalues::writeIsoDate(value.toDate(), b.data()))
            sqlite3_bind_text(stmt, at, b.constData(), 10, SQLITE_STATIC);
        else
            bindText(stmt, index, sqlvalues::toDatabase(false, value).toString(), buffers);
        return;
    }
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        bindText(stmt, index, sqlvalues::toDatabase(false, value).toString(), buffers);
        return;
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, at, value.toBool() ? 1 : 0);
        return;
    // The others as Qt's driver binds them.
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isNull())
            sqlite3_bind_null(stmt, at);
        else
            bindText(stmt, index, text, buffers);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        if (bytes.isNull()) {
            sqlite3_bind_null(stmt, at);
            return;
        }
        if (buffers.size() <= size_t(index))
            buffers.resize(size_t(index) + 1);
        buffers[size_t(index)] = bytes;  // shared: kept alive while the statement runs
        sqlite3_bind_blob(stmt, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        return;
    }
    case QMetaType::Int:
        sqlite3_bind_int(stmt, at, value.toInt());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, at, value.toDouble());
        return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, at, value.toLongLong());
        return;
    default:
        bindText(stmt, index, value.toString(), buffers);
        return;
    }
}

#else

sqlite3_stmt *statement(const QSqlQuery &) { return nullptr; }
bool standsOnRow(sqlite3_stmt *, int) { return false; }
Step step(sqlite3_stmt *) { return Step::Failed; }
QSqlError stepError(sqlite3_stmt *) { return QSqlError(); }
void reset(sqlite3_stmt *) {}
int changes(sqlite3_stmt *) { return 0; }
std::optional<bool> inTransaction(const QSqlDatabase &) { return std::nullopt; }
QVariant value(sqlite3_stmt *, int, FieldType) { return QVariant(); }
void read(sqlite3_stmt *, int, FieldType, RowStore &, qint32) {}
void bind(sqlite3_stmt *, int, const QVariant &, std::vector<QByteArray> &) {}

#endif

} // namespace sqlitedirect
