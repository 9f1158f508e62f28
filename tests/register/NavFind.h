// Query by form as the register window runs it: through a navigator bound
// to the data module's master core (Enter query, the template's fields,
// Execute query), then the keys found, in the order of the result.
#pragma once

#include "RegisterTestKit.h"

#include "data/Field.h"
#include "navigator/NavigatorLogic.h"

namespace regtest {

inline QList<qint64> findThrough(NavigatorLogic &nav, RVX3402DM &dm, const QList<RVX3402DM::Condition> &conditions)
{
    nav.ClickButton(tbbEnterQuery);
    TZrQuery *q = dm.coreApplication()->dataSet();
    for (const RVX3402DM::Condition &c : conditions)
        q->FieldByName(c.field)->setAsString(c.text);
    nav.ClickButton(tbbExecQuery);
    while (!q->AllFetched() && q->GetNextPacket() > 0) {
    }
    const Field *key = q->FieldByName(regschema::kKey);
    QList<qint64> keys;
    for (int i = 0; i < q->RecordCount(); ++i)
        keys.append(q->RecordFieldValue(i, key).toLongLong());
    return keys;
}

} // namespace regtest
