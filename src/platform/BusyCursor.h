// The application's busy cursor (the hourglass) for logic that runs
// without the GUI. A BusyCursor shows it for its scope; scopes nest, and
// the end of the outermost one (also by an exception) restores the
// default cursor. The widget layer installs the real cursor with setHook;
// without a hook nothing is shown. GUI thread only.
#pragma once

#include <functional>

namespace busycursor {

// Called with true when the first scope begins and with false when the
// last one ends. It must not throw.
using Hook = std::function<void(bool busy)>;
void setHook(Hook hook);
// A scope is open.
bool isBusy();

} // namespace busycursor

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
