// The small value types of the data layer: field data types, dataset
// states, update kinds and the actions an error handler can choose.
#pragma once

#include <QMetaType>

// The data type of a field or a parameter. ftUnknown is a parameter whose
// type is not known until a value is given.
enum FieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
};

// The field type that holds values of a Qt type (a parameter's value, a
// column as the driver reports it); `otherwise` for any other type.
inline FieldType fieldTypeOf(QMetaType type, FieldType otherwise)
{
    switch (type.id()) {
    case QMetaType::QString: return ftString;
    case QMetaType::Short: case QMetaType::SChar: return ftSmallint;
    case QMetaType::UShort: case QMetaType::UChar: return ftWord;
    case QMetaType::Int: return ftInteger;
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return otherwise;
    }
}

// What a dataset is doing. dsCalcFields is the state while OnCalcFields
// runs, dsFilter while OnFilterRecord decides about a record.
enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

inline bool isEditState(DataSetState state) { return state == dsEdit || state == dsInsert; }

// Where a field's value comes from.
enum FieldKind { fkData, fkCalculated };

// How a parameter is used by the statement. ptUnknown until set.
enum ParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// The kind of change a record of the change log carries.
enum UpdateKind { ukModify, ukInsert, ukDelete };

// What OnEditError, OnPostError and OnDeleteError decide: raise the error
// (daFail), leave silently (daAbort) or try the step again (daRetry).
enum DataAction { daFail, daAbort, daRetry };

// What OnReconcileError decides about one refused record:
// raSkip keeps the change in the log (the proposed action); raAbort keeps it
// and stops reconciling, so later refused records keep theirs silently;
// raCancel drops the change and restores the record's original values;
// raRefresh drops the change and takes the values the database holds now
// (or the original values when the row is gone); raMerge keeps the change
// but makes it against the values the database holds now (its fields left
// as read take those values; a row gone keeps its change as it was);
// raCorrect keeps the record, as corrected by the handler, in the log.
enum ReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// What a dataset tells its data sources and they their data links.
enum DataEvent {
    deFieldChange,     // a field of the current record changed
    deRecordChange,    // the current record changed as a whole
    deDataSetChange,   // the records changed (open, post, delete, filter)
    deDataSetScroll,   // the cursor moved
    deLayoutChange,    // the fields changed
    deUpdateRecord,    // write pending control values into the fields now
    deUpdateState,     // the dataset's state changed
    deCheckBrowseMode, // a move or post is coming: finish what is being typed
    dePropertyChange,  // a setting of the dataset changed (its SQL, its parameters)
    deFocusControl,    // give the focus to the control of a field
};

Q_DECLARE_METATYPE(FieldType)
