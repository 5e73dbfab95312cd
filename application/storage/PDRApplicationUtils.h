// Placement values: forms as component roots, settings files (INI or registry) and window placement read and write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/Classes.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/Types.h"

namespace pendrel {

enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// The component side of a form window: owns the form's non-window components (found by
// name), carries the form's name, class name, position mode and border style, and is one
// of the screen's forms while it lives. The first form alive is the main form.
class TFormRoot : public TComponent {
public:
    // FormClassName empty: the widget's class name without its namespace ("TMain").
    explicit TFormRoot(QWidget* Form, std::string FormClassName = "");
    // Fires OnDestroy first, while the window and the components still exist.
    ~TFormRoot() override;
    std::string ClassName() const override { return FClassName; }

    // The window; nullptr once it is gone.
    QWidget* Form() const { return FForm.data(); }
    // Tells every owned component that the form's setup is complete.
    void Loaded() override;

    TPosition Position = TPosition::poDesigned;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    // The form's own destroy handler; runs through the guard.
    TNotifyEvent OnDestroy;

    // The screen's forms in creation order.
    static const std::vector<TFormRoot*>& ScreenForms();
    static TFormRoot* MainForm();
    // The root of a window, or nullptr.
    static TFormRoot* FindRoot(const QWidget* Form);

private:
    QPointer<QWidget> FForm;
    std::string FClassName;
};

// Where one save or restore reads and writes: an INI file, or a registry key whose
// sections are subkeys holding string values.
class TSettingsFile {
public:
    virtual ~TSettingsFile() = default;
    // INI files strip one pair of quotes from a value; the registry keeps values as they are.
    virtual bool IsIniFile() const { return false; }
    virtual std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) = 0;
    virtual void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) = 0;
    virtual void EraseSection(std::string_view Section) = 0;
    // Removes one value; nothing happens when it is not there.
    virtual void DeleteValue(std::string_view Section, std::string_view Ident) = 0;
    // How many values the section holds; -1 when that can't be told.
    virtual int ValueCount(std::string_view Section) { return -1; }
    // Ends the writes: pending changes are saved now (raising when they can't be).
    virtual void Close() {}
};

// An INI file; a name without a folder lies in the program's folder.
class TIniSettingsFile : public TSettingsFile {
public:
    explicit TIniSettingsFile(const std::string& FileName);
    bool IsIniFile() const override { return true; }
    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) override;
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override;
    void EraseSection(std::string_view Section) override;
    void DeleteValue(std::string_view Section, std::string_view Ident) override;
    int ValueCount(std::string_view Section) override;
    TIniFile& Ini() { return FIni; }

private:
    TIniFile FIni;
};

// A registry key of the current user's store; sections are its subkeys, every value a
// string. Opened for writing, the key is created and the writes are saved together at Close.
class TRegIniSettingsFile : public TSettingsFile {
public:
    TRegIniSettingsFile(TRegistryStore& Store, std::string Key, bool ForWriting);
    ~TRegIniSettingsFile() override;
    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) override;
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override;
    void EraseSection(std::string_view Section) override;
    void DeleteValue(std::string_view Section, std::string_view Ident) override;
    int ValueCount(std::string_view Section) override;
    void Close() override;
    const std::string& Key() const { return FKey; }

private:
    std::string SectionKey(std::string_view Section) const;
    TRegistryStore& FStore;
    std::string FKey;
    std::unique_ptr<TRegistryStore::TBatch> FBatch;
};

// Empty for none; a form: its class name; a component owned by a form: "FormClass.Name"; else its name.
std::string DefaultSectionName(const TComponent* Component);
// The program file's name with the extension ".INI".
std::string DefaultIniFileName();
// "Software\" and the program file's name without extension.
std::string DefaultRegistryKey();
// The folder of the program file with a trailing "/" (PENDREL_APP_DIR overrides it).
std::string ProgramFolder();

// One value; a missing file (nullptr) reads as the default and writes nothing. On an INI
// file, a value that begins and ends with the same quote (" or ') is written inside one
// more pair of double quotes, so that it reads back with its quotes.
std::string ReadSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Default);
void WriteSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Value);
// Decimal text; a value that is not a number reads as the default.
int ReadIntSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, int Default);
void WriteIntSetting(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, int Value);

// "(WxH)" of the screen in pixels.
std::string ResolutionSuffix();
// Ident with the resolution suffix; when that is empty, Ident itself.
std::string ReadPositionValue(TSettingsFile* Ini, std::string_view Section, std::string_view Ident);
// Under Ident with the resolution suffix and under Ident itself.
void WritePositionValue(TSettingsFile* Ini, std::string_view Section, std::string_view Ident, std::string_view Value);

// Show commands of a window placement.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;

// A window's placement: flags, show command, minimized and maximized positions and the
// normal rectangle (Right and Bottom exclusive).
struct TWindowPlacement {
    int Flags = 0;
    int ShowCmd = SW_SHOWNORMAL;
    TPoint MinPosition{-1, -1};
    TPoint MaxPosition{-1, -1};
    TRect NormalPosition;
};

TWindowPlacement GetWindowPlacement(const QWidget& Form);
// Gives the window its normal rectangle, moved and cut to fit the screen's available area;
// the window state is left alone.
void SetWindowPlacement(QWidget& Form, const TWindowPlacement& Placement);
// The area the screen of Form (or the primary screen) leaves to windows.
TRect AvailableArea(const QWidget* Form);

TWindowState FormWindowState(const QWidget& Form);
void SetFormWindowState(QWidget& Form, TWindowState State);

// "Flags", "ShowCmd", "PixelsPerInch" and both forms of "MinMaxPos" and "NormPos".
void SaveWindowPlacement(TFormRoot& Form, TSettingsFile* Ini, std::string_view Section);
// Restores what SaveWindowPlacement wrote: the position and size (LoadPosition), the window
// state (LoadState). Unreadable words take their defaults; positions stay on the screen.
void LoadWindowPlacement(TFormRoot& Form, TSettingsFile* Ini, std::string_view Section, bool LoadState, bool LoadPosition);

} // namespace pendrel
