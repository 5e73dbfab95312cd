// The program's shell: command line, program folder, busy cursor, exception box, help and the URL rule.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// Splits the command line: the toolkit gets the program name alone (so that "-style" or "-x"
// can never be taken as its option), the program gets every argument untouched. Keep the
// object alive as long as the application object: QApplication holds on to argc and argv.
class TCommandLine {
public:
    TCommandLine(int argc, const char* const* argv);
    TCommandLine(const TCommandLine&) = delete;
    TCommandLine& operator=(const TCommandLine&) = delete;

    int& ToolkitArgc() { return FArgc; }
    char** ToolkitArgv() { return FArgv; }
    const std::string& ProgramName() const { return FProgramName; }
    // argv[1] .. argv[argc - 1], in order.
    const std::vector<std::string>& Arguments() const { return FArguments; }

private:
    std::string FProgramName;
    std::vector<std::string> FArguments;
    int FArgc = 1;
    char* FArgv[2] = {nullptr, nullptr};
};

// The program's folder with a trailing "/": the environment variable PENDREL_APP_DIR when it is
// set and not empty, else the folder of the running executable.
std::string AppPath();

// The user's folders of this program, each with a trailing "/": shipped resources the user
// adds or overrides ($XDG_DATA_HOME, default ~/.local/share), the files the program writes
// ($XDG_CONFIG_HOME, default ~/.config) and passing files ($XDG_CACHE_HOME, default ~/.cache),
// each followed by "pendrel-editor/". A variable that is not an absolute path counts as unset.
enum class TUserFolder { ufData, ufConfig, ufCache };
std::string UserFolder(TUserFolder Kind);
// Makes Folder and its missing parents; the folders made get mode 0700. Raises EFCreateError
// when it can't.
void ForceUserFolder(const std::string& Folder);
// A file the program writes: Name in the user's config folder (made when missing). When the user
// has no such file yet and one ships beside the program, the shipped one is copied there first.
std::string UserConfigFile(const std::string& Name);
// A shipped resource (a path under the program's folder, "Syntax Schemes/C.xs"): the user's own
// copy in the data folder when there is one, else the program's.
std::string ResourceFile(const std::string& RelativeName);

// The hourglass for its lifetime: pushes the toolkit's wait cursor and pops it again.
// Without a GUI application object it does nothing.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool FPushed = false;
};

// The text of the standard exception box: the message with a period appended when its last
// byte sorts after "." (so "x" gets one, "x." and "x!" do not; an empty text stays empty).
std::string ExceptionBoxText(std::string_view Msg);
// Shows E in the standard exception box of the dialog service in force.
void ShowExceptionBox(const std::exception& E);

// Help: what the Help button of a message box runs. Without a handler the button is disabled.
using THelpHandler = std::function<void(int HelpCtx)>;
void SetHelpHandler(THelpHandler Handler);
bool HasHelpHandler();
// Runs the handler; False when there is none.
bool InvokeHelp(int HelpCtx);

// The URL rule: http, https, ftp and mailto targets pass as they are, "www." becomes http;
// anything else (and any control character) yields an empty text.
std::string SafeUrlTarget(std::string_view Url);
// Opens a target that passes the rule through the shell service; any other text is shown in
// an information box and never executed. True when the shell took the URL.
bool OpenSafeUrl(const std::string& Url);

} // namespace pendrel
