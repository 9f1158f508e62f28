/*
 * Keeps a list of strings and announces real changes through changed(), at once or when the
 * outermost update ends. The editing methods check the index where they take one, change m_items
 * and then call touch(), which either emits or only sets m_pending for endUpdate() to deliver.
 */
#include "StringList.h"

#include "Exceptions.h"

const QString &StringList::at(qsizetype index) const
{
    checkIndex(index, m_items.size());
    return m_items.at(index);
}

qsizetype StringList::indexOf(const QString &text, Qt::CaseSensitivity cs) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).compare(text, cs) == 0)
            return i;
    return -1;
}

void StringList::append(const QString &text)
{
    m_items.append(text);
    touch();
}

void StringList::insert(qsizetype index, const QString &text)
{
    // One past the end is allowed here: with 3 items, index 3 appends and index 4 throws.
    checkIndex(index, m_items.size() + 1);
    m_items.insert(index, text);
    touch();
}

void StringList::set(qsizetype index, const QString &text)
{
    checkIndex(index, m_items.size());
    if (m_items.at(index) == text)
        return;
    m_items[index] = text;
    touch();
}

void StringList::removeAt(qsizetype index)
{
    checkIndex(index, m_items.size());
    m_items.removeAt(index);
    touch();
}

void StringList::clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    touch();
}

void StringList::assign(const QStringList &items)
{
    if (m_items == items)
        return;
    m_items = items;
    touch();
}

void StringList::endUpdate()
{
    // A call without a matching beginUpdate() is ignored, so the count stays at zero or above.
    // m_pending is reset before the signal, so a slot that opens an update of its own starts with
    // it unset.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_pending) {
        m_pending = false;
        Q_EMIT changed();
    }
}

void StringList::touch()
{
    if (m_updateCount > 0) {
        m_pending = true;
        return;
    }
    Q_EMIT changed();
}

void StringList::checkIndex(qsizetype index, qsizetype limit) const
{
    if (index < 0 || index >= limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
