// Form placement storage: a form's window placement, stored properties and stored values in the registry or an INI file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QEvent>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRHook.h"
#include "platform/Classes.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "platform/Variants.h"

namespace pendrel {

class TFormPlacement;
class TPDRStorage;

enum class TPlacementOption { fpState, fpPosition, fpActiveControl };
using TPlacementOptions = TSet<TPlacementOption>;
constexpr auto fpState = TPlacementOption::fpState;
constexpr auto fpPosition = TPlacementOption::fpPosition;
constexpr auto fpActiveControl = TPlacementOption::fpActiveControl;

// Every root is the current user's store on this system; the names stay for the settings.
enum class TPlacementRegRoot { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };

// One window min/max record: maximized size and position, minimum and maximum tracking size.
struct TMinMaxInfo {
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
    friend bool operator==(const TMinMaxInfo&, const TMinMaxInfo&) = default;
};

// The size limits of a form; 0 means no limit. A change tells the owning placement.
class TWinMinMaxInfo : public TPersistent {
public:
    TWinMinMaxInfo() = default;
    std::string ClassName() const override { return "TWinMinMaxInfo"; }
    const TPropertyTable* PropertyTable() const override;
    // Another TWinMinMaxInfo: copies its record.
    void Assign(const TPersistent* Source) override;

    int MaxPosLeft() const { return FInfo.ptMaxPosition.X; }
    int MaxPosTop() const { return FInfo.ptMaxPosition.Y; }
    int MaxSizeHeight() const { return FInfo.ptMaxSize.Y; }
    int MaxSizeWidth() const { return FInfo.ptMaxSize.X; }
    int MaxTrackHeight() const { return FInfo.ptMaxTrackSize.Y; }
    int MaxTrackWidth() const { return FInfo.ptMaxTrackSize.X; }
    int MinTrackHeight() const { return FInfo.ptMinTrackSize.Y; }
    int MinTrackWidth() const { return FInfo.ptMinTrackSize.X; }
    void SetMaxPosLeft(int Value) { SetValue(FInfo.ptMaxPosition.X, Value); }
    void SetMaxPosTop(int Value) { SetValue(FInfo.ptMaxPosition.Y, Value); }
    void SetMaxSizeHeight(int Value) { SetValue(FInfo.ptMaxSize.Y, Value); }
    void SetMaxSizeWidth(int Value) { SetValue(FInfo.ptMaxSize.X, Value); }
    void SetMaxTrackHeight(int Value) { SetValue(FInfo.ptMaxTrackSize.Y, Value); }
    void SetMaxTrackWidth(int Value) { SetValue(FInfo.ptMaxTrackSize.X, Value); }
    void SetMinTrackHeight(int Value) { SetValue(FInfo.ptMinTrackSize.Y, Value); }
    void SetMinTrackWidth(int Value) { SetValue(FInfo.ptMinTrackSize.X, Value); }

    const TMinMaxInfo& Info() const { return FInfo; }
    // All eight values are 0.
    bool DefaultMinMaxInfo() const;

private:
    friend class TFormPlacement;
    void SetValue(int& Field, int Value);
    TMinMaxInfo FInfo;
    TFormPlacement* FOwner = nullptr;
};

// Saves a form's window placement when the form closes or is freed and restores it when
// the form is first shown, in the registry (UseRegistry) or an INI file. Owned by the
// form's root; the form's events are hooked when the root calls Loaded().
class TFormPlacement : public TComponent {
public:
    explicit TFormPlacement(TComponent* Owner);
    ~TFormPlacement() override;
    std::string ClassName() const override { return "TFormPlacement"; }
    const TPropertyTable* PropertyTable() const override;
    void Loaded() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    const std::string& IniFileName() const { return FIniFileName; }
    void SetIniFileName(const std::string& Value) { FIniFileName = Value; }
    const std::string& IniSection() const { return FIniSection; }
    void SetIniSection(const std::string& Value) { FIniSection = Value; }
    TWinMinMaxInfo* MinMaxInfo() const { return FWinMinMaxInfo.get(); }
    void SetMinMaxInfo(const TWinMinMaxInfo* Value) { FWinMinMaxInfo->Assign(Value); }
    TPlacementOptions Options() const { return FOptions; }
    void SetOptions(TPlacementOptions Value) { FOptions = Value; }
    bool PreventResize() const { return FPreventResize; }
    void SetPreventResize(bool Value);
    TPlacementRegRoot RegistryRoot() const { return FRegistryRoot; }
    void SetRegistryRoot(TPlacementRegRoot Value) { FRegistryRoot = Value; }
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool Value) { FUseRegistry = Value; }
    int Version() const { return FVersion; }
    void SetVersion(int Value) { FVersion = Value; }

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

    // The whole save (only once restored, or while not Active) and the whole restore.
    void SaveAll();
    void RestoreAll();
    // One value in IniSection; the settings file is opened for the one call when it is not open.
    std::string ReadString(const std::string& Ident, const std::string& Default);
    void WriteString(const std::string& Ident, const std::string& Value);
    int ReadInteger(const std::string& Ident, int Default);
    void WriteInteger(const std::string& Ident, int Value);
    virtual std::string ReadSectionString(const std::string& Section, const std::string& Ident, const std::string& Default);
    virtual void WriteSectionString(const std::string& Section, const std::string& Ident, const std::string& Value);

    // The owner when it is a form with a window, else nullptr.
    TFormRoot* Form() const;
    // IniFileName, or the default registry key or INI file name.
    std::string StorageName() const;
    // IniSection, or the owner's default section name.
    std::string SectionName() const;
    bool Restored() const { return FRestored; }
    bool Saved() const { return FSaved; }
    // The settings file while one save, restore or single-value call runs.
    TSettingsFile* IniFile() const { return FIni.get(); }
    TPDRWindowHook* WinHook() const { return FWinHook; }

protected:
    virtual void WritePlacement();
    virtual void ReadPlacement();
    void SetRestored(bool Value) { FRestored = Value; }
    // Opens the settings file for one call when none is open; Close() saves and closes what it opened.
    class TOpenScope;

private:
    friend class TWinMinMaxInfo;
    void OpenIni(bool ForWriting);
    void CloseIni();
    void HookFormEvents();
    void UnhookFormEvents();
    void FormShow(QEvent& Msg, bool& Handled);
    void FormCloseDone(QEvent& Msg, bool& Handled);
    void FormDestroy(TObject* Sender);
    // Size limits: PreventResize fixes the size, else MinMaxInfo's tracking sizes apply.
    void UpdateSizeLimits();
    void MinMaxInfoChanged();
    void UpdateMaximizeButton();

    bool FActive = true;
    std::string FIniFileName;
    std::string FIniSection;
    std::unique_ptr<TWinMinMaxInfo> FWinMinMaxInfo;
    TPlacementOptions FOptions;
    bool FPreventResize = false;
    TPlacementRegRoot FRegistryRoot = TPlacementRegRoot::prCurrentUser;
    bool FUseRegistry = false;
    int FVersion = 0;

    std::unique_ptr<TSettingsFile> FIni;
    TPDRWindowHook* FWinHook = nullptr;  // owned as a component
    TFormRoot* FHookedForm = nullptr;
    TNotifyEvent FSaveFormDestroy;
    bool FDefMaximize = false;
    Qt::WindowFlags FFormFlags;
    bool FLimitsApplied = false;
    bool FRestored = false;
    bool FSaved = false;
    bool FDestroying = false;
};

class TStoredValue;
using TStoredValueEvent = std::function<void(TStoredValue* Sender, TVariant& Value)>;

// A named value kept by a storage, scrambled with KeyString when that is not empty.
class TStoredValue : public TCollectionItem {
public:
    TStoredValue() = default;
    std::string ClassName() const override { return "TStoredValue"; }
    const TPropertyTable* PropertyTable() const override;
    // Another TStoredValue: its value, name and key string.
    void Assign(const TPersistent* Source) override;
    std::string DisplayName() const override { return FName.empty() ? ClassName() : FName; }

    const std::string& Name() const { return FName; }
    // Raises EStringListError "String list does not allow duplicates" when another item of the
    // collection has the name (case ignored); an empty name is always accepted.
    void SetName(const std::string& Value);
    const TVariant& Value() const { return FValue; }
    void SetValue(const TVariant& Value) { FValue = Value; }
    const std::string& KeyString() const { return FKeyString; }
    void SetKeyString(const std::string& Value) { FKeyString = Value; }
    TStoredValueEvent OnSave;
    TStoredValueEvent OnRestore;

    // Through the owning storage: the value (after OnSave) as text, scrambled when KeyString is set;
    // reading takes the text back as a string value (before OnRestore).
    void WriteValue();
    void ReadValue();
    TPDRStorage* Storage() const;

private:
    std::string FName;
    TVariant FValue;
    std::string FKeyString;
};

class TStoredValues : public TCollection {
public:
    explicit TStoredValues(TPDRStorage* Storage = nullptr);
    std::string ClassName() const override { return "TStoredValues"; }
    TPDRStorage* Storage() const { return FStorage; }
    TStoredValue* Items(int Index) const { return ItemsAs<TStoredValue>(Index); }
    TStoredValue* Add() { return static_cast<TStoredValue*>(TCollection::Add()); }
    // Ignoring case; -1 when none.
    int IndexOfName(const std::string& Name) const;
    TStoredValue* ValueByName(const std::string& Name) const;
    void WriteAll();
    void ReadAll();

private:
    TPDRStorage* FStorage;
};

// The storage the forms carry: placement, then the properties named by StoredProps
// ("Component.Property" lines) and the stored values.
class TPDRStorage : public TFormPlacement {
public:
    explicit TPDRStorage(TComponent* Owner);
    ~TPDRStorage() override;
    std::string ClassName() const override { return "TPDRStorage"; }
    const TPropertyTable* PropertyTable() const override;
    // Resolves every StoredProps line to its component; lines that don't resolve go.
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TStringList* StoredProps() const { return FStoredProps.get(); }
    void SetStoredProps(const TStrings* Value);
    TStoredValues* StoredValues() const { return FStoredValues.get(); }
    void SetStoredValues(const TStoredValues* Value);

    void WriteStoredProps();
    void ReadStoredProps();

protected:
    void WritePlacement() override;
    void ReadPlacement() override;

private:
    void ResolveStoredProps(bool DropUnresolved);
    std::unique_ptr<TStringList> FStoredProps;
    std::unique_ptr<TStoredValues> FStoredValues;
};

} // namespace pendrel
