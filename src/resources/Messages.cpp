#include "resources/Messages.h"

#include <array>

namespace {

// The text is a plain pointer to a string literal, which lives as long as the program and lets the
// table be a compile-time constant; a QString member would not allow that.
struct Entry {
    Msg id;
    const char *text;  // UTF-8
};

constexpr std::array entries{
    Entry{Msg::HeaderMissing, "請輸入完整資料!!"},
    Entry{Msg::CellEmpty, "請輸入%1欄位完整資料!!"},
    // LF then CR, as the system has always written it.
    Entry{Msg::CellTooLong, "輸入%1欄位資料過長!!,\n\r請輸入%2碼即可"},
    Entry{Msg::CellNotNumber, "請輸入%1欄位資料為數字!!"},
    Entry{Msg::CellCannotHold, "輸入%1欄位資料含有無法存檔的字元「%2」!!"},
    Entry{Msg::CellLineBreak, "輸入%1欄位資料不可換行!!"},
    Entry{Msg::ReplaceFile, "是否要取代原有檔案%1"},
    Entry{Msg::OpenTitle, "開啟"},
    Entry{Msg::SaveTitle, "另存新檔"},

    Entry{Msg::FormatError, "輸入格式錯誤!!"},
    Entry{Msg::CannotRead, "無法讀取檔案「%1」：%2"},
    Entry{Msg::NotDataFile, "這不是本程式的申請資料檔"},
    Entry{Msg::CannotWrite, "無法寫入檔案「%1」：%2"},
    Entry{Msg::NotWritableFile, "檔案唯讀或不是一般檔案"},
    Entry{Msg::WriteIncomplete, "寫入不完整（磁碟已滿或無法寫入）"},

    Entry{Msg::FirstRowReached, "已至最首筆!"},
    Entry{Msg::LastRowReached, "已至最末筆!"},
    Entry{Msg::CellOutOfRange, "表格位置超出範圍 (%1, %2)"},
    Entry{Msg::RowOutOfRange, "表格列超出範圍 (%1)"},

    Entry{Msg::UnknownCode, "代碼不存在，請重新輸入！"},
    Entry{Msg::DefaultImeName, "注音"},

    Entry{Msg::Caption, "%1 %2      作業人員：%3"},
    Entry{Msg::CloseUnsaved, "資料尚未儲存,確定結束？"},
    Entry{Msg::Saving, "資料儲存中"},
    Entry{Msg::Querying, "資料查詢中"},
    Entry{Msg::SaveFailed, "資料儲存失敗"},
    Entry{Msg::Saved, "資料儲存完成"},
    Entry{Msg::EnterQuery, "請輸入查詢欄位資料"},
    Entry{Msg::NoQueryResult, "查詢無符合條件資料!"},
    Entry{Msg::QueryResult, "查詢結果如下"},
    Entry{Msg::EnterNew, "請輸入新增的資料"},
    Entry{Msg::EnterChanges, "請輸入修改的資料"},
    Entry{Msg::ModeBrowse, "瀏覽"},
    Entry{Msg::ModeModify, "修改"},
    Entry{Msg::FailingOver, "主機切換中，請稍候…"},

    Entry{Msg::LogStart, "動作: 程式執行 (ParamStr: "},
    Entry{Msg::LogEnd, "動作: 程式結束"},
    Entry{Msg::LogError, "錯誤: 程式執行錯誤 (SenderClassName: "},

    Entry{Msg::ConfirmDelete, "你確定要刪除資料?"},
    Entry{Msg::ConfirmCancel, "資料尚未存檔,是否確定取消?"},
    Entry{Msg::NavHelp, "輔助"},
    Entry{Msg::NavModify, "更正"},
    Entry{Msg::NavDelete, "刪除"},
    Entry{Msg::NavCopyRecord, "複製"},
    Entry{Msg::NavOK, "確認"},
    Entry{Msg::NavExecQuery, "執行查詢"},
    Entry{Msg::NavPrior, "上筆"},
    Entry{Msg::NavNext, "下筆"},
    Entry{Msg::NavFirst, "首筆"},
    Entry{Msg::NavLast, "尾筆"},
    Entry{Msg::NavClose, "結束"},
    Entry{Msg::NavNoCore, "導覽列沒有資料核心"},

    Entry{Msg::ButtonOk, "確定"},
    Entry{Msg::ButtonYes, "是"},
    Entry{Msg::ButtonNo, "否"},
    Entry{Msg::FileSizeBytes, "%1 位元組"},
    Entry{Msg::FileTypeFolder, "資料夾"},
    Entry{Msg::FileTypeFile, "檔案"},
    Entry{Msg::FileTypeOf, "%1 檔案"},

    Entry{Msg::CannotEncode, "字元「%1」(%2) 無法以 Big5 (CP950) 表示，位置 %3"},
    Entry{Msg::NotCp950Text, "不是 Big5 (CP950) 文字"},
    Entry{Msg::NotCp950TextAt, "不是 Big5 (CP950) 文字：位元組位置 %1 (0x%2)"},

    Entry{Msg::FieldNotFound, "找不到欄位：%1"},
    Entry{Msg::ParamNotFound, "找不到參數：%1"},
    Entry{Msg::DataSetClosed, "資料集尚未開啟，無法執行此操作"},
    Entry{Msg::DataSetOpen, "資料集已開啟，無法執行此操作"},
    Entry{Msg::NotEditing, "資料集不在編輯或新增狀態"},
    Entry{Msg::DataSetReadOnly, "無法修改唯讀的資料集"},
    Entry{Msg::DataSetEmpty, "資料集沒有資料，無法執行此操作"},
    Entry{Msg::FieldReadOnly, "欄位「%1」不可修改"},
    Entry{Msg::FieldRequired, "欄位「%1」必須有值"},
    Entry{Msg::InvalidValue, "「%1」不是欄位「%2」的有效值"},
    Entry{Msg::DuplicateFieldName, "欄位名稱重複：%1"},
    Entry{Msg::NoProvider, "資料集「%1」沒有資料提供者"},
    Entry{Msg::NotUpdatable, "資料無法更新：%1"},
    Entry{Msg::NotSelect, "只能開啟 SELECT 查詢"},
    Entry{Msg::MultipleTables, "查詢不是單一資料表的查詢"},
    Entry{Msg::ExpressionColumn, "查詢含有運算欄位「%1」"},
    Entry{Msg::NoPrimaryKey, "資料表「%1」沒有主鍵"},
    Entry{Msg::KeyNotShown, "查詢沒有包含主鍵欄位「%1」"},
    Entry{Msg::UnknownRequest, "無法處理的資料要求"},
    Entry{Msg::NoCommandText, "沒有要執行的查詢"},
    Entry{Msg::ConnectionLost, "與資料庫的連線已中斷：%1"},
    Entry{Msg::DatabaseGone, "資料庫已關閉"},
    Entry{Msg::StatementFailed, "資料庫錯誤：%1"},
    Entry{Msg::ChangedByOther, "資料已被其他使用者異動或刪除"},
    Entry{Msg::TransactionFailed, "交易失敗：%1"},
    Entry{Msg::BadServerAddress, "伺服器位址格式錯誤：「%1」"},
    Entry{Msg::BadServerPort, "伺服器「%1」的連接埠 %2 不正確"},
    Entry{Msg::NoServerEnabled, "無法連線到任何伺服器：伺服器清單中沒有啟用的伺服器"},
    Entry{Msg::NoServerReached, "無法連線到任何伺服器：%1\n%2"},
    Entry{Msg::ReasonSeparator, "："},
    Entry{Msg::ListSeparator, "、"},
    Entry{Msg::ProviderNameEmpty, "資料提供者名稱不可空白"},
    Entry{Msg::ProviderExists, "資料提供者「%1」已存在"},
    Entry{Msg::NoProviderName, "未指定資料提供者名稱"},
    Entry{Msg::ServerLinkLost, "與應用伺服器 %1 的連線已中斷，請重新連線"},
    Entry{Msg::UnknownProvider, "應用伺服器沒有名為「%1」的資料提供者（可用的提供者：%2）"},
    Entry{Msg::NoneAvailable, "無"},
    Entry{Msg::UnknownDriver, "不支援的資料庫驅動程式：「%1」"},
    Entry{Msg::NoDatabaseFile, "未指定資料庫檔案"},
    Entry{Msg::NoBroker, "連線設定為經由物件代理，但未指定物件代理"},
    Entry{Msg::CannotOpenDatabaseFile, "無法開啟資料庫檔案「%1」：%2"},
    Entry{Msg::CannotReachServer, "無法連線到資料庫伺服器 %1:%2（資料庫「%3」）：%4"},
    Entry{Msg::TransactionOpen, "交易已在進行中"},
    Entry{Msg::CannotStartTransaction, "無法開始交易：%1"},
    Entry{Msg::DatabaseBusy, "資料庫正由其他使用者存檔中,已等候 %1 秒仍無法存檔,請稍後再試!"},
    Entry{Msg::NoTransaction, "沒有進行中的交易"},
    Entry{Msg::CannotCommit, "無法確認交易：%1"},
    Entry{Msg::CannotRollback, "無法取消交易：%1"},
    Entry{Msg::CommitOutcomeUnknown, "與資料庫的連線在確認交易時中斷，無法得知資料是否已儲存，變更仍保留，請查詢確認：%1"},
    Entry{Msg::ServerNotAnswering, "資料庫伺服器 %1 秒沒有回應"},
    Entry{Msg::CommitNotTraceable, "目前的主要伺服器已無法追查這筆交易"},

    Entry{Msg::NoAddRight, "你沒有新增資料集權限，請洽系統管理員！"},
    Entry{Msg::NoModifyRight, "你沒有修改資料集權限，請洽系統管理員！"},
    Entry{Msg::NoDeleteRight, "你沒有刪除資料集權限，請洽系統管理員！"},
    Entry{Msg::ApplyFailed, "資料異動失敗!!! (%1)"},
    Entry{Msg::RefusedChangedByOther, "資料已被其他使用者異動,資料無法更新,"},
    Entry{Msg::RefusedDuplicateOnInsert, "鍵值重覆,資料無法新增！"},
    Entry{Msg::RefusedDuplicateOnUpdate, "鍵值重覆,資料無法更新！"},
    // The message and its code on two lines, split by a lone CR.
    Entry{Msg::RefusedOther, "錯誤訊息：%1\r錯誤代號：%2"},
    Entry{Msg::CoreDetailAsMaster, "資料核心「%1」不能以自己的明細「%2」為主檔"},
    Entry{Msg::CoreNoDataSet, "資料核心「%1」沒有資料集"},
    Entry{Msg::PasswordKeyMissing, "系統設定中沒有密碼金鑰 (PasswordKeyText)，無法處理密碼，請洽系統管理員！"},
    Entry{Msg::PasswordKeyMalformed, "系統設定中的密碼金鑰 (PasswordKeyText) 必須是 37 個小寫英文字母，請洽系統管理員！"},
    Entry{Msg::PasswordNotCp950, "密碼含有無法以 Big5 (CP950) 表示的字元"},

    Entry{Msg::RegisterNoTables, "資料庫「%1」尚未建立申請案件資料表，請先執行：rvxtool init --db %2"},
    Entry{Msg::RegisterCannotOpen, "無法開啟資料庫「%1」：%2"},
    Entry{Msg::RegisterBadAddress, "資料庫位址「%1」無法使用：%2"},
    Entry{Msg::RegisterUnknownScheme, "只接受資料庫檔案路徑或 postgresql:// 位址"},
    Entry{Msg::RegisterNoDatabaseName, "未指定資料庫名稱"},
    Entry{Msg::RegisterBadPort, "連接埠號碼不正確"},
    Entry{Msg::RegisterCannotCreateFolder, "無法建立資料夾「%1」"},
    Entry{Msg::RegisterNoNewKey, "無法取得新的申請案件編號"},
    Entry{Msg::RegisterUnsavedItems, "明細資料尚未儲存,請先存檔或取消"},
    Entry{Msg::RegisterUnsavedChanges, "資料尚未儲存,請先存檔或取消"},
    Entry{Msg::RegisterNoApplication, "請先選擇或新增申請案件"},
    Entry{Msg::RegisterNoSuchApplication, "查無申請案件 %1"},
    Entry{Msg::RegisterNotSearchable, "沒有可查詢的欄位「%1」"},
    Entry{Msg::RegisterBadRights, "權限「%1」不正確，請用 add、modify、delete、query 以逗號分隔，或 none"},
    Entry{Msg::RegisterNoQueryRight, "你沒有查詢資料集權限，請洽系統管理員！"},

    Entry{Msg::RegisterRunning, "資料登錄中"},
    Entry{Msg::RegisterSummary, "資料登錄完成,登錄 %1 件,未登錄 %2 件"},
    Entry{Msg::RegisterRefusedFile, "%1：%2"},
    Entry{Msg::RegisterNothingToWrite, "目前無申請案件資料,無法存入磁碟片!"},
    Entry{Msg::RegisterOntoDatabase, "「%1」是目前開啟的資料庫檔案,不可存入,請另選檔名!"},
    Entry{Msg::RegisterChangedByOther, "資料已重新讀取:畫面上是其他使用者存入的資料與您的修改,請確認後按確認再存檔,或按取消放棄您的修改"},
    Entry{Msg::RegisterNotRegularFile, "「%1」不是一般檔案,無法登錄!"},
    Entry{Msg::RegisterFileTooLarge, "「%1」大於 %2 位元組,不是申請資料檔,無法登錄!"},
    Entry{Msg::RegisterFieldTooLong, "%1(%2)欄位資料過長,最多 %3 碼,無法登錄!"},
    Entry{Msg::RegisterNulCharacter, "%1欄位含有無法儲存的字元 (NUL)!"},
    Entry{Msg::RegisterMalformedUri, "位址格式不正確,請用 postgresql://主機[:連接埠]/資料庫名稱"},
    Entry{Msg::RegisterNotSqliteName, "資料庫檔案不存在,新的資料庫檔案名稱須以 .sqlite 或 .db 結尾"},
    Entry{Msg::RegisterBadSetting, "連線設定「%1」格式不正確,請用 名稱=值"},
    Entry{Msg::RegisterOwnSetting, "連線設定「%1」由程式決定,不可寫在位址中"},
    Entry{Msg::NoPrivilege, "資料庫拒絕這項作業：你沒有這項權限，請洽系統管理員！"},
    Entry{Msg::LoginTitle, "登入資料庫"},
    Entry{Msg::LoginUser, "使用者："},
    Entry{Msg::LoginPassword, "密碼："},
    Entry{Msg::LoginPasswordNeeded, "伺服器 %2 的資料庫「%1」需要使用者「%3」的密碼"},
    Entry{Msg::LoginPasswordRefused, "無法以使用者「%3」登入伺服器 %2 的資料庫「%1」：密碼不正確或沒有這個使用者"},
    Entry{Msg::LoginHeadless, "請將密碼放在 ~/.pgpass（或環境變數 PGPASSWORD）後再執行"},
    Entry{Msg::RoleAdminNeeded, "無法設定使用者：須由資料庫擁有者或具 CREATEROLE 權限的使用者執行（%1）"},
    Entry{Msg::RoleMissing, "資料庫沒有使用者「%1」"},
    Entry{Msg::RoleBadName, "使用者名稱「%1」不正確"},
    Entry{Msg::RoleNameTooLong, "資料庫名稱「%1」過長，無法建立權限群組"},
    Entry{Msg::LoginNotParam1, "動作: 參數1「%1」不是登入帳號，權限依登入帳號「%2」"},
    Entry{Msg::RegisterPasswordOnSqlite, "本機資料庫檔案的使用者沒有密碼（--password-file 只用於 PostgreSQL 資料庫）"},
    Entry{Msg::PasswordFileEmpty, "密碼檔「%1」的第一行是空的"},

    Entry{Msg::MingFace, "細明體"},
    Entry{Msg::NewMingFace, "新細明體"},

    Entry{Msg::Add, "新增"},
    Entry{Msg::Query, "查詢"},
    Entry{Msg::Cancel, "取消"},
};

// Every id has its entry, in the order of the enumeration, so an id is its index.
constexpr bool inOrder()
{
    // An entry left out or swapped shows at the first index whose id differs. Without the entry
    // for CellEmpty (value 1), for instance, index 1 would hold CellTooLong (value 2) and the loop
    // would return false there.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id != Msg(i))
            return false;
    // The loop sees just the entries that exist, so entries missing at the end are caught by the
    // count: the last id's value plus one. An id placed after Cancel would not be counted here,
    // and msg() would index past the table for it.
    return entries.size() == std::size_t(Msg::Cancel) + 1;
}
static_assert(inOrder(), "the message table lists every id once, in the order of Msg");

// Compares the characters, since two pointers say nothing about equal contents and std::strcmp
// cannot be used in a constant expression.
constexpr bool same(const char *a, const char *b)
{
    // Stops at the first difference or at the end of a. If b is the shorter one, its terminating
    // zero already differs from a's character, so neither string is read past its end.
    for (; *a && *a == *b; ++a, ++b) {
    }
    // Equal here means that both stand on their terminating zero. For "ab" and "abc" the loop
    // stops with zero against 'c', which gives false.
    return *a == *b;
}

// Keeps a word shown in several places under one id, as Add serves both as a data mode and as a
// navigator caption. A second entry with the same text stops the build.
constexpr bool eachTextOnce()
{
    // Starting j at i + 1 compares each pair once and no entry with itself. The quadratic work is
    // done by the compiler and costs nothing at run time.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (same(entries[i].text, entries[j].text))
                return false;
    return true;
}
static_assert(eachTextOnce(), "a text stands in the message table once");

} // namespace

// Returns the text with its %1, %2 and %3 still in it; filling them is the caller's part. The
// index is not checked at run time, so the id has to be one of the enumerators and not a number
// cast to Msg.
QString msg(Msg id)
{
    return QString::fromUtf8(entries[std::size_t(id)].text);
}
