// Tests of what the main window shows of its state: status panels wide enough for their texts,
// toolbar icons, and menus that tick the current scheme and the active document.
#include "AppFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QWidgetAction>

namespace pendrel::apptest {
namespace {

using MainWindowState = AppFixture;

// The captions of the ticked items of a menu.
std::vector<std::string> Ticked(QMenu& Menu)
{
    std::vector<std::string> r;
    for (QAction* a : Menu.actions())
        if (a->isCheckable() && a->isChecked())
            r.push_back(a->text().toStdString());
    return r;
}

TEST_F(MainWindowState, StatusPanelsShowTheirWholeTexts)
{
    Start();
    struct Case {
        int Panel;
        std::vector<std::string> Texts;
    } const cases[] = {
        {0, {"Ready"}},
        {1, {"Not connected"}},
        {2, {"99999 : 9999"}},
        {3, {"Modified", "Not modified"}},
        {4, {"Read only", "Writable"}},
    };
    for (const Case& c : cases) {
        auto* label = qobject_cast<QLabel*>(Host().StatusPanel(c.Panel));
        ASSERT_NE(label, nullptr) << c.Panel;
        for (const std::string& text : c.Texts) {
            SCOPED_TRACE(text);
            const int need = label->fontMetrics().horizontalAdvance(QString::fromStdString(text)) +
                             2 * label->frameWidth() + 2 * label->margin();
            EXPECT_LE(need, label->width());
        }
    }
    // The keyboard panel: CAPS, NUM, SCRL and the wider of INS and OVR.
    auto* keys = dynamic_cast<TKeyStatePanel*>(Host().StatusPanel(5));
    ASSERT_NE(keys, nullptr);
    for (const bool overwrite : {false, true}) {
        keys->SetOverwrite(overwrite);
        EXPECT_LE(keys->sizeHint().width(), keys->width()) << overwrite;
        for (QLabel* label : keys->findChildren<QLabel*>())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
    }
    // At the window's designed size the last panel stays inside it.
    Main->setWindowState(Qt::WindowNoState);
    Main->resize(792, 614);
    QCoreApplication::processEvents();
    QWidget* last = Host().StatusPanel(Host().StatusPanelCount() - 1);
    EXPECT_LE(last->mapTo(Main.get(), QPoint(last->width(), 0)).x(), Main->width());
}

TEST_F(MainWindowState, EveryToolbarButtonHasAnIcon)
{
    Start();
    int checked = 0;
    for (QToolBar* bar : Main->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action))
                continue;
            ++checked;
            EXPECT_FALSE(action->icon().isNull())
                << bar->objectName().toStdString() << ": " << action->objectName().toStdString();
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(MainWindowState, MenusTickTheSchemeAndTheActiveDocument)
{
    Start({File("a.txt", "x\n"), File("b.c", "int b;\n")});
    QMenu& schemes = *Host().Menu("uiBarSubItemSyntaxParser");
    QMenu& windows = *Host().Menu("uiBarSubItemWindows");
    // The last opened is active.
    EXPECT_EQ(Ticked(schemes), (std::vector<std::string>{"C"}));
    EXPECT_EQ(Ticked(windows), (std::vector<std::string>{"b.c"}));
    Host().SetActiveDocument(Doc(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ticked(schemes), (std::vector<std::string>{"None"}));
    EXPECT_EQ(Ticked(windows), (std::vector<std::string>{"a.txt"}));
    // A choice from the menu moves the tick, and the window list's click too.
    schemes.actions().first()->trigger();
    EXPECT_EQ(Ticked(schemes), (std::vector<std::string>{"C"}));
    Main->uiBarListWindows->ItemAction(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Ticked(windows), (std::vector<std::string>{"b.c"}));
    // A menu shown reads the state anew.
    Main->uiBarListWindows->SetChecked(-1);
    emit windows.aboutToShow();
    EXPECT_EQ(Ticked(windows), (std::vector<std::string>{"b.c"}));
}

} // namespace
} // namespace pendrel::apptest
