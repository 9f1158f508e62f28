// The register's failures, each with the text the user reads.
#pragma once

#include "data/DataErrors.h"
#include "entry/Validation.h"
#include "platform/Exceptions.h"
#include "register/DatabaseTarget.h"

// A file that is not registered: the message says why, exactly as the
// entry program would say it (a save-check fault, 輸入格式錯誤!!, the
// not-a-data-file message), as the data core refused it (鍵值重覆,資料無法
// 新增！ for an application registered before; a rights message), or why
// it could not be read; reason() says which, for the program to decide by.
// shownInBox(): it was shown already in the core's error box (a refusal
// by the database; the module shows that box once the refused file is
// rolled back and cancelled), so a window need not show it again.
// Also an export the save checks refuse (their message).
class ERegisterRefused : public Exception {
public:
    enum class Reason {
        ReadFault,   // the file cannot be read
        NotBig5,     // not Big5 text: no data file of the entry program
        FormatError, // a malformed item line
        SaveCheck,   // a save check of the entry program failed
        Duplicate,   // the import declaration is registered already
        Database,    // the database refused it or failed
        NoRight,     // the user may not add applications
        Unsaved,     // the cores hold unsaved changes
        Busy,        // another writer held the database past the wait
        Lost,        // the link was lost under the save: nothing refused, try again
        Unreachable, // no primary answered in time after a lost link
    };

    ERegisterRefused(Reason reason, QString message, bool shownInBox = false)
        : Exception(std::move(message)), m_reason(reason), m_shown(shownInBox)
    {
    }
    const char *className() const noexcept override { return "ERegisterRefused"; }
    Reason reason() const noexcept { return m_reason; }
    bool shownInBox() const noexcept { return m_shown; }

private:
    Reason m_reason;
    bool m_shown;
};
// An export onto the open database file or one of its side files: refused
// before anything is written (rvxtool: exit 2).
RVX_DECLARE_EXCEPTION(EExportOntoDatabase, Exception)
// Export or find named no application (rvxtool: exit 1).
RVX_DECLARE_EXCEPTION(ENoSuchApplication, Exception)
// A find condition or a setting the module cannot use (rvxtool: exit 2).
RVX_DECLARE_EXCEPTION(ERegisterUsage, Exception)
// A step that would drop unsaved changes is refused: the master does not
// move or query while its items hold changes, nor reopen while anything is
// unsaved. Also: an item needs an application.
RVX_DECLARE_EXCEPTION(EUnsavedItems, Exception)
// A save the entry program's checks refuse: nothing is stored, the change
// stays. fault(): what is wrong and where (a cell's row is the item's
// record in coreItem, RecNo); the message is the entry program's.
class ESaveCheck : public Exception {
public:
    explicit ESaveCheck(validation::Fault fault) : Exception(fault.message()), m_fault(std::move(fault)) {}
    const char *className() const noexcept override { return "ESaveCheck"; }
    const validation::Fault &fault() const noexcept { return m_fault; }

private:
    validation::Fault m_fault;
};
// Opening a PostgreSQL database stopped at the login: the server wants a
// password that libpq does not have, or refused the one given (reason()).
// The window asks for it and opens again; rvxtool says where to put it.
class ERegisterLogin : public EDatabaseTarget {
public:
    using Reason = ELoginRequired::Reason;
    ERegisterLogin(Reason reason, QString message) : EDatabaseTarget(std::move(message)), m_reason(reason) {}
    const char *className() const noexcept override { return "ERegisterLogin"; }
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};
