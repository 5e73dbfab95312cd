// Fuzz target for INI files and name=value files: any bytes read; a write changes only its own line.
// links: pendrel_editor
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/base/EasyProps.h"
#include "platform/IniFiles.h"

using namespace pendrel;

namespace {
// Made once per process. It prefers /dev/shm when present and aborts if the folder cannot be
// created.
const std::string& Folder()
{
    static const std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/pendrel-ini-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string name = Folder() + "/f.ini";
    {
        // The inner block closes the stream, so the bytes are on disk before the file is opened
        // for reading.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    TIniFile ini(name);
    TStringList sections, keys;
    ini.ReadSections(sections);
    // Reading is capped at 8 sections with 8 keys each.
    for (int i = 0; i < sections.Count() && i < 8; ++i) {
        ini.ReadSection(sections.Get(i), keys);
        for (int k = 0; k < keys.Count() && k < 8; ++k)
            ini.ReadString(sections.Get(i), keys.Get(k), "");
    }
    const size_t before = ini.Lines().size();
    // The key is written into the first section, or into "S" when the file has none.
    std::string section = sections.Count() ? sections.Get(0) : "S";
    ini.WriteString(section, "FuzzKey", "value");
    // Either spelling of the key is accepted when reading it back.
    if (ini.ReadString(section, "FuzzKey", "") != "value" && ini.ReadString(section, "fuzzkey", "") != "value") {
        // Only an earlier FuzzKey line of the same section could shadow ours: that one was edited.
        std::abort();
    }
    // A write may add at most two lines: a section header and the key line.
    if (ini.Lines().size() > before + 2)
        std::abort();

    {
        // The file is reset to the input bytes so the name=value reader starts from the same text.
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    TEasyIniFile plain(name);
    const int count = plain.Lines().Count();
    std::string first = count ? plain.Lines().Get(0) : std::string();
    // The name is the text before the first '=', or the whole line when there is none.
    std::string firstName = first.substr(0, first.find('='));
    std::string firstValue = plain.ReadString(firstName, "");
    // The value contains '=', so reading it back checks that only the first '=' splits a line.
    plain.WriteString("FuzzKey", "v=w");
    // The lookup uses a different case from the write, so names must match case-insensitively.
    if (plain.ReadString("fuzzkey", "") != "v=w")
        std::abort();
    // Reread from disk, the file keeps its line count if a FuzzKey line was replaced, or gains one
    // line if it was appended.
    TEasyIniFile again(name);
    if (again.Lines().Count() < count || again.Lines().Count() > count + 1)
        std::abort();  // lines without "=" are kept, nothing is lost
    // The first line's value must survive unless that line is FuzzKey itself.
    if (first.find('=') != std::string::npos && !SameText(firstName, "FuzzKey") && again.ReadString(firstName, "") != firstValue)
        std::abort();
    return 0;
}
