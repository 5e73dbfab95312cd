// Profile INI files: sections of key=value lines, read and edited in place with the profile rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"

namespace pendrel {

// Sections and keys compare without case and the first match wins; blanks around keys
// and values are trimmed and one pair of matching quotes around a value is stripped;
// lines starting with ";" are comments, lines without "=" are ignored but kept. A write
// edits its own line (or adds one), keeps every other line as it was, and saves the file
// at once through the safe save with CR LF line breaks, only when something changed.
// The file is read again when another writer changed it.
class TIniFile {
public:
    explicit TIniFile(std::string FileName);
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default);
    // Line breaks in Ident or Value become blanks, so a value can never add lines.
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
    void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
    // A number: non-zero is true; anything else gives Default. Written as "1" or "0".
    bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
    void WriteBool(std::string_view Section, std::string_view Ident, bool Value);

    // Section names, and the keys of one section, in file order as typed (each once).
    void ReadSections(TStrings& Strings);
    void ReadSection(std::string_view Section, TStrings& Strings);
    // "key=value" lines of one section.
    void ReadSectionValues(std::string_view Section, TStrings& Strings);
    bool SectionExists(std::string_view Section);
    bool ValueExists(std::string_view Section, std::string_view Ident);
    // Removes every copy of the section with its lines.
    void EraseSection(std::string_view Section);
    void DeleteKey(std::string_view Section, std::string_view Ident);

    // The lines as held now (for tests and tools).
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    struct TRange {
        int Header = -1;  // line of the "[section]"; -1 when missing
        int End = 0;      // first line after the section
    };
    void Refresh();
    void Load();
    void Save();
    TRange FindSection(std::string_view Section) const;
    int FindKey(const TRange& R, std::string_view Ident) const;

    std::string FFileName;
    std::vector<std::string> FLines;
    struct TStamp {
        bool Exists = false;
        uint64_t Dev = 0, Ino = 0;
        int64_t Size = 0, MTimeNs = 0;
        friend bool operator==(const TStamp&, const TStamp&) = default;
    } FStamp;
};

// Splits at CR LF, LF or CR; a last line without a break is a line, a final break adds none.
std::vector<std::string> SplitLines(std::string_view Text);

} // namespace pendrel
