// Form placement storage: a form's window placement, stored properties and stored values in the registry or an INI file.
#include "application/storage/PDRPlacement.h"

#include <algorithm>
#include <exception>

#include <QCloseEvent>
#include <QWidget>

#include "application/storage/PDRProperties.h"
#include "application/storage/PDRStringUtils.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

// Turns a stored limit into a Qt size: zero or negative means Unlimited, and larger values are
// capped at QWIDGETSIZE_MAX. For example, SizeLimit(0, QWIDGETSIZE_MAX) gives QWIDGETSIZE_MAX and
// SizeLimit(300, 0) gives 300.
int SizeLimit(int Value, int Unlimited)
{
    if (Value <= 0)
        return Unlimited;
    return std::min(Value, QWIDGETSIZE_MAX);
}

} // namespace

// ---- TWinMinMaxInfo ----------------------------------------------------------------

const TPropertyTable* TWinMinMaxInfo::PropertyTable() const
{
    using M = TWinMinMaxInfo;
    // All eight values default to 0, and 0 in every field is what DefaultMinMaxInfo reads as "no
    // limits set".
    static const TPropertyTable Table = TPropertyTable::Of<M>("TWinMinMaxInfo")
        .Integer("MaxPosLeft", &M::MaxPosLeft, &M::SetMaxPosLeft).Default(0)
        .Integer("MaxPosTop", &M::MaxPosTop, &M::SetMaxPosTop).Default(0)
        .Integer("MaxSizeHeight", &M::MaxSizeHeight, &M::SetMaxSizeHeight).Default(0)
        .Integer("MaxSizeWidth", &M::MaxSizeWidth, &M::SetMaxSizeWidth).Default(0)
        .Integer("MaxTrackHeight", &M::MaxTrackHeight, &M::SetMaxTrackHeight).Default(0)
        .Integer("MaxTrackWidth", &M::MaxTrackWidth, &M::SetMaxTrackWidth).Default(0)
        .Integer("MinTrackHeight", &M::MinTrackHeight, &M::SetMinTrackHeight).Default(0)
        .Integer("MinTrackWidth", &M::MinTrackWidth, &M::SetMinTrackWidth).Default(0)
        .Build();
    return &Table;
}

// Copies the whole info at once and notifies the owner a single time instead of once per field.
void TWinMinMaxInfo::Assign(const TPersistent* Source)
{
    if (const auto* other = dynamic_cast<const TWinMinMaxInfo*>(Source)) {
        FInfo = other->FInfo;
        if (FOwner)
            FOwner->MinMaxInfoChanged();
        return;
    }
    TPersistent::Assign(Source);
}

bool TWinMinMaxInfo::DefaultMinMaxInfo() const
{
    return MaxPosLeft() == 0 && MaxPosTop() == 0 && MaxSizeHeight() == 0 && MaxSizeWidth() == 0 &&
           MaxTrackHeight() == 0 && MaxTrackWidth() == 0 && MinTrackHeight() == 0 && MinTrackWidth() == 0;
}

// The owner hears about a change only when Store reports that the field actually changed.
void TWinMinMaxInfo::SetValue(int& Field, int Value)
{
    if (!Store(Field, Value))
        return;
    if (FOwner)
        FOwner->MinMaxInfoChanged();
}

// ---- TFormPlacement ----------------------------------------------------------------

// Opens the settings file for one call when none is open, and closes what it opened.
class TFormPlacement::TOpenScope {
public:
    // Opens a file only when none is open, so nested calls share the outer file and only the scope
    // that opened it closes it.
    TOpenScope(TFormPlacement& Placement, bool ForWriting) : FPlacement(Placement)
    {
        if (!FPlacement.FIni) {
            FPlacement.OpenIni(ForWriting);
            FOpened = true;
        }
    }
    // Only the scope that opened the file drops it; nested scopes leave it for the outer one.
    ~TOpenScope()
    {
        if (FOpened)
            FPlacement.FIni.reset();  // after a failure: drop without saving
    }
    TOpenScope(const TOpenScope&) = delete;
    TOpenScope& operator=(const TOpenScope&) = delete;
    // Clears FOpened before closing, so the destructor does not also reset a file that CloseIni
    // has already taken.
    void Close()
    {
        if (FOpened) {
            FOpened = false;
            FPlacement.CloseIni();
        }
    }

private:
    TFormPlacement& FPlacement;
    bool FOpened = false;
};

// A placement owned by a form starts with state and position. The window hook is created inactive
// and is switched on only in HookFormEvents: its before-phase catches the first show, and its
// after-phase catches the accepted close. SetLoading(true) holds back size-limit updates until
// Loaded.
TFormPlacement::TFormPlacement(TComponent* Owner) : TComponent(Owner), FWinMinMaxInfo(std::make_unique<TWinMinMaxInfo>())
{
    FWinMinMaxInfo->FOwner = this;
    if (dynamic_cast<TFormRoot*>(Owner))
        FOptions = {fpState, fpPosition};
    FWinHook = Own(std::make_unique<TPDRWindowHook>(this));
    FWinHook->SetActive(false);
    FWinHook->BeforeMessage = [this](TObject*, QEvent& Msg, bool& Handled) { FormShow(Msg, Handled); };
    FWinHook->AfterMessage = [this](TObject*, QEvent& Msg, bool& Handled) { FormCloseDone(Msg, Handled); };
    SetLoading(true);
}

// Drops any open file without saving it, gives the form back its own OnDestroy, and cuts the
// min/max info's link back to this placement.
TFormPlacement::~TFormPlacement()
{
    FIni.reset();
    UnhookFormEvents();
    FWinMinMaxInfo->FOwner = nullptr;
}

const TPropertyTable* TFormPlacement::PropertyTable() const
{
    using P = TFormPlacement;
    static const TPropertyTable Table = TPropertyTable::Of<P>("TFormPlacement")
        .Boolean("Active", &P::Active, &P::SetActive).Default(true)
        .String("IniFileName", &P::IniFileName, &P::SetIniFileName)
        .String("IniSection", &P::IniSection, &P::SetIniSection)
        .Object("MinMaxInfo", &P::MinMaxInfo)
        .Set("Options", &P::Options, &P::SetOptions, {"fpState", "fpPosition", "fpActiveControl"})
        .Default(TPlacementOptions{fpState, fpPosition})
        .Boolean("PreventResize", &P::PreventResize, &P::SetPreventResize).Default(false)
        .Enum("RegistryRoot", &P::RegistryRoot, &P::SetRegistryRoot,
              {"prCurrentUser", "prLocalMachine", "prCurrentConfig", "prClassesRoot", "prUsers", "prDynData"})
        .Default(TPlacementRegRoot::prCurrentUser)
        .Boolean("UseRegistry", &P::UseRegistry, &P::SetUseRegistry).Default(false)
        .Integer("Version", &P::Version, &P::SetVersion).Default(0)
        .Build();
    return &Table;
}

// Null while the owner is being destroyed, when the owner is not a form root, or when its window
// is gone. Callers can therefore use the returned form's window without checking it.
TFormRoot* TFormPlacement::Form() const
{
    TComponent* owner = Owner();
    if (!owner || owner->Destroying())
        return nullptr;
    auto* form = dynamic_cast<TFormRoot*>(owner);
    return form && form->Form() ? form : nullptr;
}

// An explicit name wins. Otherwise the default registry key or INI file name is used; for example,
// with UseRegistry a program file "app" gives "Software\app".
std::string TFormPlacement::StorageName() const
{
    if (!FIniFileName.empty())
        return FIniFileName;
    return FUseRegistry ? DefaultRegistryKey() : DefaultIniFileName();
}

std::string TFormPlacement::SectionName() const
{
    if (!FIniSection.empty())
        return FIniSection;
    return DefaultSectionName(Owner());
}

// The form is hooked and the size limits applied only after loading, when the owner and its stored
// properties are in place.
void TFormPlacement::Loaded()
{
    TComponent::Loaded();
    HookFormEvents();
    UpdateSizeLimits();
}

// Hooks a form only once. The form's previous OnDestroy is kept in FSaveFormDestroy and is called
// from FormDestroy. The window flags as designed are recorded here, and UpdateMaximizeButton
// starts from them every time. For example, a plain Qt::Window without CustomizeWindowHint gives
// FDefMaximize true, while a Qt::Dialog gives false.
void TFormPlacement::HookFormEvents()
{
    TFormRoot* form = Form();
    if (!form || FHookedForm)
        return;
    FHookedForm = form;
    FSaveFormDestroy = form->OnDestroy;
    form->OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    QWidget* w = form->Form();
    FFormFlags = w->windowFlags();
    // A window whose buttons are not customized has the maximize button of its kind.
    FDefMaximize = (FFormFlags & Qt::WindowType_Mask) == Qt::Window &&
                   (!FFormFlags.testFlag(Qt::CustomizeWindowHint) || FFormFlags.testFlag(Qt::WindowMaximizeButtonHint));
    FWinHook->SetWinControl(w);
    FWinHook->SetActive(true);
    if (FPreventResize)
        UpdateMaximizeButton();
}

// Undoes HookFormEvents. OnDestroy is given back only while this placement's owner is the hooked
// form and that form is still alive.
void TFormPlacement::UnhookFormEvents()
{
    if (!FHookedForm)
        return;
    // A form being freed no longer has events to give back.
    if (Owner() == FHookedForm && !FHookedForm->Destroying())
        FHookedForm->OnDestroy = FSaveFormDestroy;
    FHookedForm = nullptr;
    FSaveFormDestroy = nullptr;
    if (FWinHook) {
        FWinHook->SetActive(false);
        FWinHook->SetWinControl(nullptr);
    }
}

// Window-system (spontaneous) shows are ignored. FRestored stops every later show, and
// UpdateMaximizeButton turns FActive off around its own re-show.
void TFormPlacement::FormShow(QEvent& Msg, bool&)
{
    // Restored once, when the form is first shown by the program.
    if (Msg.type() == QEvent::Show && !Msg.spontaneous() && FActive && !FRestored)
        RestoreAll();
}

// Runs in the after-phase, when the form's own close handling has already run.
void TFormPlacement::FormCloseDone(QEvent& Msg, bool&)
{
    // After the form's own close handling: saved only when the close goes ahead.
    if (Msg.type() == QEvent::Close && Msg.isAccepted() && FActive && Form())
        SaveAll();
}

// Saves only if no save has happened yet; FDestroying makes WritePlacement record Visible as 1.
// The form's own handler runs even after a failed save, and that failure is raised only
// afterwards.
void TFormPlacement::FormDestroy(TObject* Sender)
{
    std::exception_ptr failure;
    if (FActive && !FSaved) {
        FDestroying = true;
        try {
            SaveAll();
        } catch (...) {
            failure = std::current_exception();
        }
        FDestroying = false;
    }
    if (FSaveFormDestroy)
        FSaveFormDestroy(Sender);
    if (failure)
        std::rethrow_exception(failure);
}

void TFormPlacement::OpenIni(bool ForWriting)
{
    // Every registry root is the current user's store on this system.
    if (FUseRegistry)
        FIni = std::make_unique<TRegIniSettingsFile>(CurrentUserStore(), StorageName(), ForWriting);
    else
        FIni = std::make_unique<TIniSettingsFile>(StorageName());
}

// FIni is emptied before Close, so a Close that raises leaves no half-closed file in FIni.
void TFormPlacement::CloseIni()
{
    std::unique_ptr<TSettingsFile> ini = std::move(FIni);
    if (ini)
        ini->Close();
}

// Does nothing while the placement is active but not yet restored, so a form closed before its
// first show does not overwrite the stored placement with its design values. The version, the
// placement and OnSavePlacement are all written into one opened file.
void TFormPlacement::SaveAll()
{
    if (!FRestored && FActive)
        return;
    TOpenScope scope(*this, true);
    WriteIntSetting(FIni.get(), SectionName(), "FormVersion", FVersion);
    WritePlacement();
    if (OnSavePlacement)
        OnSavePlacement(this);
    FSaved = true;
    scope.Close();
}

// A stored version below FVersion skips the reading: for example, with FormVersion 2 stored and
// Version set to 3, the form keeps its designed placement. A missing value reads as 0, so with
// Version 0 the placement is always read.
void TFormPlacement::RestoreAll()
{
    FSaved = false;
    TOpenScope scope(*this, false);
    const std::string section = SectionName();
    if (ReadIntSetting(FIni.get(), section, "FormVersion", 0) >= FVersion) {
        // A fixed size must not stop the stored size from arriving.
        QWidget* w = Form() ? Form()->Form() : nullptr;
        if (w && FPreventResize) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        ReadPlacement();
        FRestored = true;
        if (OnRestorePlacement)
            OnRestorePlacement(this);
        // Focus goes only to a named child that is enabled and can take focus; an unknown name is
        // ignored.
        if (FOptions.Contains(fpActiveControl) && w) {
            const QString name = QString::fromStdString(ReadSetting(FIni.get(), section, "ActiveControl", ""));
            QWidget* control = name.isEmpty() ? nullptr : w->findChild<QWidget*>(name);
            if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
                control->setFocus();
        }
        // With PreventResize, the size is fixed again, now at the restored size.
        if (w && FPreventResize)
            UpdateSizeLimits();
    }
    // Set even when the version check fails, so the next close can save under the new version.
    FRestored = true;
    scope.Close();
}

// Visible is written as 1 only from FormDestroy and as 0 on a normal close. ActiveControl is
// written only for a focused child with an object name; otherwise the value stored earlier stays.
void TFormPlacement::WritePlacement()
{
    TFormRoot* form = Form();
    if (!form)
        return;
    const std::string section = SectionName();
    if (FOptions.Contains(fpState) || FOptions.Contains(fpPosition)) {
        SaveWindowPlacement(*form, FIni.get(), section);
        WriteSetting(FIni.get(), section, "Visible", FDestroying ? "1" : "0");
    }
    if (FOptions.Contains(fpActiveControl)) {
        QWidget* focused = form->Form()->focusWidget();
        if (focused && !focused->objectName().isEmpty())
            WriteSetting(FIni.get(), section, "ActiveControl", focused->objectName().toStdString());
    }
}

void TFormPlacement::ReadPlacement()
{
    if (TFormRoot* form = Form())
        LoadWindowPlacement(*form, FIni.get(), SectionName(), FOptions.Contains(fpState), FOptions.Contains(fpPosition));
}

// Each call opens and closes the file itself unless one is already open. Inside SaveAll or
// RestoreAll, it uses their file.
std::string TFormPlacement::ReadSectionString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    TOpenScope scope(*this, false);
    std::string value = ReadSetting(FIni.get(), Section, Ident, Default);
    scope.Close();
    return value;
}

void TFormPlacement::WriteSectionString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    TOpenScope scope(*this, true);
    WriteSetting(FIni.get(), Section, Ident, Value);
    scope.Close();
}

std::string TFormPlacement::ReadString(const std::string& Ident, const std::string& Default)
{
    return ReadSectionString(SectionName(), Ident, Default);
}

void TFormPlacement::WriteString(const std::string& Ident, const std::string& Value)
{
    WriteSectionString(SectionName(), Ident, Value);
}

// The default travels as text and is parsed back. For example, a stored " 42 " is trimmed and read
// as 42, while "abc" gives Default.
int TFormPlacement::ReadInteger(const std::string& Ident, int Default)
{
    return StrToIntDef(Trim(ReadString(Ident, IntToStr(Default))), Default);
}

void TFormPlacement::WriteInteger(const std::string& Ident, int Value)
{
    WriteString(Ident, IntToStr(Value));
}

// Without a form only the flag changes, and it takes effect when the form is hooked. While
// loading, the size limits wait for Loaded.
void TFormPlacement::SetPreventResize(bool Value)
{
    if (FPreventResize == Value)
        return;
    FPreventResize = Value;
    if (!Form())
        return;
    UpdateMaximizeButton();
    if (!Loading())
        UpdateSizeLimits();
}

// The flags are built from the designed ones each time, so turning PreventResize off brings the
// maximize button back. A bsDialog border or a kind without a default maximize button removes it
// too. A window not yet customized gets CustomizeWindowHint together with the title, menu,
// minimize and close hints, so that only the maximize button disappears.
void TFormPlacement::UpdateMaximizeButton()
{
    TFormRoot* form = Form();
    if (!form || !FHookedForm)
        return;
    QWidget* w = form->Form();
    const bool remove = FPreventResize || form->BorderStyle == TFormBorderStyle::bsDialog || !FDefMaximize;
    Qt::WindowFlags flags = FFormFlags;
    if (remove) {
        if (!flags.testFlag(Qt::CustomizeWindowHint))
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        flags &= ~Qt::WindowMaximizeButtonHint;
    }
    if (w->windowFlags() == flags)
        return;
    // New flags hide the window; it comes back without counting as the first show.
    const bool wasActive = std::exchange(FActive, false);
    const bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible)
        w->show();
    FActive = wasActive;
}

void TFormPlacement::MinMaxInfoChanged()
{
    if (!Loading())
        UpdateSizeLimits();
}

// PreventResize pins the current size. Otherwise, all-zero info leaves the form's own limits alone
// unless this placement set limits earlier, in which case the zeros reset them to 0 and
// QWIDGETSIZE_MAX. For example, MinTrackWidth 200 with MaxTrackWidth 0 gives a minimum width of
// 200 and no maximum.
void TFormPlacement::UpdateSizeLimits()
{
    TFormRoot* form = Form();
    if (!form)
        return;
    QWidget* w = form->Form();
    if (FPreventResize) {
        w->setFixedSize(w->size());
        FLimitsApplied = true;
        return;
    }
    const TWinMinMaxInfo& m = *FWinMinMaxInfo;
    if (m.DefaultMinMaxInfo() && !FLimitsApplied)
        return;  // the form's own limits stay
    w->setMinimumSize(SizeLimit(m.MinTrackWidth(), 0), SizeLimit(m.MinTrackHeight(), 0));
    w->setMaximumSize(SizeLimit(m.MaxTrackWidth(), QWIDGETSIZE_MAX), SizeLimit(m.MaxTrackHeight(), QWIDGETSIZE_MAX));
    // Remembers whether limits from the info are in force, so that a return to all zeros clears
    // them once and then leaves the form alone.
    FLimitsApplied = !m.DefaultMinMaxInfo();
}

// ---- TStoredValue ------------------------------------------------------------------

const TPropertyTable* TStoredValue::PropertyTable() const
{
    using V = TStoredValue;
    // The Value property is stored only when it is not empty.
    static const TPropertyTable Table = TPropertyTable::Of<V>("TStoredValue")
        .String("Name", &V::Name, &V::SetName)
        .Variant("Value", &V::Value, &V::SetValue).StoredWhen([](const V& v) { return !v.Value().IsEmpty(); })
        .String("KeyString", &V::KeyString, &V::SetKeyString)
        .Build();
    return &Table;
}

// An empty source value is copied as a fresh TVariant. SetName checks the name against this item's
// collection and can raise.
void TStoredValue::Assign(const TPersistent* Source)
{
    if (const auto* other = dynamic_cast<const TStoredValue*>(Source)) {
        FValue = other->FValue.IsEmpty() ? TVariant() : other->FValue;
        SetName(other->FName);
        FKeyString = other->FKeyString;
        return;
    }
    TCollectionItem::Assign(Source);
}

// Names are unique within the collection regardless of case: for example, "Width" next to an
// existing "width" raises EStringListError. An empty name is never checked.
void TStoredValue::SetName(const std::string& Value)
{
    if (!Value.empty()) {
        if (TCollection* coll = Collection()) {
            for (int i = 0; i < coll->Count(); ++i) {
                auto* item = coll->ItemsAs<TStoredValue>(i);
                if (item != this && SameText(item->Name(), Value))
                    throw EStringListError("String list does not allow duplicates");
            }
        }
    }
    FName = Value;
}

TPDRStorage* TStoredValue::Storage() const
{
    auto* values = dynamic_cast<TStoredValues*>(Collection());
    return values ? values->Storage() : nullptr;
}

// OnSave receives a copy, so the handler changes what is written, not FValue. With a KeyString,
// the text goes through XorEncode before it is written.
void TStoredValue::WriteValue()
{
    TPDRStorage* storage = Storage();
    if (!storage)
        return;
    TVariant value = FValue;
    if (OnSave)
        OnSave(this, value);
    std::string text = value.AsString();
    if (!FKeyString.empty())
        text = XorEncode(FKeyString, text);
    storage->WriteString(FName, text);
}

// The current value, encoded in the same way, serves as the default, so a missing entry decodes
// back to it. OnRestore sees the read text as a variant before it becomes FValue.
void TStoredValue::ReadValue()
{
    TPDRStorage* storage = Storage();
    if (!storage)
        return;
    std::string def = FValue.AsString();
    if (!FKeyString.empty())
        def = XorEncode(FKeyString, def);
    std::string text = storage->ReadString(FName, def);
    if (!FKeyString.empty())
        text = XorDecode(FKeyString, text);
    TVariant value(text);
    if (OnRestore)
        OnRestore(this, value);
    FValue = value;
}

// ---- TStoredValues -----------------------------------------------------------------

TStoredValues::TStoredValues(TPDRStorage* Storage) : TCollection(FactoryOf<TStoredValue>(), Storage), FStorage(Storage) {}

// A case-insensitive lookup that returns -1 when the name is absent.
int TStoredValues::IndexOfName(const std::string& Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), Name))
            return i;
    return -1;
}

TStoredValue* TStoredValues::ValueByName(const std::string& Name) const
{
    int i = IndexOfName(Name);
    return i < 0 ? nullptr : Items(i);
}

void TStoredValues::WriteAll()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->WriteValue();
}

void TStoredValues::ReadAll()
{
    for (int i = 0; i < Count(); ++i)
        Items(i)->ReadValue();
}

// ---- TPDRStorage -------------------------------------------------------------------

TPDRStorage::TPDRStorage(TComponent* Owner)
    : TFormPlacement(Owner), FStoredProps(std::make_unique<TStringList>()), FStoredValues(std::make_unique<TStoredValues>(this))
{
}

TPDRStorage::~TPDRStorage() = default;

const TPropertyTable* TPDRStorage::PropertyTable() const
{
    using S = TPDRStorage;
    static const TPropertyTable Table = TPropertyTable::Of<S>("TPDRStorage", TFormPlacement::PropertyTable())
        .Strings("StoredProps", &S::StoredProps, &S::SetStoredProps)
        .Collection("StoredValues", &S::StoredValues, &S::SetStoredValues)
        .Build();
    return &Table;
}

// While loading, unresolved entries are kept so that Loaded can resolve them; at run time they are
// dropped at once.
void TPDRStorage::SetStoredProps(const TStrings* Value)
{
    if (Value == FStoredProps.get())
        return;
    FStoredProps->Assign(Value);
    ResolveStoredProps(!Loading());
}

void TPDRStorage::SetStoredValues(const TStoredValues* Value)
{
    if (Value != FStoredValues.get())
        FStoredValues->Assign(Value);
}

// Resolves the entries again once loading is done, now dropping any whose component is missing.
void TPDRStorage::Loaded()
{
    TFormPlacement::Loaded();
    ResolveStoredProps(true);
}

// Walks backward so that Delete does not shift entries not yet visited. Each resolved component is
// attached as the entry's object and registered for free notification, so Notification can drop
// the entry when that component goes away.
void TPDRStorage::ResolveStoredProps(bool DropUnresolved)
{
    TComponent* form = Owner();
    for (int i = FStoredProps->Count() - 1; i >= 0; --i) {
        std::string comp, prop;
        TComponent* c = nullptr;
        if (SplitStoredItem(FStoredProps->Get(i), comp, prop) && form && !form->Destroying())
            c = form->FindComponent(comp);
        if (c) {
            FStoredProps->PutObject(i, c);
            FreeNotification(c);
        } else if (DropUnresolved) {
            FStoredProps->Delete(i);
        }
    }
}

// Drops every entry whose object is the component being removed, walking backward for the same
// index reason.
void TPDRStorage::Notification(TComponent* AComponent, TOperation Operation)
{
    TFormPlacement::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent || !FStoredProps)
        return;
    for (int i = FStoredProps->Count() - 1; i >= 0; --i)
        if (FStoredProps->GetObject(i) == AComponent)
            FStoredProps->Delete(i);
}

// Erasing and deleting go straight to the open file, while written strings pass through
// WriteSectionString, which reuses that same file.
void TPDRStorage::WriteStoredProps()
{
    TOpenScope scope(*this, true);
    TPropsStorage props;
    props.Section = SectionName();
    props.OnWriteString = [this](const std::string& Section, const std::string& Key, const std::string& Value) {
        WriteSectionString(Section, Key, Value);
    };
    props.OnEraseSection = [this](const std::string& Section) {
        if (TSettingsFile* ini = IniFile())
            ini->EraseSection(Section);
    };
    props.OnDeleteValue = [this](const std::string& Section, const std::string& Key) {
        if (TSettingsFile* ini = IniFile())
            ini->DeleteValue(Section, Key);
    };
    props.SaveComponentProps(Owner(), *FStoredProps);
    scope.Close();
}

// Reads go through ReadSectionString into the file opened here. The value count is -1 when no file
// is open.
void TPDRStorage::ReadStoredProps()
{
    TOpenScope scope(*this, false);
    TPropsStorage props;
    props.Section = SectionName();
    props.OnReadString = [this](const std::string& Section, const std::string& Key, const std::string& Default) {
        return ReadSectionString(Section, Key, Default);
    };
    props.OnValueCount = [this](const std::string& Section) {
        TSettingsFile* ini = IniFile();
        return ini ? ini->ValueCount(Section) : -1;
    };
    props.LoadComponentProps(Owner(), *FStoredProps);
    scope.Close();
}

// The stored properties and values are written after the base placement, in the file that SaveAll
// opened.
void TPDRStorage::WritePlacement()
{
    TFormPlacement::WritePlacement();
    WriteStoredProps();
    FStoredValues->WriteAll();
}

// The base placement is read first, then the stored properties, then the stored values, all from
// the file that RestoreAll opened.
void TPDRStorage::ReadPlacement()
{
    TFormPlacement::ReadPlacement();
    SetRestored(true);
    ReadStoredProps();
    FStoredValues->ReadAll();
}

} // namespace pendrel
