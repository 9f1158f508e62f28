#include "platform/BusyCursor.h"

namespace busycursor {
namespace {

struct State {
    Hook hook;
    int depth = 0;
};

State &state()
{
    static State s;
    return s;
}

void tell(bool busy) noexcept
{
    try {
        if (state().hook)
            state().hook(busy);
    } catch (...) {
        // A cursor that cannot be changed is no reason to fail the work.
    }
}

} // namespace

void setHook(Hook hook)
{
    state().hook = std::move(hook);
}

bool isBusy()
{
    return state().depth > 0;
}

} // namespace busycursor

BusyCursor::BusyCursor()
{
    if (busycursor::state().depth++ == 0)
        busycursor::tell(true);
}

BusyCursor::~BusyCursor()
{
    if (--busycursor::state().depth == 0)
        busycursor::tell(false);
}
