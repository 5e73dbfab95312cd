// Key files of the desktop (mimeapps.list, desktop entries): groups of key=value lines, edited with every other line kept.
#include "platform/KeyFile.h"

#include <filesystem>
#include <fstream>

#include "platform/Classes.h"

namespace pendrel {

namespace {

// Trims blanks and tabs at both ends, and a CR at the end only, so a line from a CR LF file (Parse
// keeps the CR) still reads as the same header or key.
std::string_view TrimSpaces(std::string_view S)
{
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

// The group a header line names, or nothing for another line.
std::optional<std::string_view> HeaderName(std::string_view Line)
{
    Line = TrimSpaces(Line);
    // At least both brackets are needed, so "[]" names the empty group and a lone "[" is no
    // header.
    if (Line.size() < 2 || Line.front() != '[' || Line.back() != ']')
        return std::nullopt;
    return Line.substr(1, Line.size() - 2);
}

// The key of a "key=value" line (not a comment), or nothing.
std::optional<std::string_view> LineKey(std::string_view Line)
{
    const std::string_view t = TrimSpaces(Line);
    // Comments, headers and blank lines have no key; the key is the text before the first '=',
    // trimmed, so "  Name = x=y" has key "Name".
    if (t.empty() || t.front() == '#' || t.front() == '[')
        return std::nullopt;
    const size_t eq = Line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return TrimSpaces(Line.substr(0, eq));
}

} // namespace

void TKeyFile::Parse(std::string_view Text)
{
    // The check comes before the lines are cleared, so an oversized text leaves the held lines as
    // they were.
    if (Text.size() > MaxSize)
        throw EKeyFileError("The file is larger than 1 MB");
    FLines.clear();
    // Lets Text() give back a file without a last line break exactly; an empty text counts as
    // ending in a break.
    FFinalBreak = Text.empty() || Text.back() == '\n';
    size_t start = 0;
    // Splits at LF only: "a\nb" gives "a" and "b", "a\n" gives just "a" because start passes the
    // end; a CR stays at its line's end.
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
            end = Text.size();
        FLines.emplace_back(Text.substr(start, end - start));
        start = end + 1;
    }
}

void TKeyFile::LoadFromFile(const std::string& FileName)
{
    std::error_code ec;
    if (!std::filesystem::exists(FileName, ec)) {
        Parse("");
        return;
    }
    // The size on disk is checked before reading, so an oversized file is never loaded; Parse
    // checks the bytes again.
    const auto size = std::filesystem::file_size(FileName, ec);
    if (ec)
        throw EKeyFileError("Cannot read " + FileName);
    if (size > MaxSize)
        throw EKeyFileError("The file " + FileName + " is larger than 1 MB");
    Parse(LoadFileBytes(FileName));
}

std::string TKeyFile::Text() const
{
    std::string out;
    // An LF after every line but the last, and after the last only when the parsed text ended in
    // one, so Parse then Text returns the same bytes.
    for (size_t i = 0; i < FLines.size(); ++i) {
        out += FLines[i];
        if (i + 1 < FLines.size() || FFinalBreak)
            out += '\n';
    }
    return out;
}

void TKeyFile::SaveToFile(const std::string& FileName) const
{
    const std::filesystem::path parent = std::filesystem::path(FileName).parent_path();
    std::error_code ec;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    SafeSaveFile(FileName, Text());
}

bool TKeyFile::GroupRange(std::string_view Group, size_t& Header, size_t& First, size_t& End) const
{
    // Names match exactly and the first matching header wins; the body runs to the next header or
    // the end, so blank and comment lines before the next group belong to it. The outputs stay
    // untouched on false.
    for (size_t i = 0; i < FLines.size(); ++i) {
        const auto name = HeaderName(FLines[i]);
        if (!name || *name != Group)
            continue;
        Header = i;
        First = i + 1;
        End = First;
        while (End < FLines.size() && !HeaderName(FLines[End]))
            ++End;
        return true;
    }
    return false;
}

std::optional<size_t> TKeyFile::KeyLine(size_t First, size_t End, std::string_view Key) const
{
    for (size_t i = First; i < End; ++i)
        if (const auto k = LineKey(FLines[i]); k && *k == Key)
            return i;
    return std::nullopt;
}

bool TKeyFile::HasGroup(std::string_view Group) const
{
    size_t h, f, e;
    return GroupRange(Group, h, f, e);
}

std::optional<std::string> TKeyFile::Value(std::string_view Group, std::string_view Key) const
{
    size_t h, f, e;
    if (!GroupRange(Group, h, f, e))
        return std::nullopt;
    const auto line = KeyLine(f, e, Key);
    if (!line)
        return std::nullopt;
    const std::string& text = FLines[*line];
    // KeyLine matched, so the line holds '='; the value is everything after the first one,
    // trimmed: "Exec = a=b " gives "a=b".
    return std::string(TrimSpaces(std::string_view(text).substr(text.find('=') + 1)));
}

std::vector<std::string> TKeyFile::Groups() const
{
    std::vector<std::string> groups;
    for (const std::string& line : FLines)
        if (const auto name = HeaderName(line)) {
            bool seen = false;
            for (const std::string& g : groups)
                seen = seen || g == *name;
            if (!seen)
                groups.emplace_back(*name);
        }
    return groups;
}

std::vector<std::string> TKeyFile::Keys(std::string_view Group) const
{
    std::vector<std::string> keys;
    size_t h, f, e;
    if (!GroupRange(Group, h, f, e))
        return keys;
    // A repeated key is listed as often as it is written.
    for (size_t i = f; i < e; ++i)
        if (const auto k = LineKey(FLines[i]))
            keys.emplace_back(*k);
    return keys;
}

void TKeyFile::SetValue(std::string_view Group, std::string_view Key, std::string_view Value)
{
    // The line is rebuilt whole, so a replaced key loses any blanks around its '='.
    std::string line = std::string(Key) + "=" + std::string(Value);
    size_t h, f, e;
    if (!GroupRange(Group, h, f, e)) {
        // A blank line between groups, as the desktop's own tools write them.
        if (!FLines.empty() && !TrimSpaces(FLines.back()).empty())
            FLines.emplace_back();
        FLines.push_back("[" + std::string(Group) + "]");
        FLines.push_back(std::move(line));
        FFinalBreak = true;
        return;
    }
    if (const auto at = KeyLine(f, e, Key)) {
        FLines[*at] = std::move(line);
        return;
    }
    // After the group's last key line, before any blank lines that end it.
    size_t at = f;
    // With no key lines at stays f, right after the header; with body "a=1", "", "#x" the new key
    // goes between "a=1" and the blank line.
    for (size_t i = f; i < e; ++i)
        if (LineKey(FLines[i]))
            at = i + 1;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool TKeyFile::RemoveKey(std::string_view Group, std::string_view Key)
{
    size_t h, f, e;
    if (!GroupRange(Group, h, f, e))
        return false;
    const auto at = KeyLine(f, e, Key);
    if (!at)
        return false;
    // Only the first copy of a repeated key goes; a later copy stays and Value then finds it.
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

bool TKeyFile::RemoveGroup(std::string_view Group)
{
    size_t h, f, e;
    if (!GroupRange(Group, h, f, e))
        return false;
    // Erases from the header to the next header, comments and blank lines included; a later copy
    // of the group stays.
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(h), FLines.begin() + static_cast<std::ptrdiff_t>(e));
    return true;
}

std::vector<std::string> SplitKeyFileList(std::string_view Value)
{
    std::vector<std::string> items;
    std::string cur;
    for (size_t i = 0; i < Value.size(); ++i) {
        const char c = Value[i];
        // A backslash before ';' gives a literal ';'; before any other character both are kept; a
        // backslash at the very end stays as it is.
        if (c == '\\' && i + 1 < Value.size()) {
            if (Value[i + 1] != ';')
                cur += c;
            cur += Value[++i];
        } else if (c == ';') {
            // Empty entries are dropped, so "a\;b;;c" gives "a;b" and "c".
            if (!cur.empty())
                items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        items.push_back(cur);
    return items;
}

std::string JoinKeyFileList(const std::vector<std::string>& Items)
{
    std::string out;
    for (const std::string& item : Items) {
        for (char c : item) {
            if (c == ';')
                out += '\\';
            out += c;
        }
        // Every entry, the last too, ends with ';': {"a;b", "c"} gives "a\;b;c;", which
        // SplitKeyFileList turns back into the same two entries.
        out += ';';
    }
    return out;
}

} // namespace pendrel
