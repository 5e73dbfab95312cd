// The program's shell: command line, program folder, busy cursor, exception box, help and the URL rule.
#include "platform/AppShell.h"

#include <QCursor>
#include <QGuiApplication>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

TCommandLine::TCommandLine(int argc, const char* const* argv)
{
    // argv[0] is used only when argc, argv and the entry itself are present; an empty result falls
    // back to "pendrel", so the toolkit always gets a non-empty program name.
    if (argc > 0 && argv && argv[0])
        FProgramName = argv[0];
    if (FProgramName.empty())
        FProgramName = "pendrel";
    // A null entry becomes an empty string rather than being skipped, so Arguments()[i] still
    // matches argv[i + 1].
    for (int i = 1; argv && i < argc; ++i)
        FArguments.emplace_back(argv[i] ? argv[i] : "");
    // The toolkit's argv points into FProgramName's own buffer, so it stays valid only while this
    // object lives and the name is left unchanged; FArgv[1] stays null and ends the list.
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
    // readlink writes no terminating NUL, and a result that fills the whole buffer may be cut
    // short, so that case and an error both fall back to "./".
    if (n <= 0 || static_cast<size_t>(n) >= exe.size())
        return "./";
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

namespace {

std::string HomeFolder()
{
    // Only an absolute HOME counts; an empty or relative one goes on to the password entry, and
    // "/tmp" is the last resort.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

} // namespace

std::string UserFolder(TUserFolder Kind)
{
    const char* var = Kind == TUserFolder::ufData     ? "XDG_DATA_HOME"
                      : Kind == TUserFolder::ufConfig ? "XDG_CONFIG_HOME"
                                                       : "XDG_CACHE_HOME";
    const char* fallback = Kind == TUserFolder::ufData     ? "/.local/share"
                           : Kind == TUserFolder::ufConfig ? "/.config"
                                                            : "/.cache";
    std::string base;
    if (const char* v = std::getenv(var); v && v[0] == '/')
        base = v;
    else
        base = HomeFolder() + fallback;
    // Trailing slashes are trimmed before the suffix, keeping a lone "/", so
    // XDG_CONFIG_HOME="/x/cfg//" gives "/x/cfg/pendrel-editor/".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/pendrel-editor/";
}

void ForceUserFolder(const std::string& Folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::path(Folder).lexically_normal();
    // lexically_normal keeps a trailing slash as an empty file name; taking the parent makes
    // "a/b/" and "a/b" the same target.
    if (path.has_filename() == false)
        path = path.parent_path();
    // Made from the outermost missing folder in, each private to the user.
    std::vector<fs::path> missing;
    // Collects missing folders innermost first; the self-parent test stops at a root, where
    // parent_path no longer shortens the path.
    for (fs::path p = path; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    // Made outermost first; EEXIST is tolerated so a folder made meanwhile by another process is
    // no error.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            throw EFCreateError("Cannot create folder \"" + it->string() + "\"");
    if (!fs::is_directory(path, ec))
        throw EFCreateError("Cannot create folder \"" + path.string() + "\"");
}

std::string UserConfigFile(const std::string& Name)
{
    const std::string folder = UserFolder(TUserFolder::ufConfig);
    const std::string file = folder + Name;
    std::error_code ec;
    // An existing user file is returned untouched, so a shipped copy never overwrites the user's.
    if (std::filesystem::exists(file, ec))
        return file;
    try {
        ForceUserFolder(folder);
    } catch (const std::exception&) {
        // Reported when the file itself is written.
        return file;
    }
    // skip_existing never replaces a file that appeared after the check, and copy errors go to ec,
    // so the path is returned whether or not a copy was made.
    const std::string shipped = AppPath() + Name;
    // The copy is the user's: writable by its owner even when the program's folder is read only.
    if (IsRegularFile(shipped) &&
        std::filesystem::copy_file(shipped, file, std::filesystem::copy_options::skip_existing, ec))
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
    return file;
}

std::string ResourceFile(const std::string& RelativeName)
{
    const std::string own = UserFolder(TUserFolder::ufData) + RelativeName;
    return IsRegularFile(own) ? own : AppPath() + RelativeName;
}

TBusyCursor::TBusyCursor()
{
    // The cast fails without an application object or under a console QCoreApplication; FPushed
    // records whether the destructor owes a pop.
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
    // Compared as unsigned bytes, so a message ending in a multi-byte UTF-8 character also gets a
    // period, while one ending in ")" or a space does not.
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
    // Only ASCII A to Z fold to lower case; every other byte must match exactly.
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
    // Checked after the scheme test, so a newline, tab or DEL anywhere refuses even an http URL.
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
