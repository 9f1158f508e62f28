// The query-by-form SQL builder of the data core: TSQLScript's conditions,
// BuildQuerySQL, the query-by-form operations and ResyncLink.
#include "datacore/SqlText.h"
#include "datacore/Zt3Core.h"

#include "platform/BusyCursor.h"
#include "platform/Exceptions.h"
#include "platform/FieldLists.h"
#include "data/DataErrors.h"
#include "data/Field.h"
#include "resources/Messages.h"

#include <QLocale>

#include <cmath>

namespace {

enum class ValueGroup { Quoted, Numeric, Other };

ValueGroup groupOf(FieldType type)
{
    switch (type) {
    case ftString:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ValueGroup::Quoted;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
        return ValueGroup::Numeric;
    default:
        return ValueGroup::Other;
    }
}

// The number in the field as SQL reads it, formatted here whatever the
// field holds: a text that is no number, or a float that is not finite,
// never reaches the statement.
QString numberText(const Field *field)
{
    if (field->DataType() != ftFloat)
        return QString::number(field->asLargeInt());
    const double value = field->asFloat();
    if (!std::isfinite(value))
        throw EConvertError(msg(Msg::InvalidValue).arg(field->asString(), field->FieldName()));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- TSQLScript -------------------------------------------------------------------

QString TSQLScript::OperationText(TSQLOperation operation)
{
    switch (operation) {
    case soAND: return QStringLiteral(" AND ");
    case soOR: return QStringLiteral(" OR ");
    case soIgnore: break;
    }
    return QString();
}

QString TSQLScript::CommandText(TSQLComm command)
{
    switch (command) {
    case scLIKE: return QStringLiteral(" LIKE ");
    case scEqual: return QStringLiteral(" = ");
    case scBig: return QStringLiteral(" > ");
    case scBigEqual: return QStringLiteral(" >= ");
    case scSmall: return QStringLiteral(" < ");
    case scSmallEqual: return QStringLiteral(" <= ");
    }
    return QString();
}

QString TSQLScript::BuildCondition(const QString &FieldName, const Field *field) const
{
    if (!field || FieldName.isEmpty() || Operation == soIgnore)
        return QString();
    const QString op = OperationText(Operation);
    switch (groupOf(field->DataType())) {
    case ValueGroup::Quoted: {
        QString value = field->asString();
        value.replace(QLatin1Char('\''), QLatin1String("''"));
        if (Command == scLIKE)
            return op + FieldName + QLatin1String(" LIKE '") + value + QLatin1String("%'");
        return op + FieldName + CommandText(Command) + QLatin1Char('\'') + value + QLatin1Char('\'');
    }
    case ValueGroup::Numeric: {
        const QString cmp = Command == scLIKE ? CommandText(scEqual) : CommandText(Command);
        // A null value is SQL's null: equal to it is IS NULL (an empty
        // quoted name, "", is an error on PostgreSQL and an empty text
        // on SQLite).
        if (field->isNull() && (Command == scLIKE || Command == scEqual))
            return op + FieldName + QLatin1String(" IS NULL");
        if (field->isNull())
            return op + FieldName + cmp + QLatin1String("NULL");
        return op + FieldName + cmp + numberText(field);
    }
    case ValueGroup::Other:
        break;
    }
    return QString();
}

// --- the core's builder steps -----------------------------------------------------

void TZCustomCore::BuildQuerySQL(StringList &List)
{
    const QString text = sqltext::BeforeWhere(sqltext::WholeText(m_sql->strings()));
    List.clear();
    List.append(text + QLatin1String(" WHERE 1=1"));
    forEachLink([&List](TCoreDataLink *link) {
        QString piece;
        if (link->OnGetQuerySQL)
            link->OnGetQuerySQL(link, piece);
        if (!piece.isEmpty())
            List.append(piece);
    });
}

// --- query by form ---------------------------------------------------------------

void TZCustomCore::EnterQuery()
{
    if (m_dataSet)
        m_dataSet->Insert();
    BeginQuery();
}

void TZCustomCore::ExecuteQuery(const QStringList &tailLines)
{
    ExecuteQuery([&tailLines] { return tailLines; });
}

TZCustomCore::Conditions TZCustomCore::templateConditions() const
{
    Conditions conditions;
    if (m_dataSet && m_dataSet->Active())
        for (const Field *field : m_dataSet->Fields())
            if (!field->isNull())
                conditions.append({field->FieldName(), field->value()});
    return conditions;
}

void TZCustomCore::restoreQuery(const QStringList &sql, const Conditions &conditions)
{
    // The query's own error is the one to tell: what fails here is not.
    try {
        m_sql->assign(sql);
        // The previous result as it was held (also when the server is
        // gone); read again only when nothing was kept. A detail that
        // cannot follow it does not stop the template.
        if (!m_dataSet || !m_dataSet->ReopenKept())
            Open();
    } catch (const std::exception &) {
    }
    if (!Active())
        return;
    m_dataMode = cmBrowse;
    try {
        EnterQuery();
        for (const auto &[name, value] : conditions)
            if (Field *field = m_dataSet->FindField(name))
                field->setValue(value);
    } catch (const std::exception &) {
    }
}

void TZCustomCore::ExecuteQuery(const std::function<QStringList()> &tailLines)
{
    const QStringList previous = m_sql->strings();
    const Conditions conditions = templateConditions();
    if (m_dataSet)
        m_dataSet->KeepForReopen();  // until the new result is there
    {
        BusyCursor busy;
        StringList list;
        BuildQuerySQL(list);
        m_sql->clear();
        m_sql->assign(list.strings());
        if (tailLines)
            for (const QString &line : tailLines())
                m_sql->append(line);
        if (m_dataSet)
            m_dataSet->Cancel();  // the template
    }
    EndQuery();
    try {
        Open();
    } catch (...) {
        restoreQuery(previous, conditions);
        throw;
    }
}

void TZCustomCore::CancelQuery()
{
    try {
        if (m_dataSet)
            m_dataSet->Cancel();
        EndQuery();
    } catch (...) {
        // Leaving query mode goes on whatever the template does.
    }
}

// The field `name` of the dataset of the master's current data source; one
// that dataset only has a definition of is created from it, owned by the
// dataset and named after it, as the designer names persistent fields.
Field *TZCustomCore::masterField(TZCustomCore *master, const QString &name)
{
    ::DataSource *source = master->dataSource();
    DataSet *ds = source ? source->dataSet() : nullptr;
    if (!ds)
        throw EDatabaseError(msg(Msg::FieldNotFound).arg(name));
    if (Field *field = ds->FindField(name))
        return field;
    // A closed dataset has no current record to take a value from, and a
    // field added to it would replace all its default fields at the next open.
    if (!ds->Active())
        throw EDatabaseError(msg(Msg::DataSetClosed));
    Field *field = ds->fieldDefs().Find(name)->CreateField(ds);
    field->setName(ds->name() + name);
    return field;
}

void TZCustomCore::ResyncLink(TZCustomCore *Master)
{
    if (!Master || m_masterFields.isEmpty() || m_linkFields.isEmpty())
        return;
    TSQLScript script;
    script.Operation = soAND;
    script.Command = scEqual;
    BusyCursor busy;

    const QStringList masterNames = fieldlist::FieldListNames(m_masterFields);
    const QStringList linkNames = fieldlist::FieldListNames(m_linkFields);
    QString text = sqltext::BeforeWhere(sqltext::WholeText(m_sql->strings())) + QLatin1String("WHERE 1=1");
    for (qsizetype i = 0; i < linkNames.size(); ++i) {
        if (i >= masterNames.size())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        text += script.BuildCondition(linkNames.at(i), masterField(Master, masterNames.at(i)));
    }
    QString extra;
    if (m_onResyncLink)
        m_onResyncLink(this, extra);
    if (!extra.isEmpty())
        text += QLatin1Char(' ') + extra;

    Close();
    m_sql->clear();
    m_sql->append(text);
    Open();
}
