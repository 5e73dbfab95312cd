// The program's shell: command line, program folder, busy cursor, exception box, help and the URL rule.
#include "platform/AppShell.h"

#include <QCursor>
#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>

#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

TCommandLine::TCommandLine(int argc, const char* const* argv)
{
    if (argc > 0 && argv && argv[0])
        FProgramName = argv[0];
    if (FProgramName.empty())
        FProgramName = "pendrel";
    for (int i = 1; argv && i < argc; ++i)
        FArguments.emplace_back(argv[i] ? argv[i] : "");
    FArgv[0] = FProgramName.data();
}

std::string AppPath()
{
    if (const char* dir = std::getenv("PENDREL_APP_DIR"); dir && *dir) {
        std::string path(dir);
        if (path.back() != '/')
            path.push_back('/');
        return path;
    }
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0 || static_cast<size_t>(n) >= exe.size())
        return "./";
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

TBusyCursor::TBusyCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FPushed = true;
    }
}

TBusyCursor::~TBusyCursor()
{
    // The application's error handler may have cleared the cursor stack already.
    if (FPushed && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

std::string ExceptionBoxText(std::string_view Msg)
{
    std::string text(Msg);
    if (!text.empty() && static_cast<uint8_t>(text.back()) > static_cast<uint8_t>('.'))
        text.push_back('.');
    return text;
}

void ShowExceptionBox(const std::exception& E)
{
    const auto* ours = dynamic_cast<const Exception*>(&E);
    Dialogs().ShowException(ExceptionBoxText(ours ? ours->Message() : std::string(E.what())));
}

namespace {

THelpHandler& HelpSlot()
{
    static THelpHandler handler;
    return handler;
}

bool StartsWithText(std::string_view S, std::string_view Prefix)
{
    if (S.size() < Prefix.size())
        return false;
    return std::equal(Prefix.begin(), Prefix.end(), S.begin(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(a) == lower(b);
    });
}

} // namespace

void SetHelpHandler(THelpHandler Handler) { HelpSlot() = std::move(Handler); }

bool HasHelpHandler() { return static_cast<bool>(HelpSlot()); }

bool InvokeHelp(int HelpCtx)
{
    if (!HelpSlot())
        return false;
    HelpSlot()(HelpCtx);
    return true;
}

std::string SafeUrlTarget(std::string_view Url)
{
    std::string target;
    if (StartsWithText(Url, "http://") || StartsWithText(Url, "https://") || StartsWithText(Url, "ftp://") ||
        StartsWithText(Url, "mailto:"))
        target = Url;
    else if (StartsWithText(Url, "www."))
        target = "http://" + std::string(Url);
    if (std::any_of(target.begin(), target.end(), [](char c) { return static_cast<uint8_t>(c) < 32 || c == '\x7F'; }))
        target.clear();
    return target;
}

bool OpenSafeUrl(const std::string& Url)
{
    const std::string target = SafeUrlTarget(Url);
    if (target.empty()) {
        MessageDlg(Url, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    return Shell().OpenUrl(target);
}

} // namespace pendrel
