// Published-property persistence: registry save and load by property kind, variant values, hex-line object files.
#include "editor/base/EasyProps.h"

#include <cstdint>
#include <filesystem>

#include "editor/base/EasyHolder.h"
#include "editor/base/EasyUtils.h"
#include "platform/Collections.h"
#include "platform/IniFiles.h"
#include "platform/ObjectText.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

std::string JoinLines(const TStrings& List)
{
    std::string s;
    for (int i = 0; i < List.Count(); ++i) {
        if (i)
            s += "\r\n";
        s += List.Get(i);
    }
    return s;
}

std::string SubKey(const std::string& Key, const std::string& Name)
{
    // An empty key or one ending in a backslash takes the name directly: "A" with "B" gives "A\B",
    // "A\" with "B" also gives "A\B".
    if (Key.empty() || Key.back() == '\\')
        return Key + Name;
    return Key + "\\" + Name;
}

void WriteVariant(TRegistryStore& Store, const std::string& Key, const std::string& Name, const TVariant& Value)
{
    switch (Value.VarType()) {
    case TVarType::varString: Store.WriteString(Key, Name, Value.AsString()); return;
    case TVarType::varBoolean:
    case TVarType::varSmallint:
    // Booleans and small integers share the DWORD path; the 64-bit value is cut to 32 bits.
    case TVarType::varInteger: Store.WriteInteger(Key, Name, static_cast<int32_t>(Value.AsInt64())); return;
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate: Store.WriteFloat(Key, Name, Value.AsDouble()); return;
    default: throw EEasyEditError("Unknown Registry Type");
    }
}

TVariant ReadVariant(TRegistryStore& Store, const std::string& Key, const std::string& Name, const TVariant& Default)
{
    switch (Store.GetDataType(Key, Name)) {
    case TRegDataType::rdString: return TVariant(*Store.ReadString(Key, Name));
    case TRegDataType::rdInteger: return TVariant(static_cast<int>(*Store.ReadInteger(Key, Name)));
    case TRegDataType::rdFloat: return TVariant(*Store.ReadFloat(Key, Name));
    // Binary and missing values, and any other type, fall back to Default.
    default: return Default;
    }
}

// The ordinal held by a stored value, when it has one: a DWORD (unsigned for properties
// without negative values) or a text that is a number.
bool StoredOrdinal(TRegistryStore& Store, const std::string& Key, const TPropInfo& P, int64_t& Value)
{
    switch (Store.GetDataType(Key, P.Name)) {
    case TRegDataType::rdInteger: {
        int32_t v = *Store.ReadInteger(Key, P.Name);
        // The DWORD bits are read back according to the property's range: 0xFFFFFFFF becomes -1
        // for an integer whose MinValue is negative, and 4294967295 for a set whose MinValue is 0.
        Value = P.MinValue >= 0 ? static_cast<int64_t>(static_cast<uint32_t>(v)) : v;
        return true;
    }
    case TRegDataType::rdString: {
        int v = 0;
        if (!TryStrToInt(Trim(*Store.ReadString(Key, P.Name)), v))
            return false;
        Value = v;
        return true;
    }
    default: return false;
    }
}

// Caps how deep nested object properties are followed, so a chain of subobjects that leads back to
// itself cannot recurse without end.
constexpr int MaxDepth = 32;

} // namespace

void TEasyPropsReaderWriter::SaveProps(const TPersistent& Obj, int Depth)
{
    const TPropertyTable* table = Obj.PropertyTable();
    // The key is made before the depth check, so an object past MaxDepth still leaves an empty
    // key.
    FStore.CreateKey(FKey);
    if (!table || Depth > MaxDepth)
        return;
    for (const TPropInfo& p : *table) {
        if (!p.IsStored(Obj))
            continue;
        switch (p.Kind) {
        case TPropKind::pkInteger:
        case TPropKind::pkChar:
        case TPropKind::pkEnumeration:
        case TPropKind::pkSet:
            if (p.Writable())
                FStore.WriteInteger(FKey, p.Name, static_cast<int32_t>(static_cast<uint32_t>(p.GetOrd(Obj))));
            break;
        case TPropKind::pkInt64:
            if (p.Writable())
                FStore.WriteString(FKey, p.Name, IntToStr(p.GetOrd(Obj)));
            break;
        case TPropKind::pkFloat:
            if (p.Writable())
                FStore.WriteFloat(FKey, p.Name, p.GetFloat(Obj));
            break;
        case TPropKind::pkString:
            if (p.Writable())
                FStore.WriteString(FKey, p.Name, p.GetStr(Obj));
            break;
        case TPropKind::pkVariant:
            if (p.Writable())
                WriteVariant(FStore, FKey, p.Name, p.GetVariant(Obj));
            break;
        // Component references are skipped on both save and load.
        case TPropKind::pkComponent: break;
        default: {
            TPersistent* sub = p.GetObject(Obj);
            if (!sub)
                break;
            if (auto* list = dynamic_cast<TStrings*>(sub)) {
                // A string list is one string value, its lines joined by CR LF.
                FStore.WriteString(FKey, p.Name, JoinLines(*list));
            } else if (dynamic_cast<TCollection*>(sub)) {
                TMemoryStream ms;
                // A collection is written as object text into a binary value.
                ObjectToStream(ms, *sub);
                FStore.WriteBinary(FKey, p.Name, ms.DataString());
            } else {
                // Any other object gets its own subkey, one level deeper.
                TEasyPropsReaderWriter(FStore, SubKey(FKey, p.Name)).SaveProps(*sub, Depth + 1);
            }
        }
        }
    }
}

void TEasyPropsReaderWriter::LoadProps(TPersistent& Obj, int Depth)
{
    const TPropertyTable* table = Obj.PropertyTable();
    // A missing key leaves Obj unchanged, which is what loading before the first save gives.
    if (!table || Depth > MaxDepth || !FStore.KeyExists(FKey))
        return;
    for (const TPropInfo& p : *table) {
        // Object kinds skip the value check because a nested object is kept as a subkey, not as a
        // value; string lists and collections test their own values below.
        if (!p.IsStored(Obj) || (!p.IsObject() && !FStore.ValueExists(FKey, p.Name)))
            continue;
        // A value that does not fit is skipped: one stale setting must not stop the rest.
        try {
            switch (p.Kind) {
            case TPropKind::pkInteger:
            case TPropKind::pkChar:
            case TPropKind::pkEnumeration:
            case TPropKind::pkSet: {
                int64_t v = 0;
                // Both the stored kind and InRange must pass, so an ordinal outside the property's
                // range leaves it as it was.
                if (p.Writable() && StoredOrdinal(FStore, FKey, p, v) && p.InRange(v))
                    p.SetOrd(Obj, v);
                break;
            }
            case TPropKind::pkInt64: {
                int64_t v = 0;
                if (!p.Writable())
                    break;
                // Decimal text, the form SaveProps writes, is tried first; a DWORD is accepted as
                // a fallback.
                if (auto s = FStore.ReadString(FKey, p.Name); s && TryStrToInt64(Trim(*s), v))
                    p.SetOrd(Obj, v);
                else if (auto i = FStore.ReadInteger(FKey, p.Name))
                    p.SetOrd(Obj, *i);
                break;
            }
            case TPropKind::pkFloat: {
                if (!p.Writable())
                    break;
                double d = 0;
                // Float, then DWORD, then numeric text, so a value stored under another kind still
                // loads when it holds a number.
                if (auto f = FStore.ReadFloat(FKey, p.Name))
                    p.SetFloat(Obj, *f);
                else if (auto i = FStore.ReadInteger(FKey, p.Name))
                    p.SetFloat(Obj, *i);
                else if (auto s = FStore.ReadString(FKey, p.Name); s && TryStrToFloat(Trim(*s), d))
                    p.SetFloat(Obj, d);
                break;
            }
            case TPropKind::pkString:
                if (auto s = FStore.ReadString(FKey, p.Name); s && p.Writable())
                    p.SetStr(Obj, *s);
                break;
            case TPropKind::pkVariant: {
                TVariant v = ReadVariant(FStore, FKey, p.Name, TVariant());
                // ReadVariant returns an empty variant for missing or binary values, and that
                // leaves the property alone.
                if (!v.IsEmpty() && p.Writable())
                    p.SetVariant(Obj, v);
                break;
            }
            case TPropKind::pkComponent: break;
            default: {
                TPersistent* sub = p.GetObject(Obj);
                if (!sub)
                    break;
                if (auto* list = dynamic_cast<TStrings*>(sub)) {
                    if (auto s = FStore.ReadString(FKey, p.Name)) {
                        // The update scope spans the clear and the adds, so the list is refilled
                        // in one update.
                        TStringsUpdate update(*list);
                        list->Clear();
                        for (auto& line : SplitLines(*s))
                            list->Add(line);
                    }
                } else if (auto* coll = dynamic_cast<TCollection*>(sub)) {
                    if (auto bytes = FStore.ReadBinary(FKey, p.Name)) {
                        // Read into a fresh collection; the items change only when all of it read.
                        TCollection fresh(coll->Factory());
                        TMemoryStream ms;
                        ms.WriteString(*bytes);
                        ms.SetPosition(0);
                        // A parse error here leaves coll untouched, because the exchange is never
                        // reached.
                        ObjectFromStream(ms, fresh);
                        TCollectionUpdate update(*coll);
                        coll->ExchangeItems(fresh);
                    }
                } else {
                    TEasyPropsReaderWriter(FStore, SubKey(FKey, p.Name)).LoadProps(*sub, Depth + 1);
                }
            }
            }
        } catch (const Exception&) {
            // Kept as it was.
        }
    }
}

void SaveProperties(const TPersistent& Obj, const std::string& Key)
{
    TRegistryStore& store = CurrentUserStore();
    {
        // Every write of the pass happens inside one batch, which closes at the end of this scope.
        TRegistryStore::TBatch batch(store);
        TEasyPropsReaderWriter(store, Key).SaveProps(Obj);
    }
    if (!store.InBatch() && store.HasPendingChanges())
        store.Flush();  // reports a save that failed when the batch closed
}

void LoadProperties(TPersistent& Obj, const std::string& Key)
{
    TEasyPropsReaderWriter(CurrentUserStore(), Key).LoadProps(Obj);
}

std::unique_ptr<TMemoryStream> ReadBinaryStream(const std::string& Key, const std::string& Name)
{
    auto bytes = CurrentUserStore().ReadBinary(Key, Name);
    if (!bytes)
        return nullptr;
    auto ms = std::make_unique<TMemoryStream>();
    ms->WriteString(*bytes);
    ms->SetPosition(0);
    return ms;
}

void WriteBinaryStream(const std::string& Key, const std::string& Name, TStream& Stream)
{
    Stream.SetPosition(0);
    CurrentUserStore().WriteBinary(Key, Name, Stream.ReadRest());
}

TVariant ReadVariantValue(const std::string& Key, const std::string& Name, const TVariant& Default)
{
    return ReadVariant(CurrentUserStore(), Key, Name, Default);
}

void WriteVariantValue(const std::string& Key, const std::string& Name, const TVariant& Value)
{
    WriteVariant(CurrentUserStore(), Key, Name, Value);
}

// ---- TEasyIniFile ----------------------------------------------------------------

TEasyIniFile::TEasyIniFile(std::string FileName) : FFileName(std::move(FileName))
{
    std::error_code ec;
    if (FFileName.empty() || !std::filesystem::exists(FFileName, ec))
        return;
    // A missing file or an empty name starts with no lines; a file name that is empty keeps every
    // change in memory only.
    for (auto& line : SplitLines(LoadFileBytes(FFileName)))
        FLines.Add(line);
}

int TEasyIniFile::IndexOfName(std::string_view Name) const
{
    for (int i = 0; i < FLines.Count(); ++i) {
        std::string line = FLines.Get(i);
        size_t eq = line.find('=');
        // Only the text before the first "=" is compared; lines without "=" never match.
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), Name))
            return i;
    }
    return -1;
}

std::string TEasyIniFile::ReadString(std::string_view Name, std::string_view Default) const
{
    int i = IndexOfName(Name);
    if (i < 0)
        return std::string(Default);
    std::string line = FLines.Get(i);
    // Everything after the first "=" is the value, so a value may itself contain "=".
    return line.substr(line.find('=') + 1);
}

void TEasyIniFile::WriteString(std::string_view Name, std::string_view Value)
{
    std::string line = std::string(Name) + "=" + std::string(Value);
    // Line breaks become blanks so each setting stays on one line: Name "A" with Value "x\ny"
    // gives "A=x y".
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    int i = IndexOfName(Name);
    if (i >= 0) {
        std::string cur = FLines.Get(i);
        // The compare uses the value after the blanks have replaced the line breaks, so writing
        // the same text again saves nothing.
        if (cur.substr(cur.find('=') + 1) == line.substr(Name.size() + 1))
            return;  // same value: the file keeps its bytes
        FLines.Put(i, line);
    } else {
        FLines.Add(line);
    }
    if (FFileName.empty())
        return;
    std::string text;
    for (int k = 0; k < FLines.Count(); ++k)
        text += FLines.Get(k) + "\r\n";
    SafeSaveFile(FFileName, text);
}

void SaveObjectToIniFile(const TPersistent& Obj, const std::string& FileName, const std::string& Name)
{
    TMemoryStream ms;
    ObjectToStream(ms, Obj);
    TEasyIniFile ini(FileName);
    // The object text is stored as hex, keeping it on one line.
    ini.WriteString(Name, StrToHex(ms.DataString()));
}

void LoadObjectFromIniFile(TPersistent& Obj, const std::string& FileName, const std::string& Name)
{
    TEasyIniFile ini(FileName);
    std::string bytes = HexToStr(ini.ReadString(Name, ""));
    // A missing value reads as the empty default, and the object is left as it was.
    if (bytes.empty())
        return;
    TMemoryStream ms;
    ms.WriteString(bytes);
    ms.SetPosition(0);
    ObjectFromStream(ms, Obj);
}

} // namespace pendrel
