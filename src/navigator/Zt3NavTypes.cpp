#include "navigator/Zt3NavTypes.h"

namespace {

struct ButtonInfo {
    const char16_t *caption;
    const char *glyph;
    quint16 hotKey;
};

const ButtonInfo kButtons[NavButtonCount] = {
    {u"輔助", "BN_Help", 112},
    {u"新增", "BN_Add", 120},
    {u"更正", "BN_Modify", 121},
    {u"刪除", "BN_Delete", 122},
    {u"複製", "BN_CopyRecord", 114},
    {u"確認", "BN_OK", 115},
    {u"查詢", "BN_EnterQuery", 116},
    {u"執行查詢", "BN_ExecQuery", 117},
    {u"上筆", "BN_Prior", 118},
    {u"下筆", "BN_Next", 119},
    {u"首筆", "BN_First", 8310},
    {u"尾筆", "BN_Last", 8311},
    {u"取消", "BN_Cancel", 113},
    {u"結束", "BN_Close", 123},
};

} // namespace

namespace zt3nav {

QString caption(TButtonID id)
{
    return QString::fromUtf16(kButtons[id].caption);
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
