// Key files of the desktop (mimeapps.list, desktop entries): groups of key=value lines, edited with every other line kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

namespace pendrel {

class EKeyFileError : public Exception {
public:
    using Exception::Exception;
};

// The text is kept line by line (LF breaks); reading and writing a key touches only that
// key's line, so comments, unknown lines and bytes survive. Keys compare exactly; the first
// of a repeated group or key wins.
class TKeyFile {
public:
    // Larger files are not read (nor, then, written).
    static constexpr std::size_t MaxSize = 1u << 20;

    // Raises EKeyFileError for a text over MaxSize.
    void Parse(std::string_view Text);
    // A missing file reads as empty; raises EKeyFileError when the file is over MaxSize or
    // cannot be read.
    void LoadFromFile(const std::string& FileName);
    std::string Text() const;
    // Written through a safe save; the folder is made when missing.
    void SaveToFile(const std::string& FileName) const;

    bool HasGroup(std::string_view Group) const;
    // The groups in file order (a repeated one once).
    std::vector<std::string> Groups() const;
    std::optional<std::string> Value(std::string_view Group, std::string_view Key) const;
    std::vector<std::string> Keys(std::string_view Group) const;
    // Replaces the key's line, or adds one after the group's last key (the group is appended
    // when missing).
    void SetValue(std::string_view Group, std::string_view Key, std::string_view Value);
    // True when the key was there.
    bool RemoveKey(std::string_view Group, std::string_view Key);
    // Removes the group's header and every line up to the next group.
    bool RemoveGroup(std::string_view Group);

private:
    // The line range [first, end) of a group's body (after its header); npos when absent.
    bool GroupRange(std::string_view Group, std::size_t& Header, std::size_t& First, std::size_t& End) const;
    std::optional<std::size_t> KeyLine(std::size_t First, std::size_t End, std::string_view Key) const;

    std::vector<std::string> FLines;
    bool FFinalBreak = true;
};

// The entries of a list value "a;b;c;" ("\;" is a ";" inside an entry), and back.
std::vector<std::string> SplitKeyFileList(std::string_view Value);
std::string JoinKeyFileList(const std::vector<std::string>& Items);

} // namespace pendrel
