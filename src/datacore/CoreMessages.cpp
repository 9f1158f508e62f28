/*
 * Finds a user-visible text by its id in a constant table; an id without an entry gives an empty
 * string.
 */
#include "datacore/CoreMessages.h"

#include <array>

namespace {
struct Entry {
    CoreText id;
    const char *text;  // UTF-8
};

constexpr std::array entries{
    Entry{CoreText::NoAddRight, "你沒有新增資料集權限，請洽系統管理員！"},
    Entry{CoreText::NoModifyRight, "你沒有修改資料集權限，請洽系統管理員！"},
    Entry{CoreText::NoDeleteRight, "你沒有刪除資料集權限，請洽系統管理員！"},
    Entry{CoreText::ApplyFailed, "資料異動失敗!!! (%1)"},
    Entry{CoreText::ChangedByOther, "資料已被其他使用者異動,資料無法更新,"},
    Entry{CoreText::DuplicateOnInsert, "鍵值重覆,資料無法新增！"},
    Entry{CoreText::DuplicateOnUpdate, "鍵值重覆,資料無法更新！"},
    Entry{CoreText::RefusedOther, "錯誤訊息：%1\r錯誤代號：%2"},
};
} // namespace

QString coreText(CoreText id)
{
    // Ids are compared one by one, so the table need not follow the order of the enum.
    for (const Entry &e : entries)
        if (e.id == id)
            return QString::fromUtf8(e.text);
    return QString();
}
