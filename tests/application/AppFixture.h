// A running main window for tests: temporary settings and program folders, scripted dialogs, helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "application/storage/PDStringHolder.h"
#include "application/Startup.h"
#include "application/UEditorForm.h"
#include "application/UMain.h"
#include "application/URichEditorForm.h"
#include "editor/view/EasyEditSettings.h"
#include "editor/view/EasyEditor.h"
#include "platform/Registry.h"
#include "platform/ScriptedDialogs.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMainWindowHost.h"

namespace pendrel::apptest {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, so
// comparing with "" also passes for a file that was emptied.
inline std::string ReadAll(const std::string& Name)
{
    std::ifstream f(Name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Truncates any earlier content and writes in binary mode, so "\r\n" and every other byte reach
// the file unchanged.
inline void WriteAll(const std::string& Name, const std::string& Bytes)
{
    std::ofstream f(Name, std::ios::binary | std::ios::trunc);
    f << Bytes;
}

// Holds the scripted dialog service in force.
struct TDialogsHolder {
    // Installing in a member initializer ties the scripted dialogs to this holder's lifetime. The
    // fixture ends them by resetting DialogsHolder.
    TScriptedDialogsScope Scope = TScriptedDialogs::Install();
};

// Each test gets a fresh tree under /tmp. Dir holds app/, the program folder with two syntax
// schemes, and files/ for test documents, and the XDG variables point into Dir as well. SetUp runs
// before a test calls Start, which builds TMain. TearDown undoes everything and restores the
// environment.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so tmpl holds the created folder's name afterwards. A
        // failure stops the test before any variable is changed.
        char tmpl[] = "/tmp/pendrel-app-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        AppDir = Dir + "/app/";
        Files = Dir + "/files/";
        // create_directories also makes AppDir itself. copy_file without an error_code throws if a
        // scheme cannot be copied, which fails SetUp.
        std::filesystem::create_directories(AppDir + "Syntax Schemes");
        std::filesystem::create_directories(Files);
        std::filesystem::create_directories(Dir + "/config");
        for (const char* scheme : {"C.xs", "None.xs"})
            std::filesystem::copy_file(std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/" + scheme,
                                       AppDir + "Syntax Schemes/" + scheme);
        // Each value is kept along with whether it existed, so TearDown can tell an unset variable
        // from an empty one.
        SaveEnv("XDG_CONFIG_HOME", OldConfig, HadConfig);
        SaveEnv("PENDREL_APP_DIR", OldApp, HadApp);
        SaveEnv("XDG_DATA_HOME", OldData, HadData);
        SaveEnv("XDG_CACHE_HOME", OldCache, HadCache);
        // Only Dir/config is created here. ConfigDir, DataDir and CacheDir are the program's
        // subfolders below the XDG folders, so a test that writes there before Start must create
        // the folder itself.
        ConfigDir = Dir + "/config/pendrel-editor/";
        DataDir = Dir + "/data/pendrel-editor/";
        CacheDir = Dir + "/cache/pendrel-editor/";
        ::setenv("XDG_CONFIG_HOME", (Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Dir + "/cache").c_str(), 1);
        ::setenv("PENDREL_APP_DIR", AppDir.c_str(), 1);
        // Called only after the variables point into Dir, and again in TearDown before they are
        // restored.
        ResetCurrentUserStore();
        Settings = std::make_unique<TEasySettingsFinalization>();
        DialogsHolder = std::make_unique<TDialogsHolder>();
    }

    void TearDown() override
    {
        // The window goes first, while the settings object and the scripted dialogs still exist.
        // The store is reset before the environment changes back.
        Main.reset();
        Settings.reset();
        DialogsHolder.reset();
        ResetCurrentUserStore();
        RestoreEnv("XDG_CONFIG_HOME", OldConfig, HadConfig);
        RestoreEnv("PENDREL_APP_DIR", OldApp, HadApp);
        RestoreEnv("XDG_DATA_HOME", OldData, HadData);
        RestoreEnv("XDG_CACHE_HOME", OldCache, HadCache);
        // Every call below takes an error_code, so a failing cleanup step cannot throw out of
        // TearDown.
        std::error_code ec;
        // Made writable again, wherever a test took the right away.
        for (auto it = std::filesystem::recursive_directory_iterator(Dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        // The iterator visits only entries below Dir, so the root gets its rights back separately
        // before remove_all.
        std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(Dir, ec);
    }

    // Valid only between SetUp and TearDown, while DialogsHolder is set.
    TScriptedDialogs& Dialogs() { return *DialogsHolder->Scope; }

    // Start-up as the program does it: main window shown, arguments opened, start documents.
    void Start(const std::vector<std::string>& Args = {})
    {
        // Events are processed after show and again after the start documents, so each step sees
        // the window as the previous step left it. Arguments pass through ExpandArgument before
        // they are opened.
        Main = std::make_unique<TMain>();
        Main->show();
        QCoreApplication::processEvents();
        for (const std::string& a : Args)
            Main->OpenFile(ExpandArgument(a));
        Main->ApplicationEventsActivate();
        QCoreApplication::processEvents();
    }

    // Closes the main window as the user does; True when it closed.
    bool CloseMain()
    {
        // Main is kept even when the close succeeds. The result is close()'s own: false when the
        // close was refused.
        const bool closed = Main->close();
        QCoreApplication::processEvents();
        return closed;
    }

    void Restart(const std::vector<std::string>& Args = {})
    {
        // The old window is destroyed before the new one is built, so the new start reads whatever
        // the old one left in the temporary folders.
        Main.reset();
        Start(Args);
    }

    std::string File(const std::string& Name, const std::string& Bytes)
    {
        // Files ends with a slash, so Name is a file name relative to that folder. An existing
        // file is overwritten.
        const std::string path = Files + Name;
        WriteAll(path, Bytes);
        return path;
    }

    TMainWindowHost& Host() { return Main->Host(); }
    std::vector<std::string> TabCaptions()
    {
        // Captions come in the host's document order, index 0 first.
        std::vector<std::string> r;
        for (int i = 0; i < Host().DocumentCount(); ++i)
            r.push_back(Host().DocumentCaption(Host().DocumentAt(i)));
        return r;
    }
    // at() throws std::out_of_range for a bad index. The cast yields nullptr when that document is
    // not a TEditorForm.
    TEditorForm* Doc(int Index) { return dynamic_cast<TEditorForm*>(Main->Documents().at(static_cast<size_t>(Index))); }
    TEditorForm* Active() { return dynamic_cast<TEditorForm*>(Main->ActiveDocumentForm(true)); }
    TRichEditorForm* RichDoc(int Index)
    {
        return dynamic_cast<TRichEditorForm*>(Main->Documents().at(static_cast<size_t>(Index)));
    }
    TRichEditorForm* RichActive() { return dynamic_cast<TRichEditorForm*>(Main->ActiveDocumentForm(true)); }

    // Messages of the error boxes shown so far.
    std::vector<std::string> Errors()
    {
        // Only message dialogs of type mtError count. Plain messages and modal forms recorded by
        // the scripted dialogs are left out.
        std::vector<std::string> r;
        for (const TDialogCall& c : Dialogs().Calls())
            if (c.Kind == TDialogKind::dkMessageDlg && c.DlgType == TMsgDlgType::mtError)
                r.push_back(c.Text);
        return r;
    }

    // One key typed into a window (press and release).
    static void Type(QWidget* Target, int Key, const QString& Text = {}, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        // sendEvent delivers synchronously, so the key's effect is visible on return without
        // processing events. Press and release carry the same text and modifiers.
        QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
        QApplication::sendEvent(Target, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
        QApplication::sendEvent(Target, &release);
    }

    // This is the same file as ConfigDir + "HKEY_CURRENT_USER.txt". It reads as empty until the
    // store has written it.
    std::string StoreText() { return ReadAll(Dir + "/config/pendrel-editor/HKEY_CURRENT_USER.txt"); }

    // The program's folder, and the user's folders of written files, own resources and passing files.
    std::string Dir, AppDir, Files, ConfigDir, DataDir, CacheDir;
    // Main is null until Start is called. Settings and DialogsHolder exist from SetUp to TearDown.
    std::unique_ptr<TMain> Main;
    std::unique_ptr<TEasySettingsFinalization> Settings;
    std::unique_ptr<TDialogsHolder> DialogsHolder;

private:
    static void SaveEnv(const char* Name, std::string& Old, bool& Had)
    {
        const char* v = std::getenv(Name);
        Had = v != nullptr;
        if (v)
            Old = v;
    }
    static void RestoreEnv(const char* Name, const std::string& Old, bool Had)
    {
        // Restores the exact earlier state: the old value when there was one, otherwise the
        // variable is removed.
        if (Had)
            ::setenv(Name, Old.c_str(), 1);
        else
            ::unsetenv(Name);
    }
    // Filled by SaveEnv in SetUp and read by RestoreEnv in TearDown.
    std::string OldConfig, OldApp, OldData, OldCache;
    bool HadConfig = false, HadApp = false, HadData = false, HadCache = false;
};

} // namespace pendrel::apptest
