// The desktop's shared folders: XDG base folders from the user folders of the program.
#include "platform/Freedesktop.h"

#include "platform/AppShell.h"

namespace pendrel {

namespace {

// The user folder without its trailing "pendrel-editor/".
std::string Base(TUserFolder Kind)
{
    std::string folder = UserFolder(Kind);
    const std::string own = "/pendrel-editor/";
    if (folder.size() >= own.size() && folder.compare(folder.size() - own.size(), own.size(), own) == 0)
        folder.resize(folder.size() - own.size());
    return folder.empty() ? "/" : folder;
}

} // namespace

std::string XdgDataHome() { return Base(TUserFolder::ufData); }
std::string XdgConfigHome() { return Base(TUserFolder::ufConfig); }

} // namespace pendrel
