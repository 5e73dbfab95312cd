// The error guard: every entry from the event loop into our code runs through it.
#include "platform/Guard.h"

#include <cstdio>

#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

TExceptionHandler& Handler()
{
    static TExceptionHandler handler;
    return handler;
}

void DefaultHandler(const std::exception& E)
{
    const auto* ex = dynamic_cast<const Exception*>(&E);
    std::string text = ex ? ex->Message() : std::string(E.what());
    if (!Dialogs().MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0))
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

void SetApplicationExceptionHandler(TExceptionHandler NewHandler) { Handler() = std::move(NewHandler); }

void HandleException(const std::exception& E)
{
    if (dynamic_cast<const EAbort*>(&E))
        return;
    try {
        if (Handler())
            Handler()(E);
        else
            DefaultHandler(E);
    } catch (const std::exception& inner) {
        // A failing handler must not take the event loop down with it.
        std::fprintf(stderr, "error while reporting an error: %s\n", inner.what());
    } catch (...) {
        std::fprintf(stderr, "unknown error while reporting an error\n");
    }
}

void Guard(const std::function<void()>& Fn) noexcept
{
    try {
        Fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception("Unknown error"));
    }
}

} // namespace pendrel
