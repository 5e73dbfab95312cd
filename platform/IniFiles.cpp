// Profile INI files: parsing lines into sections and keys, in-place edits and safe saves.
#include "platform/IniFiles.h"

#include <sys/stat.h>

#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Strips only spaces and tabs; carriage returns never reach here, because SplitLines cuts them
// out.
std::string_view TrimBlanks(std::string_view S)
{
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
        S.remove_suffix(1);
    return S;
}

// Any trimmed line that starts with '[' is a header. The name runs to the first ']' or, without
// one, to the end of the line, so "[ Main ]x" and "[Main" both give "Main".
bool SectionOf(std::string_view Line, std::string_view& Name)
{
    Line = TrimBlanks(Line);
    if (Line.empty() || Line[0] != '[')
        return false;
    Line.remove_prefix(1);
    size_t close = Line.find(']');
    Name = TrimBlanks(Line.substr(0, close));
    return true;
}

// Blank lines, ';' comments and headers are not keys. The split is at the first '=', so the value
// may itself hold '='. A key may be empty ("=x").
bool KeyOf(std::string_view Line, std::string_view& Key, std::string_view& Value)
{
    Line = TrimBlanks(Line);
    if (Line.empty() || Line[0] == ';' || Line[0] == '[')
        return false;
    size_t eq = Line.find('=');
    if (eq == std::string_view::npos)
        return false;
    Key = TrimBlanks(Line.substr(0, eq));
    Value = TrimBlanks(Line.substr(eq + 1));
    // One pair of matching outer quotes is dropped: "\"a b\"" reads as a b, while a lone '"'
    // stays.
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
    return true;
}

// Turns CR and LF into spaces so a written key, section or value can't break into extra lines that
// would later parse as keys or headers.
std::string OneLine(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        if (c == '\r' || c == '\n')
            c = ' ';
    return r;
}

} // namespace

// CR, LF and CRLF each end a line. A final unterminated line is kept, and a trailing terminator
// adds no empty line: "a\r\nb\n\nc" gives "a", "b", "", "c", and "" gives none.
std::vector<std::string> SplitLines(std::string_view Text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < Text.size()) {
        char c = Text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(Text.substr(start, i - start));
            i += (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < Text.size())
        lines.emplace_back(Text.substr(start));
    return lines;
}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName))
{
    Load();
}

void TIniFile::Load()
{
    FLines.clear();
    // The stamp is taken before reading, so a change made during the read makes the next Refresh
    // reload. A missing file leaves no lines and the default stamp.
    struct stat st {};
    FStamp = TStamp{};
    if (::stat(FFileName.c_str(), &st) != 0)
        return;
    FStamp = {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
              static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    try {
        FLines = SplitLines(LoadFileBytes(FFileName));
    } catch (const Exception&) {
        FLines.clear();  // unreadable: every read gives its default
    }
}

// Reloads only when device, inode, size or nanosecond modification time differ from the last Load.
// The file appearing or vanishing also differs, so edits by other processes are seen on the next
// call.
void TIniFile::Refresh()
{
    struct stat st {};
    TStamp now;
    if (::stat(FFileName.c_str(), &st) == 0)
        now = {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
               static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    if (!(now == FStamp))
        Load();
}

// Lines are written with CRLF endings. The reload after saving takes the new stamp, so the next
// Refresh doesn't reload this process's own write.
void TIniFile::Save()
{
    std::string text;
    for (const auto& l : FLines) {
        text += l;
        text += "\r\n";
    }
    SafeSaveFile(FFileName, text);
    Load();
}

// Lines before the first header belong to no section. With duplicate headers only the first match
// counts. End is the next header's index or the line count.
TIniFile::TRange TIniFile::FindSection(std::string_view Section) const
{
    TRange r;
    const int n = static_cast<int>(FLines.size());
    for (int i = 0; i < n; ++i) {
        std::string_view name;
        if (SectionOf(FLines[static_cast<size_t>(i)], name) && SameText(name, TrimBlanks(Section))) {
            r.Header = i;
            break;
        }
    }
    if (r.Header < 0)
        return r;
    r.End = r.Header + 1;
    std::string_view name;
    while (r.End < n && !SectionOf(FLines[static_cast<size_t>(r.End)], name))
        ++r.End;
    return r;
}

int TIniFile::FindKey(const TRange& R, std::string_view Ident) const
{
    if (R.Header < 0)
        return -1;
    for (int i = R.Header + 1; i < R.End; ++i) {
        std::string_view key, value;
        if (KeyOf(FLines[static_cast<size_t>(i)], key, value) && SameText(key, TrimBlanks(Ident)))
            return i;
    }
    return -1;
}

// The value comes back trimmed and unquoted as KeyOf parses it; a missing section or key gives
// Default.
std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default)
{
    Refresh();
    int i = FindKey(FindSection(Section), Ident);
    if (i < 0)
        return std::string(Default);
    std::string_view key, value;
    KeyOf(FLines[static_cast<size_t>(i)], key, value);
    return std::string(value);
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
{
    Refresh();
    // The identifier is trimmed and the value is written exactly as given, apart from line breaks.
    std::string line = OneLine(TrimBlanks(Ident)) + "=" + OneLine(Value);
    TRange r = FindSection(Section);
    if (r.Header < 0) {
        FLines.push_back("[" + OneLine(TrimBlanks(Section)) + "]");
        FLines.push_back(line);
    } else if (int i = FindKey(r, Ident); i >= 0) {
        if (FLines[static_cast<size_t>(i)] == line)
            return;
        FLines[static_cast<size_t>(i)] = line;
    } else {
        // E.g. with a header at 2, "a=1" at 3, a blank at 4 and End 5, the key goes in at 4,
        // keeping the blank line before the next header.
        int at = r.End;
        while (at > r.Header + 1 && TrimBlanks(FLines[static_cast<size_t>(at - 1)]).empty())
            --at;  // before the blank lines that end the section
        FLines.insert(FLines.begin() + at, line);
    }
    Save();
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default)
{
    // An absent key reads as "", which falls to Default.
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default)
{
    int v = 0;
    // Any nonzero integer is true; text that is not an integer gives Default.
    if (TryStrToInt(ReadString(Section, Ident, ""), v))
        return v != 0;
    return Default;
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::ReadSections(TStrings& Strings)
{
    Refresh();
    TStringsUpdate update(Strings);
    Strings.Clear();
    // Names matching by SameText are listed once, in the spelling met first.
    std::vector<std::string> seen;
    for (const auto& l : FLines) {
        std::string_view name;
        if (!SectionOf(l, name))
            continue;
        bool dup = false;
        for (const auto& s : seen)
            dup = dup || SameText(s, name);
        if (!dup) {
            seen.emplace_back(name);
            Strings.Add(std::string(name));
        }
    }
}

void TIniFile::ReadSection(std::string_view Section, TStrings& Strings)
{
    Refresh();
    TStringsUpdate update(Strings);
    Strings.Clear();
    TRange r = FindSection(Section);
    if (r.Header < 0)
        return;
    std::vector<std::string> seen;
    for (int i = r.Header + 1; i < r.End; ++i) {
        std::string_view key, value;
        if (!KeyOf(FLines[static_cast<size_t>(i)], key, value))
            continue;
        bool dup = false;
        for (const auto& s : seen)
            dup = dup || SameText(s, key);
        if (!dup) {
            seen.emplace_back(key);
            Strings.Add(std::string(key));
        }
    }
}

// Unlike ReadSection, duplicate keys are all listed, each as key=value with the value unquoted.
void TIniFile::ReadSectionValues(std::string_view Section, TStrings& Strings)
{
    Refresh();
    TStringsUpdate update(Strings);
    Strings.Clear();
    TRange r = FindSection(Section);
    if (r.Header < 0)
        return;
    for (int i = r.Header + 1; i < r.End; ++i) {
        std::string_view key, value;
        if (KeyOf(FLines[static_cast<size_t>(i)], key, value))
            Strings.Add(std::string(key) + "=" + std::string(value));
    }
}

bool TIniFile::SectionExists(std::string_view Section)
{
    Refresh();
    return FindSection(Section).Header >= 0;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident)
{
    Refresh();
    return FindKey(FindSection(Section), Ident) >= 0;
}

void TIniFile::EraseSection(std::string_view Section)
{
    Refresh();
    bool changed = false;
    // The search repeats until no header matches, so every duplicate section goes with all its
    // lines. Nothing is saved if none was found.
    for (TRange r = FindSection(Section); r.Header >= 0; r = FindSection(Section)) {
        FLines.erase(FLines.begin() + r.Header, FLines.begin() + r.End);
        changed = true;
    }
    if (changed)
        Save();
}

void TIniFile::DeleteKey(std::string_view Section, std::string_view Ident)
{
    Refresh();
    // Only the first matching key of the first matching section is removed.
    int i = FindKey(FindSection(Section), Ident);
    if (i < 0)
        return;
    FLines.erase(FLines.begin() + i);
    Save();
}

} // namespace pendrel
