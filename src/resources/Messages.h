// src/resources, the system's own texts and pictures: the message table
// here, the pictures in widgets/.
//
// The system's user texts, in one table: what the boxes, the message line,
// the captions and the error messages say, and the face the texts are
// drawn in. Each text is here once (a word shown in several places has
// one id); the code names it by its id. Texts
// with %1 (and %2, %3) take their arguments through one QString::arg()
// call with all of them, so an argument's own "%1" is never replaced.
// QtCore only.
#pragma once

#include <QString>

enum class Msg {
    // The save command (a plain box unless said otherwise).
    HeaderMissing,        // 請輸入完整資料!!
    CellEmpty,            // header text
    CellTooLong,          // header text, limit
    CellNotNumber,        // header text
    CellCannotHold,       // field caption or header text, the character
    CellLineBreak,        // field caption or header text
    ReplaceFile,          // final file name (confirmation box)
    OpenTitle,            // the file dialogs' titles
    SaveTitle,
    // The load command and the data file.
    FormatError,          // 輸入格式錯誤!!
    CannotRead,           // path, reason
    NotDataFile,          // the reason: not CP950 text
    CannotWrite,          // path, reason
    NotWritableFile,      // the reasons of a refused write
    WriteIncomplete,
    // The grid commands and the grid.
    FirstRowReached,
    LastRowReached,
    CellOutOfRange,       // row, column
    RowOutOfRange,        // row
    // The code box.
    UnknownCode,
    // The default input method's name, when the site sets none.
    DefaultImeName,       // 注音
    // The base form: caption, close question, status texts, data modes.
    Caption,              // program id, program name, operator
    CloseUnsaved,
    Saving,
    Querying,
    SaveFailed,
    Saved,
    EnterQuery,
    NoQueryResult,
    QueryResult,
    EnterNew,
    EnterChanges,
    ModeBrowse,           // the data modes; adding and querying are Add and Query
    ModeModify,
    FailingOver,          // while the database is being reached again
    // The action log's entries, read by the family's launcher: never change them.
    LogStart,             // the start entry, before the parameters
    LogEnd,               // the end entry
    LogError,             // the error entry, before the sender's class name
    // The navigator: its questions and its captions (Add, Query and Cancel
    // are three of them).
    ConfirmDelete,
    ConfirmCancel,
    NavHelp,
    NavModify,
    NavDelete,
    NavCopyRecord,
    NavOK,
    NavExecQuery,
    NavPrior,
    NavNext,
    NavFirst,
    NavLast,
    NavClose,
    NavNoCore,            // an action of a navigator bound to no core
    // The message boxes' buttons (Cancel is one of them) and the file
    // dialogs' columns.
    ButtonOk,
    ButtonYes,
    ButtonNo,
    FileSizeBytes,        // size in bytes
    FileTypeFolder,
    FileTypeFile,
    FileTypeOf,           // extension
    // Code page 950.
    CannotEncode,         // character, its code point, position
    NotCp950Text,
    NotCp950TextAt,       // byte offset, the bytes in hex
    // The data layer: datasets, fields, parameters, providers and the database.
    FieldNotFound,        // field name
    ParamNotFound,        // parameter name
    DataSetClosed,
    DataSetOpen,
    NotEditing,
    DataSetReadOnly,
    DataSetEmpty,
    FieldReadOnly,        // field name
    FieldRequired,        // field name
    InvalidValue,         // value, field name
    DuplicateFieldName,   // field name
    NoProvider,           // dataset name
    NotUpdatable,         // the reason
    NotSelect,
    MultipleTables,
    ExpressionColumn,     // the column's text
    NoPrimaryKey,         // table
    KeyNotShown,          // key field
    UnknownRequest,
    NoCommandText,
    ConnectionLost,       // the reason
    DatabaseGone,
    StatementFailed,      // the database's message
    ChangedByOther,       // no row matched the one read
    TransactionFailed,    // the database's message
    // The data layer's object broker, connections and server databases.
    BadServerAddress,     // the computer name as given
    BadServerPort,        // computer name, port
    NoServerEnabled,
    NoServerReached,      // the servers tried, then each one's reason
    ReasonSeparator,      // between what failed and why
    ListSeparator,        // between the items of a list in a text
    ProviderNameEmpty,
    ProviderExists,       // provider name
    NoProviderName,
    ServerLinkLost,       // server address
    UnknownProvider,      // provider name, the providers served
    NoneAvailable,        // in place of an empty list
    UnknownDriver,        // driver name
    NoDatabaseFile,
    NoBroker,
    CannotOpenDatabaseFile, // file, the database's message
    CannotReachServer,    // host, port, database name, the database's message
    TransactionOpen,
    CannotStartTransaction, // the database's message
    DatabaseBusy,           // seconds waited
    NoTransaction,
    CannotCommit,         // the database's message
    CannotRollback,       // the database's message
    CommitOutcomeUnknown, // the database's message
    ServerNotAnswering,   // seconds waited
    CommitNotTraceable,
    // The data core: the client query's rights refusals and the boxes about
    // records the server refused, by the refusal's code.
    NoAddRight,
    NoModifyRight,
    NoDeleteRight,
    ApplyFailed,              // core name
    RefusedChangedByOther,    // code 1
    RefusedDuplicateOnInsert, // 9729
    RefusedDuplicateOnUpdate, // 9996
    RefusedOther,             // any other code: message, code
    // The data core's own faults: a master chain that would loop, a core
    // without a dataset, the password key of the users and their passwords.
    CoreDetailAsMaster,       // core name, master name
    CoreNoDataSet,            // core name
    PasswordKeyMissing,
    PasswordKeyMalformed,
    PasswordNotCp950,
    // The application register (RVX3402) and its database.
    RegisterNoTables,         // database, --db text
    RegisterCannotOpen,       // database, reason
    RegisterBadAddress,       // the --db text, reason
    RegisterUnknownScheme,
    RegisterNoDatabaseName,
    RegisterBadPort,
    RegisterCannotCreateFolder, // folder
    RegisterNoNewKey,
    RegisterUnsavedItems,
    RegisterUnsavedChanges,
    RegisterNoApplication,
    RegisterNoSuchApplication,  // key
    RegisterNotSearchable,      // field name
    RegisterBadRights,          // the rights as given
    RegisterNoQueryRight,
    // The register's window: registering files and writing one back.
    RegisterRunning,
    RegisterSummary,            // registered, refused
    RegisterRefusedFile,        // file name, reason
    RegisterNothingToWrite,
    RegisterOntoDatabase,       // file
    RegisterChangedByOther,     // a save refused as changed by another user: what to do
    // What the register refuses to read or to store.
    RegisterNotRegularFile,     // file
    RegisterFileTooLarge,       // file, limit in bytes
    RegisterFieldTooLong,       // caption, field name, most characters
    RegisterNulCharacter,       // field name or column header
    RegisterMalformedUri,
    RegisterNotSqliteName,
    RegisterBadSetting,         // a --db URI's option: its key
    RegisterOwnSetting,         // a --db URI's option the connection sets itself: its key
    // Rights the database enforces: its refusal, the login to it, the clerks' roles.
    NoPrivilege,                // the database refused: the role lacks the privilege
    LoginTitle,                 // the login box
    LoginUser,
    LoginPassword,
    LoginPasswordNeeded,        // database, server, role
    LoginPasswordRefused,       // database, server, role
    LoginHeadless,              // what rvxtool needs instead of the box
    RoleAdminNeeded,            // the database's reason
    RoleMissing,                // role
    RoleBadName,                // the name as given
    RoleNameTooLong,            // database name
    LoginNotParam1,             // parameter 1, the login whose rights apply
    RegisterPasswordOnSqlite,
    PasswordFileEmpty,          // file
    // Faces: the Ming face of the forms and styles, and the new Ming face.
    MingFace,
    NewMingFace,
    // Words that several places show: a data mode, a navigator caption, a button.
    Add,                  // 新增
    Query,                // 查詢
    Cancel,               // 取消
};

QString msg(Msg id);
