// Objects, components, string lists and streams: the base classes the engines build on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

class TObject;
class TPersistent;
class TComponent;
class TStream;
struct TPropertyTable;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    // The class name as the program knows it ("TEasyEditSettings"); used by object text and persistence.
    virtual std::string ClassName() const { return "TObject"; }
};

// An object with published properties that can be assigned and persisted.
class TPersistent : public TObject {
public:
    std::string ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; raises EConvertError "Cannot assign a %s to a %s" when it can't.
    virtual void Assign(const TPersistent* Source);
    // The published properties of the most derived class (nullptr when it has none).
    virtual const TPropertyTable* PropertyTable() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};

enum class TOperation { opInsert, opRemove };
enum class TComponentStateElement { csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating };

// A named persistent object with an owner. The owner holds what it owns and frees it
// when it is freed; other components that refer to one hear of its removal through
// Notification.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* Owner = nullptr);
    ~TComponent() override;
    std::string ClassName() const override { return "TComponent"; }

    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& Value) { FName = Value; }
    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)).get(); }
    TComponent* FindComponent(std::string_view Name) const;

    // Takes ownership of a component made for this owner.
    template <class T>
    T* Own(std::unique_ptr<T> Component)
    {
        T* raw = Component.get();
        InsertComponent(std::unique_ptr<TComponent>(Component.release()));
        return raw;
    }
    // Gives up ownership of Component (which must be owned here).
    std::unique_ptr<TComponent> ReleaseComponent(TComponent* Component);

    // Asks Other to tell this component when it is freed.
    void FreeNotification(TComponent* Other);
    void RemoveFreeNotification(TComponent* Other);
    virtual void Notification(TComponent* AComponent, TOperation Operation) {}

    bool Loading() const { return FLoading; }
    bool Destroying() const { return FDestroying; }
    virtual void Loaded() { FLoading = false; }
    void SetLoading(bool Value) { FLoading = Value; }

private:
    void InsertComponent(std::unique_ptr<TComponent> Component);
    std::string FName;
    TComponent* FOwner = nullptr;
    std::vector<std::unique_ptr<TComponent>> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    bool FLoading = false;
    bool FDestroying = false;
};

// ---- streams -------------------------------------------------------------
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    std::string ClassName() const override { return "TStream"; }
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual void SetSize(int64_t NewSize);

    int64_t Position();
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
    int64_t Size();
    // Raise EReadError "Stream read error" / EWriteError "Stream write error" on a short transfer.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    void WriteString(std::string_view S) { WriteBuffer(S.data(), static_cast<int64_t>(S.size())); }
    // Copies Count bytes from Source (0: all of it from its start); returns the count.
    int64_t CopyFrom(TStream& Source, int64_t Count);
    // The rest of the stream from the current position.
    std::string ReadRest();
};

class TMemoryStream : public TStream {
public:
    std::string ClassName() const override { return "TMemoryStream"; }
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    void Clear();
    const char* Memory() const { return FData.data(); }
    char* Memory() { return FData.data(); }
    const std::string& DataString() const { return FData; }
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToStream(TStream& Stream);
    void SaveToFile(const std::string& FileName);

private:
    std::string FData;
    int64_t FPosition = 0;
};

// File modes as the class library numbers them; share-deny bits are accepted and ignored.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

class TFileStream : public TStream {
public:
    // Raises EFOpenError "Cannot open file "%s". <reason>" or EFCreateError "Cannot create file "%s". <reason>".
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    std::string ClassName() const override { return "TFileStream"; }
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    const std::string& FileName() const { return FFileName; }

protected:
    TFileStream() = default;
    std::string FFileName;
    int FHandle = -1;
};

// The one way to save a user's file or our own settings: writes a temporary file
// beside the target; Commit() syncs it, gives it the target's permissions and renames
// it over the target. Freed without Commit(), it deletes the temporary and the target
// stays as it was. A target that can't be written is refused at construction with
// EFCreateError "Cannot create file "%s": <reason>".
class TSafeFileStream : public TFileStream {
public:
    // Private: the file is readable by its owner only (0600), a new one and an existing one alike.
    explicit TSafeFileStream(const std::string& FileName, bool Private = false);
    ~TSafeFileStream() override;
    std::string ClassName() const override { return "TSafeFileStream"; }
    void Commit();
    const std::string& TempName() const { return FTempName; }

private:
    std::string FTarget;   // the file written in the end (a symlink resolved)
    std::string FTempName;
    bool FCommitted = false;
    bool FPrivate = false;
};

// Writes Bytes to FileName through TSafeFileStream.
void SafeSaveFile(const std::string& FileName, std::string_view Bytes, bool Private = false);
// Lets Writer fill a TSafeFileStream for FileName and commits it; an exception from
// Writer (or the commit) leaves the target as it was and the temporary removed.
void SafeSaveWith(const std::string& FileName, const std::function<void(TStream& Stream)>& Writer);
// Reads a whole file; raises EFOpenError.
std::string LoadFileBytes(const std::string& FileName);

// ---- string lists --------------------------------------------------------
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A list of texts with an object each. Changing operations call the change events;
// BeginUpdate/EndUpdate bracket a batch (use TStringsUpdate to close it safely).
class TStrings : public TPersistent {
public:
    std::string ClassName() const override { return "TStrings"; }

    virtual int GetCount() const = 0;
    virtual std::string Get(int Index) const = 0;
    virtual void Put(int Index, const std::string& S);
    virtual TObject* GetObject(int Index) const { return nullptr; }
    virtual void PutObject(int Index, TObject* AObject) {}
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual int IndexOf(const std::string& S) const;
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int NewCapacity) {}
    void Move(int CurIndex, int NewIndex);
    void AddStrings(const TStrings& Strings);
    void Assign(const TPersistent* Source) override;
    bool Equals(const TStrings& Other) const;

    int Count() const { return GetCount(); }
    std::string operator[](int Index) const { return Get(Index); }

    // Names and values ("name=value" lines).
    char NameValueSeparator = '=';
    std::string Names(int Index) const;
    std::string ValueFromIndex(int Index) const;
    std::string Values(const std::string& Name) const;
    void SetValue(const std::string& Name, const std::string& Value);
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(const TObject* AObject) const;

    // Lines joined by CR LF after each line; setting splits at CR, LF or CR LF.
    virtual std::string GetText() const;
    virtual void SetText(std::string_view Text);
    // Comma text: items quoted when they hold blanks, commas or quotes.
    std::string GetCommaText() const;
    void SetCommaText(std::string_view Text);
    char Delimiter = ',';
    char QuoteChar = '"';
    std::string GetDelimitedText() const;
    void SetDelimitedText(std::string_view Text);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    virtual void LoadFromStream(TStream& Stream);
    virtual void SaveToStream(TStream& Stream) const;
    void LoadFromFile(const std::string& FileName);
    // Saved through the safe save.
    void SaveToFile(const std::string& FileName) const;

protected:
    // Called with True when the outermost update begins and False when it ends.
    virtual void SetUpdateState(bool Updating) {}
    // Lets a list compare texts its own way (case, locale).
    virtual int CompareStrings(const std::string& A, const std::string& B) const;

private:
    int FUpdateCount = 0;
};

// Closes a BeginUpdate on every path out of a scope.
using TStringsUpdate = TUpdateGuard<TStrings>;

class TStringList;
using TStringListSortCompare = std::function<int(const TStringList& List, int Index1, int Index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    ~TStringList() override;
    std::string ClassName() const override { return "TStringList"; }

    int GetCount() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    int IndexOf(const std::string& S) const override;
    int GetCapacity() const override { return static_cast<int>(FItems.capacity()); }
    void SetCapacity(int NewCapacity) override;

    // Binary search of a sorted list; Index is the position found or the insertion point.
    virtual bool Find(const std::string& S, int& Index) const;
    virtual void Sort();
    void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    // Raises EStringListError "String list does not allow duplicates" when adding a duplicate under dupError.
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& A, const std::string& B) const override;
    virtual void Changed();
    virtual void Changing();
    // Quicksort of the entries L..R whose pivot follows the exchanges.
    void QuickSort(int L, int R, const TStringListSortCompare& Compare);

    struct TStringItem {
        std::string Text;
        TObject* Object = nullptr;
    };
    std::vector<TStringItem> FItems;

private:
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    bool FSorted = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

} // namespace pendrel
