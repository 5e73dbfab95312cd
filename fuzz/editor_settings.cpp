// Fuzz target for the settings store: both settings objects load from any store file and push to an editor, a source and a parser.
// links: pendrel_editor
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "editor/view/EasyEditSettings.h"
#include "editor/view/EasyEditor.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/syntax/EasyParser.h"
#include "platform/EditorHost.h"
#include "platform/Registry.h"

using namespace pendrel;

namespace {
// A private store folder for the whole run.
const std::string& StoreFile()
{
    static const std::string file = [] {
        char tmpl[] = "/tmp/pendrel-fuzz-settings-XXXXXX";
        if (!::mkdtemp(tmpl))
            std::abort();
        ::setenv("XDG_CONFIG_HOME", tmpl, 1);
        std::string dir = std::string(tmpl) + "/pendrel-editor";
        ForceDirectories(dir);
        return TRegistryStore::StoreFileName("HKEY_CURRENT_USER");
    }();
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string& file = StoreFile();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (Size > 0)
            std::fwrite(Data, 1, Size, f);
        std::fclose(f);
    }
    ResetCurrentUserStore();
    TEasyEditSource source;
    source.SetUseGlobalSettings(true);
    TEasyEditorParser parser;
    parser.SetUseGlobalSettings(true);
    source.Strings().Add("alpha\tbeta gamma");
    source.Strings().Add("  delta");
    THeadlessHost host;
    TEasyEdit editor;
    editor.SetHost(&host);
    editor.SetEditSource(&source);
    editor.SetUseGlobalSettings(true);
    {
        // Loading and the push must never raise, whatever the store holds.
        TEasySettingsFinalization settings;
        TEasyEditSettings& edit = GlobalEditSettings();
        TEasySearchSettings& search = GlobalSearchSettings();
        edit.BeginUpdate();
        edit.EndUpdate();
        if (source.TabStops() != edit.TabStops())
            std::abort();
        // The editor took what the settings hold.
        if (editor.Options() != edit.Options() || editor.BlockIndent() != edit.BlockIndent() ||
            editor.PageType() != edit.PageType())
            std::abort();
        editor.SelectAll();
        editor.ScrollCaretIntoView();
        search.SetFirstSearch(true);
        TPoint pos{1, 0};
        int len = 0;
        try {
            SearchText(search, source.Strings(), pos, len, TCharSet(" \t"));
        } catch (const EEasyEditError&) {
            // An invalid pattern from the store raises the matcher's message.
        }
        // Finalisation saves both; the saved file must load again.
    }
    ResetCurrentUserStore();
    {
        TEasySettingsFinalization again;
        GlobalEditSettings();
        GlobalSearchSettings().SaveOnDestroy = false;
        GetSettings<TEasyEditSettings>()->SaveOnDestroy = false;
    }
    ResetCurrentUserStore();
    return 0;
}
