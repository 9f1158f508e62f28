#include "controls/CodeChoice.h"

namespace codechoice {
namespace {

qsizetype bound(const QStringList &values, qsizetype entries)
{
    return entries < 0 ? values.size() : qMin(entries, values.size());
}

} // namespace

int entryOf(const QStringList &values, const QString &code, qsizetype entries)
{
    const qsizetype at = values.indexOf(code);
    return at >= 0 && at < bound(values, entries) ? int(at) : -1;
}

int validEntry(int index, qsizetype entries)
{
    return index >= 0 && index < entries ? index : -1;
}

QString codeOf(const QStringList &values, int index)
{
    return index >= 0 && index < values.size() ? values.at(index) : QString();
}

} // namespace codechoice
