// Database panel rules without a window: the connection file, saved passwords, name checks and SQL classification.
#include "application/panels/DBConnections.h"

#include "application/UFolding.h"
#include "platform/AppShell.h"
#include "platform/Classes.h"
#include "platform/FileFacts.h"
#include "platform/DataAccess.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

const char* const ConnectionKey = "ConnectionString";

// Text is returned untouched when neither key is present, so a string without a password keeps its
// exact spelling; otherwise both Password and Pwd are removed and the rest is formatted again.
std::string WithoutPassword(const std::string& Text)
{
    TConnectionString cs = TConnectionString::Parse(Text);
    if (!cs.Has("Password") && !cs.Has("Pwd"))
        return Text;
    cs.Remove("Password");
    cs.Remove("Pwd");
    return cs.Format();
}

bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
// Digits, '_' and '$' count as word characters, so names like t1 or a$b stay one word.
bool IsWordChar(char C) { return IsLetter(C) || (C >= '0' && C <= '9') || C == '_' || C == '$'; }

// The upper-cased words of a text with its literals and comments blanked; a quoted name counts
// as one word "\"".
std::vector<std::string> WordsOf(std::string_view Sql)
{
    // Literals and comments are blanked first, so keywords inside them never become words.
    const std::string text = BlankLiteralsAndComments(Sql);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsWordChar(c)) {
            size_t j = i;
            // Dots are taken inside a word, so schema.table stays one word, but a dot cannot start
            // one.
            while (j < text.size() && (IsWordChar(text[j]) || text[j] == '.'))
                ++j;
            words.push_back(UpperCase(text.substr(i, j - i)));
            i = j;
        } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == '*') {
            words.emplace_back(1, c);
            ++i;
        } else {
            ++i;
        }
    }
    return words;
}

} // namespace

std::vector<std::string> TDBConnectionList::Names() const
{
    // Each section name of the INI file is a connection name.
    TIniFile ini(FIniName);
    TStringList names;
    ini.ReadSections(names);
    std::vector<std::string> result;
    for (int i = 0; i < names.Count(); ++i)
        result.push_back(names[i]);
    return result;
}

std::string TDBConnectionList::ConnectionString(const std::string& Name) const
{
    TIniFile ini(FIniName);
    // The password is stripped on read as well, so a hand-edited file still yields no password.
    return WithoutPassword(ini.ReadString(Name, ConnectionKey, ""));
}

void TDBConnectionList::Write(const std::string& Name, const std::string& ConnectionString)
{
    TIniFile ini(FIniName);
    ini.WriteString(Name, ConnectionKey, WithoutPassword(ConnectionString));
}

void TDBConnectionList::Erase(const std::string& Name)
{
    TIniFile ini(FIniName);
    ini.EraseSection(Name);
}

void TDBConnectionList::EnsureDefault(const std::string& DataFolder)
{
    // An existing file is left as it is, even when it holds no connections.
    if (IsRegularFile(FIniName))
        return;
    // SQLite makes the file, not its folder.
    ForceUserFolder(DataFolder);
    TConnectionString cs;
    cs.SetValue("Driver", "QSQLITE");
    // DataFolder is joined without a separator, so it is expected to end with one.
    cs.SetValue("Database", DataFolder + "local.db");
    Write("Local", cs.Format());
}

std::string CheckConnectionName(const std::vector<std::string>& Existing, const std::string& Name,
                                const std::string& Except)
{
    const std::string name = Trim(Name);
    bool bad = name.empty();
    // The untrimmed name is checked for control characters other than tab, so one at either end is
    // refused even if Trim would take it off; the trimmed name is then checked for every control
    // character, DEL and the brackets of an INI section header.
    for (unsigned char c : Name)
        if (c < 32 && c != ' ' && c != '\t')
            bad = true;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '[' || c == ']')
            bad = true;
    if (bad)
        return "You must enter connection name !";
    // Except lets a renamed connection keep its own name, even with another case: renaming "Local"
    // to "LOCAL" with Except "Local" matches only the excepted entry and passes.
    for (const std::string& e : Existing)
        if (SameText(e, name) && !(!Except.empty() && SameText(e, Except)))
            return "Connection name already exists !";
    return "";
}

std::optional<std::string> SavedPassword(const std::string& Key, const std::string& Name)
{
    return CurrentUserStore().ReadString(Key + "\\Database\\Passwords", Name);
}

void SavePassword(const std::string& Key, const std::string& Name, const std::string& Password)
{
    TRegistryStore& store = CurrentUserStore();
    store.WriteString(Key + "\\Database\\Passwords", Name, Password);
    store.Flush();
}

void ForgetPassword(const std::string& Key, const std::string& Name)
{
    TRegistryStore& store = CurrentUserStore();
    // The store is flushed only when a value was really deleted; forgetting an unknown name writes
    // nothing.
    if (store.DeleteValue(Key + "\\Database\\Passwords", Name))
        store.Flush();
}

std::string BlankLiteralsAndComments(std::string_view Sql)
{
    std::string out(Sql);
    size_t i = 0;
    const size_t n = out.size();
    while (i < n) {
        const char c = out[i];
        // For "a 'it''s' b" the doubled quote keeps the literal open, so 'it''s' is blanked as one
        // span and only a and b remain.
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside.
            size_t j = i + 1;
            while (j < n) {
                if (out[j] == c) {
                    if (j + 1 < n && out[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal runs to the end of the text; CR and LF inside are kept so
            // line positions do not move.
            const size_t end = j < n ? j + 1 : n;
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\r' && out[k] != '\n')
                    out[k] = ' ';
            i = end;
        } else if (c == '-' && i + 1 < n && out[i + 1] == '-') {
            // A -- comment stops before the line break, which stays.
            while (i < n && out[i] != '\n' && out[i] != '\r')
                out[i++] = ' ';
        } else if (c == '/' && i + 1 < n && out[i + 1] == '*') {
            const size_t close = out.find("*/", i + 2);
            const size_t end = close == std::string::npos ? n : close + 2;
            for (size_t k = i; k < end; ++k)
                if (out[k] != '\r' && out[k] != '\n')
                    out[k] = ' ';
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

bool IsCommandText(std::string_view Sql)
{
    // Upper-casing makes the keyword test blind to case; a positive position from
    // FindOutsideComments counts as found.
    const std::string text = UpperCase(BlankLiteralsAndComments(Sql));
    for (const char* word : {"INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "INTO"})
        if (FindOutsideComments(text, word, true) > 0)
            return true;
    return false;
}

int MaxRecordsOf(const std::string& Text)
{
    int n = 0;
    // Only a non-number gives 100; "0" or "-5" is returned as it is.
    return TryStrToInt(Trim(Text), n) ? n : 100;
}

int DBPartSizeOf(const std::string& Stored, int Height)
{
    int n = 0;
    if (!TryStrToInt(Trim(Stored), n))
        return 0;
    // A stored size wins only when larger than the current height: with Height 200, "300" gives
    // 300 while "150" or "abc" gives 0.
    return n > Height ? n : 0;
}

std::string SingleTableOf(std::string_view Sql)
{
    std::vector<std::string> w = WordsOf(Sql);
    // Trailing semicolons are dropped, so "SELECT * FROM t;" still qualifies.
    while (!w.empty() && w.back() == ";")
        w.pop_back();
    if (w.size() < 3 || w[0] != "SELECT")
        return "";
    size_t from = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        const std::string& x = w[i];
        if (x == "DISTINCT" || x == "GROUP" || x == "UNION" || x == "JOIN" || x == "HAVING" || x == "INTERSECT" ||
            x == "EXCEPT" || x == "SELECT" || x == "(" || x == ";" || x == "WITH" || x == "WINDOW" || x == "OVER")
            return "";
        // Only the first FROM is recorded.
        if (x == "FROM" && from == 0)
            from = i;
    }
    // Aggregates and other function calls were refused with "(" above.
    if (from == 0 || from + 1 >= w.size())
        return "";
    // Trace: "select * from Orders where id = 1" gives SELECT, *, FROM, ORDERS, WHERE, ID, 1; FROM
    // sits at 2, the table word is ORDERS and WHERE after it is allowed, while "FROM t, u" or an
    // alias "FROM t x" is refused by the word after the table.
    const std::string& table = w[from + 1];
    if (table.empty() || !IsWordChar(table[0]))
        return "";
    if (from + 2 < w.size()) {
        const std::string& next = w[from + 2];
        if (next != "WHERE" && next != "ORDER" && next != "LIMIT")
            return "";
    }
    // The name as typed, not upper-cased: find it again in the blanked text.
    const std::string text = BlankLiteralsAndComments(Sql);
    const std::string upper = UpperCase(text);
    const int at = FindOutsideComments(upper, "FROM", true);
    // The found position is taken as one-based: one is subtracted and the four letters of FROM are
    // skipped, then any blanks before the name.
    size_t p = static_cast<size_t>(at - 1) + 4;
    while (p < text.size() && !IsWordChar(text[p]))
        ++p;
    size_t q = p;
    // The name is read from the blanked but not upper-cased text, so "Orders" keeps its case and a
    // dotted name comes back whole.
    while (q < text.size() && (IsWordChar(text[q]) || text[q] == '.'))
        ++q;
    return text.substr(p, q - p);
}

} // namespace pendrel
