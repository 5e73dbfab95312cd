// Syntax schemes: the scheme files of the scheme folder, their names, and the scheme for a file extension.
#include "application/USchemes.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/Classes.h"
#include "platform/FileFacts.h"
#include "platform/SysUtils.h"

namespace pendrel {

// Returns the text that follows "Language:" and one more character, so "Language: C++" gives
// "C++". When the marker is absent, the text starts at index 9. A line too short to reach that
// start gives an empty string.
std::string SchemeNameOfHeader(std::string_view Line)
{
    const size_t at = Line.find("Language:");
    const size_t from = at == std::string_view::npos ? 9 : at + 10;
    // A start equal to the size would already give an empty substr, but a start beyond the size
    // would throw out_of_range. This test turns both cases into an empty string.
    return from >= Line.size() ? std::string() : std::string(Line.substr(from));
}

// Only the first 4096 bytes are read, so a first line longer than that is cut off. An empty file
// gives an empty string, and a '\r' anywhere in the line is dropped, not just at its end.
std::string ReadSchemeHeader(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    std::array<char, 4096> buffer{};
    const int64_t got = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    std::string line;
    for (int64_t i = 0; i < got; ++i) {
        const char c = buffer[static_cast<size_t>(i)];
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return line;
}

std::vector<TSchemeEntry> ScanSchemes(const std::string& Folder)
{
    std::vector<TSchemeEntry> result;
    // closedir is bound to the handle, so the folder is closed on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Folder.c_str()), &::closedir);
    if (!dir)
        return result;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The length test rejects a name that is nothing but ".xs". The suffix is lower-cased
        // before the compare, so "A.XS" matches.
        if (name.size() > 3 && LowerCase(name.substr(name.size() - 3)) == ".xs")
            names.push_back(name);
    }
    // Names are sorted before any file is read, so the result follows the byte-wise order of the
    // names and not the order readdir returns them in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // No separator is added here, so Folder must already end with '/'.
        const std::string path = Folder + name;
        if (!IsRegularFile(path))
            continue;
        try {
            result.push_back({SchemeNameOfHeader(ReadSchemeHeader(path)), name});
        } catch (const std::exception&) {
            // An unreadable scheme is left out; the others stay choosable.
        }
    }
    return result;
}

std::string SchemeNameForExtension(std::string_view Ext)
{
    struct TRow {
        const char* Ext;
        const char* Scheme;
    };
    static constexpr TRow Table[] = {
        {".txt", "None"},        {".pas", "Delphi"},        {".dfm", "DFM File"},
        {".sql", "SQL"},         {".c", "C"},               {".cpp", "C++ (Builder)"},
        {".js", "Java Script in HTML"}, {".asp", "ASP in HTML"}, {".php", "PHP in HTML"},
        {".html", "HTML"},       {".htm", "HTML"},          {".java", "Java"},
        {".frm", "Visual Basic"}, {".cls", "Visual Basic"}, {".vb", "Visual Basic"},
        {".bas", "Visual Basic"}, {".asm", "Assembler"},    {".ini", "INI file"},
        {".xml", "XML"},
    };
    // Linear, case-sensitive exact match, so ".CPP" finds nothing. Callers pass LowerFileExt's
    // result. For example, ".cpp" gives "C++ (Builder)", and ".h" has no row and gives an empty
    // string.
    for (const TRow& row : Table)
        if (Ext == row.Ext)
            return row.Scheme;
    return {};
}

std::string FileNameOnly(std::string_view FileName)
{
    // Only '/' counts as a separator: "a/b/c.txt" gives "c.txt", and a trailing '/' gives an empty
    // name.
    const size_t slash = FileName.rfind('/');
    return std::string(slash == std::string_view::npos ? FileName : FileName.substr(slash + 1));
}

std::string LowerFileExt(std::string_view FileName)
{
    const std::string name = FileNameOnly(FileName);
    // The dot is searched in the name part only, so "dir.v1/readme" gives "". "Arc.TAR.GZ" gives
    // ".gz", and ".profile" gives ".profile".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
}

} // namespace pendrel
