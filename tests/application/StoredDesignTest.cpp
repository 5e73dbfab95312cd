// Tests of the main window's stored properties against their design values: an empty store
// changes nothing, and the default page stays A4 through a close and a restart.
#include "AppFixture.h"

#include <map>

#include "editor/render/EasyPages.h"
#include "platform/ObjectText.h"

namespace pendrel::apptest {
namespace {

using StoredDesign = AppFixture;

// The components whose properties the main window stores.
const char* const StoredComponents[] = {
    "EditorSettings", "uiBarMRUFiles", "uiBarButtonDisableInaccessibleToolbarItems",
    "uiBarButtonUseShowHideOfToolbars", "uiBarButtonStyleEnhanced", "uiBarButtonStyleStandard",
    "uiBarButtonStyleUltraFlat", "uiBarButtonStyleOffice11", "uiBarButtonStyleWindowsXP", "uiBarButtonStartWithNew",
    "uiBarButtonStartWithNewRTF", "uiBarButtonStartWithNewXLS", "PDStringHolder", "uiBarButtonFileTreeOnLeft",
    "uiBarButtonFileViewDetails", "uiBarButtonFileViewIcons", "uiBarButtonFileViewList",
    "uiBarButtonFileViewSmallIcons", "uiBarManager", "uiStatusBar", "uiDockingManager"};

std::map<std::string, std::string> StoredTexts(TMain& Main)
{
    std::map<std::string, std::string> texts;
    for (const char* name : StoredComponents) {
        TComponent* c = Main.Root().FindComponent(name);
        texts[name] = c ? ObjectToText(*c) : std::string("<missing>");
    }
    return texts;
}

TEST_F(StoredDesign, AnEmptyStoreRestoresEveryDesignValue)
{
    std::map<std::string, std::string> design;
    {
        // Never shown: nothing restored.
        TMain unshown;
        design = StoredTexts(unshown);
    }
    ResetCurrentUserStore();
    Start();
    for (const auto& [name, text] : StoredTexts(*Main))
        EXPECT_EQ(text, design[name]) << name;
    ASSERT_TRUE(CloseMain());
    // The close wrote the design values; read back, they are still the design values.
    Restart();
    for (const auto& [name, text] : StoredTexts(*Main))
        EXPECT_EQ(text, design[name]) << name;
}

TEST_F(StoredDesign, TheDefaultPageStaysA4)
{
    Start();
    ASSERT_NE(Main->EditorSettings->DefaultPage(), nullptr);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageSize(), TEasyPageSize::psA4);
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(StoreText().find("psOther"), std::string::npos);
    EXPECT_NE(StoreText().find("psA4"), std::string::npos);
    Restart();
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageSize(), TEasyPageSize::psA4);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageWidth(), 210);
    EXPECT_EQ(Main->EditorSettings->DefaultPage()->PageHeight(), 297);
}

} // namespace
} // namespace pendrel::apptest
