// Data access: connection strings, and SQLite through the connection and the result set, checked by the sqlite3 program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/DataAccess.h"

namespace pendrel {
namespace {

TEST(ConnectionString, KeysWithoutCaseAndQuotedValues)
{
    const TConnectionString cs =
        TConnectionString::Parse(" Driver = QPSQL ;host=/tmp;PASSWORD=\"p;\"\"w\";Port=5432;junk;driver=QODBC;=x");
    EXPECT_EQ(cs.Value("driver"), "QPSQL");  // the first of two equal keys
    EXPECT_EQ(cs.Value("Host"), "/tmp");
    // Inside quotes the semicolon is kept and a doubled quote becomes a single one.
    EXPECT_EQ(cs.Value("Password"), "p;\"w");
    EXPECT_EQ(cs.Value("port"), "5432");
    // The entry without "=", the entry with an empty key and the second "driver" are all dropped,
    // leaving Driver, host, PASSWORD and Port.
    EXPECT_FALSE(cs.Has("junk"));
    EXPECT_EQ(cs.Items().size(), 4u);
    const std::string text = cs.Format();
    // Format keeps the original key spelling and order, and it quotes any value that needs it.
    EXPECT_EQ(text, "Driver=QPSQL;host=/tmp;PASSWORD=\"p;\"\"w\";Port=5432");
    EXPECT_EQ(TConnectionString::Parse(text), cs);
    TConnectionString edit = cs;
    edit.Remove("password");
    // The leading blank is quoted so that it survives parsing, which trims around values.
    edit.SetValue("Options", " lead");
    EXPECT_EQ(edit.Format(), "Driver=QPSQL;host=/tmp;Port=5432;Options=\" lead\"");
}

class DataAccessSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp creates a fresh folder for each test, and TearDown removes it whole.
        char tmpl[] = "/tmp/pendrel-db-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        File = Dir + "/t.db";
        Db.SetConnectionString("Driver=QSQLITE;Database=" + File);
        Db.Open();
    }
    void TearDown() override
    {
        Db.Close();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    // What the sqlite3 program prints for Sql (empty and skipped when it is missing).
    std::string Cli(const std::string& Sql)
    {
        // The file name is in single quotes and the SQL in double quotes, so SQL text must not
        // contain double quotes.
        const std::string cmd = "sqlite3 -batch '" + File + "' \"" + Sql + "\" 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        // The program counts as missing only when it exits with an error and the shell's message
        // says "not found".
        CliMissing = ::pclose(p) != 0 && out.find("not found") != std::string::npos;
        return out;
    }
    std::string Dir, File;
    bool CliMissing = false;
    TDBConnection Db;
};

TEST_F(DataAccessSqlite, ExecuteCountsRowsAndTheCliSeesThem)
{
    ASSERT_TRUE(Db.Connected());
    Db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, data BLOB)");
    EXPECT_EQ(Db.Execute("INSERT INTO t (name) VALUES ('first')"), 1);
    const std::string out = Cli("SELECT name FROM t");
    // The row count is checked even when the program is missing. Only the comparison with its
    // output is skipped.
    if (CliMissing)
        GTEST_SKIP() << "sqlite3 is missing";
    EXPECT_EQ(out, "first\n");
}

TEST_F(DataAccessSqlite, QueriesKeepMaxRecordsAndShowNullBinaryAndLongValues)
{
    Db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, data BLOB)");
    // Inserts 150 rows with ids from 1 to 150.
    Db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
               "INSERT INTO t (id, name) SELECT i, 'row' || i FROM n");
    TDBDataSet set(Db);
    set.SetCommandText("SELECT id, name FROM t ORDER BY id");
    ASSERT_TRUE(set.Open());
    // A new data set fetches at most 100 records. Setting the limit to 0 below removes it, so all
    // 150 arrive.
    EXPECT_EQ(set.RecordCount(), 100);
    EXPECT_EQ(set.Fields(), (std::vector<std::string>{"id", "name"}));
    // Row index 99 is the hundredth row, the one with id 100.
    EXPECT_EQ(set.Value(99, 1).value_or(""), "row100");
    EXPECT_FALSE(set.Value(100, 0).has_value());  // out of range reads as no value
    set.SetMaxRecords(0);
    EXPECT_TRUE(set.Requery());
    EXPECT_EQ(set.RecordCount(), 150);

    set.SetCommandText("SELECT NULL, x'00ff10', zeroblob(10000000), printf('%.*c', 10000000, 'a')");
    ASSERT_TRUE(set.Open());
    EXPECT_FALSE(set.Value(0, 0).has_value());
    // A blob is shown as uppercase hex. Very long blobs and texts are cut to MaxValueLength.
    EXPECT_EQ(set.Value(0, 1).value_or(""), "00FF10");
    EXPECT_EQ(set.Value(0, 2)->size(), MaxValueLength);
    EXPECT_EQ(set.Value(0, 3)->size(), MaxValueLength);
    // A statement without rows leaves the set closed.
    set.SetCommandText("UPDATE t SET name = 'x' WHERE id = 1");
    // Open returns false for a statement that yields no rows.
    EXPECT_FALSE(set.Open());
    EXPECT_FALSE(set.Active());
}

TEST_F(DataAccessSqlite, ErrorsAreListedPerOperation)
{
    TDBDataSet set(Db);
    set.SetCommandText("SELECT * FROM missing");
    EXPECT_THROW(set.Open(), EDatabaseError);
    // Errors holds only the latest operation's errors, so the successful Execute below empties it.
    ASSERT_EQ(Db.Errors().size(), 1u);
    EXPECT_NE(Db.Errors()[0].Text.find("missing"), std::string::npos);
    Db.Execute("CREATE TABLE ok (a)");
    EXPECT_TRUE(Db.Errors().empty());
    EXPECT_THROW(Db.Execute("NOT SQL"), EDatabaseError);
    EXPECT_EQ(Db.Errors().size(), 1u);

    TDBConnection other;
    other.SetConnectionString("Driver=QNOPE");
    // An unknown driver fails to open, records one error and leaves the connection closed.
    EXPECT_THROW(other.Open(), EDatabaseError);
    EXPECT_EQ(other.Errors().size(), 1u);
    EXPECT_FALSE(other.Connected());
    // A database file in a folder that does not exist cannot be opened.
    other.SetConnectionString("Driver=QSQLITE;Database=" + Dir + "/no/such/folder/x.db");
    EXPECT_THROW(other.Open(), EDatabaseError);
    EXPECT_FALSE(other.Connected());
    // Executing on a connection that is not open throws.
    EXPECT_THROW(other.Execute("SELECT 1"), EDatabaseError);
}

} // namespace
} // namespace pendrel
