// The program end to end: arguments, start documents, typing, saving, closing and what a restart brings back.
#include "AppFixture.h"

#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

#include "application/storage/PDRPlacement.h"
#include "application/UBarItems.h"
#include "platform/qt/QtMenuKeys.h"

// Declared here because QtGui exports this function without a public header. PressKey uses its
// result to decide whether a plain KeyPress still has to be sent.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace pendrel::apptest {
namespace {

using EndToEnd = AppFixture;

// One key press as the window system delivers it to the focused widget, modifiers released after.
void PressKey(QWidget* Fallback, int Key, Qt::KeyboardModifiers Mods)
{
    // The key goes to the focused widget, as a real key would. Fallback covers a window that has
    // no focus widget yet, for example right after it starts.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Fallback;
    // The text is the lower-cased character of the key code. Qt::Key_F, for example, gives "f", so
    // Alt+F carries the same text a keyboard sends.
    const QString text = QString(QChar(static_cast<char16_t>(Key))).toLower();
    // A KeyPress is sent only when the override path did not take the key. This stops a shortcut
    // such as Ctrl+S from acting twice.
    if (!qt_sendShortcutOverrideEvent(target, 0, Key, Mods, text, false, 1)) {
        QKeyEvent press(QEvent::KeyPress, Key, Mods, text);
        QApplication::sendEvent(target, &press);
    }
    // Lets queued work, such as a menu popup or a save, run before the caller checks the result.
    QApplication::processEvents();
    // A second call with key 0 and no modifiers follows the press, standing for the modifiers
    // being released.
    qt_sendShortcutOverrideEvent(target, 0, 0, Qt::NoModifier, QString(), false, 1);
}

// Returns the parser combo's item texts in their shown order, or an empty vector when it has none.
std::vector<std::string> ComboItems(TMain& Main)
{
    std::vector<std::string> r;
    for (int i = 0; i < Main.uiBarComboSyntaxParsers->count(); ++i)
        r.push_back(Main.uiBarComboSyntaxParsers->itemText(i).toStdString());
    return r;
}

// One session over three runs. Each step relies on the state the previous step left, so the steps
// cannot be reordered or split up.
TEST_F(EndToEnd, ScriptedSession)
{
    const std::string a = File("a.txt", "alpha\n");
    const std::string b = File("b.c", "int b;\r\n/* two */\r\n");

    // A first run stores "start with new text file" and MenuKey=1.
    Start();
    // With this button down, the restart appends "New file 1" after the files given as arguments.
    Main->BarButton("uiBarButtonStartWithNew")->SetDown(true);
    TStrings* values = Main->PDStringHolder->StringsByName("StoredValues");
    ASSERT_NE(values, nullptr);
    // Stored as text and read back on restart as the Shift+Alt menu key mode, which is checked
    // below.
    values->SetValue("MenuKey", "1");
    ASSERT_TRUE(CloseMain());

    // Tabs come in argument order, followed by the new file added by start-with-new.
    Restart({a, b});
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"a.txt", "b.c", "New file 1"}));
    EXPECT_EQ(ComboItems(*Main), (std::vector<std::string>{"C", "None"}));
    EXPECT_EQ(Main->uiBarListWindows->Items(), (std::vector<std::string>{"a.txt", "b.c", "New file 1"}));
    // Both argument files land in the MRU list, with b.c, the last one opened, first.
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 2);
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), b);
    // Tag 0 is the position of "C" in the combo, so b.c was matched to the C parser by its
    // extension.
    EXPECT_EQ(Doc(1)->ParserTag, 0);  // "C"
    // Menus open with Shift+Alt only.
    EXPECT_EQ(Main->MenuKeys()->Mode(), TMenuKeyMode::mkShiftAlt);
    QMenu* fileMenu = Host().Menu("uiBarSubItemFile");
    Main->activateWindow();
    // Shift+Alt+F must open the File menu, while plain Alt+F below must not.
    PressKey(Main.get(), Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(fileMenu->isVisible());
    fileMenu->hide();
    // Clearing the active action and processing events closes the menu bar, so the next press
    // starts from a closed state.
    Main->menuBar()->setActiveAction(nullptr);
    QApplication::processEvents();
    PressKey(Main.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_FALSE(fileMenu->isVisible());

    // Type "x" in b.c and save it.
    Host().SetActiveDocument(Doc(1));
    QCoreApplication::processEvents();
    Type(Doc(1)->EasyEditHost, Qt::Key_X, "x");
    EXPECT_TRUE(Doc(1)->Modified());
    EXPECT_EQ(Main->StatusText(3), "Modified");
    EXPECT_EQ(Main->StatusText(2), "1 : 2");
    Doc(1)->EasyEditHost->setFocus();
    PressKey(Doc(1)->EasyEditHost, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Main->StatusText(3), "Not modified");
    EXPECT_EQ(Host().ActionTag("Save"), 0);
    // Every line ends in LF, the default line break.
    EXPECT_EQ(ReadAll(b), "xint b;\n/* two */\n");

    // Save "New file 1": cancelled first, then as c.txt.
    Host().SetActiveDocument(Doc(2));
    // The answer is queued before Execute. The save dialog is cancelled, so the Save tag stays 100
    // and the caption is unchanged.
    Dialogs().Cancel(TDialogKind::dkSaveDialog);
    Host().Execute("Save");
    EXPECT_EQ(Host().ActionTag("Save"), 100);
    EXPECT_EQ(Doc(2)->Caption(), "New file 1");
    const std::string c = Files + "c.txt";
    // This time the save dialog returns c.txt, so the save completes, the tag resets to 0 and the
    // caption, window list and file all follow.
    Dialogs().AnswerSaveDialog(c);
    Host().Execute("Save");
    EXPECT_EQ(Host().ActionTag("Save"), 0);
    EXPECT_EQ(Host().DocumentCaption(Doc(2)), "c.txt");
    EXPECT_EQ(Main->uiBarListWindows->Items().back(), "c.txt");
    EXPECT_TRUE(std::filesystem::exists(c));

    // a.txt modified, then the close is cancelled: nothing is written.
    Host().SetActiveDocument(Doc(0));
    Type(Doc(0)->EasyEditHost, Qt::Key_Y, "y");
    ASSERT_TRUE(Doc(0)->Modified());
    const std::string storeBefore = StoreText();
    const std::string iniBefore = ReadAll(ConfigDir + "PendrelEditor.ini");
    // Cancel on the save-changes prompt stops the whole close: no store or ini write happens, and
    // all three documents stay open.
    Dialogs().AnswerMessageDlg(mrCancel);
    EXPECT_FALSE(CloseMain());
    EXPECT_EQ(Dialogs().LastCall().Text, "Save changes to \"" + a + "\"");
    EXPECT_EQ(StoreText(), storeBefore);
    EXPECT_EQ(ReadAll(ConfigDir + "PendrelEditor.ini"), iniBefore);
    EXPECT_EQ(Host().DocumentCount(), 3);

    // Word wrap on in the settings, then close without saving a.txt.
    Main->EditorSettings->SetWordWrap(true);
    // No discards a.txt's edit, so the file keeps "alpha\n" while the settings, including the
    // parser, are still written.
    Dialogs().AnswerMessageDlg(mrNo);
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(ReadAll(a), "alpha\n");
    EXPECT_NE(ReadAll(ConfigDir + "PendrelEditor.ini").find("SyntaxParser="), std::string::npos);

    // Restart without arguments: what was stored comes back.
    Restart();
    TRegistryStore& store = CurrentUserStore();
    // The registry key under which the main form's properties are stored.
    const std::string key = "Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main\\Main";
    for (const char* name : {"FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos", "NormPos", "Visible"})
        EXPECT_TRUE(store.ValueExists(key, name)) << name;
    EXPECT_EQ(store.ReadString(key, "PDStringHolder_StringData.Count").value_or(""), "2");
    EXPECT_TRUE(store.ValueExists("Software\\Pendrel Software\\Pendrel Editor\\Layout", "State"));
    // c.txt, the last file saved, is now first among three MRU entries.
    ASSERT_EQ(Main->uiBarMRUFiles->Items().Count(), 3);
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), c);
    EXPECT_TRUE(Main->EditorSettings->WordWrap());
    EXPECT_TRUE(Main->BarButton("uiBarButtonStartWithNew")->Down());
    // Without arguments, only the start-with-new file opens, and it picks up the stored word wrap.
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"New file 1"}));
    EXPECT_TRUE(Doc(0)->EasyEdit->WordWrap());
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace pendrel::apptest
