// Process runner: the runner in force, the failure texts and the checks made before a start.
#include "platform/ProcessRunner.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qt/QtProcessRunner.h"

namespace pendrel {

namespace {

std::unique_ptr<IProcessRunner>& RunnerSlot()
{
    // Created on first use, so the real runner is built only once something asks for it or
    // replaces it.
    static std::unique_ptr<IProcessRunner> slot = CreateQtProcessRunner();
    return slot;
}

bool IsFolder(const std::string& Path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// peNone when Path is a file we may run, else why not.
TProcessError CheckFile(const std::string& Path)
{
    struct stat st {};
    // Any stat failure, not only a missing file, reads as peNotFound.
    if (::stat(Path.c_str(), &st) != 0)
        return TProcessError::peNotFound;
    // Folders and other non-regular files count as not executable, as do files this process lacks
    // execute permission for.
    if (!S_ISREG(st.st_mode) || ::access(Path.c_str(), X_OK) != 0)
        return TProcessError::peNotExecutable;
    return TProcessError::peNone;
}

} // namespace

std::string ProcessErrorText(TProcessError Error)
{
    switch (Error) {
    case TProcessError::peNone:
        return "";
    case TProcessError::peNotFound:
        return "Program not found";
    case TProcessError::peNotExecutable:
        return "The file is not an executable program";
    case TProcessError::peFolderMissing:
        return "The working folder does not exist";
    case TProcessError::peOutOfResources:
        return "Not enough system resources to start the program";
    case TProcessError::peTimedOut:
        return "The program did not finish in time";
    case TProcessError::peCrashed:
        return "The program ended abnormally";
    }
    // Values outside the enumeration get an empty text, the same as peNone.
    return "";
}

TProcessError CheckProcessCommand(const TProcessCommand& Command, std::string& Resolved)
{
    Resolved.clear();
    // The folder is checked before the program, so a missing folder is reported even when the
    // program is missing too.
    if (!Command.Folder.empty() && !IsFolder(Command.Folder))
        return TProcessError::peFolderMissing;
    const std::string& program = Command.Program;
    if (program.empty())
        return TProcessError::peNotFound;
    if (program.find('/') != std::string::npos) {
        // A relative path counts from the working folder, as the started program would see it.
        std::string path = program;
        // With Folder "/work" and Program "bin/tool" this checks "/work/bin/tool". A Folder ending
        // in "/" adds no second slash, and an absolute Program or an empty Folder leaves the path
        // as given.
        if (path.front() != '/' && !Command.Folder.empty())
            path = Command.Folder + (Command.Folder.back() == '/' ? "" : "/") + path;
        const TProcessError e = CheckFile(path);
        if (e == TProcessError::peNone)
            Resolved = path;
        return e;
    }
    // A bare name is looked up on PATH, first runnable match wins.
    const char* env = std::getenv("PATH");
    // An unset or empty PATH falls back to a fixed list of system folders.
    const std::string paths = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    bool seen = false;
    std::size_t start = 0;
    // The bound includes the end, so a trailing colon yields one last empty entry: PATH "/a::/b:"
    // tries "/a", ".", "/b" and then ".".
    while (start <= paths.size()) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        std::string dir = paths.substr(start, end - start);
        // An empty PATH entry means the current folder.
        if (dir.empty())
            dir = ".";
        const std::string path = dir + "/" + program;
        const TProcessError e = CheckFile(path);
        if (e == TProcessError::peNone) {
            Resolved = path;
            return e;
        }
        // A match that cannot be run does not stop the search. It only turns the final answer from
        // not found into not executable.
        if (e == TProcessError::peNotExecutable)
            seen = true;
        start = end + 1;
    }
    return seen ? TProcessError::peNotExecutable : TProcessError::peNotFound;
}

IProcessRunner& ProcessRunner() { return *RunnerSlot(); }

std::unique_ptr<IProcessRunner> SetProcessRunner(std::unique_ptr<IProcessRunner> Runner)
{
    // A null argument installs a fresh real runner. After the swap, Runner holds the one that was
    // replaced, which is returned.
    if (!Runner)
        Runner = CreateQtProcessRunner();
    RunnerSlot().swap(Runner);
    return Runner;
}

} // namespace pendrel
