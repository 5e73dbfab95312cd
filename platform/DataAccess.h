// Data access: connection strings, a database connection with its error list, and a read-only result set.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SysUtils.h"

namespace pendrel {

// "Key=Value;Key=Value": keys without case; a value in double quotes may hold ";" and a doubled
// quote for one quote. Blanks around keys and unquoted values are dropped; a piece without "=" is
// skipped; the first of two equal keys counts.
class TConnectionString {
public:
    static TConnectionString Parse(std::string_view Text);
    // Values holding ";", a quote or outer blanks are quoted.
    std::string Format() const;
    bool Has(std::string_view Key) const;
    std::string Value(std::string_view Key) const;
    // Replaces the value of Key (where it stands) or adds it at the end.
    void SetValue(const std::string& Key, const std::string& Value);
    void Remove(std::string_view Key);
    const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }
    bool operator==(const TConnectionString&) const = default;

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};

// One error of the database as it reported it.
struct TDBError {
    int Number = 0;
    std::string Text;
};

// A failure of the database; the connection's error list holds its errors.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// The drivers: "QSQLITE" (default, "Database" is the file), "QPSQL", "QODBC".
// Keys: "Driver", "Database", "Host", "Port", "User ID", "Password", "Options".
class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection&) = delete;
    TDBConnection& operator=(const TDBConnection&) = delete;

    const std::string& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& Value) { FConnectionString = Value; }
    // Raises EDatabaseError (an unknown driver, a refused login ...) with the errors in Errors().
    void Open();
    void Close();
    bool Connected() const;
    // Runs a statement that returns no rows; answers the rows affected (-1 when unknown).
    int Execute(const std::string& Sql);
    // Runs a statement with "?" placeholders, each bound to a value (no value binds NULL); the
    // values never become part of the statement's text. Answers the rows affected.
    int ExecuteBound(const std::string& Sql, const std::vector<std::optional<std::string>>& Values);
    // The driver of the open connection ("QSQLITE", "QPSQL", "QODBC"; empty when closed).
    std::string DriverName() const;
    // A table or column name quoted as the driver wants it.
    std::string QuoteName(const std::string& Name) const;
    // The columns of Table's primary key (empty when it has none or is unknown).
    std::vector<std::string> PrimaryKey(const std::string& Table) const;
    // The columns of Table (empty when it is unknown).
    std::vector<std::string> Columns(const std::string& Table) const;
    // The errors of the last failed operation; cleared when an operation starts.
    const std::vector<TDBError>& Errors() const { return FErrors; }
    void ClearErrors() { FErrors.clear(); }

private:
    friend class TDBDataSet;
    struct TImpl;
    [[noreturn]] void Fail(const std::string& Message);
    std::unique_ptr<TImpl> FImpl;
    std::string FConnectionString;
    std::vector<TDBError> FErrors;
};

// Field values are text in the program's code page: NULL is no value; binary values are hex
// digits; every value is clipped to MaxValueLength bytes.
inline constexpr size_t MaxValueLength = 64 * 1024;

class TDBDataSet {
public:
    explicit TDBDataSet(TDBConnection& Connection);
    ~TDBDataSet();
    TDBDataSet(const TDBDataSet&) = delete;
    TDBDataSet& operator=(const TDBDataSet&) = delete;

    const std::string& CommandText() const { return FCommandText; }
    void SetCommandText(const std::string& Value) { FCommandText = Value; }
    // The most rows kept (0: no limit).
    int MaxRecords() const { return FMaxRecords; }
    void SetMaxRecords(int Value) { FMaxRecords = Value; }
    // Runs CommandText; raises EDatabaseError. A statement without a result set leaves the
    // set closed and answers False.
    bool Open();
    void Close();
    bool Requery() { Close(); return Open(); }
    bool Active() const { return FActive; }
    const std::vector<std::string>& Fields() const { return FFields; }
    int RecordCount() const { return static_cast<int>(FRows.size()); }
    const std::optional<std::string>& Value(int Row, int Field) const;

private:
    TDBConnection& FConnection;
    std::string FCommandText;
    int FMaxRecords = 100;
    bool FActive = false;
    std::vector<std::string> FFields;
    std::vector<std::vector<std::optional<std::string>>> FRows;
};

} // namespace pendrel
