// Data access: the connection string's parse and format (the Qt-free part).
#include "platform/DataAccess.h"

namespace pendrel {

namespace {

std::string_view TrimView(std::string_view S)
{
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
        S.remove_suffix(1);
    return S;
}

} // namespace

TConnectionString TConnectionString::Parse(std::string_view Text)
{
    // Example: ` a = 1 ; b="x;""y"" z" junk; c` gives a=`1` and b=`x;"y" z`. The text after b's
    // closing quote is dropped, and c, which has no "=", is skipped.
    TConnectionString result;
    size_t i = 0;
    while (i < Text.size()) {
        // The key: up to "=" or ";".
        const size_t keyStart = i;
        while (i < Text.size() && Text[i] != '=' && Text[i] != ';')
            ++i;
        const std::string key(TrimView(Text.substr(keyStart, i - keyStart)));
        if (i >= Text.size() || Text[i] == ';') {
            // This also steps past the end when the text ends without "=", and the loop then
            // stops.
            ++i;  // a piece without "=" is skipped
            continue;
        }
        ++i;  // "="
        while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
            ++i;
        std::string value;
        if (i < Text.size() && Text[i] == '"') {
            ++i;
            while (i < Text.size()) {
                if (Text[i] == '"') {
                    // A doubled quote inside a quoted value stands for one quote and does not end
                    // the value.
                    if (i + 1 < Text.size() && Text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += Text[i++];
            }
            while (i < Text.size() && Text[i] != ';')
                ++i;  // anything after the closing quote is dropped
        } else {
            const size_t start = i;
            while (i < Text.size() && Text[i] != ';')
                ++i;
            // Only unquoted values are trimmed. Quoted values keep their blanks, which is how
            // Format keeps outer blanks.
            value = std::string(TrimView(Text.substr(start, i - start)));
        }
        ++i;  // ";"
        // An empty key, as in "=v", is dropped. Has compares without case, so a later "A" after
        // "a" is dropped too.
        if (!key.empty() && !result.Has(key))
            result.FItems.emplace_back(key, std::move(value));
    }
    return result;
}

std::string TConnectionString::Format() const
{
    std::string out;
    for (const auto& [key, value] : FItems) {
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        // Quoting covers exactly what Parse would lose otherwise: a ";" that would split the
        // value, a leading quote, and outer blanks that trimming would strip. Example: ` a"b` is
        // written as `" a""b"`.
        const bool quote = value.find_first_of(";\"") != std::string::npos ||
                           (!value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t'));
        if (!quote) {
            out += value;
            continue;
        }
        out += '"';
        for (char c : value) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

bool TConnectionString::Has(std::string_view Key) const
{
    for (const auto& item : FItems)
        if (SameText(item.first, Key))
            return true;
    return false;
}

std::string TConnectionString::Value(std::string_view Key) const
{
    for (const auto& item : FItems)
        if (SameText(item.first, Key))
            return item.second;
    return {};
}

void TConnectionString::SetValue(const std::string& Key, const std::string& Value)
{
    for (auto& item : FItems)
        if (SameText(item.first, Key)) {
            item.second = Value;
            return;
        }
    FItems.emplace_back(Key, Value);
}

void TConnectionString::Remove(std::string_view Key)
{
    // Every key that matches without case is removed.
    std::erase_if(FItems, [&](const auto& item) { return SameText(item.first, Key); });
}

} // namespace pendrel
