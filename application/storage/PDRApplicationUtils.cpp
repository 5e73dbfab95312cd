// Placement values: forms as component roots, settings files (INI or registry) and window placement read and write.
#include "application/storage/PDRApplicationUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "application/storage/PDRStringUtils.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Every TFormRoot adds itself when constructed and removes itself when destroyed, so the list
// holds the live roots in creation order. The function-local static exists before any root's first
// use.
std::vector<TFormRoot*>& Forms()
{
    static std::vector<TFormRoot*> forms;
    return forms;
}

// Namespace qualifiers are cut off, so "pendrel::TFormDB" becomes "TFormDB"; a null form gives
// "TForm".
std::string ClassNameOf(const QWidget* Form)
{
    if (!Form)
        return "TForm";
    std::string name = Form->metaObject()->className();
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The program file's name as the file system spells it.
std::string ProgramFileName()
{
    // Without an application object the name is fixed, so the INI file name and registry key still
    // get a base.
    if (!QCoreApplication::instance())
        return "pendrel";
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

// Only the last extension goes ("a.b.c" gives "a.b"), and a leading dot is not treated as one, so
// ".rc" stays whole.
std::string WithoutExtension(const std::string& Name)
{
    size_t dot = Name.rfind('.');
    return dot == std::string::npos || dot == 0 ? Name : Name.substr(0, dot);
}

// The word is taken with blanks and commas as separators and trimmed; a missing or non-numeric
// word gives Default.
int WordAsInt(int N, const std::string& Text, int Default)
{
    static const TCharSet Delims(" ,");
    return StrToIntDef(Trim(GetWord(N, Text, Delims)), Default);
}

// std::clamp needs Low ≤ High, so High is raised to Low first. For example, a window wider than
// the area gives High < Low, and the result is Low.
int Clamp64(int64_t Value, int64_t Low, int64_t High)
{
    return static_cast<int>(std::clamp(Value, Low, std::max(Low, High)));
}

} // namespace

// ---- TFormRoot ---------------------------------------------------------------------

TFormRoot::TFormRoot(QWidget* Form, std::string FormClassName) : FForm(Form), FClassName(std::move(FormClassName))
{
    // An empty class name falls back to the widget's meta-object class name.
    if (FClassName.empty())
        FClassName = ClassNameOf(Form);
    if (Form)
        SetName(Form->objectName().toStdString());
    // Registration order decides which root MainForm returns.
    Forms().push_back(this);
}

TFormRoot::~TFormRoot()
{
    // OnDestroy runs while this root is still listed, so the handler can still reach it through
    // ScreenForms or FindRoot.
    if (OnDestroy) {
        TNotifyEvent handler = OnDestroy;
        Guard([&] { handler(this); });
    }
    auto& forms = Forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

// The root's own Loaded runs first, then each owned component's in index order.
void TFormRoot::Loaded()
{
    TComponent::Loaded();
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
}

const std::vector<TFormRoot*>& TFormRoot::ScreenForms()
{
    return Forms();
}

TFormRoot* TFormRoot::MainForm()
{
    // The oldest live root counts as the main form; null when none is registered.
    return Forms().empty() ? nullptr : Forms().front();
}

TFormRoot* TFormRoot::FindRoot(const QWidget* Form)
{
    if (!Form)
        return nullptr;
    for (TFormRoot* root : Forms())
        if (root->Form() == Form)
            return root;
    return nullptr;
}

// ---- settings files ----------------------------------------------------------------

TIniSettingsFile::TIniSettingsFile(const std::string& FileName)
    : FIni(FileName.find('/') == std::string::npos ? ProgramFolder() + FileName : FileName)
{
}

std::string TIniSettingsFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default)
{
    return FIni.ReadString(Section, Ident, Default);
}

void TIniSettingsFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
{
    FIni.WriteString(Section, Ident, Value);
}

void TIniSettingsFile::EraseSection(std::string_view Section)
{
    FIni.EraseSection(Section);
}

void TIniSettingsFile::DeleteValue(std::string_view Section, std::string_view Ident)
{
    FIni.DeleteKey(Section, Ident);
}

int TIniSettingsFile::ValueCount(std::string_view Section)
{
    TStringList keys;
    FIni.ReadSection(Section, keys);
    return keys.Count();
}

// Only a writer opens a batch, which lasts until Close or destruction, and creates the key; a
// reader leaves the store unchanged.
TRegIniSettingsFile::TRegIniSettingsFile(TRegistryStore& Store, std::string Key, bool ForWriting)
    : FStore(Store), FKey(std::move(Key))
{
    if (ForWriting) {
        FBatch = std::make_unique<TRegistryStore::TBatch>(FStore);
        FStore.CreateKey(FKey);
    }
}

TRegIniSettingsFile::~TRegIniSettingsFile() = default;

// An empty section means the root key itself; "Pos" maps to FKey + "\Pos".
std::string TRegIniSettingsFile::SectionKey(std::string_view Section) const
{
    if (Section.empty())
        return FKey;
    return FKey + "\\" + std::string(Section);
}

void TRegIniSettingsFile::DeleteValue(std::string_view Section, std::string_view Ident)
{
    FStore.DeleteValue(SectionKey(Section), Ident);
}

// Default is used only when the value is missing; a stored empty string is returned as it is.
std::string TRegIniSettingsFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default)
{
    auto value = FStore.ReadString(SectionKey(Section), Ident);
    return value ? *value : std::string(Default);
}

void TRegIniSettingsFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value)
{
    FStore.WriteString(SectionKey(Section), Ident, Value);
}

// The whole section subkey goes, with its values and subkeys; an empty Section names FKey itself.
void TRegIniSettingsFile::EraseSection(std::string_view Section)
{
    FStore.DeleteKey(SectionKey(Section));
}

// A missing section counts zero values rather than asking the store for the names of a key that
// does not exist.
int TRegIniSettingsFile::ValueCount(std::string_view Section)
{
    std::string key = SectionKey(Section);
    if (!FStore.KeyExists(key))
        return 0;
    return static_cast<int>(FStore.GetValueNames(key).size());
}

// After Close, FBatch is null, so later writes through this object are no longer grouped in a
// batch.
void TRegIniSettingsFile::Close()
{
    FBatch.reset();
    // A flush that failed when the batch closed is reported now.
    if (!FStore.InBatch() && FStore.HasPendingChanges())
        FStore.Flush();
}

// ---- names -------------------------------------------------------------------------

std::string DefaultSectionName(const TComponent* Component)
{
    // A form root gives its class name; a component owned by a form gives "FormClass.Name", for
    // example "TFormDB.EasyEdit"; any other component gives its own name, and null gives "".
    if (!Component)
        return "";
    if (dynamic_cast<const TFormRoot*>(Component))
        return Component->ClassName();
    if (const auto* form = dynamic_cast<const TFormRoot*>(Component->Owner()))
        return Format("%s.%s", {form->ClassName(), Component->Name()});
    return Component->Name();
}

// For example, "pendrel.exe" gives "pendrel.INI".
std::string DefaultIniFileName()
{
    return WithoutExtension(ProgramFileName()) + ".INI";
}

// For example, "pendrel.exe" gives "Software\pendrel".
std::string DefaultRegistryKey()
{
    return "Software\\" + WithoutExtension(ProgramFileName());
}

// A non-empty PENDREL_APP_DIR comes before the application's folder. The result always ends in
// "/", so with neither source it is "/".
std::string ProgramFolder()
{
    std::string dir;
    if (const char* env = std::getenv("PENDREL_APP_DIR"); env && *env)
        dir = env;
    else if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath().toStdString();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// ---- single values -----------------------------------------------------------------

std::string ReadSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Default)
{
    // A null settings file makes reads return Default and writes do nothing, so callers can pass
    // null to skip the store.
    if (!Ini)
        return std::string(Default);
    return Ini->ReadString(Section, Ident, Default);
}

void WriteSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Value)
{
    if (!Ini)
        return;
    // Only INI files are affected: a value that starts and ends with the same quote gets one more
    // pair of double quotes, so 'abc' is written as "'abc'". A single quote character is too short
    // to qualify.
    if (Ini->IsIniFile() && Value.size() >= 2 && Value.front() == Value.back() &&
        (Value.front() == '"' || Value.front() == '\'')) {
        Ini->WriteString(Section, Ident, "\"" + std::string(Value) + "\"");
        return;
    }
    Ini->WriteString(Section, Ident, Value);
}

int ReadIntSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, int Default)
{
    // The default goes in as text and the result is trimmed and parsed, so " 42 " reads as 42 and
    // a non-number reads as Default.
    return StrToIntDef(Trim(ReadSetting(Ini, Section, Ident, IntToStr(Default))), Default);
}

void WriteIntSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, int Value)
{
    WriteSetting(Ini, Section, Ident, IntToStr(Value));
}

// For example, "(1920x1080)"; without a GUI application or primary screen it is "(0x0)".
std::string ResolutionSuffix()
{
    int w = 0, h = 0;
    if (QGuiApplication::instance()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            w = s->geometry().width();
            h = s->geometry().height();
        }
    }
    return Format("(%dx%d)", {w, h});
}

// The entry for the current resolution wins, and the plain entry is used only when that one is
// empty or missing.
std::string ReadPositionValue(TSettingsFile* Ini, std::string_view Section, std::string_view Ident)
{
    std::string value = ReadSetting(Ini, Section, std::string(Ident) + ResolutionSuffix(), "");
    if (value.empty())
        value = ReadSetting(Ini, Section, Ident, "");
    return value;
}

// Both entries are written, so a later start at another resolution without its own entry still
// finds the last value.
void WritePositionValue(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Value)
{
    WriteSetting(Ini, Section, std::string(Ident) + ResolutionSuffix(), Value);
    WriteSetting(Ini, Section, Ident, Value);
}

// ---- window placement --------------------------------------------------------------

TRect AvailableArea(const QWidget* Form)
{
    // The form's own screen is used, else the primary one. With no screen the area runs to
    // QWIDGETSIZE_MAX, so placement is in effect never clamped.
    QScreen* screen = nullptr;
    if (QGuiApplication::instance()) {
        screen = Form ? Form->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
    }
    if (!screen)
        return {0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QRect a = screen->availableGeometry();
    return {a.x(), a.y(), a.x() + a.width(), a.y() + a.height()};
}

// The normal rectangle (the restored size of a maximized or minimized window) is used when valid,
// else the current geometry. ShowCmd is changed only for the minimized or maximized states.
TWindowPlacement GetWindowPlacement(const QWidget& Form)
{
    TWindowPlacement p;
    QRect r = Form.normalGeometry();
    if (!r.isValid())
        r = Form.geometry();
    p.NormalPosition = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    Qt::WindowStates st = Form.windowState();
    if (st & Qt::WindowMinimized) {
        p.ShowCmd = SW_SHOWMINIMIZED;
        if (st & Qt::WindowMaximized)
            p.Flags |= 2;  // restores to maximized
    } else if (st & Qt::WindowMaximized) {
        p.ShowCmd = SW_SHOWMAXIMIZED;
    }
    return p;
}

void SetWindowPlacement(QWidget& Form, const TWindowPlacement& Placement)
{
    const TRect& r = Placement.NormalPosition;
    // Sizes are taken in 64 bits so extreme stored coordinates cannot overflow; an empty or
    // inverted rectangle is ignored.
    int64_t w = int64_t{r.Right} - r.Left;
    int64_t h = int64_t{r.Bottom} - r.Top;
    if (w <= 0 || h <= 0)
        return;
    // Never larger than the available area (or the form's own size, if that is larger),
    // and placed so that it starts inside that area.
    TRect a = AvailableArea(&Form);
    QRect cur = Form.normalGeometry().isValid() ? Form.normalGeometry() : Form.geometry();
    // For example, with an area of 1920x1040, a stored width of 2500 and a current width of 800, w
    // = min(2500, max(1920, 800)) = 1920, and left is clamped into [0, 1920 − 1920] = 0.
    w = std::min<int64_t>(w, std::max(a.Width(), cur.width()));
    h = std::min<int64_t>(h, std::max(a.Height(), cur.height()));
    int left = Clamp64(r.Left, a.Left, int64_t{a.Right} - w);
    int top = Clamp64(r.Top, a.Top, int64_t{a.Bottom} - h);
    QRect target(left, top, static_cast<int>(w), static_cast<int>(h));
    Qt::WindowStates st = Form.windowState();
    if (st & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Qt keeps the normal rectangle of a maximized window from the moment it is maximized.
        Form.setWindowState(Qt::WindowNoState);
        Form.setGeometry(target);
        // The state saved before, including minimized or full screen, is put back over the new
        // normal rectangle.
        Form.setWindowState(st);
    } else {
        Form.setGeometry(target);
    }
}

// Minimized wins over maximized, and full screen counts as maximized.
TWindowState FormWindowState(const QWidget& Form)
{
    Qt::WindowStates st = Form.windowState();
    if (st & Qt::WindowMinimized)
        return TWindowState::wsMinimized;
    if (st & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void SetFormWindowState(QWidget& Form, TWindowState State)
{
    // Nothing is set when the state already matches, so extra state bits such as full screen are
    // kept.
    if (FormWindowState(Form) == State)
        return;
    switch (State) {
    case TWindowState::wsNormal: Form.setWindowState(Qt::WindowNoState); break;
    case TWindowState::wsMinimized: Form.setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsMaximized: Form.setWindowState(Qt::WindowMaximized); break;
    }
}

void SaveWindowPlacement(TFormRoot& Form, TSettingsFile* Ini, std::string_view Section)
{
    QWidget* w = Form.Form();
    if (!w)
        return;
    TWindowPlacement p = GetWindowPlacement(*w);
    WriteIntSetting(Ini, Section, "Flags", p.Flags);
    WriteIntSetting(Ini, Section, "ShowCmd", p.ShowCmd);
    // The screen's pixels per inch are stored so a later load can ignore a placement saved at
    // another scaling.
    WriteIntSetting(Ini, Section, "PixelsPerInch", Shell().ScreenPixelsPerInchY());
    WritePositionValue(Ini, Section, "MinMaxPos",
                       Format("%d,%d,%d,%d", {p.MinPosition.X, p.MinPosition.Y, p.MaxPosition.X, p.MaxPosition.Y}));
    const TRect& n = p.NormalPosition;
    // NormPos is stored as "left,top,right,bottom", both for the current resolution and plainly.
    WritePositionValue(Ini, Section, "NormPos", Format("%d,%d,%d,%d", {n.Left, n.Top, n.Right, n.Bottom}));
}

void LoadWindowPlacement(TFormRoot& Form, TSettingsFile* Ini, std::string_view Section, bool LoadState, bool LoadPosition)
{
    QWidget* w = Form.Form();
    // Nothing is done, not even the repaint at the end, when both parts are switched off.
    if (!w || (!LoadState && !LoadPosition))
        return;
    TWindowPlacement p = GetWindowPlacement(*w);
    if (!w->isVisible())
        p.ShowCmd = SW_HIDE;
    // The current rectangle supplies the default for any word missing from the stored NormPos.
    const TRect own = p.NormalPosition;
    if (LoadPosition) {
        p.Flags = ReadIntSetting(Ini, Section, "Flags", p.Flags);
        bool found = false;
        std::string text = ReadPositionValue(Ini, Section, "MinMaxPos");
        if (!text.empty()) {
            found = true;
            p.MinPosition = {WordAsInt(1, text, 0), WordAsInt(2, text, 0)};
            p.MaxPosition = {WordAsInt(3, text, 0), WordAsInt(4, text, 0)};
        }
        text = ReadPositionValue(Ini, Section, "NormPos");
        if (!text.empty()) {
            found = true;
            // The current right and bottom are computed in 64 bits and used only as defaults for
            // missing words.
            const int64_t right = int64_t{own.Left} + own.Width(), bottom = int64_t{own.Top} + own.Height();
            p.NormalPosition.Left = WordAsInt(1, text, own.Left);
            p.NormalPosition.Top = WordAsInt(2, text, own.Top);
            p.NormalPosition.Right = WordAsInt(3, text, static_cast<int>(right));
            p.NormalPosition.Bottom = WordAsInt(4, text, static_cast<int>(bottom));
        }
        const int ppi = Shell().ScreenPixelsPerInchY();
        // A stored pixels-per-inch value that differs from the current one drops the whole stored
        // position; a missing value reads as the current one and passes.
        if (ReadIntSetting(Ini, Section, "PixelsPerInch", ppi) != ppi)
            found = false;
        if (found) {
            TRect& n = p.NormalPosition;
            // For example, an own size of 400x300 with a stored NormPos of 100,50,900,700 becomes
            // 100,50,500,350.
            if (Form.BorderStyle != TFormBorderStyle::bsSizeable && Form.BorderStyle != TFormBorderStyle::bsSizeToolWin) {
                // A fixed border keeps the form's own size.
                n.Right = static_cast<int>(std::clamp<int64_t>(int64_t{n.Left} + own.Width(), INT32_MIN, INT32_MAX));
                n.Bottom = static_cast<int>(std::clamp<int64_t>(int64_t{n.Top} + own.Height(), INT32_MIN, INT32_MAX));
            }
            // A position is applied only with a positive width; a centred Position is switched to
            // poDesigned when it is.
            if (n.Right > n.Left) {
                if (Form.Position == TPosition::poScreenCenter || Form.Position == TPosition::poDesktopCenter)
                    Form.Position = TPosition::poDesigned;
                SetWindowPlacement(*w, p);
            }
        }
    }
    if (LoadState) {
        TWindowState state = FormWindowState(*w);
        // A form counts as main when it is the oldest root or when no root is registered; a main
        // form with poDefault starts maximized unless ShowCmd says otherwise.
        const bool isMain = TFormRoot::MainForm() == &Form || TFormRoot::MainForm() == nullptr;
        if (isMain && Form.Position == TPosition::poDefault)
            state = TWindowState::wsMaximized;
        // Stored ShowCmd values 1, 5 and 9 mean normal, 2, 6 and 7 minimized, and 3 maximized; any
        // other value keeps the state chosen above.
        switch (ReadIntSetting(Ini, Section, "ShowCmd", SW_HIDE)) {
        case 1:
        case 5:
        case 9: state = TWindowState::wsNormal; break;
        case 2:
        case 6:
        case 7: state = TWindowState::wsMinimized; break;
        case 3: state = TWindowState::wsMaximized; break;
        default: break;
        }
        if (state == TWindowState::wsMinimized && isMain) {
            // The main form comes up normal and the program is minimized once the event loop runs.
            SetFormWindowState(*w, TWindowState::wsNormal);
            // The zero-delay timer fires once control is back in the event loop; with w as its
            // context it is dropped if w is destroyed first. The minimized bit is added to the
            // current state.
            QTimer::singleShot(0, w, [w] { w->setWindowState(w->windowState() | Qt::WindowMinimized); });
            return;
        }
        SetFormWindowState(*w, state);
    }
    w->update();
}

} // namespace pendrel
