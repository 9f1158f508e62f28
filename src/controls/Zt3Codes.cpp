/*
 * Keeps code tables in memory as named classifications, each an ordered run of entries with a
 * code, a description and an extra value. IsCode, CodeToText and TextToCode go through lookUp,
 * which creates a classification the first time its name is asked for and lets LoadItem fill it;
 * later lookups scan the entries already held. GetCodes and GetDescriptions only read what is
 * there, while GetCodeLists creates a missing classification first. Classification names match
 * without regard to case.
 */
#include "controls/Zt3Codes.h"

#include "platform/Exceptions.h"
#include "platform/StringList.h"

// --- TCodeItem

TCodeItem::~TCodeItem()
{
    // Popping one at a time fixes the order of destruction, which std::vector's own destructor
    // leaves unspecified.
    while (!m_entries.empty())
        m_entries.pop_back();  // last to first
}

TCodeData *TCodeItem::at(qsizetype index) const
{
    // With three entries, 0 to 2 are valid; -1 and 3 both raise.
    if (index < 0 || index >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_entries[size_t(index)].get();
}

TCodeData *TCodeItem::add(const QString &code, const QString &description, const QVariant &extra)
{
    // Duplicates are not checked: a code added twice is held twice, and the lookups return the
    // earlier entry.
    m_entries.push_back(std::make_unique<TCodeData>(code, description, extra));
    return m_entries.back().get();
}

bool TCodeItem::sameCode(const QString &a, const QString &b) const
{
    return a.compare(b, ExactCompare ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// --- TZCustomCode

TZCustomCode::TZCustomCode(Component *owner) : QObject(nullptr), Component(this, owner), m_names(new StringList(this)) {}

TZCustomCode::~TZCustomCode()
{
    Destroying();
    for (auto &item : m_items)
        item.reset();  // first to last
    m_items.clear();
    if (m_linked)
        RemoveFreeNotification(m_linked);
}

void TZCustomCode::setLinkedComponent(Component *component)
{
    if (component == m_linked)
        return;
    // The old link's registration is dropped before the new one is made; a null component just
    // unlinks.
    if (m_linked)
        RemoveFreeNotification(m_linked);
    m_linked = component;
    if (m_linked)
        FreeNotification(m_linked);
}

TCodeItem *TZCustomCode::ItemAt(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

int TZCustomCode::IndexOfClassify(const QString &name) const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (m_items[size_t(i)]->Classify.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TCodeItem *TZCustomCode::AddClassify(const QString &name)
{
    const int index = IndexOfClassify(name);
    TCodeItem *item = nullptr;
    if (index < 0) {
        // Items are held by pointer, so a TCodeItem handed out earlier stays valid when the vector
        // grows.
        m_items.push_back(std::make_unique<TCodeItem>(name));
        item = m_items.back().get();
        item->ExactCompare = m_caseInSensitive;
        m_itemExisted = false;
    } else {
        item = m_items[size_t(index)].get();
        m_itemExisted = true;
    }
    // Runs for an existing classification too, so calling AddClassify again loads again;
    // m_itemExisted is set beforehand and tells the two cases apart.
    LoadItem(item);
    return item;
}

void TZCustomCode::LoadItem(TCodeItem *) {}

namespace {

// Fills `list` with one field of every entry of the classification at
// `index`; a classification that does not exist leaves the list untouched.
void fillFromEntries(const TCodeItem *item, QString TCodeData::*field, StringList &list)
{
    if (!item)
        return;
    // Reached only with an item: an existing but empty classification clears the list, unlike a
    // missing one.
    StringList::UpdateGuard guard(list);
    list.clear();
    for (qsizetype i = 0; i < item->count(); ++i)
        list.append(item->at(i)->*field);
}

} // namespace

void TZCustomCode::GetCodes(const QString &name, StringList &list) const
{
    const int index = IndexOfClassify(name);
    fillFromEntries(index < 0 ? nullptr : m_items[size_t(index)].get(), &TCodeData::Code, list);
}

void TZCustomCode::GetDescriptions(const QString &name, StringList &list) const
{
    const int index = IndexOfClassify(name);
    fillFromEntries(index < 0 ? nullptr : m_items[size_t(index)].get(), &TCodeData::Description, list);
}

void TZCustomCode::GetCodeLists(const QString &name, StringList &codes, StringList &texts)
{
    if (IndexOfClassify(name) < 0)
        AddClassify(name);
    GetCodes(name, codes);
    GetDescriptions(name, texts);
}

TCodeItem *TZCustomCode::lookUp(const QString &name)
{
    if (IndexOfClassify(name) < 0)
        AddClassify(name);
    // Searched again because AddClassify may just have appended the item, at an index the first
    // search could not give.
    const int index = IndexOfClassify(name);
    return index < 0 ? nullptr : m_items[size_t(index)].get();
}

bool TZCustomCode::IsCode(const QString &name, const QString &code)
{
    const TCodeItem *item = lookUp(name);
    if (!item)
        return false;
    for (qsizetype i = 0; i < item->count(); ++i)
        if (item->sameCode(item->at(i)->Code, code))
            return true;
    return false;
}

QString TZCustomCode::CodeToText(const QString &name, const QString &code)
{
    const TCodeItem *item = lookUp(name);
    if (!item)
        return {};
    for (qsizetype i = 0; i < item->count(); ++i)
        if (item->sameCode(item->at(i)->Code, code))
            return item->at(i)->Description;
    // An unknown code and a code with an empty description both give an empty string; IsCode tells
    // them apart.
    return {};
}

QString TZCustomCode::TextToCode(const QString &name, const QString &text)
{
    const TCodeItem *item = lookUp(name);
    if (!item)
        return {};
    for (qsizetype i = 0; i < item->count(); ++i)
        if (item->at(i)->Description == text)
            return item->at(i)->Code;
    return {};
}

void TZCustomCode::Notification(Component *component, Operation operation)
{
    Component::Notification(component, operation);
    // The linked component is not owned, so the pointer is cleared when it goes; otherwise the
    // destructor or the next setLinkedComponent would use a dead object.
    if (operation == opRemove && component == m_linked)
        m_linked = nullptr;
}
