// The user-visible texts of the data layer, in one table. Texts with %1
// (and %2) take their arguments through QString::arg().
#pragma once

#include <QString>

enum class DataText {
    FieldNotFound,        // 找不到欄位：name
    ParamNotFound,
    DataSetClosed,
    DataSetOpen,
    NotEditing,
    DataSetReadOnly,
    DataSetEmpty,
    FieldReadOnly,
    FieldRequired,
    InvalidValue,
    DuplicateFieldName,
    NoProvider,
    NotUpdatable,
    NotSelect,
    MultipleTables,
    ExpressionColumn,
    NoPrimaryKey,
    KeyNotShown,
    UnknownRequest,
    NoCommandText,
    ConnectionLost,
    DatabaseGone,
    StatementFailed,
    ChangedByOther,
    TransactionFailed,
};

QString dataText(DataText id);
