// The error guard: every entry from the event loop into our code runs through it.
#pragma once

#include <exception>
#include <functional>

namespace pendrel {

// Receives every exception but EAbort that reaches the event loop.
using TExceptionHandler = std::function<void(const std::exception& E)>;

// Installs the application's handler; an empty handler restores the default (an error box).
void SetApplicationExceptionHandler(TExceptionHandler Handler);
// Hands E to the installed handler; EAbort is ignored.
void HandleException(const std::exception& E);
// Runs Fn: EAbort is swallowed, any other exception goes to the handler. Never throws.
void Guard(const std::function<void()>& Fn) noexcept;

} // namespace pendrel
