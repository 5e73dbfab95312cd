// Form placement storage: window placement values, form events, size limits, stored properties and stored values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRPlacement.h"
#include "application/storage/PDRStringUtils.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

// Registry-style path under which the storage keeps its values; Stored and Put add a backslash and
// a section name, so the form's own values sit under MainKey\Main and a string list's values under
// a section such as MainKey\Main.uiBarMRUFiles_Items.
const std::string MainKey = "Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main";

// Settings in a temporary config folder and program folder.
class PlacementFixture : public ::testing::Test {
protected:
    // Each test gets a new temporary folder that serves as both the config folder and the program
    // folder. The previous environment values are saved first so TearDown can put them back, and
    // the user store is reset only after both variables point at the new folder.
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array
        // rather than a string literal; if it fails, the ASSERT ends SetUp before any variable is
        // changed.
        char tmpl[] = "/tmp/pendrel-place-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
        SaveEnv("XDG_CONFIG_HOME", FOldConfig, FHadConfig);
        SaveEnv("PENDREL_APP_DIR", FOldApp, FHadApp);
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        ::setenv("PENDREL_APP_DIR", FDir.c_str(), 1);
        ResetCurrentUserStore();
    }
    // Undoes SetUp: the store is reset while the temporary folder still exists, and the folder is
    // removed only after the old environment is back.
    void TearDown() override
    {
        ResetCurrentUserStore();
        RestoreEnv("XDG_CONFIG_HOME", FOldConfig, FHadConfig);
        RestoreEnv("PENDREL_APP_DIR", FOldApp, FHadApp);
        std::filesystem::remove_all(FDir);
    }
    // Records whether the variable was set at all, as well as its text, so a variable that was
    // unset before the test is unset again rather than left set to an empty string.
    static void SaveEnv(const char* Name, std::string& Old, bool& Had)
    {
        const char* v = std::getenv(Name);
        Had = v != nullptr;
        if (v)
            Old = v;
    }
    static void RestoreEnv(const char* Name, const std::string& Old, bool Had)
    {
        if (Had)
            ::setenv(Name, Old.c_str(), 1);
        else
            ::unsetenv(Name);
    }
    // Reads one value straight from the user store. The "<missing>" result lets tests tell a value
    // that was never written from one written as an empty string.
    static std::string Stored(const std::string& Name, const std::string& Section = "Main")
    {
        return CurrentUserStore().ReadString(MainKey + "\\" + Section, Name).value_or("<missing>");
    }
    // Writes a value straight into the store, so a later restore finds it as if an earlier run had
    // saved it.
    static void Put(const std::string& Name, const std::string& Value, const std::string& Section = "Main")
    {
        CurrentUserStore().WriteString(MainKey + "\\" + Section, Name, Value);
    }
    // Binary mode keeps the "\r\n" line ends exactly as written, which the INI file checks compare
    // against.
    std::string ReadFile(const std::string& Name) const
    {
        std::ifstream f(FDir + "/" + Name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // FDir is the temporary folder; the FOld and FHad members hold what SaveEnv recorded for the
    // two environment variables.
    std::string FDir, FOldConfig, FOldApp;
    bool FHadConfig = false, FHadApp = false;
};

// A component with a few stored kinds.
class TSample : public TComponent {
public:
    explicit TSample(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TSample"; }
    // The table is a function-local static, so it is built once for all TSample objects. Its
    // property names are the second half of stored lines such as "Part.Count".
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TSample>("TSample")
            .Integer("Count", &TSample::Count, &TSample::Count)
            .Boolean("Down", &TSample::Down, &TSample::Down)
            .String("Text", &TSample::Text, &TSample::Text)
            .Strings("Items", [](TSample& s) { return &s.Items; })
            .Build();
        return &Table;
    }
    int Count = 0;
    bool Down = false;
    std::string Text;
    TStringList Items;
};

// A window with its component root and a storage; the root goes first, as a form's does.
struct TTestForm {
    // The window is either the one passed in (adopted) or a new plain QWidget. Its geometry of
    // 100,50 and 400 by 300 is the default that tests expect whenever nothing is restored. The
    // root is made before the storage because the storage is created with the root as its owner
    // and is owned by it.
    explicit TTestForm(QWidget* Window = nullptr) : Window(Window ? Window : new QWidget)
    {
        this->Window->setObjectName("Main");
        this->Window->setGeometry(100, 50, 400, 300);
        Root = std::make_unique<TFormRoot>(this->Window.get(), "TMain");
        Storage = Root->Own(std::make_unique<TPDRStorage>(Root.get()));
        Storage->SetUseRegistry(true);
        Storage->SetIniFileName(MainKey);
        Storage->SetIniSection("Main");
    }
    // The root, and with it the storage it owns, goes before the window. A form freed this way may
    // still save, as several tests show, while its window exists.
    ~TTestForm()
    {
        Root.reset();
        Window.reset();
    }
    // The sample is owned by the root and given a name, so stored lines of the form
    // "Name.Property" can find it among the form's components.
    TSample* AddSample(const std::string& Name)
    {
        auto* s = Root->Own(std::make_unique<TSample>(Root.get()));
        s->SetName(Name);
        return s;
    }
    QRect Geometry() const { return Window->geometry(); }

    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TFormRoot> Root;
    TPDRStorage* Storage = nullptr;
};

using Placement = PlacementFixture;

// Runs a restore and then a save with only fpPosition. NormPos is stored as left,top,right,bottom:
// the default 100,50 with a size of 400 by 300 gives "100,50,500,350". MinMaxPos of -1 values
// shows no minimized or maximized position. Both position values are also written under names
// ending in the resolution suffix.
TEST_F(Placement, MainWindowSaveWritesEveryValueAsAString)
{
    TTestForm f;
    f.Storage->SetOptions({fpPosition});
    f.Root->Loaded();
    f.Storage->RestoreAll();
    f.Storage->SaveAll();
    const std::string suffix = ResolutionSuffix();
    EXPECT_EQ(suffix, "(800x800)");  // the offscreen screen
    struct {
        const char* Name;
        std::string Value;
    } expect[] = {
        {"FormVersion", "0"}, {"Flags", "0"}, {"ShowCmd", "1"}, {"PixelsPerInch", "96"},
        {"MinMaxPos", "-1,-1,-1,-1"}, {"NormPos", "100,50,500,350"}, {"Visible", "0"},
    };
    for (const auto& e : expect)
        EXPECT_EQ(Stored(e.Name), e.Value) << e.Name;
    EXPECT_EQ(Stored("MinMaxPos" + suffix), "-1,-1,-1,-1");
    EXPECT_EQ(Stored("NormPos" + suffix), "100,50,500,350");
    // Even numeric values such as Flags are stored with the string data type, not as integers.
    EXPECT_EQ(CurrentUserStore().GetDataType(MainKey + "\\Main", "Flags"), TRegDataType::rdString);
}

// Only fpPosition is set, so the stored ShowCmd of 3 is not applied and the window stays normal.
// NormPos 10,20,210,120 becomes 10,20 with a size of 200 by 100.
TEST_F(Placement, PositionOnlyRestoreNeverReadsTheShowCommand)
{
    Put("ShowCmd", "3");
    Put("NormPos", "10,20,210,120");
    TTestForm f;
    f.Storage->SetOptions({fpPosition});
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(FormWindowState(*f.Window), TWindowState::wsNormal);
    EXPECT_EQ(f.Geometry(), QRect(10, 20, 200, 100));
}

// The stored rectangle 10,20,110,220 always moves the form to 10,20. Only the sizeable border also
// takes the stored size of 100 by 200; the single and dialog borders keep their design size of 400
// by 300.
TEST_F(Placement, FixedBorderKeepsItsOwnSize)
{
    for (auto border : {TFormBorderStyle::bsSingle, TFormBorderStyle::bsDialog, TFormBorderStyle::bsSizeable}) {
        CurrentUserStore().DeleteKey(MainKey);  // each form saves its own when freed
        Put("NormPos", "10,20,110,220");
        TTestForm f;
        f.Root->BorderStyle = border;
        f.Root->Loaded();
        f.Storage->RestoreAll();
        const QSize size = border == TFormBorderStyle::bsSizeable ? QSize(100, 200) : QSize(400, 300);
        EXPECT_EQ(f.Geometry(), QRect(QPoint(10, 20), size)) << static_cast<int>(border);
    }
}

// A value saved under another resolution's suffix is never read, so the plain NormPos applies
// first (5,6,305,206 gives 300 by 200). Once a value exists under the current screen's suffix, it
// wins over the plain one: 7,8,107,108 gives 100 by 100.
TEST_F(Placement, ValueOfAnotherResolutionFallsBackToThePlainName)
{
    Put("NormPos(1024x768)", "1,1,101,101");
    Put("NormPos", "5,6,305,206");
    {
        TTestForm f;
        f.Root->Loaded();
        f.Storage->RestoreAll();
        EXPECT_EQ(f.Geometry(), QRect(5, 6, 300, 200));
    }
    // The first form was freed and so saved its own values; this new suffixed value is written
    // after that save, so it is what the second form reads.
    Put("NormPos" + ResolutionSuffix(), "7,8,107,108");
    TTestForm f;
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(f.Geometry(), QRect(7, 8, 100, 100));
}

// The stored PixelsPerInch of 120 differs from the 96 the form saves, so the stored NormPos is
// ignored and the default geometry stays.
TEST_F(Placement, OtherPixelsPerInchDiscardsThePosition)
{
    Put("NormPos", "10,20,110,220");
    Put("PixelsPerInch", "120");
    TTestForm f;
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(f.Geometry(), QRect(100, 50, 400, 300));
}

// Stored "NormPos" words on a sizeable form at 100,50 of 400 by 300; the available area is the
// offscreen screen's 800 by 800.
struct TWordsCase {
    // The raw NormPos text that is put into the store.
    const char* Stored;
    // The window geometry expected after the restore, as a QRect of left, top, width and height.
    QRect Expect;
};

class PlacementWords : public PlacementFixture, public ::testing::WithParamInterface<TWordsCase> {};

TEST_P(PlacementWords, BadWordsTakeDefaultsAndPositionsStayOnScreen)
{
    // The expected rectangles below depend on this area; if it differs, the parameter cases are
    // meaningless, so the test stops here.
    ASSERT_EQ(AvailableArea(nullptr), Rect(0, 0, 800, 800));
    Put("NormPos", GetParam().Stored);
    TTestForm f;
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(f.Geometry(), GetParam().Expect) << GetParam().Stored;
}

// Missing or unreadable words take the form's own edge. For "1,2", the right edge is 100+400=500,
// giving a width of 499, and the bottom is 50+300=350, giving a height of 348. For
// "750,780,850,880", the 100 by 100 rectangle is moved back until it fits inside 800 by 800, so it
// starts at 700,700. For the last case, 99999999999 does not fit and reads as the default: left
// 100, right 500, top 1, bottom 3.
INSTANTIATE_TEST_SUITE_P(Words, PlacementWords, ::testing::Values(
    TWordsCase{"10,20,110,220", QRect(10, 20, 100, 200)},
    TWordsCase{" 10  20 ,, 110 ,220 ", QRect(10, 20, 100, 200)},
    TWordsCase{"abc,20,x,220", QRect(100, 20, 400, 200)},        // left and right take the form's
    TWordsCase{"1,2", QRect(1, 2, 499, 348)},                      // right, bottom: form's left + width, top + height
    TWordsCase{"-5000,-5000,-4900,-4900", QRect(0, 0, 100, 100)},  // pulled into the screen
    TWordsCase{"750,780,850,880", QRect(700, 700, 100, 100)},
    TWordsCase{"0,0,99999999,99999999", QRect(0, 0, 800, 800)},    // no larger than the screen
    TWordsCase{"2147483647,0,10,100", QRect(100, 50, 400, 300)},   // right not beyond left: unchanged
    TWordsCase{"10,220,110,20", QRect(100, 50, 400, 300)},         // no height: unchanged
    TWordsCase{"99999999999,1,99999999999,3", QRect(100, 1, 400, 2)}));      // out of range reads as the default

// The stored FormVersion is 1. With a storage Version of 2 the geometry, stored properties and
// stored values are all left alone; with Version 1 they are all restored. Restored() reports true
// either way.
TEST_F(Placement, StoredFormVersionBelowVersionSkipsEverything)
{
    for (int version : {2, 1}) {
        CurrentUserStore().DeleteKey(MainKey);  // each form saves its own when freed
        Put("FormVersion", "1");
        Put("NormPos", "10,20,110,220");
        Put("Part_Count", "5");
        Put("Secret", "stored");
        TTestForm f;
        auto* part = f.AddSample("Part");
        // A stored property line is "Component.Property"; its value lives under the key with the
        // dot replaced by an underscore, here "Part_Count".
        f.Storage->StoredProps()->Add("Part.Count");
        auto* value = f.Storage->StoredValues()->Add();
        value->SetName("Secret");
        value->SetValue(TVariant("design"));
        f.Storage->SetVersion(version);
        f.Root->Loaded();
        f.Storage->RestoreAll();
        EXPECT_TRUE(f.Storage->Restored());
        const bool restored = version == 1;
        EXPECT_EQ(f.Geometry(), restored ? QRect(10, 20, 100, 200) : QRect(100, 50, 400, 300)) << version;
        EXPECT_EQ(part->Count, restored ? 5 : 0) << version;
        EXPECT_EQ(value->Value().AsString(), restored ? "stored" : "design") << version;
    }
}

// ShowCmd on a form that is not the main form (the main form is made first).
struct TShowCase {
    // The stored ShowCmd text.
    const char* ShowCmd;
    // The window state set before the restore.
    TWindowState Start;
    // The window state expected right after RestoreAll.
    TWindowState Expect;
};

class PlacementShowCmd : public PlacementFixture, public ::testing::WithParamInterface<TShowCase> {};

// The first TTestForm becomes the main form, so f is not the main form and its stored ShowCmd is
// applied at once. For the main form, a minimized state is held back until events are processed.
TEST_P(PlacementShowCmd, DecidesTheWindowState)
{
    TTestForm main;
    TTestForm f;
    ASSERT_EQ(TFormRoot::MainForm(), main.Root.get());
    Put("ShowCmd", GetParam().ShowCmd);
    SetFormWindowState(*f.Window, GetParam().Start);
    f.Storage->SetOptions({fpState});
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(FormWindowState(*f.Window), GetParam().Expect) << GetParam().ShowCmd;
}

// Commands 1, 5 and 9 make the window normal; 2, 6 and 7 minimize it; 3 maximizes it. Any other
// number, and text that is not a number, leaves the starting state as it was.
INSTANTIATE_TEST_SUITE_P(Commands, PlacementShowCmd, ::testing::Values(
    TShowCase{"1", TWindowState::wsMaximized, TWindowState::wsNormal},
    TShowCase{"5", TWindowState::wsMaximized, TWindowState::wsNormal},
    TShowCase{"9", TWindowState::wsMinimized, TWindowState::wsNormal},
    TShowCase{"2", TWindowState::wsNormal, TWindowState::wsMinimized},
    TShowCase{"6", TWindowState::wsNormal, TWindowState::wsMinimized},
    TShowCase{"7", TWindowState::wsNormal, TWindowState::wsMinimized},
    TShowCase{"3", TWindowState::wsNormal, TWindowState::wsMaximized},
    TShowCase{"4", TWindowState::wsMaximized, TWindowState::wsMaximized},  // other values leave it
    TShowCase{"junk", TWindowState::wsNormal, TWindowState::wsNormal}));

// For the main form, a stored minimized ShowCmd leaves the window normal during the restore. The
// minimize only takes effect once the event loop runs.
TEST_F(Placement, MinimizedMainFormComesUpNormalAndMinimizesLater)
{
    Put("ShowCmd", "2");
    TTestForm f;
    f.Storage->SetOptions({fpState});
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(FormWindowState(*f.Window), TWindowState::wsNormal);
    QApplication::processEvents();
    EXPECT_EQ(FormWindowState(*f.Window), TWindowState::wsMinimized);
}

// No ShowCmd is stored at all; a main form with poDefault position then comes up maximized.
TEST_F(Placement, DefaultPositionMainFormComesUpMaximized)
{
    TTestForm f;
    f.Root->Position = TPosition::poDefault;
    f.Storage->SetOptions({fpState});
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(FormWindowState(*f.Window), TWindowState::wsMaximized);
}

// While maximized, the window's geometry is not its normal rectangle. The save must write the
// normal rectangle that was restored (10,20,310,220), together with ShowCmd 3, so the next restore
// can maximize the window and still have a size to return to.
TEST_F(Placement, MaximizedFormKeepsItsRestoredNormalRectangle)
{
    Put("NormPos", "10,20,310,220");
    TTestForm f;
    f.Window->setWindowState(Qt::WindowMaximized);
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_TRUE(f.Window->isMaximized());
    f.Storage->SaveAll();
    EXPECT_EQ(Stored("NormPos"), "10,20,310,220");
    EXPECT_EQ(Stored("ShowCmd"), "3");
}

// The restore happens on the first show, not at Loaded. An accepted close saves: the geometry
// 60,70 with a size of 300 by 200 is written as "60,70,360,270", and Visible is stored as 0
// because the window is no longer shown.
TEST_F(Placement, RestoredOnFirstShowSavedOnAcceptedClose)
{
    Put("NormPos", "30,40,330,240");
    TTestForm f;
    f.Root->Loaded();
    f.Window->show();
    EXPECT_TRUE(f.Storage->Restored());
    EXPECT_EQ(f.Window->geometry().topLeft(), QPoint(30, 40));
    // A second show does not restore again.
    Put("NormPos", "1,1,301,201");
    f.Window->hide();
    f.Window->show();
    EXPECT_EQ(f.Window->geometry().topLeft(), QPoint(30, 40));
    f.Window->setGeometry(60, 70, 300, 200);
    EXPECT_TRUE(f.Window->close());
    EXPECT_TRUE(f.Storage->Saved());
    EXPECT_EQ(Stored("NormPos"), "60,70,360,270");
    EXPECT_EQ(Stored("Visible"), "0");
}

// A window whose close events are always ignored, used to test a refused close.
class TRefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* Event) override { Event->ignore(); }
};

// A refused close writes nothing, not even FormVersion. The form's values are saved only when it
// is freed without any save since the restore, and then Visible is 1 because the window was still
// shown.
TEST_F(Placement, RefusedCloseSavesNothingUntilDestroy)
{
    {
        TTestForm f(new TRefusingWindow);
        f.Root->Loaded();
        f.Window->show();
        EXPECT_FALSE(f.Window->close());
        EXPECT_FALSE(f.Storage->Saved());
        EXPECT_EQ(Stored("FormVersion"), "<missing>");
    }
    // Freed without a save since the restore: saved then, with "Visible" set.
    EXPECT_EQ(Stored("Visible"), "1");
    EXPECT_EQ(Stored("NormPos"), "100,50,500,350");
}

// No show means no restore, and without a restore freeing the form writes nothing, so not even the
// key is created.
TEST_F(Placement, FormNeverShownIsNotSaved)
{
    {
        TTestForm f;
        f.Root->Loaded();
    }
    EXPECT_FALSE(CurrentUserStore().KeyExists(MainKey));
}

// An inactive storage does not restore on show, so the window stays at its design position. An
// explicit SaveAll still writes the current geometry, overwriting the value put in before the
// show.
TEST_F(Placement, InactiveStorageSavesWithoutRestoreAndIgnoresShow)
{
    TTestForm f;
    f.Storage->SetActive(false);
    f.Root->Loaded();
    Put("NormPos", "10,20,110,220");
    f.Window->show();
    EXPECT_FALSE(f.Storage->Restored());
    EXPECT_EQ(f.Window->geometry().topLeft(), QPoint(100, 50));
    f.Storage->SaveAll();
    EXPECT_EQ(Stored("NormPos"), "100,50,500,350");
}

// The storage's save at destruction (Visible 1) happens together with the form's own OnDestroy
// handler, which still runs exactly once.
TEST_F(Placement, FormsOwnDestroyHandlerStillRuns)
{
    int calls = 0;
    {
        TTestForm f;
        f.Root->OnDestroy = [&](TObject*) { ++calls; };
        f.Root->Loaded();
        f.Window->show();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Stored("Visible"), "1");
}

// Prevent-resize pins both the minimum and maximum size to the current 400 by 300 and removes the
// maximize button. Turning it off restores the unlimited maximum and the exact original flags.
// Changing window flags in Qt hides a widget, so the checks confirm the window is still visible
// after each change.
TEST_F(Placement, PreventResizeFixesTheSizeWithoutMaximizeButton)
{
    TTestForm f;
    f.Root->Loaded();
    f.Window->show();
    const Qt::WindowFlags own = f.Window->windowFlags();
    f.Storage->SetPreventResize(true);
    EXPECT_TRUE(f.Window->isVisible());
    EXPECT_EQ(f.Window->minimumSize(), QSize(400, 300));
    EXPECT_EQ(f.Window->maximumSize(), QSize(400, 300));
    EXPECT_FALSE(f.Window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    f.Storage->SetPreventResize(false);
    EXPECT_EQ(f.Window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(f.Window->windowFlags(), own);
    EXPECT_TRUE(f.Window->isVisible());
}

// Only the limits that are set take effect: a minimum width of 200 and a maximum height of 500,
// with 0 and QWIDGETSIZE_MAX elsewhere. Assigning a default-built TWinMinMaxInfo brings back the
// default state and the unlimited sizes.
TEST_F(Placement, MinMaxInfoSetsTheSizeLimits)
{
    TTestForm f;
    f.Root->Loaded();
    f.Storage->MinMaxInfo()->SetMinTrackWidth(200);
    f.Storage->MinMaxInfo()->SetMaxTrackHeight(500);
    EXPECT_FALSE(f.Storage->MinMaxInfo()->DefaultMinMaxInfo());
    EXPECT_EQ(f.Window->minimumSize(), QSize(200, 0));
    EXPECT_EQ(f.Window->maximumSize(), QSize(QWIDGETSIZE_MAX, 500));
    TWinMinMaxInfo none;
    f.Storage->SetMinMaxInfo(&none);
    EXPECT_TRUE(f.Storage->MinMaxInfo()->DefaultMinMaxInfo());
    EXPECT_EQ(f.Window->minimumSize(), QSize(0, 0));
    EXPECT_EQ(f.Window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// The first form saves on close: Down as "True", the list in a section of its own with Count and
// zero-based Item keys, and the stored value as "300". The second form restores all of these on
// its first show. OnRestorePlacement fires once, after the properties are already set. The
// restored value comes back as a string variant, not as the integer it was saved from.
TEST_F(Placement, StoredPropertiesAndValuesGoWithThePlacement)
{
    {
        TTestForm f;
        auto* button = f.AddSample("uiBarButtonStartWithNew");
        auto* mru = f.AddSample("uiBarMRUFiles");
        f.Storage->StoredProps()->Add("uiBarButtonStartWithNew.Down");
        f.Storage->StoredProps()->Add("uiBarMRUFiles.Items");
        auto* v = f.Storage->StoredValues()->Add();
        v->SetName("DBPartSize");
        v->SetValue(TVariant(300));
        f.Root->Loaded();
        f.Window->show();
        button->Down = true;
        mru->Items.Add("/tmp/a.txt");
        mru->Items.Add("/tmp/b.c");
        f.Window->close();
    }
    EXPECT_EQ(Stored("uiBarButtonStartWithNew_Down"), "True");
    EXPECT_EQ(Stored("Count", "Main.uiBarMRUFiles_Items"), "2");
    // Item keys start at 0, so Item1 holds the second line added.
    EXPECT_EQ(Stored("Item1", "Main.uiBarMRUFiles_Items"), "/tmp/b.c");
    EXPECT_EQ(Stored("DBPartSize"), "300");

    TTestForm f;
    auto* button = f.AddSample("uiBarButtonStartWithNew");
    auto* mru = f.AddSample("uiBarMRUFiles");
    f.Storage->StoredProps()->Add("uiBarButtonStartWithNew.Down");
    f.Storage->StoredProps()->Add("uiBarMRUFiles.Items");
    auto* v = f.Storage->StoredValues()->Add();
    v->SetName("DBPartSize");
    int restoreEvents = 0;
    f.Storage->OnRestorePlacement = [&](TObject*) {
        ++restoreEvents;
        EXPECT_TRUE(button->Down);  // fired after the properties
    };
    f.Root->Loaded();
    f.Window->show();
    EXPECT_EQ(restoreEvents, 1);
    EXPECT_TRUE(button->Down);
    ASSERT_EQ(mru->Items.Count(), 2);
    EXPECT_EQ(mru->Items[0], "/tmp/a.txt");
    EXPECT_EQ(v->Value().AsString(), "300");
    EXPECT_EQ(v->Value().VarType(), TVarType::varString);
}

// Loaded drops the lines whose component is not on the form ("Missing.Count") and lines without a
// dot ("NoDot"), and keeps the order of the rest. Each kept line gets its component attached as
// the list object.
TEST_F(Placement, StoredPropsKeepOnlyLinesOfComponentsOnTheForm)
{
    TTestForm f;
    auto* a = f.AddSample("A");
    f.AddSample("B");
    f.Storage->StoredProps()->SetText("A.Count\r\nMissing.Count\r\nNoDot\r\nB.Down\r\nA.Text\r\n");
    f.Root->Loaded();
    EXPECT_EQ(f.Storage->StoredProps()->GetText(), "A.Count\r\nB.Down\r\nA.Text\r\n");
    EXPECT_EQ(f.Storage->StoredProps()->GetObject(0), a);
    // A component that goes takes its lines along.
    std::unique_ptr<TComponent> gone = f.Root->ReleaseComponent(a);
    gone.reset();
    EXPECT_EQ(f.Storage->StoredProps()->GetText(), "B.Down\r\n");
}

// In INI mode the file name is relative to the program folder, which PENDREL_APP_DIR points at the
// temporary folder. A value that starts and ends with a double quote is written wrapped in one
// more pair of quotes, and reading strips that pair again, so the second form gets the original
// text back.
TEST_F(Placement, IniFileModeWritesBesideTheProgram)
{
    {
        TTestForm f;
        auto* s = f.AddSample("Part");
        s->Text = "\"quoted\"";
        f.Storage->SetUseRegistry(false);
        f.Storage->SetIniFileName("placement.ini");
        f.Storage->SetIniSection("");  // the form's class name
        f.Storage->SetOptions({fpState, fpPosition});
        f.Storage->StoredProps()->Add("Part.Text");
        f.Root->Loaded();
        f.Storage->RestoreAll();
        f.Storage->SaveAll();
    }
    const std::string text = ReadFile("placement.ini");
    EXPECT_NE(text.find("[TMain]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("NormPos=100,50,500,350\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Part_Text=\"\"quoted\"\"\r\n"), std::string::npos) << text;
    TTestForm f;
    auto* s = f.AddSample("Part");
    f.Storage->SetUseRegistry(false);
    f.Storage->SetIniFileName("placement.ini");
    f.Storage->SetIniSection("");
    f.Storage->StoredProps()->Add("Part.Text");
    f.Root->Loaded();
    f.Storage->RestoreAll();
    EXPECT_EQ(s->Text, "\"quoted\"");
}

// The active control is saved by object name when the window closes. Only fpActiveControl is set,
// so focus returns to Edit2 on the next show even though Edit1 was created first.
TEST_F(Placement, ActiveControlIsStoredByNameAndFocusedAgain)
{
    {
        TTestForm f;
        auto* edit = new QWidget(f.Window.get());
        edit->setObjectName("Edit2");
        edit->setFocusPolicy(Qt::StrongFocus);
        f.Storage->SetOptions({fpActiveControl});
        f.Root->Loaded();
        f.Window->show();
        edit->setFocus();
        ASSERT_EQ(f.Window->focusWidget(), edit);
        f.Window->close();
    }
    EXPECT_EQ(Stored("ActiveControl"), "Edit2");
    EXPECT_EQ(Stored("NormPos"), "<missing>");  // no window values without fpState or fpPosition
    TTestForm f;
    auto* first = new QWidget(f.Window.get());
    first->setObjectName("Edit1");
    first->setFocusPolicy(Qt::StrongFocus);
    auto* edit = new QWidget(f.Window.get());
    edit->setObjectName("Edit2");
    edit->setFocusPolicy(Qt::StrongFocus);
    f.Storage->SetOptions({fpActiveControl});
    f.Root->Loaded();
    f.Window->show();
    EXPECT_EQ(f.Window->focusWidget(), edit);
}

// WriteInteger and the other single-value calls open the file for each call themselves and leave
// no file open afterwards. ReadInteger returns its default when the stored text ("x") is not a
// number, and ReadString returns its default for a name that is missing.
TEST_F(Placement, SingleValuesOpenTheirOwnFile)
{
    TTestForm f;
    f.Storage->WriteInteger("Answer", 42);
    f.Storage->WriteString("Name", "x");
    EXPECT_EQ(Stored("Answer"), "42");
    EXPECT_EQ(f.Storage->ReadInteger("Answer", 0), 42);
    EXPECT_EQ(f.Storage->ReadInteger("Name", 7), 7);
    EXPECT_EQ(f.Storage->ReadString("Missing", "def"), "def");
    EXPECT_EQ(f.Storage->IniFile(), nullptr);
}

// A null component gives an empty section name, the form root gives its class name, and an owned
// component gives the root's class name, a dot and its own name. A component without an owner
// gives just its own name. The file and key defaults are built from the test program's name.
TEST(PlacementNames, DefaultsFollowTheFormAndTheProgram)
{
    QWidget w;
    TFormRoot root(&w, "TMain");
    auto* c = root.Own(std::make_unique<TComponent>(&root));
    c->SetName("PDRStorage");
    TComponent loose;
    loose.SetName("Loose");
    EXPECT_EQ(DefaultSectionName(nullptr), "");
    EXPECT_EQ(DefaultSectionName(&root), "TMain");
    EXPECT_EQ(DefaultSectionName(c), "TMain.PDRStorage");
    EXPECT_EQ(DefaultSectionName(&loose), "Loose");
    EXPECT_EQ(DefaultIniFileName(), "pendrel_application_tests.INI");
    EXPECT_EQ(DefaultRegistryKey(), "Software\\pendrel_application_tests");
    EXPECT_EQ(TFormRoot::FindRoot(&w), &root);
}

// For each value, including a lone double quote and the empty string, a write followed by a read
// returns the same text in both kinds of file. The store behind the registry-backed file holds the
// value unchanged. With no file at all, a read gives the default and a write does nothing.
TEST_F(Placement, WriteSettingWrapsQuotedValuesOnlyInIniFiles)
{
    TIniSettingsFile ini("quotes.ini");
    TRegIniSettingsFile reg(CurrentUserStore(), MainKey, true);
    const char* values[] = {"\"both\"", "'single'", "\"mixed'", "\"", "plain", ""};
    for (const char* v : values) {
        WriteSetting(&ini, "S", "K", v);
        WriteSetting(&reg, "S", "K", v);
        EXPECT_EQ(ReadSetting(&ini, "S", "K", "?"), v) << v;
        EXPECT_EQ(ReadSetting(&reg, "S", "K", "?"), v) << v;
        EXPECT_EQ(CurrentUserStore().ReadString(MainKey + "\\S", "K").value_or("?"), v);
    }
    reg.Close();
    EXPECT_EQ(ReadSetting(nullptr, "S", "K", "dflt"), "dflt");
    WriteSetting(nullptr, "S", "K", "ignored");
}

// Stored value names are unique without regard to case, so "PASSWORD" after "Password" throws. An
// empty name may be given to any number of values. IndexOfName also ignores case and returns -1
// when no value has the name.
TEST(StoredValues, KeyStringScramblesAndNamesAreUnique)
{
    TComponent owner;
    auto* storage = owner.Own(std::make_unique<TPDRStorage>(&owner));
    TStoredValues& values = *storage->StoredValues();
    auto* a = values.Add();
    a->SetName("Password");
    auto* b = values.Add();
    try {
        b->SetName("PASSWORD");
        FAIL() << "a duplicate name was taken";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    b->SetName("");
    values.Add()->SetName("");  // empty names are always accepted
    EXPECT_EQ(values.IndexOfName("password"), 0);
    EXPECT_EQ(values.IndexOfName("none"), -1);

    TStoredValue copy;
    a->SetValue(TVariant("x"));
    a->SetKeyString("k");
    // Assign copies the name, the key string and the value.
    copy.Assign(a);
    EXPECT_EQ(copy.Name(), "Password");
    EXPECT_EQ(copy.KeyString(), "k");
    EXPECT_EQ(copy.Value().AsString(), "x");
}

// The save passes the value through OnSave first ("secret" becomes "secret!") and then scrambles
// it with the key string. The restore unscrambles it and passes it through OnRestore, so the value
// ends up as "<secret!>".
TEST_F(Placement, StoredValueWithKeyStringIsWrittenScrambled)
{
    TTestForm f;
    auto* v = f.Storage->StoredValues()->Add();
    v->SetName("Password");
    v->SetKeyString("key");
    v->SetValue(TVariant("secret"));
    v->OnSave = [](TStoredValue*, TVariant& Value) { Value = TVariant(Value.AsString() + "!"); };
    f.Root->Loaded();
    f.Storage->RestoreAll();
    f.Storage->SaveAll();
    EXPECT_EQ(Stored("Password"), XorEncode("key", "secret!"));
    v->SetValue(TVariant());
    v->OnRestore = [](TStoredValue*, TVariant& Value) { Value = TVariant("<" + Value.AsString() + ">"); };
    f.Storage->RestoreAll();
    EXPECT_EQ(v->Value().AsString(), "<secret!>");
}

} // namespace
} // namespace pendrel
