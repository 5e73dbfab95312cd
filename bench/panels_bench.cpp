// Tool panels: loading and saving a large Clip Text file into and out of the snippet tree.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchApplication.h"
#include "application/panels/ClipTextStore.h"
#include "application/panels/UClipText.h"
#include "platform/Classes.h"
#include "application/UMain.h"
#include "application/panels/UFormDB.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/DataAccess.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>

namespace pendrel {
namespace {

// 5 000 snippets of about 2 KB of RTF in 50 groups.
std::string LargeClipTextFile()
{
    // Each group record is pushed before its 100 snippets, and its index in records becomes their
    // parent, while groups take -1; 50 groups and 5 000 snippets give 5 050 records.
    std::vector<TClipTextRecord> records;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\r\n";
    // One code line repeats until the RTF passes 2 000 characters, and then the group is closed,
    // so every snippet carries the same body.
    while (rtf.size() < 2000)
        rtf += "\\f0 for (int i = 0; i < n; ++i) sum += a[i], \"quoted\";\\par\r\n";
    rtf += "}";
    for (int g = 0; g < 50; ++g) {
        const int group = static_cast<int>(records.size());
        records.push_back({-1, "Group " + std::to_string(g), ClipTextGroupImage, 0, "", ""});
        for (int s = 0; s < 100; ++s)
            records.push_back({group, "Snippet " + std::to_string(s), ClipTextSnippetImage, 0, "", RtfToClipContent(rtf)});
    }
    return FormatClipText(records);
}

// Holds a fresh file name under /tmp and deletes that file when the benchmark ends.
struct TTempFile {
    TTempFile()
    {
        char tmpl[] = "/tmp/pendrel-bench-mem-XXXXXX";
        // mkstemp replaces the XXXXXX in tmpl to make the name unique and creates the file; the
        // descriptor is closed at once because only the name is kept.
        const int fd = ::mkstemp(tmpl);
        if (fd >= 0)
            ::close(fd);
        Name = tmpl;
    }
    ~TTempFile()
    {
        std::error_code ec;
        // The error_code overload keeps the removal from throwing inside the destructor.
        std::filesystem::remove(Name, ec);
    }
    std::string Name;
};

// Arg 0 times loading the file into the tree and Arg 1 times saving the tree back; the save case
// loads once before timing so there is content to write.
void BM_ClipTextLoadSave(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    TTempFile file;
    SafeSaveFile(file.Name, LargeClipTextFile());
    TClipTextTree tree;
    tree.SetFileName(file.Name);
    const bool save = State.range(0) == 1;
    if (save)
        tree.LoadFromFile();
    for (auto _ : State) {
        if (save)
            tree.SaveToFile();
        else
            tree.LoadFromFile();
    }
    State.SetLabel(save ? "save" : "load");
    // The figure is the number of generated records, 50 groups plus 5 000 snippets, reported when
    // the tree has any top-level item; it is not counted from the tree.
    State.counters["items"] = tree.topLevelItemCount() > 0 ? 5050 : 0;
}
BENCHMARK(BM_ClipTextLoadSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 100 000 rows of 5 columns in a SQLite file, made once.
struct TQueryWorld {
    std::string Dir, DbFile;
    const std::string Sql = "SELECT id, name, amount, note, day FROM t";
    // Builds the database, points the editor's settings at a scratch directory and writes a
    // connection named "Rows" there, which BM_QueryToGrid picks from the combo box.
    TQueryWorld()
    {
        bench::EnsureWidgetsApplication();
        Dir = (std::filesystem::temp_directory_path() / ("pendrel-db-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Dir + "/config/pendrel-editor");
        std::filesystem::create_directories(Dir + "/app");
        DbFile = Dir + "/rows.db";
        TDBConnection c;
        c.SetConnectionString("Driver=QSQLITE;Database=" + DbFile);
        c.Open();
        c.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, note TEXT, day TEXT)");
        // A recursive CTE counts x from 1 to 100 000 and inserts one row per value; day is a fixed
        // start date plus x mod 1000 days, so x = 1500 adds 500 days.
        c.Execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                  "INSERT INTO t SELECT x, 'name ' || x, x * 1.25, 'a note of some length for row ' || x, "
                  "date('2020-01-01', '+' || (x % 1000) || ' days') FROM n");
        c.Close();
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
        ::setenv("PENDREL_APP_DIR", (Dir + "/app").c_str(), 1);
        ResetCurrentUserStore();
        TIniFile ini(Dir + "/config/pendrel-editor/PendrelEDB.ini");
        // The section name "Rows" is the entry the form selects later.
        ini.WriteString("Rows", "ConnectionString", "Driver=QSQLITE;Database=" + DbFile);
    }
    ~TQueryWorld()
    {
        std::error_code ec;
        // Removes the whole scratch tree, database and settings alike, without throwing.
        std::filesystem::remove_all(Dir, ec);
    }
};

TQueryWorld& QueryWorld()
{
    // Function-local static: the database is built once, on first use by any of the query
    // benchmarks, and removed at program exit.
    static TQueryWorld world;
    return world;
}

// The panel's query: the result set read into the grid, to the table view's first paint.
void BM_QueryToGrid(benchmark::State& State)
{
    TQueryWorld& w = QueryWorld();
    TEasySettingsFinalization settings;
    auto main = std::make_unique<TMain>();
    main->resize(1000, 700);
    // The window is shown and the event loop run once before any form call.
    main->show();
    QCoreApplication::processEvents();
    TFormDB& form = *main->FormDB;
    form.uiBarComboDatabases->setCurrentText(QStringLiteral("Rows"));
    form.ConnectExecute();
    // The record limit is set to the table's 100 000 rows so the whole result set reaches the
    // grid.
    form.uiBarEditMaxRecords->setText(QStringLiteral("100000"));
    for (auto _ : State) {
        form.ExecuteSQLExecute(&w.Sql);
        // repaint paints the viewport synchronously, so the grid's first paint falls inside the
        // iteration.
        form.sxGridDBTableView->viewport()->repaint();
        benchmark::DoNotOptimize(form.Model().rowCount());
    }
    State.counters["rows"] = form.Model().rowCount();
    form.DisconnectExecute();
    // The window is destroyed here, after disconnecting and while settings is still alive.
    main.reset();
}
BENCHMARK(BM_QueryToGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Peer: the SQLite shell writing the same rows as CSV, output discarded.
void BM_QueryToGridPeerSqliteCli(benchmark::State& State)
{
    TQueryWorld& w = QueryWorld();
    // command -v exits non-zero when sqlite3 is not on the path.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
        State.SkipWithError("sqlite3 is not installed");
        return;
    }
    // The path and the SQL are each wrapped in single quotes for the shell; each iteration
    // includes starting a new sqlite3 process.
    const std::string command = "sqlite3 -batch -csv '" + w.DbFile + "' '" + w.Sql + "' >/dev/null";
    for (auto _ : State)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_QueryToGridPeerSqliteCli)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Peer: a bare Qt SQL loop reading every value.
void BM_QueryToGridPeerQSqlQuery(benchmark::State& State)
{
    TQueryWorld& w = QueryWorld();
    {
        // A named connection keeps this peer apart from the default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-peer"));
        db.setDatabaseName(QString::fromStdString(w.DbFile));
        db.open();
        for (auto _ : State) {
            QSqlQuery q(db);
            // Forward-only, so rows already read are not kept for going back.
            q.setForwardOnly(true);
            q.exec(QString::fromStdString(w.Sql));
            int64_t n = 0;
            while (q.next())
                for (int i = 0; i < 5; ++i)
                    n += q.value(i).toString().size();
            benchmark::DoNotOptimize(n);
        }
        db.close();
    }
    // Removed only after the scope has closed, when db and every query using it are gone.
    QSqlDatabase::removeDatabase(QStringLiteral("bench-peer"));
}
BENCHMARK(BM_QueryToGridPeerQSqlQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace pendrel
