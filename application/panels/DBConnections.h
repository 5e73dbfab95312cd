// Database panel rules without a window: the connection file, saved passwords, name checks and SQL classification.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

// The named connections of the connection file (an INI file, one section per name, key
// "ConnectionString"). A password never lives there: it is dropped on write and ignored on read.
class TDBConnectionList {
public:
    explicit TDBConnectionList(std::string IniName) : FIniName(std::move(IniName)) {}
    std::vector<std::string> Names() const;
    // The stored string without its password ("" for an unknown name).
    std::string ConnectionString(const std::string& Name) const;
    void Write(const std::string& Name, const std::string& ConnectionString);
    void Erase(const std::string& Name);
    // A new user's file: "Local", the SQLite file DataFolder + "local.db".
    void EnsureDefault(const std::string& DataFolder);

private:
    std::string FIniName;
};

// "" when Name may be used beside Existing (compared without case; Except is the name being
// renamed), else the message: "You must enter connection name !" (empty, "[", "]" or a control
// character) or "Connection name already exists !".
std::string CheckConnectionName(const std::vector<std::string>& Existing, const std::string& Name,
                                const std::string& Except = "");

// Saved passwords: the per-user store under Key + "\Database\Passwords", one value per
// connection name (the store's file is readable by its owner only).
std::optional<std::string> SavedPassword(const std::string& Key, const std::string& Name);
void SavePassword(const std::string& Key, const std::string& Name, const std::string& Password);
void ForgetPassword(const std::string& Key, const std::string& Name);

// Sql with its '…' and "…" literals and -- and /* */ comments blanked (same length).
std::string BlankLiteralsAndComments(std::string_view Sql);
// True when one of INSERT, UPDATE, DELETE, CREATE, DROP, INTO stands as a whole word outside
// literals and comments: the text runs as a command, not as a query.
bool IsCommandText(std::string_view Sql);
// The "Max records :" text as a number; 100 when it is none.
int MaxRecordsOf(const std::string& Text);
// The height the panel takes at connect from the stored "DBPartSize" (0: keep it; not a number keeps it).
int DBPartSizeOf(const std::string& Stored, int Height);

// The table of a plain one-table SELECT ("SELECT … FROM name [WHERE|ORDER|LIMIT …]"), else "".
// Joins, unions, grouping, DISTINCT and sub-selects give "".
std::string SingleTableOf(std::string_view Sql);

} // namespace pendrel
