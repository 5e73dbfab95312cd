// The preferences dialog driven live through the scripted dialog service: load, control rules, save.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

#include <algorithm>
#include <cctype>

#include "AppFixture.h"
#include "application/dialogs/EasyColorBox.h"
#include "application/dialogs/EasyCustomDlg.h"
#include "application/dialogs/EasyHistoryEditor.h"
#include "editor/render/EasyPages.h"
#include "editor/syntax/EasyParserStyles.h"

namespace pendrel::apptest {
namespace {

// The key path WriteTools writes the user tools under, before Start lets the program read them.
constexpr const char* Root = "Software\\Pendrel Software\\Pendrel Editor";

// The store's text without the histories the number boxes keep.
std::string WithoutHistories(const std::string& Text)
{
    // Text is walked line by line. A line starting with '[' opens a section, and skipping is on
    // only while the latest header contains "\History]". Lines before any header are kept. Each
    // kept line gets "\n" added, so a text without a final newline gains one. Example:
    // "[A]\nx=1\n[A\\History]\ny=2\n" gives "[A]\nx=1\n".
    std::string out;
    bool skip = false;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string::npos)
            end = Text.size();
        const std::string line = Text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '[')
            skip = line.find("\\History]") != std::string::npos;
        if (!skip)
            out += line + "\n";
        // After the last newline, pos equals Text.size() and the loop ends, so no empty line is
        // added.
        pos = end + 1;
    }
    return out;
}

// Adds to the application fixture a way to open the preferences dialog and to seed user tools in
// the store.
class Preferences : public AppFixture {
protected:
    // Opens Options > Preferences; Drive runs on the live form; the dialog answers Result.
    void Open(int Result, const std::function<void(TCustomizeForm&)>& Drive = {})
    {
        // The answer is queued before the command runs. The callback runs while the modal form is
        // up, so Drive works on the real widgets, and then the dialog closes with Result.
        Dialogs().AnswerShowModal(Result).WhileAsked([this, Drive] {
            // An ASSERT here leaves only the callback, so Drive is skipped if the live form is not
            // the preferences dialog.
            auto* form = dynamic_cast<TCustomizeForm*>(Dialogs().LiveForm());
            ASSERT_NE(form, nullptr);
            if (Drive)
                Drive(*form);
        });
        Host().Execute("Options");
        // Zero pending answers proves that "Options" really asked for a modal dialog and used the
        // queued answer.
        EXPECT_EQ(Dialogs().Pending(), 0u);
    }

    // Writes tools "Tool 1" to "Tool Count", named T1 and up, with an empty SaveFile and an empty
    // binary Image. OkWithoutChanges expects exactly these to be rewritten in a normalised form.
    void WriteTools(int Count)
    {
        TRegistryStore& reg = CurrentUserStore();
        for (int k = 1; k <= Count; ++k) {
            const std::string key = std::string(Root) + "\\User Tools\\Tool " + std::to_string(k);
            reg.WriteString(key, "Name", "T" + std::to_string(k));
            reg.WriteString(key, "Command", "/bin/echo");
            reg.WriteString(key, "Arguments", "$(FileName)");
            reg.WriteString(key, "InitialDirectory", "");
            reg.WriteString(key, "SaveFile", "");
            reg.WriteBinary(key, "Image", "");
        }
    }
};

// The global edit settings the dialog can change. The defaulted == compares every field, so a
// change to any option bit, number, string or style colour fails an EXPECT_EQ of two snapshots.
struct TSettingsSnapshot {
    uint64_t Options, Source;
    int BlockIndent, KeyMapping, Margin, Gutter, FontSize;
    std::string TabStops, Font;
    std::vector<TColor> StyleColors;
    bool operator==(const TSettingsSnapshot&) const = default;
};

TSettingsSnapshot Snapshot()
{
    const TEasyEditSettings& g = GlobalEditSettings();
    TSettingsSnapshot s{g.Options().Bits(), g.SourceOptions().Bits(), g.BlockIndent(), static_cast<int>(g.KeyMapping()),
                        g.Margin().Position(), g.Gutter().Width(), g.Font().Size(), g.TabStops(), g.Font().Name(), {}};
    // Each style adds two colours, in style order, so a change in the count, the order or either
    // colour shows up in the vector.
    for (int i = 0; i < g.Styles().Count(); ++i) {
        s.StyleColors.push_back(g.Styles().Items(i)->FontColor());
        s.StyleColors.push_back(g.Styles().Items(i)->Color());
    }
    return s;
}

TEST_F(Preferences, OkWithoutChangesRewritesOnlyTheUncollapsedFlagAndTheTools)
{
    WriteTools(2);
    // A gap in the numbering: the tools are read 1..N and written back without it.
    Start();
    // Before the dialog has saved, the flag reads "False"; after OK it reads "0", so OK rewrites
    // it in number form even when unchanged.
    ASSERT_EQ(Main->StoredValue("DefaultUncollapsed"), "False");
    const TSettingsSnapshot before = Snapshot();
    const std::string image = Main->StoredValue("BackgroundImage");
    Open(mrOk, [](TCustomizeForm& F) {
        ASSERT_EQ(F.Tools().size(), 2u);
        EXPECT_FALSE(F.GroupBoxToolProperties->isEnabled());
        // Node "Editor" is selected and shows the first page.
        EXPECT_EQ(F.PageControl->currentIndex(), 0);
    });
    EXPECT_EQ(Snapshot(), before);
    // "0" is the unchecked form; BindingsReachTheSettingsAndTheEditors expects "-1" once the box
    // is checked.
    EXPECT_EQ(Main->StoredValue("DefaultUncollapsed"), "0");
    EXPECT_EQ(Main->StoredValue("MenuKey"), "0");
    EXPECT_EQ(Main->StoredValue("QuickTypeKey"), "1");
    EXPECT_EQ(Main->StoredValue("BackgroundImage"), image);
    TRegistryStore& reg = CurrentUserStore();
    // Two key names under "User Tools" means the two seeded tools were written back and no extra
    // key was left.
    EXPECT_EQ(reg.GetKeyNames(RegistryKey + "\\User Tools").size(), 2u);
    EXPECT_EQ(reg.ReadString(RegistryKey + "\\User Tools\\Tool 2", "Name").value_or(""), "T2");
    // An empty "SaveFile" is written as "False".
    EXPECT_EQ(reg.ReadString(RegistryKey + "\\User Tools\\Tool 1", "SaveFile").value_or(""), "False");
    // Image keeps the binary data type even though its content is empty.
    EXPECT_EQ(reg.GetDataType(RegistryKey + "\\User Tools\\Tool 1", "Image"), TRegDataType::rdBinary);
}

TEST_F(Preferences, CancelLeavesEverythingAsItWas)
{
    WriteTools(1);
    Start();
    const TSettingsSnapshot before = Snapshot();
    // The comma operator flushes the store first and only then reads its text, so the reference
    // text holds everything written up to this point.
    const std::string store = (CurrentUserStore().Flush(), StoreText());
    Open(mrCancel, [this](TCustomizeForm& F) {
        // Every change below must vanish on Cancel: an option, the uncollapsed flag, the colour
        // scheme and a removed tool.
        F.CheckBox("cbAutoIndentMode")->setChecked(!F.CheckBox("cbAutoIndentMode")->isChecked());
        F.cbDefaultUncollapsed->setChecked(true);
        // Ocean recolours the working copy only.
        auto colors = [&F] {
            std::vector<TColor> c;
            for (int i = 0; i < F.WorkingStyles().Count(); ++i)
                c.push_back(F.WorkingStyles().Items(i)->FontColor());
            return c;
        };
        const std::vector<TColor> old = colors();
        // Index 2 is the scheme OceanThenOkRecoloursTheSharedStyles checks as Ocean. The change
        // handler is then called to apply it to the working styles.
        F.cbColorSpeedSetting->setCurrentIndex(2);
        F.cbColorSpeedSettingChange();
        EXPECT_NE(colors(), old);
        F.uiImageListBoxUserTools->setCurrentRow(0);
        // Removing asks for a confirmation; the yes answer has to be queued before
        // RemoveToolExecute asks.
        Dialogs().AnswerMessageDlg(mrYes);
        F.RemoveToolExecute();
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Main->StoredValue("DefaultUncollapsed"), "False");
    // History sections are left out of both sides; every other line of the store must be exactly
    // as before the dialog opened.
    EXPECT_EQ(WithoutHistories(StoreText()), WithoutHistories(store));
}

TEST_F(Preferences, OceanThenOkRecoloursTheSharedStyles)
{
    Start();
    // The expected colours come from the same Ocean table, loaded into a separate style list.
    TEasyParserStyles ocean;
    LoadStylesFromTable(ocean, *ColorSchemeTable(cmOcean));
    Open(mrOk, [](TCustomizeForm& F) {
        F.cbColorSpeedSetting->setCurrentIndex(2);
        F.cbColorSpeedSettingChange();
    });
    const TEasyParserStyles& g = GlobalEditSettings().Styles();
    ASSERT_GT(g.Count(), 0);
    for (int i = 0; i < g.Count(); ++i) {
        // Styles whose names are not in the Ocean table are skipped, so only names in both lists
        // are compared.
        const int row = ocean.IndexOf(g.Items(i)->Name());
        if (row >= 0)
            EXPECT_EQ(g.Items(i)->FontColor(), ocean.Items(row)->FontColor()) << g.Items(i)->Name();
    }
    EXPECT_EQ(GlobalEditSettings().ColorMapping(), cmOcean);
}

TEST_F(Preferences, WordWrapClearsAndDisablesCodeCollapsing)
{
    Start();
    Open(mrOk, [](TCustomizeForm& F) {
        // Code collapsing is turned on first, so the later checks prove that word wrap cleared it
        // rather than finding it already off.
        F.cbAllowHiddenLines->setChecked(true);
        F.cbDefaultWordWrap->click();
        EXPECT_TRUE(F.cbDefaultWordWrap->isChecked());
        EXPECT_FALSE(F.cbAllowHiddenLines->isChecked());
        EXPECT_FALSE(F.cbAllowHiddenLines->isEnabled());
        // Unchecking word wrap enables the box again but leaves it unchecked. The third click
        // turns word wrap back on, so OK saves it on.
        F.cbDefaultWordWrap->click();
        EXPECT_TRUE(F.cbAllowHiddenLines->isEnabled());
        F.cbDefaultWordWrap->click();
    });
    EXPECT_TRUE(Main->EditorSettings->WordWrap());
    EXPECT_FALSE(GlobalEditSettings().SourceOptions().Contains(TEasySourceOption::srAllowHiddenLines));
    // Loading settings whose word wrap is on shows the box disabled and unchecked.
    Open(mrCancel, [](TCustomizeForm& F) {
        EXPECT_TRUE(F.cbDefaultWordWrap->isChecked());
        EXPECT_FALSE(F.cbAllowHiddenLines->isEnabled());
        EXPECT_FALSE(F.cbAllowHiddenLines->isChecked());
    });
}

TEST_F(Preferences, NumberBoxesThatHoldNoNumberSaveTheirDefaults)
{
    Start();
    Open(mrOk, [](TCustomizeForm& F) {
        // None of these texts parses as a number. The expected values below are the defaults:
        // indent 2, margin 80, gutter 32, page 210 by 297, left gutter 24.
        F.cbBlockIndent->SetText("x");
        F.cbRightMargin->SetText("");
        F.cbGutterWidth->SetText("wide");
        F.PageWidth->SetText("a4");
        F.PageHeight->SetText("?");
        F.LeftGutterWidth->SetText("-");
        F.cbSize->setCurrentText(QStringLiteral("big"));
    });
    const TEasyEditSettings& g = GlobalEditSettings();
    EXPECT_EQ(g.BlockIndent(), 2);
    EXPECT_EQ(g.Margin().Position(), 80);
    EXPECT_EQ(g.Gutter().Width(), 32);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageWidth(), 210);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageHeight(), 297);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->LeftGutterWidth(), 24);
    // For the font size only a lower bound is checked, since the test does not pin its default.
    EXPECT_GE(g.Font().Size(), MinFontSize);
}

TEST_F(Preferences, NumberBoxesOutsideTheirRangesSaveTheirDefaults)
{
    Start();
    const int size = GlobalEditSettings().Font().Size();
    Open(mrOk, [](TCustomizeForm& F) {
        // Each value lies just outside its box's range, one past the end shown in the second
        // opening below. For example, 257 against an indent of at most 256, and 2001 against a
        // page height of at most 2000.
        F.cbBlockIndent->SetText("257");
        F.cbRightMargin->SetText("-1");
        F.cbGutterWidth->SetText("2147483647");
        F.PageWidth->SetText("0");
        F.PageHeight->SetText("2001");
        F.LeftGutterWidth->SetText("1001");
        F.TopGutterHeight->SetText("-5");
        F.cbSize->setCurrentText(QStringLiteral("1639"));
    });
    const TEasyEditSettings& g = GlobalEditSettings();
    TEasyPage& page = *Main->EditorSettings->DefaultPage();
    EXPECT_EQ(g.BlockIndent(), 2);
    EXPECT_EQ(g.Margin().Position(), 80);
    EXPECT_EQ(g.Gutter().Width(), 32);
    EXPECT_EQ(page.PageWidth(), 210);
    EXPECT_EQ(page.PageHeight(), 297);
    EXPECT_EQ(page.LeftGutterWidth(), 24);
    EXPECT_EQ(page.TopGutterHeight(), 24);
    // An out-of-range font size keeps the size there was before the dialog, not a fixed default.
    EXPECT_EQ(g.Font().Size(), size);
    // The ends of each range are taken.
    Open(mrOk, [](TCustomizeForm& F) {
        F.cbBlockIndent->SetText("256");
        F.cbRightMargin->SetText("0");
        F.cbGutterWidth->SetText("1000");
        F.PageWidth->SetText("1");
        F.PageHeight->SetText("2000");
        F.LeftGutterWidth->SetText("1000");
        F.TopGutterHeight->SetText("0");
        F.cbSize->setCurrentText(QStringLiteral("1"));
    });
    EXPECT_EQ(g.BlockIndent(), 256);
    EXPECT_EQ(g.Margin().Position(), 0);
    EXPECT_EQ(g.Gutter().Width(), 1000);
    EXPECT_EQ(page.PageWidth(), 1);
    EXPECT_EQ(page.PageHeight(), 2000);
    EXPECT_EQ(page.LeftGutterWidth(), 1000);
    EXPECT_EQ(page.TopGutterHeight(), 0);
    EXPECT_EQ(g.Font().Size(), 1);
}

// Replaces the one line of Text that starts with Line's name and value by Line's name with Value.
void ReplaceStoredLine(std::string& Text, const std::string& Line, const std::string& Value)
{
    // Searching for Line followed by "\n" means a line that only starts with Line but has a longer
    // value does not match.
    const size_t at = Text.find(Line + "\n");
    ASSERT_NE(at, std::string::npos) << Line << " is not in the store:\n" << Text;
    // The replacement must be unambiguous: a second copy of the line fails the test instead of
    // editing the wrong one.
    ASSERT_EQ(Text.find(Line + "\n", at + 1), std::string::npos) << Line << " is in the store twice";
    const size_t eq = Line.find('=');
    // Only Line's own characters are replaced, keeping the name up to and including '=', so the
    // newline after it stays. Example: "\"Size\"=dword:0000000D" with "dword:7fffffff" becomes
    // "\"Size\"=dword:7fffffff".
    Text.replace(at, Line.size(), Line.substr(0, eq + 1) + Value);
}

TEST_F(Preferences, StoredValuesOutsideTheBoxesRangesKeepTheirDefaults)
{
    Start();
    const int size = GlobalEditSettings().Font().Size();
    // Values in range that no default has, so that each one stands in the store's text once.
    Open(mrOk, [](TCustomizeForm& F) {
        F.cbBlockIndent->SetText("7");
        F.cbTabStops->SetText("3,17");
        F.cbRightMargin->SetText("71");
        F.cbGutterWidth->SetText("33");
        F.PageWidth->SetText("201");
        F.PageHeight->SetText("202");
        F.LeftGutterWidth->SetText("25");
        F.TopGutterHeight->SetText("26");
        F.cbSize->setCurrentText(QStringLiteral("13"));
    });
    // Closing saves the settings. The window, the settings object and the store are then dropped,
    // so the text read next is what that close left in the store.
    ASSERT_TRUE(CloseMain());
    Main.reset();
    Settings.reset();
    ResetCurrentUserStore();
    std::string text = StoreText();
    ReplaceStoredLine(text, "\"Size\"=dword:0000000D", "dword:7fffffff");
    ReplaceStoredLine(text, "\"BlockIndent\"=dword:00000007", "dword:04c4b400");  // 80,000,000
    ReplaceStoredLine(text, "\"TabStops\"=sz:\"3,17\"", "sz:\"3,2147483647\"");
    ReplaceStoredLine(text, "\"Position\"=dword:00000047", "dword:ffffffff");
    ReplaceStoredLine(text, "\"Width\"=dword:00000021", "dword:7fffffff");
    // The page values are stored as strings. Each of 201, 202, 25 and 26 appears once as a value,
    // so the value alone finds its line, and the replacement keeps the quote and the newline.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"201", "0"}, {"202", "2147483647"},
                                   {"25", "-25"}, {"26", "99999"}}) {
        const std::string line = std::string("=sz:\"") + from + "\"\n";
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, line.size(), std::string("=sz:\"") + to + "\"\n");
    }
    // The edited text replaces the store's file. The store is reset so it reads the file again,
    // and a new settings object is made before Start because the old one was dropped.
    WriteAll(Dir + "/config/pendrel-editor/HKEY_CURRENT_USER.txt", text);
    ResetCurrentUserStore();
    Settings = std::make_unique<TEasySettingsFinalization>();
    Start();
    const TEasyEditSettings& g = GlobalEditSettings();
    TEasyPage& page = *Main->EditorSettings->DefaultPage();
    EXPECT_EQ(g.Font().Size(), size);
    EXPECT_EQ(g.BlockIndent(), 2);
    // One tab stop out of range makes the whole list fall back to "8", not just the bad entry.
    EXPECT_EQ(g.TabStops(), "8");
    EXPECT_EQ(g.Margin().Position(), 80);
    EXPECT_EQ(g.Gutter().Width(), 32);
    EXPECT_EQ(page.LeftGutterWidth(), 24);
    EXPECT_EQ(page.TopGutterHeight(), 24);
    // For the page sides only the allowed range is checked.
    EXPECT_GE(page.PageWidth(), MinPageSide);
    EXPECT_LE(page.PageWidth(), MaxPageSide);
    EXPECT_GE(page.PageHeight(), MinPageSide);
    EXPECT_LE(page.PageHeight(), MaxPageSide);
    // What the next close writes holds none of them.
    ASSERT_TRUE(CloseMain());
    Main.reset();
    Settings.reset();
    ResetCurrentUserStore();
    std::string after = StoreText();
    // Everything is lowercased so the search below does not depend on the case the store uses for
    // hex digits; the searched strings are all lowercase.
    std::transform(after.begin(), after.end(), after.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* gone : {"dword:7fffffff", "dword:04c4b400", "2147483647", "dword:ffffffff", "\"-25\"", "\"99999\""})
        EXPECT_EQ(after.find(gone), std::string::npos) << gone;
}

TEST_F(Preferences, BindingsReachTheSettingsAndTheEditors)
{
    Start();
    // A document is opened so the checks can show that the settings reach a live editor as well as
    // the global settings.
    Main->CreateDocument(true, "", false, false);
    Open(mrOk, [](TCustomizeForm& F) {
        F.CheckBox("cbEnTabBlock")->setChecked(false);
        F.CheckBox("cbUseTabCharacter")->setChecked(true);
        // Clearing insert mode turns on overwrite, which the editor class keeps for every editor.
        F.cbInsertMode->setChecked(false);
        F.cbBlockIndent->SetText("4");
        // Index 1 is checked below as the classic key mapping. Quick type index 2 gives
        // Shift+Ctrl, and menu key index 1 gives Shift+Alt.
        F.cbEditorSpeedSetting->setCurrentIndex(1);
        F.cbShowLineNumbers->setChecked(false);
        F.ComboBoxQuickTypeKey->setCurrentIndex(2);
        F.ComboBoxMenuKey->setCurrentIndex(1);
        F.cbDefaultUncollapsed->setChecked(true);
    });
    const TEasyEditSettings& g = GlobalEditSettings();
    EXPECT_FALSE(g.Options().Contains(TEasyEditorOption::eoEnTabBlock));
    EXPECT_TRUE(g.SourceOptions().Contains(TEasySourceOption::srUseTab));
    EXPECT_TRUE(TCustomEasyEdit::GetOverwrite());
    EXPECT_EQ(g.BlockIndent(), 4);
    EXPECT_EQ(g.KeyMapping(), TEasyKeyMapping::kmClassic);
    EXPECT_FALSE(Main->EditorSettings->LineNumbers()->Visible());
    EXPECT_FALSE(Active()->EasyEdit->LineNumbers()->Visible());
    EXPECT_EQ(Active()->EasyEdit->BlockIndent(), 4);
    EXPECT_EQ(QuickTypeShift, (TShiftState{ssShift, ssCtrl}));
    EXPECT_EQ(MenuKeyShift, (TShiftState{ssShift, ssAlt}));
    EXPECT_EQ(Main->StoredValue("DefaultUncollapsed"), "-1");
    EXPECT_EQ(Main->StoredValue("QuickTypeKey"), "2");
    // Overwrite and the two shift states are process-wide, so they are set back here to keep them
    // from reaching the tests that run after this one.
    TCustomEasyEdit::SetOverwrite(false);
    MenuKeyShift = {ssAlt};
    QuickTypeShift = {ssShift, ssAlt};
}

TEST_F(Preferences, ToolListRules)
{
    WriteTools(3);
    Start();
    // Works like Open, but each step inside queues its own answers right before the action that
    // asks for them.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([this] {
        auto& F = *dynamic_cast<TCustomizeForm*>(Dialogs().LiveForm());
        // Removing the first of three selects the new first one.
        F.uiImageListBoxUserTools->setCurrentRow(0);
        Dialogs().AnswerMessageDlg(mrYes);
        F.RemoveToolExecute();
        ASSERT_EQ(F.Tools().size(), 2u);
        EXPECT_EQ(F.Tools()[0].Name, "T2");
        EXPECT_EQ(F.uiImageListBoxUserTools->currentRow(), 0);
        EXPECT_TRUE(F.GroupBoxToolProperties->isEnabled());
        // Empty and duplicate names are refused; the list is unchanged.
        Dialogs().AnswerInputQuery("   ").AnswerShowMessage();
        F.AddToolExecute();
        EXPECT_EQ(Dialogs().LastCall().Text, "Tool name cannot be empty !");
        // "t3" is refused as a duplicate of "T3", so the name check ignores case.
        Dialogs().AnswerInputQuery("t3").AnswerShowMessage();
        F.AddToolExecute();
        EXPECT_EQ(Dialogs().LastCall().Text, "This tool name already exists !");
        EXPECT_EQ(F.Tools().size(), 2u);
        // Renaming to the other tool's name is refused, to its own in another case allowed.
        Dialogs().AnswerInputQuery("T3").AnswerShowMessage();
        F.RenameToolExecute();
        EXPECT_EQ(F.Tools()[0].Name, "T2");
        // No message answer is queued: renaming a tool to its own name in another case succeeds
        // without one.
        Dialogs().AnswerInputQuery("t2");
        F.RenameToolExecute();
        EXPECT_EQ(F.Tools()[0].Name, "t2");
        // A new tool is added as typed, selected, and edited through the boxes.
        Dialogs().AnswerInputQuery(" Fmt");
        F.AddToolExecute();
        ASSERT_EQ(F.Tools().size(), 3u);
        EXPECT_EQ(F.uiImageListBoxUserTools->currentRow(), 2);
        F.sxButtonEditArguments->setText(QStringLiteral("-n "));
        // The cursor goes to the end of "-n " so the inserted macro lands after it, giving "-n
        // $(FileName)".
        F.sxButtonEditArguments->end(false);
        F.InsertArgumentMacro(1);
        F.InsertDirectoryMacro(0);
        F.sxCheckBoxSaveFile->click();
        EXPECT_EQ(F.Tools()[2].Arguments, "-n $(FileName)");
        EXPECT_EQ(F.Tools()[2].InitialDirectory, "$(CommandPath)");
        EXPECT_EQ(F.Tools()[2].SaveFile, "True");
        // Removing down to none disables the properties.
        for (int i = 0; i < 3; ++i) {
            Dialogs().AnswerMessageDlg(mrYes);
            F.RemoveToolExecute();
        }
        EXPECT_TRUE(F.Tools().empty());
        EXPECT_FALSE(F.GroupBoxToolProperties->isEnabled());
        Dialogs().AnswerInputQuery("Only");
        F.AddToolExecute();
    });
    Host().Execute("Options");
    TRegistryStore& reg = CurrentUserStore();
    EXPECT_EQ(reg.GetKeyNames(RegistryKey + "\\User Tools").size(), 1u);
    EXPECT_EQ(reg.ReadString(RegistryKey + "\\User Tools\\Tool 1", "Name").value_or(""), "Only");
    // "Tool 2" from the start is gone after OK, so saving rewrites the whole tool list instead of
    // only overwriting the keys it writes.
    EXPECT_FALSE(reg.KeyExists(RegistryKey + "\\User Tools\\Tool 2"));
}

} // namespace
} // namespace pendrel::apptest
