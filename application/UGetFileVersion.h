// Version information of a program file: the four version numbers and their formatting by a small pattern language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pendrel {

struct TFixedFileVersion {
    std::uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

class TFileVersionInfo {
public:
    // The version information of a file: only the program's own file has one (the build's
    // numbers, compiled in); any other file has none.
    explicit TFileVersionInfo(const std::string& FileName);
    // A file whose version record holds Version.
    explicit TFileVersionInfo(const TFixedFileVersion& Version);

    // The size of the version information; 0 when the file has none.
    std::size_t InfoSize() const { return FVersion ? sizeof(TFixedFileVersion) : 0; }
    // The version formatted by Pattern ("%d.%d%t.%d"), empty without version information.
    // Tokens: "%...d" a number in decimal (flags "-+ 0#", width, precision), "%a"/"%A" a number
    // as a letter, "%t" the start of the optional tail; any other character is copied.
    // Raises EConvertError for a number token of another form.
    std::string Format(const std::string& Pattern) const;

    // The running program's file, and the numbers this build carries.
    static std::string ProgramFileName();
    static TFixedFileVersion BuildVersion();

private:
    std::optional<TFixedFileVersion> FVersion;
};

// The contact texts of this build (empty: not shown).
std::string ContactMail();
std::string ContactWeb();

} // namespace pendrel
