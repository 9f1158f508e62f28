#include "datacore/Zt3HrQuery.h"

#include "datacore/SqlText.h"
#include "datacore/Zt3HRCore.h"
#include "data/Field.h"
#include "resources/Messages.h"

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool isNameDelimiter(QChar c)
{
    // Other characters, operators included, become part of the name, so the SQL needs a blank
    // before them: ":A + 1" gives the name A.
    return c == u' ' || c == u',' || c == u';' || c == u')' || c == u'\r' || c == u'\n';
}

// A quote opens a literal; only the same quote character ends it.
void passQuote(QChar c, QChar &literal)
{
    // A doubled quote, as in 'it''s', closes the literal and reopens it at once, so the state is
    // right again after the pair.
    if (literal.isNull())
        literal = c;
    else if (c == literal)
        literal = QChar();
}

void stripAtEnds(QString &name, QChar quote)
{
    if (name.startsWith(quote))
        name.remove(0, 1);
    // Each end is tested by itself. A name that is just one quote is already empty here, so
    // nothing more is cut.
    if (name.endsWith(quote))
        name.chop(1);
}

} // namespace

TZrQuery::TZrQuery(Component *owner) : ClientDataSet(owner)
{
    m_sql = new StringList(this);
    connect(m_sql, &StringList::changed, this, [this] { sqlChanged(); });
}

TZrQuery::~TZrQuery()
{
    Destroying();
    // Takes this query out of its master's list, so that a later ApplyAll or CancelAll there does
    // not reach a destroyed object.
    setMaster(nullptr);
    m_details.clear();
    // Deleting the list must not call sqlChanged on a query that is being torn down.
    disconnect(m_sql, nullptr, this, nullptr);
    delete m_sql;
    m_sql = nullptr;
}

void TZrQuery::RepointAtBroker(ObjectBroker *broker)
{
    Q_UNUSED(broker);  // the query connects through its remote server
    if (Active())
        setActive(false);
}

TZrCore *TZrQuery::OwnerCore() const
{
    return m_ownerCore;
}

void TZrQuery::setOwnerCore(TZrCore *core)
{
    m_ownerCore = core;
}

// --- SQL and parameters ------------------------------------------------------------

void TZrQuery::setSQL(const QStringList &lines)
{
    if (sqltext::WholeText(m_sql->strings()) == sqltext::WholeText(lines))
        return;
    // Closing before the assignment means that a close that throws leaves the old text in place.
    Close();
    m_sql->assign(lines);
}

void TZrQuery::sqlChanged()
{
    if (isLoading())
        return;
    Close();
    const QString text = sqltext::WholeText(m_sql->strings());
    if (isDesigning()) {
        // Parsed into a separate list so that the old values are still there to be copied over
        // before the list is replaced.
        Params fresh;
        ParseParams(&fresh, text);
        fresh.AssignValues(params());
        params() = fresh;
    } else {
        // ParseParams only adds names, so parameters of the previous text would remain without
        // this.
        params().Clear();
        // The returned text with "?" is not used; SendSQL sends the original text with its named
        // markers.
        ParseParams(&params(), text);
    }
    PropertyChanged();
}

// Example: "A=:P1 AND B=':X' AND C=:P1" returns "A=? AND B=':X' AND C=?" and adds the single
// parameter P1, since the colon inside the literal is plain text and the second P1 is already
// known.
QString TZrQuery::ParseParams(Params *params, const QString &text)
{
    QString result;
    result.reserve(text.size());
    QChar literal;  // the quote of the literal the walk is in, null outside
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u':' && literal.isNull()) {
            if (i + 1 < n && text.at(i + 1) == u':') {
                result += c;  // "::" stands for one colon
                i += 2;
                continue;
            }
            qsizetype end = i + 1;
            // A quote inside the name opens a literal in which delimiters do not count: :"Order
            // No") is read up to the bracket, and the quotes are stripped below to give Order No.
            while (end < n && (!literal.isNull() || !isNameDelimiter(text.at(end)))) {
                if (isQuote(text.at(end)))
                    passQuote(text.at(end), literal);
                ++end;
            }
            QString name = text.mid(i + 1, end - i - 1);
            if (!name.isEmpty() && isQuote(name.at(0))) {
                stripAtEnds(name, u'\'');
                stripAtEnds(name, u'"');
            }
            if (params && !params->FindParam(name))
                params->CreateParam(ftUnknown, name, ptUnknown);
            result += u'?';
            // Resumes at the delimiter itself, which the next pass copies: "(:A,:B)" becomes
            // "(?,?)".
            i = end;
            continue;
        }
        if (isQuote(c))
            passQuote(c, literal);
        result += c;
        ++i;
    }
    return result;
}

void TZrQuery::SendSQL()
{
    // The core's text replaces the query's own; nothing is merged, so lines written straight to
    // the query's list are lost here.
    if (TZrCore *core = OwnerCore();
        core && sqltext::WholeText(m_sql->strings()) != sqltext::WholeText(core->SQL()->strings())) {
        setRemoteServer(core->RemoteServer());
        setProviderName(core->ProviderName());
        setPacketRecords(core->PacketRecords());
        setSQL(core->SQL()->strings());
    }
    // Built after the takeover, so it carries the text that setSQL may just have put in.
    const QVariantList message{DataRequestSqlText, DataRequestSqlText2, sqltext::WholeText(m_sql->strings())};
    DataRequest(message);
}

void TZrQuery::PrepareOpen()
{
    // A nested dataset gets its rows from a field of its parent's record, so it has no SQL to
    // send.
    if (!DataSetField()) {
        try {
            SendSQL();
        } catch (const std::exception &) {
            // The open reports what the provider cannot deliver.
        }
    }
}

// --- master and details --------------------------------------------------------------

void TZrQuery::setMaster(TZrQuery *master)
{
    if (master == m_master)
        return;
    if (m_master) {
        m_master->RemoveDetail(this);
        RemoveFreeNotification(m_master);
    }
    m_master = master;
    m_masterComponent = master;
    if (master) {
        master->AddDetail(this);
        FreeNotification(master);
    }
}

// Changes this list only. setMaster is the call that sets both ends of the link.
void TZrQuery::AddDetail(TZrQuery *query)
{
    if (query && !m_details.contains(query))
        m_details.append(query);
}

void TZrQuery::RemoveDetail(TZrQuery *query)
{
    m_details.removeAll(query);
}

void TZrQuery::setUSERMan(TCustomUSER *user)
{
    if (user == m_user)
        return;
    if (m_user)
        RemoveFreeNotification(m_user);
    m_user = user;
    m_userComponent = user;
    if (user)
        FreeNotification(user);
}

void TZrQuery::Notification(Component *component, Operation operation)
{
    // A dying detail needs no case here, because its destructor calls setMaster(nullptr) and so
    // leaves m_details.
    if (operation == opRemove && component) {
        // The other side is mid-destruction: only the references go.
        if (component == m_masterComponent) {
            m_master = nullptr;
            m_masterComponent = nullptr;
        }
        if (component == m_userComponent) {
            m_user = nullptr;
            m_userComponent = nullptr;
        }
    }
    ClientDataSet::Notification(component, operation);
}

void TZrQuery::ApplyAll(int MaxErrors)
{
    if (m_onApplyAllBefore)
        m_onApplyAllBefore(this);
    // The loop walks a copy, so an event handler that changes a detail's master does not disturb
    // it.
    const QList<TZrQuery *> details = m_details;
    // Calls ApplyUpdates, not ApplyAll, so the details of a detail are not reached. An exception
    // ends the run before this query's own updates and the After event.
    for (TZrQuery *detail : details)
        detail->ApplyUpdates(MaxErrors);
    ApplyUpdates(MaxErrors);
    if (m_onApplyAllAfter)
        m_onApplyAllAfter(this);
}

void TZrQuery::CancelAll()
{
    if (m_onCancelAllBefore)
        m_onCancelAllBefore(this);
    const QList<TZrQuery *> details = m_details;
    // Goes one level deep, as in ApplyAll.
    for (TZrQuery *detail : details)
        detail->CancelUpdates();
    CancelUpdates();
    if (m_onCancelAllAfter)
        m_onCancelAllAfter(this);
}

// --- rights ------------------------------------------------------------------------------

TUserRights TZrQuery::rights() const
{
    // A user component without a role counts as having all rights, the same as no user at all.
    return m_user && m_user->Role() ? m_user->Role()->Rights() : AllUserRights;
}

void TZrQuery::DoBeforeDelete()
{
    if (m_user && !rights().testFlag(urDelete))
        throw EUserRole(msg(Msg::NoDeleteRight));
    ClientDataSet::DoBeforeDelete();
}

void TZrQuery::DoBeforeEdit()
{
    if (m_user && !rights().testFlag(urModify))
        throw EUserRole(msg(Msg::NoModifyRight));
    ClientDataSet::DoBeforeEdit();
}

void TZrQuery::DoBeforeInsert()
{
    // Refused only when both rights are missing: a user with just the query right may open an
    // insert to fill in search values, and DoBeforePost stops it from being posted.
    if (m_user && !rights().testFlag(urAdd) && !rights().testFlag(urQuery))
        throw EUserRole(msg(Msg::NoAddRight));
    ClientDataSet::DoBeforeInsert();
}

void TZrQuery::DoBeforePost()
{
    if (m_user) {
        const TUserRights r = rights();
        // Example: a user with only the add right can post a new record, but is refused below when
        // posting an edit.
        if (!r.testFlag(urAdd) && State() == dsInsert)
            throw EUserRole(msg(Msg::NoAddRight));
        if (!r.testFlag(urModify) && State() == dsEdit)
            throw EUserRole(msg(Msg::NoModifyRight));
        // The two tests above depend on the state; this one refuses a user with neither right in
        // any state.
        if (!r.testFlag(urAdd) && !r.testFlag(urModify))
            throw EUserRole(msg(Msg::NoModifyRight));
        // The query template is never posted.
        if (TZrCore *core = OwnerCore(); core && r.testFlag(urQuery) && core->DataMode() == cmQuery)
            throw EUserRole(msg(Msg::NoModifyRight));
    }
    // Comes before the clearing so that texts set by a BeforePost handler are covered too; if it
    // throws, no field is cleared.
    ClientDataSet::DoBeforePost();
    // An empty text is no value. Calculated and read-only fields are not
    // written back, and a null field has nothing to clear.
    const QList<Field *> fields = Fields();
    for (Field *field : fields)
        if (field->fieldKind() == fkData && !field->ReadOnly() && !field->isNull() && field->asString().isEmpty())
            field->Clear();
}
