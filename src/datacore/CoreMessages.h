// The user-visible texts of the data core, in one table: the rights
// refusals of the client query and the remote core's messages about
// refused updates. Texts with %1 (and %2) take their arguments through
// QString::arg().
#pragma once

#include <QString>

enum class CoreText {
    NoAddRight,          // 你沒有新增資料集權限，請洽系統管理員！
    NoModifyRight,
    NoDeleteRight,
    ApplyFailed,         // 資料異動失敗!!! (core name)
    ChangedByOther,      // the server's code 1
    DuplicateOnInsert,   // 9729
    DuplicateOnUpdate,   // 9996
    RefusedOther,        // any other code: message, CR, code
};

QString coreText(CoreText id);
