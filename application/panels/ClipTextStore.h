// The Clip Text file: one line per tree item (parent index, name, image, reserved fields, content), read with every field checked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// Image indexes of the tree's items.
inline constexpr int ClipTextGroupImage = 122;
inline constexpr int ClipTextSnippetImage = 62;
// The field separator of the file (the pilcrow of the single-byte code page).
inline constexpr char ClipTextSeparator = '\xB6';

// One tree item in the file's order (depth first, so a parent precedes its children).
struct TClipTextRecord {
    int Parent = -1;  // index of an earlier record, -1 at the top level
    std::string Name;
    int ImageIndex = ClipTextSnippetImage;
    int Reserved = 0;
    std::string ReservedText;
    std::string Content;  // the RTF text's lines as comma text; empty for a group
    bool operator==(const TClipTextRecord&) const = default;
};

struct TClipTextFile {
    std::vector<TClipTextRecord> Records;
    // Non-empty lines that were skipped: too few fields, a bad number, an image other than
    // 62 or 122, a parent that is no earlier kept item.
    int BadLines = 0;
};

// Reads the bytes of a file; never fails (bad lines are counted and skipped).
TClipTextFile ParseClipText(std::string_view Bytes);
// The file's bytes: CR LF lines; a 0xB6 or line break in a name or the reserved text becomes
// "?", a 0xB6 in the content is written as the RTF escape \'b6.
std::string FormatClipText(const std::vector<TClipTextRecord>& Records);

// RTF text to content (lines at CR, LF or CR LF, joined as comma text) and back (lines joined by CR LF).
std::string RtfToClipContent(std::string_view Rtf);
std::string ClipContentToRtf(std::string_view Content);

} // namespace pendrel
