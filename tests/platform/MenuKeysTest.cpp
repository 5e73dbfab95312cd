// Menu accelerators: Alt or Shift+Alt with a menu's underlined letter, as the stored menu key says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <vector>

#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtMenuKeys.h"

// The toolkit's own entry for a key press as the window system delivers it: first the
// shortcut override, then the shortcut map; False when the key is left to the focused widget.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace pendrel {
namespace {

// Records the key presses that reach a widget.
class TKeyLog : public QObject {
public:
    std::vector<int> Keys;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress)
            Keys.push_back(static_cast<QKeyEvent*>(Event)->key());
        return false;
    }
};

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        FWindow = std::make_unique<QMainWindow>();
        auto* host = new TMainWindowHost(*FWindow);
        File = host->AddMenu("File", "&File");
        File->addAction("&New");
        Edit = host->AddMenu("Edit", "&Edit");
        Edit->addAction("&Undo");
        FEditor = new QLineEdit;
        host->AddDocument(FEditor, "a.txt");
        FEditor->installEventFilter(&Log);
        Filter = std::make_unique<TMenuKeyFilter>(*FWindow->menuBar());
        FWindow->show();
        QApplication::setActiveWindow(FWindow.get());
        FEditor->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ReleaseModifiers();
        Filter.reset();
        FWindow.reset();
    }

    // One key press as the window system would deliver it to the focused widget.
    void Press(int Key, Qt::KeyboardModifiers Mods)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : FWindow.get();
        const QString text = QString(QChar(static_cast<char16_t>(Key))).toLower();
        if (!qt_sendShortcutOverrideEvent(target, 0, Key, Mods, text, false, 1)) {
            QKeyEvent press(QEvent::KeyPress, Key, Mods, text);
            QApplication::sendEvent(target, &press);
        }
        QApplication::processEvents();
        ReleaseModifiers();
    }
    // The toolkit keeps the modifiers of the last key it saw; later tests expect none down.
    static void ReleaseModifiers()
    {
        if (QWidget* any = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow())
            qt_sendShortcutOverrideEvent(any, 0, 0, Qt::NoModifier, QString(), false, 1);
    }
    void CloseMenus()
    {
        for (QMenu* menu : {File, Edit})
            menu->hide();
        FWindow->menuBar()->setActiveAction(nullptr);
        QApplication::processEvents();
        FEditor->setFocus();
    }

    QMenu* File = nullptr;
    QMenu* Edit = nullptr;
    TKeyLog Log;
    std::unique_ptr<TMenuKeyFilter> Filter;

private:
    std::unique_ptr<QMainWindow> FWindow;
    QLineEdit* FEditor = nullptr;
};

TEST_F(MenuKeys, FindsMenusByTheirUnderlinedLetter)
{
    EXPECT_EQ(Filter->MenuOfKey(Qt::Key_F), File->menuAction());
    EXPECT_EQ(Filter->MenuOfKey(Qt::Key_E), Edit->menuAction());
    EXPECT_EQ(Filter->MenuOfKey(Qt::Key_X), nullptr);
    EXPECT_EQ(Filter->MenuOfKey(Qt::Key_F5), nullptr);
}

TEST_F(MenuKeys, ShiftAltOpensTheMenuAndAltDoesNot)
{
    Filter->SetMode(TMenuKeyMode::mkShiftAlt);
    Press(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(File->isVisible());
    CloseMenus();

    Log.Keys.clear();
    Press(Qt::Key_F, Qt::AltModifier);
    EXPECT_FALSE(File->isVisible());
    EXPECT_EQ(Log.Keys, std::vector<int>{Qt::Key_F});  // the focused control gets the key

    // A letter that underlines no menu is left alone.
    Log.Keys.clear();
    Press(Qt::Key_Q, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(File->isVisible());
    EXPECT_FALSE(Edit->isVisible());
    EXPECT_EQ(Log.Keys, std::vector<int>{Qt::Key_Q});
}

TEST_F(MenuKeys, AltModeLeavesTheToolkitsOwnAccelerators)
{
    Filter->SetMode(TMenuKeyMode::mkAlt);
    Press(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(Edit->isVisible());
    CloseMenus();
    Log.Keys.clear();
    Press(Qt::Key_E, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(Edit->isVisible());
}

} // namespace
} // namespace pendrel
