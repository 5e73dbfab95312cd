// The Clip Text file: one line per tree item (parent index, name, image, reserved fields, content), read with every field checked.
#include "application/panels/ClipTextStore.h"

#include <charconv>

#include "platform/Classes.h"

namespace pendrel {

namespace {

// A decimal number that fills the whole field.
bool ParseInt(std::string_view Field, int& Value)
{
    // Ten characters is the widest field accepted, and from_chars still refuses a value that does
    // not fit an int; a leading minus is allowed, so "-1" parses.
    if (Field.empty() || Field.size() > 10)
        return false;
    const char* end = Field.data() + Field.size();
    auto [ptr, ec] = std::from_chars(Field.data(), end, Value);
    // Both the error code and the end pointer are checked, so a field such as "12x" fails instead
    // of reading as 12.
    return ec == std::errc() && ptr == end;
}

// A one-line field: separators and line breaks would split the line.
std::string LineField(std::string_view Text)
{
    std::string out(Text);
    for (char& c : out)
        if (c == ClipTextSeparator || c == '\r' || c == '\n')
            c = '?';
    return out;
}

// Splits at CR, LF or CR LF; a final break gives no empty last line.
void SplitLines(std::string_view Text, TStrings& Lines)
{
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n')
            continue;
        Lines.Add(std::string(Text.substr(start, i - start)));
        // A CR directly followed by LF ends only one line, so "a\r\n\nb" gives "a", "" and "b".
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the last line; "a\n" gives only "a", with no empty line
    // after it.
    if (start < Text.size())
        Lines.Add(std::string(Text.substr(start)));
}

} // namespace

TClipTextFile ParseClipText(std::string_view Bytes)
{
    TClipTextFile file;
    // Item index in the file -> index in Records (-1: skipped).
    std::vector<int> kept;
    size_t pos = 0;
    while (pos < Bytes.size()) {
        size_t end = Bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = Bytes.size();
        const std::string_view line = Bytes.substr(pos, end - pos);
        pos = end;
        if (pos < Bytes.size() && Bytes[pos] == '\r')
            ++pos;
        if (pos < Bytes.size() && Bytes[pos] == '\n')
            ++pos;
        // Empty lines are dropped before anything is pushed to kept, so a parent number counts
        // only non-empty lines, skipped ones included.
        if (line.empty())
            continue;
        std::string_view fields[6];
        size_t at = 0;
        bool complete = true;
        // Exactly five separators are searched for; the sixth field, the content, is the rest of
        // the line.
        for (int f = 0; f < 5; ++f) {
            const size_t sep = line.find(ClipTextSeparator, at);
            if (sep == std::string_view::npos) {
                complete = false;
                break;
            }
            fields[f] = line.substr(at, sep - at);
            at = sep + 1;
        }
        TClipTextRecord r;
        bool ok = complete;
        if (ok) {
            fields[5] = line.substr(at);
            if (fields[5].find(ClipTextSeparator) != std::string_view::npos)
                ok = false;  // a content holding the separator was split by an older writer
        }
        // An empty first field means the top level, which is what FormatClipText writes for Parent
        // -1.
        if (ok && !fields[0].empty()) {
            int parent = -1;
            ok = ParseInt(fields[0], parent) && parent >= 0 && parent < static_cast<int>(kept.size()) &&
                 kept[static_cast<size_t>(parent)] >= 0;
            if (ok) {
                r.Parent = kept[static_cast<size_t>(parent)];
                ok = file.Records[static_cast<size_t>(r.Parent)].ImageIndex == ClipTextGroupImage ||
                     file.Records[static_cast<size_t>(r.Parent)].ImageIndex == ClipTextSnippetImage;
            }
        }
        ok = ok && ParseInt(fields[2], r.ImageIndex) &&
             (r.ImageIndex == ClipTextGroupImage || r.ImageIndex == ClipTextSnippetImage) &&
             ParseInt(fields[3], r.Reserved);
        if (!ok) {
            ++file.BadLines;
            // Every non-empty line gets a slot in kept, kept or not, so later parent numbers stay
            // aligned with line positions.
            kept.push_back(-1);
            continue;
        }
        r.Name = std::string(fields[1]);
        r.ReservedText = std::string(fields[4]);
        r.Content = std::string(fields[5]);
        kept.push_back(static_cast<int>(file.Records.size()));
        file.Records.push_back(std::move(r));
    }
    return file;
}

std::string FormatClipText(const std::vector<TClipTextRecord>& Records)
{
    std::string out;
    for (const TClipTextRecord& r : Records) {
        // A top-level record writes an empty parent field, which ParseClipText reads back as -1.
        if (r.Parent >= 0)
            out += std::to_string(r.Parent);
        out += ClipTextSeparator;
        out += LineField(r.Name);
        out += ClipTextSeparator;
        out += std::to_string(r.ImageIndex);
        out += ClipTextSeparator;
        out += std::to_string(r.Reserved);
        out += ClipTextSeparator;
        out += LineField(r.ReservedText);
        out += ClipTextSeparator;
        // The content must stay on one physical line: the separator is written as an RTF escape
        // and each CR or LF becomes a space.
        for (char c : r.Content) {
            if (c == ClipTextSeparator)
                out += "\\'b6";
            else if (c == '\r' || c == '\n')
                out += ' ';
            else
                out += c;
        }
        // Every record ends with CR LF, the last one included.
        out += "\r\n";
    }
    return out;
}

std::string RtfToClipContent(std::string_view Rtf)
{
    TStringList lines;
    SplitLines(Rtf, lines);
    // For example "a\r\nb\n" splits into "a" and "b" before joining, so the final break is not
    // kept.
    return lines.GetCommaText();
}

std::string ClipContentToRtf(std::string_view Content)
{
    TStringList lines;
    lines.SetCommaText(Content);
    std::string out;
    // Lines are joined with CR LF and nothing follows the last one, so a trailing break lost in
    // RtfToClipContent stays lost.
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

} // namespace pendrel
