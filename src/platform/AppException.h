// The platform's standard display of an exception that nothing handled
// (the message in an error box). The widget layer installs the real box
// (platform/widgets/Application.h); without it nothing is shown.
// EAbort is never shown. GUI thread only.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace appexception {

// The exception's message as the user sees it (Exception::message(), or
// what() read as UTF-8 for other exceptions).
QString messageOf(const std::exception &e);

// Run-time class name ("EConvertError", "std::runtime_error", ...).
QString classNameOf(const std::exception &e);

// Shows the exception in the standard way; does nothing for EAbort.
void showDefault(const std::exception &e);

// Installs the standard display; nullptr removes it.
void setDefaultShower(std::function<void(const std::exception &)> shower);

} // namespace appexception
