/*
 * Turns a caught exception into display text and hands it to one process-wide, replaceable
 * handler, using run-time type checks to tell the platform's own exceptions from others.
 */
#include "AppException.h"

#include "Exceptions.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace appexception {
namespace {

// Function-local, so it is constructed on first use, even during another file's static
// initialisation.
std::function<void(const std::exception &)> &shower()
{
    static std::function<void(const std::exception &)> s;
    return s;
}

} // namespace

QString messageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

QString classNameOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return QString::fromLatin1(own->className());
    const char *mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free; on failure the raw name is
    // returned.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

void showDefault(const std::exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    // Calling an empty std::function would throw std::bad_function_call.
    if (shower())
        shower()(e);
}

void setDefaultShower(std::function<void(const std::exception &)> s)
{
    shower() = std::move(s);
}

} // namespace appexception
