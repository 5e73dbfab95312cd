// The program under X with real keys and mouse: Tab in a text document, and the focus after a
// modal question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "X11Input.h"
#include "application/UEditorForm.h"
#include "application/UMain.h"
#include "editor/view/EasyEditSettings.h"
#include "editor/view/EasyEditor.h"
#include "platform/Registry.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMainWindowHost.h"

using namespace pendrel;
using namespace pendrel::x11test;

namespace {

// The program's main window on the X server, with its folders in a temporary place.
class ProgramX11 : public ::testing::Test {
protected:
    // Skips without an X display or xdotool. It then builds a temporary folder with two syntax
    // schemes, points the XDG folders and the program folder there, starts the main window with a
    // new document, gives it X focus and clicks into the editor, so each test begins with real
    // keyboard focus in the text view.
    void SetUp() override
    {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no X display: run under xvfb-run";
        Xdotool = FindTool("xdotool");
        if (Xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed";
        // mkdtemp fills in the six X characters and creates the folder; a null result stops SetUp
        // through the assertion.
        char tmpl[] = "/tmp/pendrel-appx11-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        const std::string app = Dir + "/app/";
        std::filesystem::create_directories(app + "Syntax Schemes");
        for (const char* scheme : {"C.xs", "None.xs"})
            std::filesystem::copy_file(std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/" + scheme,
                                       app + "Syntax Schemes/" + scheme);
        // Each old value is recorded before it is overwritten, an unset variable as nullopt, so
        // TearDown can restore it or unset it again.
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PENDREL_APP_DIR"}) {
            const char* old = std::getenv(var);
            FOldEnv.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Dir + "/cache").c_str(), 1);
        ::setenv("PENDREL_APP_DIR", app.c_str(), 1);
        // Runs only after the variables point into the temporary folder; TearDown calls it again
        // after the old values come back.
        ResetCurrentUserStore();
        Settings = std::make_unique<TEasySettingsFinalization>();
        Main = std::make_unique<TMain>();
        // A plain window, not maximized: the screen of the test server is small.
        Main->setWindowState(Qt::WindowNoState);
        Main->resize(800, 600);
        Main->move(0, 0);
        Main->show();
        Spin(300);
        Main->ApplicationEventsActivate();
        Main->Host().Execute("NewFile");
        Spin(300);
        // xdotool takes the window as a decimal id, and --sync waits until the X server has given
        // the window focus.
        Wid = std::to_string(Main->winId());
        Xdo({"windowfocus", "--sync", Wid});
        ASSERT_NE(Active(), nullptr);
        // The tests later check that QApplication::focusWidget is the editor host, which this real
        // click sets up.
        ClickInto(*Active());
    }
    void TearDown() override
    {
        // The documents are marked unmodified so that destroying the window does not meet the
        // close question that the last test shows for a modified document.
        if (Main) {
            for (TDocumentForm* form : Main->Documents())
                form->SetModified(false);
        }
        // The main window goes before the settings object, the reverse of the order SetUp made
        // them in.
        Main.reset();
        Settings.reset();
        ResetCurrentUserStore();
        for (const auto& [var, value] : FOldEnv) {
            if (value)
                ::setenv(var.c_str(), value->c_str(), 1);
            else
                ::unsetenv(var.c_str());
        }
        if (!Dir.empty()) {
            std::error_code ec;
            // The error_code overload keeps a failed removal from throwing in TearDown.
            std::filesystem::remove_all(Dir, ec);
        }
    }
    // Every xdotool run is followed by a short spin, so Qt has handled the X events before the
    // caller checks anything.
    bool Xdo(const std::vector<std::string>& Args)
    {
        const bool ok = RunTool(Xdotool, Args).Ok;
        Spin(150);
        return ok;
    }
    TEditorForm* Active() { return dynamic_cast<TEditorForm*>(Main->ActiveDocumentForm(true)); }
    // A real click into a document's main view.
    void ClickInto(TEditorForm& Form)
    {
        // xdotool moves the mouse in screen coordinates, so the point inside the editor host is
        // mapped to global ones.
        const QPoint p = Form.EasyEditHost->mapToGlobal(QPoint(120, 30));
        Xdo({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        Xdo({"click", "1"});
    }
    // The lines as stored, tabs as they are.
    std::vector<std::string> Text(TEditorForm& Form)
    {
        std::vector<std::string> r;
        for (int i = 0; i < Form.EasyEdit->GetLineCount(); ++i)
            r.push_back(Form.EasyEditSource->GetRawText(i));
        return r;
    }

    std::string Xdotool, Wid, Dir;
    std::unique_ptr<TEasySettingsFinalization> Settings;
    std::unique_ptr<TMain> Main;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FOldEnv;
};

TEST_F(ProgramX11, TabIsTypedAndTheFocusStays)
{
    TEditorForm& form = *Active();
    ASSERT_EQ(QApplication::focusWidget(), form.EasyEditHost);
    // A tab, or blanks to the next stop (8) when tabs are not kept.
    const std::string tab = form.EasyEditSource->HasOption(TEasySourceOption::srUseTab) ? "\t" : "        ";
    // Ctrl+Home puts the caret at the start of the empty new document before the Tab.
    ASSERT_TRUE(Xdo({"key", "ctrl+Home", "Tab"}));
    ASSERT_TRUE(Xdo({"type", "z"}));
    EXPECT_EQ(Text(form), (std::vector<std::string>{tab + "z"}));
    EXPECT_EQ(QApplication::focusWidget(), form.EasyEditHost);
    // Shift+Tab without a block only moves the caret.
    ASSERT_TRUE(Xdo({"key", "shift+Tab"}));
    EXPECT_EQ(Text(form), (std::vector<std::string>{tab + "z"}));
    EXPECT_EQ(QApplication::focusWidget(), form.EasyEditHost);
}

TEST_F(ProgramX11, TabAndShiftTabIndentAndUnindentABlock)
{
    TEditorForm& form = *Active();
    TStringList lines;
    for (const char* s : {"one", "two", "three"})
        lines.Add(s);
    form.EasyEdit->SetLines(lines);
    // The stream block ends on the second line, so Tab indents "one" and "two" and leaves "three"
    // as it is, as the expectation shows.
    form.EasyEdit->SelectBlock({0, 0, 3, 1}, TEasyBlockMode::bmStream);
    const std::string tab = form.EasyEditSource->HasOption(TEasySourceOption::srUseTab) ? "\t" : "        ";
    ASSERT_TRUE(Xdo({"key", "Tab"}));
    EXPECT_EQ(Text(form), (std::vector<std::string>{tab + "one", tab + "two", "three"}));
    ASSERT_TRUE(Xdo({"key", "shift+Tab"}));
    EXPECT_EQ(Text(form), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(QApplication::focusWidget(), form.EasyEditHost);
    // Ctrl+Tab is no editing key.
    ASSERT_TRUE(Xdo({"key", "ctrl+Tab"}));
    EXPECT_EQ(Text(form), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ProgramX11, AShortcutActsRightAfterAnsweringTheCloseQuestion)
{
    // The typed text makes the document modified, which is what makes Ctrl+F4 ask the question.
    ASSERT_TRUE(Xdo({"type", "abc"}));
    ASSERT_TRUE(Active()->Modified());
    // Watches the modal windows while the keys arrive; the question and the open dialog run their
    // own loops inside this one.
    bool sawQuestion = false, sawOpen = false;
    // A timer still fires inside the nested loops of the message box and the open dialog, so
    // polling every 50 ms sees each one while it is up.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (qobject_cast<QMessageBox*>(modal))
            sawQuestion = true;
        if (qobject_cast<QFileDialog*>(modal))
            sawOpen = true;
    });
    watch.start();
    // xdotool runs on its own while this test spins the event loop: Ctrl+F4 brings up the
    // question, Alt+N answers it, Ctrl+O then has to open the file dialog at once, and Escape
    // closes it. The sleeps give each window time to appear.
    ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(Xdotool),
                                        {"key", "ctrl+F4", "sleep", "1.5", "key", "alt+n", "sleep", "1.5", "key",
                                         "ctrl+o", "sleep", "2", "key", "Escape"}));
    // 7000 ms covers the 5 seconds of sleeps in the key script with some room left over.
    Spin(7000);
    watch.stop();
    EXPECT_TRUE(sawQuestion);
    EXPECT_EQ(Main->Documents().size(), 0u);
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
