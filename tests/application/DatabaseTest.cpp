// Database panel: connection file and names, SQL classification, SQLite through the panel, exports, errors, PostgreSQL and ODBC.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "AppFixture.h"
#include "application/UBarItems.h"
#include "application/UXLSEditorForm.h"
#include "application/dialogs/UFormADOError.h"
#include "application/dialogs/UFormConnection.h"
#include "application/panels/DBConnections.h"
#include "application/panels/UFormDB.h"
#include "platform/DataAccess.h"
#include "platform/Guard.h"
#include "platform/IniFiles.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel::apptest {
namespace {

// The registry-style root under which SavedPassword looks up stored passwords.
const std::string Root = "Software\\Pendrel Software\\Pendrel Editor";

// Runs a command line and answers its output ("" when it failed to start).
std::string RunCommand(const std::string& Command, int* Status = nullptr)
{
    // Captures stdout only; stderr reaches the output only when the command redirects it. Status
    // receives pclose's raw wait status, 0 on success, and is left untouched when popen fails.
    std::string out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        const int rc = ::pclose(p);
        if (Status)
            *Status = rc;
    }
    return out;
}

// The shell's command -v reports programs on PATH and builtins. An exit status of 0 means found.
bool HasProgram(const std::string& Name) { return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0; }

// Wraps S in single quotes for sh. Each ' inside becomes '\'' (close, escaped quote, reopen), so
// it's becomes 'it'\''s'.
std::string Quote(const std::string& S)
{
    std::string r = "'";
    for (char c : S)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

TEST(DBRules, CommandsAndQueries)
{
    const struct {
        const char* Sql;
        bool Command;
    } rows[] = {
        {"SELECT * FROM ORDERS INTO X", true},
        {"SELECT INSERTED FROM T", false},
        {"insert into t values (1)", true},
        {"SELECT 'drop' AS x FROM t", false},
        {"SELECT \"delete\" FROM t", false},
        {"-- delete everything\nSELECT 1", false},
        {"/* update */ SELECT 2", false},
        {"SELECT 'it''s' || 'x' FROM t WHERE a = 'DROP'", false},
        {"SELECT 1; DROP TABLE t", true},
        {"CREATE TABLE t (a)", true},
        {"SELECT created FROM t", false},
    };
    // Keywords count only as whole words outside literals and comments. INSERTED and created are
    // plain names, and 'drop', "delete" and commented words are ignored. SELECT ... INTO, or a
    // second statement after ";", makes the text a command.
    for (const auto& r : rows)
        EXPECT_EQ(IsCommandText(r.Sql), r.Command) << r.Sql;
    // Literals and comments are blanked in place, so the result has the input's length and its
    // positions match the original text.
    EXPECT_EQ(BlankLiteralsAndComments("a 'b' -- c\nd /* e */ f").size(), std::string("a 'b' -- c\nd /* e */ f").size());
    // A field that is not a number gives 100 records. Blanks around a number are allowed.
    EXPECT_EQ(MaxRecordsOf("abc"), 100);
    EXPECT_EQ(MaxRecordsOf(" 25 "), 25);
    // DBPartSizeOf gives 0 for text that is not a number and for a size below the second argument:
    // 300 against 100 is kept, 300 against 400 gives 0.
    EXPECT_EQ(DBPartSizeOf("abc", 100), 0);
    EXPECT_EQ(DBPartSizeOf("300", 100), 300);
    EXPECT_EQ(DBPartSizeOf("300", 400), 0);
}

TEST(DBRules, OneTableSelects)
{
    const struct {
        const char* Sql;
        const char* Table;
    } rows[] = {
        {"SELECT * FROM items", "items"},
        {"select a, b from Items where a > 1 order by b", "Items"},
        {"SELECT * FROM t;", "t"},
        {"SELECT * FROM a, b", ""},
        {"SELECT * FROM a JOIN b ON a.x = b.x", ""},
        {"SELECT count(*) FROM t", ""},
        {"SELECT DISTINCT a FROM t", ""},
        {"SELECT a FROM t GROUP BY a", ""},
        {"SELECT 1", ""},
        {"SELECT * FROM (SELECT 1)", ""},
        {"SELECT 'from x' FROM t", "t"},
    };
    // Only a plain SELECT from one table yields that table's name, with its case kept and a
    // trailing ";" dropped. Several tables, a join, aggregates, DISTINCT, GROUP BY, no table or a
    // subquery yield "". The word "from" inside a literal is ignored.
    for (const auto& r : rows)
        EXPECT_EQ(SingleTableOf(r.Sql), r.Table) << r.Sql;
}

TEST(DBRules, ConnectionNames)
{
    const std::vector<std::string> names = {"Main", "Other"};
    // Duplicates are found regardless of case. Empty or blank names, and names with "[", "]" or a
    // control character, all get the "must enter" message.
    EXPECT_EQ(CheckConnectionName(names, "main"), "Connection name already exists !");
    EXPECT_EQ(CheckConnectionName(names, ""), "You must enter connection name !");
    EXPECT_EQ(CheckConnectionName(names, "  "), "You must enter connection name !");
    EXPECT_EQ(CheckConnectionName(names, "a[b"), "You must enter connection name !");
    EXPECT_EQ(CheckConnectionName(names, "a]"), "You must enter connection name !");
    EXPECT_EQ(CheckConnectionName(names, "a\x01"), "You must enter connection name !");
    EXPECT_EQ(CheckConnectionName(names, "Third"), "");
    // Renaming to another case of itself is allowed; onto another name is not.
    EXPECT_EQ(CheckConnectionName(names, "MAIN", "Main"), "");
    // The third argument is the connection's current name, so renaming to another case of itself
    // passes but taking another existing name does not.
    EXPECT_EQ(CheckConnectionName(names, "other", "Main"), "Connection name already exists !");
}

// Each test runs against its own SQLite file, test.db in the temporary folder.
class Database : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        DbFile = Dir + "/test.db";
    }
    TFormDB& Form() { return *Main->FormDB; }
    QAction* Act(const char* Name) { return Form().Action(Name); }
    // Writes one section, Name, with a ConnectionString key into the panel's ini file. Tests call
    // it before Start so the panel reads it at start-up. The folder is created first because the
    // fixture makes only Dir/config.
    void Connection(const std::string& Name, const std::string& Cs)
    {
        std::filesystem::create_directories(ConfigDir);
        TIniFile ini(ConfigDir + "PendrelEDB.ini");
        ini.WriteString(Name, "ConnectionString", Cs);
    }
    void Select(const std::string& Name)
    {
        // Picks the connection by the combo box's text.
        Form().uiBarComboDatabases->setCurrentText(QString::fromStdString(Name));
    }
    // Replaces the SQL editor's text and runs it through the Execute SQL action. It then lets
    // queued events run, so the grid and the status bar are up to date.
    void Sql(const std::string& Text)
    {
        Form().EasyEdit->Lines().SetText(Text);
        Act("ExecuteSQL")->trigger();
        QCoreApplication::processEvents();
    }
    // A separate sqlite3 process reads the same file, so its output shows what really reached the
    // database. Each row ends in "\n".
    std::string Cli(const std::string& Sql) { return RunCommand("sqlite3 -batch " + Quote(DbFile) + " " + Quote(Sql)); }
    std::string DbFile;
};

TEST_F(Database, NewUserGetsLocalAndPanelIsInItsDock)
{
    Start();
    // The panel is the widget of the dock named uiDockPanelDatabase.
    EXPECT_EQ(Main->Host().Dock("uiDockPanelDatabase")->widget(), &Form());
    ASSERT_EQ(Form().uiBarComboDatabases->count(), 1);
    EXPECT_EQ(Form().uiBarComboDatabases->currentText().toStdString(), "Local");
    // Status field 1 shows the connection state. Field 0 shows the result of the last statement.
    EXPECT_EQ(Main->StatusText(1), "Not connected");
    EXPECT_TRUE(Act("Connect")->isEnabled());
    for (const char* n : {"Disconnect", "ExecuteSQL", "ExecuteAsSQL", "ExportData"})
        EXPECT_FALSE(Act(n)->isEnabled()) << n;
    Act("Connect")->trigger();
    EXPECT_EQ(Main->StatusText(1), "Connected : Local");
    // Connecting to Local creates local.db in the user's data folder.
    EXPECT_TRUE(std::filesystem::exists(DataDir + "local.db"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Database, SqliteCommandsQueriesAndNavigator)
{
    if (!HasProgram("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    Select("Test");
    Act("Connect")->trigger();
    ASSERT_TRUE(Form().Connected());
    EXPECT_FALSE(Act("Connect")->isEnabled());
    EXPECT_TRUE(Act("ExecuteSQL")->isEnabled());
    Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n REAL)");
    Sql("INSERT INTO t (name, n) VALUES ('one', 1.5)");
    EXPECT_EQ(Main->StatusText(0), "Executed, Rows affected : 1");
    EXPECT_EQ(Cli("SELECT name FROM t"), "one\n");
    // The last SQL text is kept for the next start in the user's folder.
    EXPECT_EQ(ReadAll(ConfigDir + "DefaultSave.sql"), "INSERT INTO t (name, n) VALUES ('one', 1.5)\r\n");

    // Adds rows 2 to 151, 150 more, so t holds 151 rows before the limit is tried.
    Cli("WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < 151) "
        "INSERT INTO t (name, n) SELECT 'r' || x, x FROM c");
    // "abc" is not a number, so the limit falls back to 100 and exactly 100 rows arrive.
    Form().uiBarEditMaxRecords->setText("abc");
    Sql("SELECT * FROM t");
    EXPECT_EQ(Main->StatusText(0), "Command executed");
    EXPECT_EQ(Form().Model().rowCount(), 100);
    EXPECT_TRUE(Act("ExportData")->isEnabled());
    EXPECT_TRUE(Form().Editable());

    // A keyword inside a literal leaves a query.
    Sql("SELECT 'drop' AS x FROM t WHERE id = 1");
    // This result is read-only, unlike the plain SELECT * before it.
    EXPECT_EQ(Form().Model().rowCount(), 1);
    EXPECT_EQ(Form().Model().data(Form().Model().index(0, 0), Qt::DisplayRole).toString().toStdString(), "drop");
    EXPECT_FALSE(Form().Editable());

    // Navigator: edit the second record, insert one, delete the first.
    Form().uiBarEditMaxRecords->setText("3");
    // Three rows with ids 1 to 3 arrive. Next moves to row 1 (id 2). Its name is set to a value
    // with a quote and ";", and the table must get that value unaltered.
    Sql("SELECT id, name FROM t ORDER BY id");
    ASSERT_EQ(Form().Model().rowCount(), 3);
    Form().NavigatorClick("Next");
    EXPECT_EQ(Form().FocusedRecord(), 1);
    Form().NavigatorClick("Edit");
    Form().Model().setData(Form().Model().index(1, 1), QStringLiteral("changed; 'x'"), Qt::EditRole);
    EXPECT_TRUE(Act("Post")->isEnabled());
    Form().NavigatorClick("Post");
    EXPECT_EQ(Cli("SELECT name FROM t WHERE id = 2"), "changed; 'x'\n");
    Form().NavigatorClick("Insert");
    // EditRow is the model's row for the record being inserted.
    Form().Model().setData(Form().Model().index(Form().Model().EditRow(), 1), QStringLiteral("new"), Qt::EditRole);
    Form().NavigatorClick("Post");
    EXPECT_EQ(Cli("SELECT count(*) FROM t WHERE name = 'new'"), "1\n");
    Form().NavigatorClick("First");
    Dialogs().AnswerMessageDlg(mrYes);
    // With the first record focused, the Yes answer deletes id 1.
    Form().NavigatorClick("Delete");
    EXPECT_EQ(Dialogs().LastCall().Text, "Delete record ?");
    EXPECT_EQ(Cli("SELECT count(*) FROM t WHERE id = 1"), "0\n");
    Form().NavigatorClick("Last");
    EXPECT_EQ(Form().FocusedRecord(), Form().Model().rowCount() - 1);
    EXPECT_TRUE(Errors().empty());

    // A table without a key is edited through SQLite's rowid.
    Sql("CREATE TABLE k (a TEXT, b INTEGER)");
    Sql("INSERT INTO k VALUES ('x', NULL)");
    Sql("INSERT INTO k VALUES ('x', NULL)");
    Sql("SELECT a, b FROM k");
    ASSERT_TRUE(Form().Editable());
    Form().NavigatorClick("Edit");
    Form().Model().setData(Form().Model().index(0, 1), QStringLiteral("7"), Qt::EditRole);
    Form().NavigatorClick("Post");
    // k has no key and two equal rows. Only the first is changed, and one row with b = 7 shows
    // that the rowid picked the row, not the values.
    EXPECT_EQ(Cli("SELECT count(*) FROM k WHERE b = 7"), "1\n");

    // Disconnecting returns the actions to their state before the connect.
    Act("Disconnect")->trigger();
    EXPECT_EQ(Main->StatusText(1), "Not connected");
    EXPECT_FALSE(Act("ExportData")->isEnabled());
    EXPECT_TRUE(Act("Connect")->isEnabled());
}

TEST_F(Database, ExportsReadByOutsidePrograms)
{
    // No sqlite3 is needed here: the table is built and read through the panel only.
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    Select("Test");
    Act("Connect")->trigger();
    Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, \"na me\" TEXT, v BLOB)");
    Sql("INSERT INTO t VALUES (1, 'a<b & \"c\"', X'00FF')");
    Sql("INSERT INTO t VALUES (22, NULL, NULL)");
    Sql("SELECT * FROM t");
    const std::string html = Dir + "/out.html", xml = Dir + "/out.xml", xls = Dir + "/out.xls", txt = Dir + "/out.txt";
    // The save dialog is answered with the file name and format number 1, the one used for the
    // HTML file.
    Dialogs().AnswerSaveDialog(html, 1);
    Act("ExportData")->trigger();
    EXPECT_NE(ReadAll(html).find("<td>a&lt;b &amp; &quot;c&quot;</td>"), std::string::npos);
    // ExportTo takes the format by number: 2, 3 and 4 go with the XML, XLS and text files.
    Form().ExportTo(xml, 2);
    Form().ExportTo(xls, 3);
    Form().ExportTo(txt, 4);
    // The text export pads each column to its widest value, so "na me" is padded to the nine
    // characters of a<b & "c", then one blank follows. The BLOB prints as hex, and the row of
    // NULLs ends right after "22".
    EXPECT_EQ(ReadAll(txt), "id na me     v\n1  a<b & \"c\" 00FF\n22\n");
    // A space in a column name becomes "_" in the XML element name, and markup characters are
    // escaped.
    EXPECT_NE(ReadAll(xml).find("<na_me>a&lt;b &amp; &quot;c&quot;</na_me>"), std::string::npos);
    if (HasProgram("xmllint")) {
        int rc = -1;
        RunCommand("xmllint --noout " + Quote(xml) + " 2>&1", &rc);
        EXPECT_EQ(rc, 0);
        // Reading the second record's id by XPath shows both records were written, in order.
        EXPECT_EQ(RunCommand("xmllint --xpath 'string(/records/record[2]/id)' " + Quote(xml)), "22\n");
    }
    // soffice converts the XLS file to CSV inside Dir, with HOME set to Dir as well.
    // PENDREL_SKIP_LIBREOFFICE turns this check off.
    if (HasProgram("soffice") && !std::getenv("PENDREL_SKIP_LIBREOFFICE")) {
        RunCommand("cd " + Quote(Dir) + " && HOME=" + Quote(Dir) + " soffice --headless --convert-to csv " + Quote(xls) +
            " >/dev/null 2>&1");
        EXPECT_EQ(ReadAll(Dir + "/out.csv"), "id,na me,v\n1,\"a<b & \"\"c\"\"\",00FF\n22,,\n");
    } else {
        std::cout << "LibreOffice is not installed: the XLS export is not read back\n";
    }
}

TEST_F(Database, ErrorsDialogOnlyForTheDatabaseAndClearedAfterwards)
{
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    Select("Test");
    Act("Connect")->trigger();
    Dialogs().AnswerShowModal(mrOk);
    Sql("SELECT * FROM missing_table");
    // The failing query shows the TFormADOError dialog, and afterwards the connection's error list
    // is empty.
    EXPECT_EQ(Main->StatusText(0), "Error occured");
    ASSERT_FALSE(Dialogs().Calls().empty());
    EXPECT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkShowModal);
    EXPECT_EQ(Dialogs().LastCall().Text, "TFormADOError");
    EXPECT_TRUE(Form().DBConnection->Errors().empty());
    // Another failure afterwards shows its own message box.
    Dialogs().AnswerMessageDlg(mrOk);
    // Guard runs the function and reports what it throws. With the list cleared, this failure gets
    // a plain message box, not the database dialog.
    Guard([] { throw EFCreateError("Cannot create file \"x\""); });
    EXPECT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkMessageDlg);
    EXPECT_EQ(Dialogs().LastCall().Text, "Cannot create file \"x\"");
}

// The dialog keeps its place in the store: the fixture gives it a store of its own.
class DBErrorDialog : public AppFixture {};

TEST_F(DBErrorDialog, PagesThroughThreeErrors)
{
    // Three errors, each with a number and a text. The label counts from 1.
    TFormADOError form({{1, "first"}, {2, "second"}, {3, "third"}});
    EXPECT_EQ(form.LabelErrorNumber->text().toStdString(), "Error: 1/3");
    EXPECT_TRUE(form.SpeedButtonNext->isEnabled());
    EXPECT_FALSE(form.SpeedButtonPrevious->isEnabled());
    // Each item is the number, a colon, "\r" and then the text.
    EXPECT_EQ(form.Items()[0], "1:\rfirst");
    form.SpeedButtonNextClick();
    form.SpeedButtonNextClick();
    EXPECT_EQ(form.LabelErrorNumber->text().toStdString(), "Error: 3/3");
    EXPECT_FALSE(form.SpeedButtonNext->isEnabled());
    EXPECT_TRUE(form.SpeedButtonPrevious->isEnabled());
    form.SpeedButtonPreviousClick();
    form.SpeedButtonPreviousClick();
    EXPECT_FALSE(form.SpeedButtonPrevious->isEnabled());
}

TEST_F(DBErrorDialog, KeepsItsPlaceUnderTheCommonKey)
{
    {
        // The block ends the first form's life before the store is read.
        TFormADOError form({{1, "first"}});
        form.show();
        QCoreApplication::processEvents();
        form.move(141, 59);
        QCoreApplication::processEvents();
        form.close();
        QCoreApplication::processEvents();
    }
    const std::string store = StoreText();
    // The place is stored under the Common key, not under Root.
    EXPECT_NE(store.find("Software\\Pendrel Software\\Common\\DB Error"), std::string::npos) << store;
    TFormADOError again({{2, "second"}});
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.pos(), QPoint(141, 59));
    again.close();
}

TEST_F(Database, ExecuteAsSqlFromAWorkbookRunsItsActiveCellsDisplayText)
{
    if (!HasProgram("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    Select("Test");
    Act("Connect")->trigger();
    ASSERT_TRUE(Form().Connected());
    Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    Host().Execute("NewXLSFile");
    auto* book = dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
    ASSERT_NE(book, nullptr);
    TsxSSBookSheet& sheet = *book->Book().ActiveSheet();
    // The selection B2:C2 has B2 as its top-left cell, so only the INSERT runs and the DROP beside
    // it never does.
    sheet.GetCellObject(1, 1)->SetCellText("  INSERT INTO t (name) VALUES ('from a cell')  ");
    sheet.GetCellObject(2, 1)->SetCellText("DROP TABLE t");
    // A formula runs as the cell shows it.
    sheet.GetCellObject(1, 2)->SetCellText("=\"SELECT name \"&\"FROM t\"");
    // The selection's top-left is the active cell; the cells beside it are not run.
    sheet.SetSelection(TRect{1, 1, 2, 1});
    Act("ExecuteAsSQL")->trigger();
    EXPECT_EQ(Main->StatusText(0), "Executed, Rows affected : 1");
    EXPECT_EQ(Cli("SELECT name FROM t"), "from a cell\n");
    // The formula's shown text is SELECT name FROM t, joined from two strings, and the query
    // returns the row inserted from B2.
    sheet.SetSelection(TRect{1, 2, 1, 2});
    Act("ExecuteAsSQL")->trigger();
    EXPECT_EQ(Main->StatusText(0), "Command executed");
    ASSERT_EQ(Form().Model().rowCount(), 1);
    EXPECT_EQ(Form().Model().data(Form().Model().index(0, 0), Qt::DisplayRole).toString().toStdString(), "from a cell");
    // An empty cell runs nothing.
    sheet.SetSelection(TRect{5, 5, 5, 5});
    // A known status text shows that an empty active cell runs nothing at all.
    Main->SetStatusText(0, "untouched");
    Act("ExecuteAsSQL")->trigger();
    EXPECT_EQ(Main->StatusText(0), "untouched");
    // The SQL editor's text and its saved copy are left alone.
    EXPECT_EQ(ReadAll(ConfigDir + "DefaultSave.sql"), "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)\r\n");
}

TEST_F(Database, ConnectionNamesInTheFile)
{
    Connection("Main", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    const std::string before = ReadAll(ConfigDir + "PendrelEDB.ini");
    // Answers are queued in order: the name for the input query, then the acknowledgement of the
    // message.
    Dialogs().AnswerInputQuery("main").AnswerShowMessage();
    Act("AddConnection")->trigger();
    EXPECT_EQ(Dialogs().LastCall().Text, "Connection name already exists !");
    EXPECT_EQ(ReadAll(ConfigDir + "PendrelEDB.ini"), before);
    Dialogs().AnswerInputQuery("a[b]").AnswerShowMessage();
    Act("AddConnection")->trigger();
    EXPECT_EQ(Dialogs().LastCall().Text, "You must enter connection name !");
    // Added with the dialog cancelled: the name with an empty string.
    Dialogs().AnswerInputQuery("Second").Cancel(TDialogKind::dkShowModal);
    // The input query gets "Second" and the connection dialog is cancelled. The name is still
    // added, with an empty connection string, and becomes current.
    Act("AddConnection")->trigger();
    EXPECT_EQ(Form().uiBarComboDatabases->currentText().toStdString(), "Second");
    Dialogs().AnswerInputQuery("Renamed");
    Act("RenameConnection")->trigger();
    // Names reads the ini file again, so this checks what was saved, not the panel's state.
    const std::vector<std::string> names = TDBConnectionList(ConfigDir + "PendrelEDB.ini").Names();
    EXPECT_EQ(names, (std::vector<std::string>{"Main", "Renamed"}));
    Dialogs().AnswerMessageDlg(mrYes);
    Act("DeleteConnection")->trigger();
    EXPECT_EQ(TDBConnectionList(ConfigDir + "PendrelEDB.ini").Names(), std::vector<std::string>{"Main"});
    // A password never reaches the file.
    TDBConnectionList(ConfigDir + "PendrelEDB.ini").Write("P", "Driver=QPSQL;User ID=u;Password=secret");
    // Write leaves out the Password part. Reading an entry that already has one also drops it,
    // leaving only Driver=QPSQL.
    EXPECT_EQ(ReadAll(ConfigDir + "PendrelEDB.ini").find("secret"), std::string::npos);
    Connection("Q", "Driver=QPSQL;Password=old");
    EXPECT_EQ(TDBConnectionList(ConfigDir + "PendrelEDB.ini").ConnectionString("Q"), "Driver=QPSQL");
}

TEST_F(Database, PanelHeightsAndStoredPartSize)
{
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    // The style is set before connecting. DisconnectedHeight gives each style's height while not
    // connected.
    Main->uiBarManager->Style = TuiBarManagerStyle::bmsOffice11;
    Select("Test");
    // A stored size that is no number keeps the panel as it is, and the connect completes.
    Main->PDStringHolder->StringsByName("StoredValues")->SetValue("DBPartSize", "abc");
    Act("Connect")->trigger();
    EXPECT_TRUE(Form().Connected());
    EXPECT_TRUE(Errors().empty());
    // The connected form 200 pixels high inside its dock.
    QDockWidget* dock = Main->Host().Dock("uiDockPanelDatabase");
    // Up to three tries. Each asks the dock for 200 plus the difference between the dock's and the
    // form's heights, until the form itself is 200 high.
    for (int i = 0; i < 3 && Form().height() != 200; ++i) {
        Main->resizeDocks({dock}, {200 + dock->height() - Form().height()}, Qt::Vertical);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(Form().height(), 200);
    // After the resize the stored part size reads 224.
    EXPECT_EQ(Main->StoredValue("DBPartSize"), "224");
    EXPECT_EQ(TFormDB::DisconnectedHeight(static_cast<int>(TuiBarManagerStyle::bmsStandard)), 30);
    EXPECT_EQ(TFormDB::DisconnectedHeight(static_cast<int>(TuiBarManagerStyle::bmsXP)), 55);
    EXPECT_EQ(TFormDB::DisconnectedHeight(static_cast<int>(TuiBarManagerStyle::bmsOffice11)), 50);
}

TEST_F(Database, SqlEditorIsTheActiveEditorOnlyWhileFocused)
{
    Start();
    Main->CreateDocument(true, "", false, false);
    QApplication::setActiveWindow(Main.get());
    Form().EasyEditHost->setFocus();
    QCoreApplication::processEvents();
    // Where no window can take keyboard focus, the check cannot run and the test is skipped.
    if (!Form().EasyEditHost->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    // While the SQL editor has focus it is the active editor. Focusing the document makes the
    // document's main editor active again, so Undo acts there.
    EXPECT_EQ(&Main->ActiveEditor(false), Form().EasyEdit);
    Active()->EasyEditHost->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(&Main->ActiveEditor(false), Active()->MainEditor());
    Active()->EasyEdit->Lines().SetText("abc");
    Active()->EasyEdit->SetSelText("x");
    const std::string typed = Active()->EasyEdit->Lines().GetText();
    Main->Host().Execute("Undo");
    EXPECT_NE(Active()->EasyEdit->Lines().GetText(), typed);
}

TEST_F(Database, DefaultSaveIsReadAtStart)
{
    std::filesystem::create_directories(ConfigDir);
    WriteAll(ConfigDir + "DefaultSave.sql", "SELECT 42\r\n");
    Start();
    // The text comes back exactly, "\r\n" included.
    EXPECT_EQ(Form().EasyEdit->Lines().GetText(), "SELECT 42\r\n");
}

// Print with the result grid focused prints the grid on Letter paper whatever document is
// active; with the SQL editor focused over a workbook, the SQL text.
TEST_F(Database, PrintTheFocusedGridOrTheFocusedSqlText)
{
    // pdfinfo and pdftotext come from poppler-utils. All three programs are needed.
    if (!HasProgram("pdfinfo") || !HasProgram("pdftotext") || !HasProgram("sqlite3"))
        GTEST_SKIP() << "poppler-utils or sqlite3 missing";
    Connection("Test", "Driver=QSQLITE;Database=" + DbFile);
    Start();
    // A workbook is open, so it is the active document while the grid prints.
    Host().Execute("NewXLSFile");
    Select("Test");
    Act("Connect")->trigger();
    Sql("CREATE TABLE fruit (id INTEGER PRIMARY KEY, name TEXT, price REAL)");
    Cli("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 120) "
        "INSERT INTO fruit (name, price) SELECT 'fruit' || x, x + 0.5 FROM c");
    // 500 is above the 120 rows, so all of them come into the grid.
    Form().uiBarEditMaxRecords->setText("500");
    Sql("SELECT id, name, price FROM fruit ORDER BY id");
    ASSERT_EQ(Form().Model().rowCount(), 120);
    QApplication::setActiveWindow(Main.get());
    Form().sxGridDBTableView->setFocus();
    QCoreApplication::processEvents();
    if (!Form().sxGridDBTableView->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";

    const std::string pdf = Dir + "/grid.pdf";
    // The print dialog is answered with a PDF file name, so the output can be read back.
    Dialogs().AnswerPrintDialog(pdf);
    Host().Action("Print")->trigger();
    EXPECT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkPrintDialog);
    // The print title is the connection's name.
    EXPECT_EQ(Dialogs().LastCall().Print.Title, "Test");
    const std::string info = RunCommand("pdfinfo " + Quote(pdf));
    // 612 x 792 points is Letter size.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    // atoi reads the number after "Pages:", skipping the blanks before it.
    const int pages = std::atoi(info.c_str() + at + 6);
    EXPECT_GE(pages, 2);
    const std::string first = RunCommand("pdftotext -f 1 -l 1 -layout " + Quote(pdf) + " -");
    // pdftotext's -f and -l limit the text to one page, here the last.
    const std::string last =
        RunCommand("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " -layout " + Quote(pdf) + " -");
    // The column titles on every page, the rows in order, the caption in the header.
    for (const std::string* page : {&first, &last}) {
        EXPECT_NE(page->find("Test"), std::string::npos);
        EXPECT_NE(page->find("id"), std::string::npos);
        EXPECT_NE(page->find("name"), std::string::npos);
        EXPECT_NE(page->find("price"), std::string::npos);
    }
    EXPECT_NE(first.find("fruit1 "), std::string::npos) << first;
    EXPECT_NE(first.find("1.5"), std::string::npos) << first;
    EXPECT_NE(last.find("fruit120"), std::string::npos) << last;
    // The header carries "Page N of M"; the first page is checked.
    EXPECT_NE(first.find("Page 1 of " + std::to_string(pages)), std::string::npos);
    EXPECT_TRUE(Form().sxGridDBTableView->hasFocus());

    // The SQL editor focused: its text prints, not the workbook that is the active tab.
    Form().EasyEdit->Lines().SetText("SELECT name FROM fruit WHERE price > 100\r\n");
    Form().EasyEditHost->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Form().EasyEditHost->hasFocus());
    const std::string sql = Dir + "/sql.pdf";
    Dialogs().AnswerPrintDialog(sql);
    Host().Action("Print")->trigger();
    const std::string text = RunCommand("pdftotext " + Quote(sql) + " -");
    EXPECT_NE(text.find("SELECT name FROM fruit WHERE price > 100"), std::string::npos) << text;
    EXPECT_EQ(text.find("New XLS file"), std::string::npos) << text;
    EXPECT_TRUE(Form().EasyEditHost->hasFocus());
}

// ---- PostgreSQL -------------------------------------------------------------------------

// A cluster of its own: initdb with a password, a Unix socket in a temporary folder, no TCP.
class PostgresCluster {
public:
    // Why holds the reason whenever Started stays false. Started becomes true only after pg_ctl
    // has started the server.
    explicit PostgresCluster(const std::string& Password)
    {
        if (!HasProgram("initdb") || !HasProgram("pg_ctl") || !HasProgram("psql")) {
            Why = "PostgreSQL (initdb, pg_ctl, psql) is not installed";
            return;
        }
        char tmpl[] = "/tmp/pendrel-pg-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            Why = "no temporary folder";
            return;
        }
        // The folder is made 0755 so the postgres user can enter it when the test runs as root.
        Folder = tmpl;
        ::chmod(Folder.c_str(), 0755);
        // initdb and pg_ctl refuse to run as root, so as root they run as the postgres user
        // through runuser, and that user is given the folder and the password file.
        AsUser = ::getuid() == 0 ? "runuser -u postgres -- " : "";
        if (::getuid() == 0)
            RunCommand("chown postgres " + Quote(Folder));
        WriteFile(Folder + "/pw", Password);
        if (::getuid() == 0)
            RunCommand("chown postgres " + Quote(Folder + "/pw"));
        int rc = -1;
        RunCommand(AsUser + "initdb -A scram-sha-256 -U postgres --pwfile=" + Quote(Folder + "/pw") + " -D " +
                Quote(Folder + "/data") + " >" + Quote(Folder + "/initdb.log") + " 2>&1",
            &rc);
        // The password file is removed as soon as initdb returns, whether or not it succeeded.
        std::remove((Folder + "/pw").c_str());
        if (rc != 0) {
            Why = "initdb failed";
            return;
        }
        // listen_addresses='' turns TCP off and -k puts the Unix socket in Folder. -w waits until
        // the server accepts connections.
        RunCommand(AsUser + "pg_ctl -w -D " + Quote(Folder + "/data") + " -l " + Quote(Folder + "/log") +
                " -o \"-c listen_addresses='' -k " + Folder + "\" start >/dev/null 2>&1",
            &rc);
        if (rc != 0) {
            Why = "the server did not start";
            return;
        }
        Started = true;
    }
    ~PostgresCluster()
    {
        // Immediate mode stops without waiting for sessions. The folder is removed even when
        // start-up stopped halfway.
        if (Started)
            RunCommand(AsUser + "pg_ctl -w -m immediate -D " + Quote(Folder + "/data") + " stop >/dev/null 2>&1");
        if (!Folder.empty())
            std::filesystem::remove_all(Folder);
    }
    std::string Psql(const std::string& Sql, const std::string& Password) const
    {
        // -h with a folder connects through the socket there. -A and -t print bare values, one row
        // per line, and stderr is merged so a failure shows in the result.
        return RunCommand("PGPASSWORD=" + Quote(Password) + " psql -h " + Quote(Folder) + " -U postgres -d postgres -Atc " +
                   Quote(Sql) + " 2>&1");
    }
    static void WriteFile(const std::string& Name, const std::string& Bytes) { WriteAll(Name, Bytes); }
    std::string Folder, AsUser, Why;
    bool Started = false;
};

// Every file below Folder whose bytes hold Text, as it is or as the store escapes it.
std::vector<std::string> FilesHolding(const std::string& Folder, const std::string& Text)
{
    // The store's escaped form puts a backslash before each " and \, so p;"w is also searched for
    // as p;\"w.
    std::string escaped;
    for (char c : Text)
        escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    std::vector<std::string> found;
    std::error_code ec;
    // Every regular file below Folder is read whole.
    for (auto it = std::filesystem::recursive_directory_iterator(Folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) {
            const std::string bytes = ReadAll(it->path().string());
            if (bytes.find(Text) != std::string::npos || bytes.find(escaped) != std::string::npos)
                found.push_back(it->path().string());
        }
    return found;
}

TEST_F(Database, PostgresPasswordsQueriesAndNavigator)
{
    // The password holds ";" and a double quote, characters that both a connection string and the
    // store must keep.
    const std::string password = "p;\"w";
    PostgresCluster pg(password);
    if (!pg.Started)
        GTEST_SKIP() << pg.Why;
    Connection("PG", "Driver=QPSQL;Host=" + pg.Folder + ";User ID=postgres;Database=postgres");
    Start();
    Select("PG");
    // Not saved: asked at connect, found in no file of ours.
    Dialogs().AnswerPasswordQuery(password);
    // Without a saved password, connecting asks for one, and the question names the user,
    // postgres.
    Act("Connect")->trigger();
    ASSERT_TRUE(Form().Connected()) << (Errors().empty() ? "" : Errors().back());
    EXPECT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkPasswordQuery);
    EXPECT_EQ(Dialogs().LastCall().Text, "postgres");
    Sql("CREATE TABLE items (id serial PRIMARY KEY, name text)");
    Sql("INSERT INTO items (name) VALUES ('a'), ('b')");
    EXPECT_EQ(Main->StatusText(0), "Executed, Rows affected : 2");
    Sql("SELECT id, name FROM items ORDER BY id");
    ASSERT_EQ(Form().Model().rowCount(), 2);
    ASSERT_TRUE(Form().Editable());
    Form().NavigatorClick("Edit");
    // The value reads like SQL. psql then shows it stored literally, with the table still there.
    Form().Model().setData(Form().Model().index(0, 1), QStringLiteral("x'; DROP TABLE items; --"), Qt::EditRole);
    Form().NavigatorClick("Post");
    EXPECT_EQ(pg.Psql("SELECT name FROM items WHERE id = 1", password), "x'; DROP TABLE items; --\n");
    Act("Disconnect")->trigger();
    // After the session, neither the program folder nor the config folder holds the password.
    EXPECT_TRUE(FilesHolding(AppDir, password).empty());
    EXPECT_TRUE(FilesHolding(Dir + "/config", password).empty());

    // Saved: only the store holds it, readable by its owner alone; the connect asks nothing.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([this, &password] {
        auto* dialog = dynamic_cast<TFormConnection*>(Dialogs().LiveForm());
        ASSERT_NE(dialog, nullptr);
        dialog->EditPassword->setText(QString::fromStdString(password));
        dialog->CheckSavePassword->setChecked(true);
    });
    // The connection dialog is filled while it is shown, with the password and the Save Password
    // box checked, and mrOk keeps both.
    Act("ModifyConnection")->trigger();
    const std::vector<std::string> holders = FilesHolding(Dir + "/config", password);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0], ConfigDir + "HKEY_CURRENT_USER.txt");
    struct stat st {};
    ASSERT_EQ(::stat(holders[0].c_str(), &st), 0);
    // The store file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(FilesHolding(AppDir, password).empty());
    EXPECT_EQ(SavedPassword(Root, "PG").value_or(""), password);
    const size_t asked = Dialogs().Calls().size();
    Act("Connect")->trigger();
    EXPECT_TRUE(Form().Connected());
    // The second connect adds no dialog call, so the saved password was used.
    EXPECT_EQ(Dialogs().Calls().size(), asked);
    EXPECT_TRUE(Errors().empty());
}

// ---- ODBC -------------------------------------------------------------------------------

TEST_F(Database, OdbcWithTheSqliteDriver)
{
    // The driver is looked for at this fixed path; without it the test is skipped.
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!std::filesystem::exists(driver))
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    if (!HasProgram("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    const std::string odbc = Dir + "/odbc";
    std::filesystem::create_directories(odbc);
    // ODBCSYSINI makes unixODBC read this odbcinst.ini, which names the driver SQLite3. odbc.ini
    // stays empty because no DSN is used.
    WriteAll(odbc + "/odbcinst.ini", "[SQLite3]\nDescription=SQLite3\nDriver=" + driver + "\n");
    WriteAll(odbc + "/odbc.ini", "");
    ::setenv("ODBCSYSINI", odbc.c_str(), 1);
    // The table is made with sqlite3 directly. 'y;z' checks that ";" survives the ODBC path.
    Cli("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y;z');");
    // The database value is quoted: it holds ";".
    Connection("ODBC", "Driver=QODBC;Database=\"DRIVER={SQLite3};Database=" + DbFile + ";\"");
    Start();
    Select("ODBC");
    Act("Connect")->trigger();
    ASSERT_TRUE(Form().Connected()) << (Errors().empty() ? "" : Errors().back());
    Sql("SELECT a, b FROM t ORDER BY a");
    ASSERT_EQ(Form().Model().rowCount(), 2);
    // Row 1, column 1 holds 'y;z'.
    EXPECT_EQ(Form().Model().data(Form().Model().index(1, 1), Qt::DisplayRole).toString().toStdString(), "y;z");
    Act("Disconnect")->trigger();
    ::unsetenv("ODBCSYSINI");
}

} // namespace
} // namespace pendrel::apptest
