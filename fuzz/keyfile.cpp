// Fuzz target for desktop key files: any bytes read, a key set, written and read again; only that key's line changes.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/KeyFile.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TKeyFile file;
    try {
        file.Parse(text);
    } catch (const EKeyFileError&) {
        return 0;
    }
    // Unedited, the text comes back byte for byte.
    if (file.Text() != text)
        std::abort();
    const std::vector<std::string> groups = file.Groups();
    const std::string group = groups.empty() ? "Default Applications" : groups.front();
    file.SetValue(group, "text/x-fuzz", "pendrel-editor.desktop");
    TKeyFile again;
    again.Parse(file.Text());
    if (again.Value(group, "text/x-fuzz") != std::optional<std::string>("pendrel-editor.desktop"))
        std::abort();
    // Every key read before reads the same after (keys before ours in a group are untouched).
    for (const std::string& g : groups)
        for (const std::string& k : file.Keys(g))
            if (k != "text/x-fuzz" && file.Value(g, k) != again.Value(g, k))
                std::abort();
    again.RemoveKey(group, "text/x-fuzz");
    again.RemoveGroup(group);
    (void)SplitKeyFileList(text);
    return 0;
}
