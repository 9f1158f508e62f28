/*
 * Serves each button's caption, glyph name and default hot key from one constant table. The
 * lookups index it directly by button ordinal, without a range check.
 */
#include "navigator/Zt3NavTypes.h"

#include "resources/Messages.h"

namespace {

struct ButtonInfo {
    Msg caption;
    const char *glyph;
    quint16 hotKey;
};

// Rows must stay in TButtonID order: tbbAdd is 1, so it reads the second row, "BN_Add" with 120.
const ButtonInfo kButtons[NavButtonCount] = {
    {Msg::NavHelp, "BN_Help", 112},
    {Msg::Add, "BN_Add", 120},
    {Msg::NavModify, "BN_Modify", 121},
    {Msg::NavDelete, "BN_Delete", 122},
    {Msg::NavCopyRecord, "BN_CopyRecord", 114},
    {Msg::NavOK, "BN_OK", 115},
    {Msg::Query, "BN_EnterQuery", 116},
    {Msg::NavExecQuery, "BN_ExecQuery", 117},
    {Msg::NavPrior, "BN_Prior", 118},
    {Msg::NavNext, "BN_Next", 119},
    {Msg::NavFirst, "BN_First", 8310},
    {Msg::NavLast, "BN_Last", 8311},
    {Msg::Cancel, "BN_Cancel", 113},
    {Msg::NavClose, "BN_Close", 123},
};

} // namespace

namespace zt3nav {

QString caption(TButtonID id)
{
    return msg(kButtons[id].caption);
}

QString glyphResource(TButtonID id)
{
    return QString::fromLatin1(kButtons[id].glyph);
}

quint16 defaultHotKey(TButtonID id)
{
    return kButtons[id].hotKey;
}

} // namespace zt3nav
