/*
 * Looks up a message id in a constant table of UTF-8 literals and hands back the text as a
 * QString. The %1 and %2 markers come back unfilled, so the caller supplies the arguments.
 */
#include "platform/data/DataMessages.h"

#include <array>

namespace {
struct Entry {
    DataText id;
    const char *text;  // UTF-8
};

// The array size is deduced from the rows, so a new message needs only its enumerator and one row.
// Rows are matched by id, not by position, so their order is free.
constexpr std::array entries{
    Entry{DataText::FieldNotFound, "找不到欄位：%1"},
    Entry{DataText::ParamNotFound, "找不到參數：%1"},
    Entry{DataText::DataSetClosed, "資料集尚未開啟，無法執行此操作"},
    Entry{DataText::DataSetOpen, "資料集已開啟，無法執行此操作"},
    Entry{DataText::NotEditing, "資料集不在編輯或新增狀態"},
    Entry{DataText::DataSetReadOnly, "無法修改唯讀的資料集"},
    Entry{DataText::DataSetEmpty, "資料集沒有資料，無法執行此操作"},
    Entry{DataText::FieldReadOnly, "欄位「%1」不可修改"},
    Entry{DataText::FieldRequired, "欄位「%1」必須有值"},
    Entry{DataText::InvalidValue, "「%1」不是欄位「%2」的有效值"},
    Entry{DataText::DuplicateFieldName, "欄位名稱重複：%1"},
    Entry{DataText::NoProvider, "資料集「%1」沒有資料提供者"},
    Entry{DataText::NotUpdatable, "資料無法更新：%1"},
    Entry{DataText::NotSelect, "只能開啟 SELECT 查詢"},
    Entry{DataText::MultipleTables, "查詢不是單一資料表的查詢"},
    Entry{DataText::ExpressionColumn, "查詢含有運算欄位「%1」"},
    Entry{DataText::NoPrimaryKey, "資料表「%1」沒有主鍵"},
    Entry{DataText::KeyNotShown, "查詢沒有包含主鍵欄位「%1」"},
    Entry{DataText::UnknownRequest, "無法處理的資料要求"},
    Entry{DataText::NoCommandText, "沒有要執行的查詢"},
    Entry{DataText::ConnectionLost, "與資料庫的連線已中斷：%1"},
    Entry{DataText::DatabaseGone, "資料庫已關閉"},
    Entry{DataText::StatementFailed, "資料庫錯誤：%1"},
    Entry{DataText::ChangedByOther, "資料已被其他使用者異動或刪除"},
    Entry{DataText::TransactionFailed, "交易失敗：%1"},
};
} // namespace

QString dataText(DataText id)
{
    for (const Entry &e : entries)
        if (e.id == id)
            return QString::fromUtf8(e.text);
    // Reached when an id has no row: the caller gets a null string, not an exception.
    return QString();
}
