// Syntax schemes: the scheme files of the scheme folder, their names, and the scheme for a file extension.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// One scheme file: the name its header line gives and the file's name (without folder).
struct TSchemeEntry {
    std::string Name;
    std::string FileName;
};

// The name in a scheme's header line: the text after "Language:" and one more character;
// without "Language:", the line from its tenth character on.
std::string SchemeNameOfHeader(std::string_view Line);

// The header line of a scheme file: its first line within the first 4096 bytes, CR dropped.
// Raises EFOpenError when the file can't be read.
std::string ReadSchemeHeader(const std::string& FileName);

// Every regular "*.xs" file of Folder (the extension matched without case), sorted by file
// name; folders, devices, dangling links and files that can't be read are left out.
std::vector<TSchemeEntry> ScanSchemes(const std::string& Folder);

// The scheme name for a lower-case extension with its dot (".c" -> "C"); empty when none.
std::string SchemeNameForExtension(std::string_view Ext);

// The extension of a file name with its dot ("" when the last part has none), in lower case.
std::string LowerFileExt(std::string_view FileName);
// The file name without its folder.
std::string FileNameOnly(std::string_view FileName);

} // namespace pendrel
