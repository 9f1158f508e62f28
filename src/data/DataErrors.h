// The data layer's failures. EDatabaseError carries the database's own
// message (and, where one exists, its native error code in the text);
// a lost connection is an EDatabaseError as well, never a silent success.
#pragma once

#include "platform/Exceptions.h"

RVX_DECLARE_EXCEPTION(EDatabaseError, Exception)
// Another writer held the database past the wait (SQLite's busy timeout).
RVX_DECLARE_EXCEPTION(EDatabaseBusy, EDatabaseError)
