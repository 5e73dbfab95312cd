// Registry store: a typed, hierarchical key/value store kept in one text file per root.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel {

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary, rdFloat };

// Keys are paths of names separated by "\" (a leading or trailing "\" and empty names
// are ignored), compared without case; value names likewise. The root's file is
// $XDG_CONFIG_HOME/pendrel-editor/<root>.txt (default ~/.config), UTF-8:
//
//   [Software\Pendrel Software\Pendrel Editor\EditorSettings]
//   "TabSize"=dword:00000008
//   "Font"=sz:"Courier New"
//   "Blob"=hex:01,FF
//   "Zoom"=float:1.25
//
// sz texts escape \" \\ and every control byte as \xHH; key paths write control bytes
// and "%" as %HH. Lines that do not parse are skipped (the rest loads), a repeated
// value keeps the first, and the first save after such a file keeps it as ".bak".
//
// Writes apply at once in memory and are flushed at once, or when the outermost
// TBatch closes. A flush locks the file, re-reads it, re-applies this object's pending
// changes and saves through the safe save, so two writers keep each other's values.
// Reads re-read the file when another writer changed it.
class TRegistryStore {
public:
    explicit TRegistryStore(std::string RootName = "HKEY_CURRENT_USER");
    ~TRegistryStore();
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;

    // The file of a root ("HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"...); other names raise EConvertError.
    static std::string StoreFileName(const std::string& RootName);
    const std::string& RootName() const { return FRootName; }
    const std::string& FileName() const { return FFileName; }

    bool KeyExists(std::string_view Key);
    // Creates the key and its parents.
    void CreateKey(std::string_view Key);
    // Deletes the key with its values and its whole subtree; false when it did not exist.
    bool DeleteKey(std::string_view Key);
    // Names of the direct subkeys, and of the values, as first typed.
    std::vector<std::string> GetKeyNames(std::string_view Key);
    std::vector<std::string> GetValueNames(std::string_view Key);

    bool ValueExists(std::string_view Key, std::string_view Name);
    TRegDataType GetDataType(std::string_view Key, std::string_view Name);
    bool DeleteValue(std::string_view Key, std::string_view Name);

    // A missing value, or one of another kind, reads as absent.
    std::optional<std::string> ReadString(std::string_view Key, std::string_view Name);
    std::optional<int32_t> ReadInteger(std::string_view Key, std::string_view Name);
    std::optional<std::string> ReadBinary(std::string_view Key, std::string_view Name);
    std::optional<double> ReadFloat(std::string_view Key, std::string_view Name);

    // Writing creates the key when missing.
    void WriteString(std::string_view Key, std::string_view Name, std::string_view Value);
    void WriteInteger(std::string_view Key, std::string_view Name, int32_t Value);
    void WriteBinary(std::string_view Key, std::string_view Name, std::string_view Bytes);
    void WriteFloat(std::string_view Key, std::string_view Name, double Value);

    // Saves the pending changes now; raises the safe save's EFCreateError when the file
    // can't be written (the changes stay pending for the next flush).
    void Flush();
    bool HasPendingChanges() const { return !FPending.empty(); }
    bool InBatch() const { return FBatchCount > 0; }

    // Collects writes until the outermost batch closes, then flushes once. A failed
    // flush at the close is not raised; the changes stay pending.
    class TBatch {
    public:
        explicit TBatch(TRegistryStore& Store);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TRegistryStore& FStore;
    };

    struct TValue {
        std::string Name;  // as first typed
        TRegDataType Type = TRegDataType::rdUnknown;
        std::string Data;  // text or bytes
        int32_t Int = 0;
        double Float = 0;
    };
    struct TKey {
        std::string Path;                    // as first typed
        std::map<std::string, TValue> Values;  // by upper-case name
    };
    using TTree = std::map<std::string, TKey>;  // by upper-case path; "" is the root

    // Parses the text of a store file into Tree; returns false when any line was skipped.
    static bool ParseStore(std::string_view Text, TTree& Tree);
    static std::string FormatStore(const TTree& Tree);

private:
    struct TOp {
        enum class TKind { CreateKey, DeleteKey, WriteValue, DeleteValue } Kind = TKind::CreateKey;
        std::string Key;
        TValue Value;  // its Name is the value name
    };
    static void ApplyOp(TTree& Tree, const TOp& Op);
    void Changed(TOp Op);
    void Refresh();
    void LoadFile();
    const TValue* FindValue(std::string_view Key, std::string_view Name);

    std::string FRootName;
    std::string FFileName;
    TTree FTree;
    std::vector<TOp> FPending;
    int FBatchCount = 0;
    // What the file was when last read: device, inode, size, modification time.
    struct TStamp {
        bool Exists = false;
        uint64_t Dev = 0, Ino = 0;
        int64_t Size = 0, MTimeNs = 0;
        friend bool operator==(const TStamp&, const TStamp&) = default;
    } FStamp;
    static TStamp StampOf(const std::string& FileName);
};

// The one store of HKEY_CURRENT_USER for the whole program, made on first use.
TRegistryStore& CurrentUserStore();
// Drops the shared store; the next use reads the environment again (tests move XDG_CONFIG_HOME).
void ResetCurrentUserStore();

} // namespace pendrel
