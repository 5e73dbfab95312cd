// Program benchmarks: start-up to the main window's first paint, and opening a 10 MB C file to the editor's first paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchApplication.h"
#include "CppSourceGenerator.h"
#include "application/UAppLoading.h"
#include "application/UBarItems.h"
#include "application/UEditorForm.h"
#include "application/UMain.h"
#include "editor/view/EasyEditor.h"
#include "editor/render/EasyCompanions.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"

#ifdef PENDREL_HAVE_QSCINTILLA
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

using namespace pendrel;

namespace {

// The source tree: $PENDREL_SOURCE_DIR, else the folder above this file's.
std::string SourceDir()
{
    // Same lookup as the environment variable alone, without any compile-time fallback.
    if (const char* env = std::getenv("PENDREL_SOURCE_DIR"); env && *env)
        return env;
    return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

// Settings and program folders of the benchmark's own, with the schemes, a saved layout and nine recent files.
struct TBenchWorld {
    // The benchmark's private folder, unique per process, removed again by the destructor.
    std::string Dir;
    std::string BigFile;
    // The generated file contents, kept in memory for the line count of BM_OpenToPaint10MB.
    std::string BigBytes;
    std::unique_ptr<TEasySettingsFinalization> Settings;

    TBenchWorld()
    {
        bench::EnsureWidgetsApplication();
        // The process id in the name keeps concurrent runs from sharing a folder.
        Dir = (std::filesystem::temp_directory_path() / ("pendrel-app-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Dir + "/app/Syntax Schemes");
        std::filesystem::create_directories(Dir + "/config");
        std::filesystem::create_directories(Dir + "/files");
        for (const auto& e : std::filesystem::directory_iterator(SourceDir() + "/resources/Syntax Schemes"))
            std::filesystem::copy_file(e.path(), Dir + "/app/Syntax Schemes/" + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
        ::setenv("PENDREL_APP_DIR", (Dir + "/app").c_str(), 1);
        // Runs only after XDG_CONFIG_HOME and PENDREL_APP_DIR point into the private folder, so
        // the store is reset with those values in place.
        ResetCurrentUserStore();
        SetEasyResourceDir(Dir + "/app/");
        // Created after the resource folder is set, and kept for the world's lifetime.
        Settings = std::make_unique<TEasySettingsFinalization>();
        // 10 MiB requested, 10,485,760 bytes.
        BigBytes = bench::GenerateCppSource(10u * 1024 * 1024);
        BigFile = Dir + "/files/big.c";
        std::ofstream(BigFile, std::ios::binary) << BigBytes;
        // One run that leaves a saved layout and nine recent files behind.
        TMain main;
        // The events are processed so the window really shows before the recent files are added
        // and it is closed.
        main.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < 9; ++i)
            main.uiBarMRUFiles->Add(Dir + "/files/recent" + std::to_string(i) + ".txt");
        main.close();
    }
    ~TBenchWorld()
    {
        // The error_code overload reports failure instead of throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

// The first benchmark that calls this pays for the setup, outside its timed loop; all later ones
// share the same world.
TBenchWorld& World()
{
    static TBenchWorld world;
    return world;
}

// Sees the first paint of a widget accepted by Match, anywhere in the application.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(std::function<bool(QObject*)> Match) : FMatch(std::move(Match))
    {
        // A filter on the application object sees the events of every object, so the widget need
        // not exist when the watch is made.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Painted() const { return FPainted; }
    // Processes events until the paint happened (and was handled); false after 20 s.
    bool Wait()
    {
        QElapsedTimer t;
        t.start();
        // Each processEvents call runs for at most 5 ms, so the flag is checked often; the overall
        // limit is 20,000 ms.
        while (!FPainted && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return FPainted;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Only the first matching paint counts. The filter is removed before the event is sent on,
        // so the re-sent event does not come back here. The widget has finished painting before
        // the flag is set, and returning true stops Qt from delivering the same event a second
        // time.
        if (Event->type() == QEvent::Paint && !FPainted && FMatch(Watched)) {
            // Let the widget paint, then note it.
            auto* w = static_cast<QWidget*>(Watched);
            QCoreApplication::instance()->removeEventFilter(this);
            QApplication::sendEvent(w, Event);
            FPainted = true;
            return true;
        }
        return false;
    }

private:
    std::function<bool(QObject*)> FMatch;
    bool FPainted = false;
};

double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

double gOpenMedianMs = 0;

void BM_StartupToPaint(benchmark::State& state)
{
    // Called only for its setup of folders, environment and settings.
    TBenchWorld& world = World();
    (void)world;
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // The clock starts before the splash exists, so the splash is part of the start-up time.
        auto splash = std::make_unique<TFormAppLoading>();
        splash->show();
        QCoreApplication::processEvents();
        auto main = std::make_unique<TMain>();
        // Made before show(), so the first paint of the main window cannot be missed.
        TPaintWatch watch([&](QObject* o) { return o == main.get(); });
        main->show();
        const bool painted = watch.Wait();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        if (!painted) {
            state.SkipWithError("the main window did not paint");
            return;
        }
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
        splash.reset();
        main.reset();
        // Handles whatever the two destroyed windows left queued before the next iteration.
        QCoreApplication::processEvents();
    }
    state.counters["median_ms"] = Median(times);
}
BENCHMARK(BM_StartupToPaint)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_OpenToPaint10MB(benchmark::State& state)
{
    TBenchWorld& world = World();
    // Installed before the main window, and kept alive for the whole benchmark.
    auto dialogs = TScriptedDialogs::Install();
    TMain main;
    main.show();
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        // Matches the editor widget named EasyEdit whose parent is the one named SplitterVertical.
        TPaintWatch watch([](QObject* o) { return o->objectName() == "EasyEdit" && o->parent() && o->parent()->objectName() == "SplitterVertical"; });
        const auto started = std::chrono::steady_clock::now();
        main.OpenFile(world.BigFile);
        const bool painted = watch.Wait();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        // An empty document list means the file did not open even though something painted.
        if (!painted || main.Documents().empty()) {
            state.SkipWithError("the document did not open or paint");
            return;
        }
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
        state.counters["editor_lines"] = main.Documents().front()->MainEditor()->Lines().Count();
        // Each iteration closes the document, so the next one opens the file fresh.
        main.CloseDocument(*main.Documents().front());
        QCoreApplication::processEvents();
    }
    gOpenMedianMs = Median(times);
    state.counters["median_ms"] = gOpenMedianMs;
    // Counts the newlines of the generated bytes, for comparison with editor_lines.
    state.counters["lines"] = static_cast<double>(std::count(world.BigBytes.begin(), world.BigBytes.end(), '\n'));
}
BENCHMARK(BM_OpenToPaint10MB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same bytes set into the peer component with its C++ lexer, shown, to its first paint.
void BM_OpenToPaint10MBPeer(benchmark::State& state)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    TBenchWorld& world = World();
    std::vector<double> times;
    for (auto _ : state) {
        auto editor = std::make_unique<QsciScintilla>();
        QsciLexerCPP lexer;
        editor->resize(1000, 700);
        // QsciScintilla is a scroll area, so its text paints in the viewport and not in the widget
        // itself.
        TPaintWatch watch([&](QObject* o) { return o == editor->viewport(); });
        const auto started = std::chrono::steady_clock::now();
        // The file is read inside the timing, as the file read is also part of opening it in
        // BM_OpenToPaint10MB.
        const std::string bytes = [&] {
            std::ifstream f(world.BigFile, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(f), {});
        }();
        editor->setLexer(&lexer);
        editor->setText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
        editor->show();
        const bool painted = watch.Wait();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        if (!painted) {
            state.SkipWithError("the peer did not paint");
            return;
        }
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
        // The lexer local is destroyed before the editor at the end of the iteration, so it is
        // detached first.
        editor->setLexer(nullptr);
    }
    const double peer = Median(times);
    state.counters["median_ms"] = peer;
    // Uses the median of BM_OpenToPaint10MB, which is 0 when that benchmark did not run before
    // this one.
    if (peer > 0 && gOpenMedianMs > 0)
        state.counters["ours_over_peer"] = gOpenMedianMs / peer;
#else
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}
BENCHMARK(BM_OpenToPaint10MBPeer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
