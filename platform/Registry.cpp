// Registry store: parsing and writing the store file, key and value operations, locked flushes.
#include "platform/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/Classes.h"
#include "platform/Cp1252.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Upper-case digits, used for every hex escape, dword and binary value the file shows.
const char* const HexDigits = "0123456789ABCDEF";

// Encodes one code point as UTF-8, e.g. 0xE9 as C3 A9 and 0x20AC as E2 82 AC.
void AppendUtf8(std::string& Out, char32_t C)
{
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// One strictly formed UTF-8 sequence at S[I]; false for anything else.
bool DecodeUtf8(std::string_view S, size_t& I, char32_t& C)
{
    auto b0 = static_cast<unsigned char>(S[I]);
    if (b0 < 0x80) {
        C = b0;
        ++I;
        return true;
    }
    int n;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 1, C = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 2, C = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 3, C = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // All n continuation bytes must lie inside S, so a sequence cut off at the end fails.
    if (I + static_cast<size_t>(n) >= S.size())
        return false;
    for (int k = 1; k <= n; ++k) {
        auto b = static_cast<unsigned char>(S[I + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return false;
        C = (C << 6) | (b & 0x3F);
    }
    if (C < min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
        return false;
    I += static_cast<size_t>(n) + 1;
    return true;
}

// Bytes that the file shows as escapes: control bytes and the five unassigned ones.
bool NeedsEscape(unsigned char B)
{
    return B < 0x20 || B == 0x7F || B == 0x81 || B == 0x8D || B == 0x8F || B == 0x90 || B == 0x9D;
}

// Store strings are Cp1252 bytes, shown in the file as UTF-8 text. Quote and backslash get a
// backslash in front, and escape bytes become \xHH, so a tab is written as \x09.
std::string QuoteText(std::string_view S)
{
    std::string out = "\"";
    for (char ch : S) {
        auto b = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (NeedsEscape(b)) {
            out += "\\x";
            out += HexDigits[b >> 4];
            out += HexDigits[b & 15];
        } else {
            AppendUtf8(out, Cp1252ToUnicode(b));
        }
    }
    return out + "\"";
}

// A quoted text at S[I] (I at the opening quote); I ends after the closing quote.
bool UnquoteText(std::string_view S, size_t& I, std::string& Out)
{
    if (I >= S.size() || S[I] != '"')
        return false;
    ++I;
    while (I < S.size()) {
        char c = S[I];
        if (c == '"') {
            ++I;
            return true;
        }
        if (c == '\\') {
            if (I + 1 >= S.size())
                return false;
            char e = S[I + 1];
            if (e == '"' || e == '\\') {
                Out += e;
                I += 2;
            } else if (e == 'x') {
                // Exactly two hex digits must follow; \x4A reads back as the single byte 0x4A.
                if (I + 3 >= S.size())
                    return false;
                int h = HexDigitValue(S[I + 2]), l = HexDigitValue(S[I + 3]);
                if (h < 0 || l < 0)
                    return false;
                Out += static_cast<char>(h * 16 + l);
                I += 4;
            } else if (e == 'r' || e == 'n' || e == 't') {
                Out += e == 'r' ? '\r' : e == 'n' ? '\n' : '\t';
                I += 2;
            } else {
                return false;
            }
            continue;
        }
        char32_t cp;
        // Raw text is decoded from UTF-8 back to a Cp1252 byte. A raw control character should
        // have been escaped, so one found here fails.
        if (!DecodeUtf8(S, I, cp) || cp < 0x20)
            return false;
        Out += static_cast<char>(UnicodeToCp1252(cp));
    }
    // Running out of text before the closing quote fails.
    return false;
}

// Key paths are written between brackets. Escape bytes and '%' become %HH, so a literal '%' is
// written as %25 and reads back unambiguously. Backslash stays as the key separator.
std::string EscapePath(std::string_view Path)
{
    std::string out;
    for (char ch : Path) {
        auto b = static_cast<unsigned char>(ch);
        if (NeedsEscape(b) || ch == '%') {
            out += '%';
            out += HexDigits[b >> 4];
            out += HexDigits[b & 15];
        } else {
            AppendUtf8(out, Cp1252ToUnicode(b));
        }
    }
    return out;
}

bool UnescapePath(std::string_view S, std::string& Out)
{
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == '%') {
            // A '%' needs two more characters after it, so "%2" at the end fails.
            if (i + 2 >= S.size())
                return false;
            int h = HexDigitValue(S[i + 1]), l = HexDigitValue(S[i + 2]);
            if (h < 0 || l < 0)
                return false;
            Out += static_cast<char>(h * 16 + l);
            i += 3;
            continue;
        }
        char32_t cp;
        if (!DecodeUtf8(S, i, cp) || cp < 0x20)
            return false;
        Out += static_cast<char>(UnicodeToCp1252(cp));
    }
    return true;
}

// Splits on backslashes and drops empty parts, so a leading, doubled or trailing backslash adds no
// part. An empty key gives no parts and stands for the root.
std::vector<std::string> SplitKey(std::string_view Key)
{
    std::vector<std::string> parts;
    size_t i = 0;
    // The bound includes the end so that the part after the last backslash is taken.
    while (i <= Key.size()) {
        size_t j = Key.find('\\', i);
        if (j == std::string_view::npos)
            j = Key.size();
        if (j > i)
            parts.emplace_back(Key.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Gives the lookup form of a key: parts rejoined with single backslashes and upper-cased, so
// "software\Foo\" and "SOFTWARE\Foo" fold alike.
std::string FoldKey(std::string_view Key)
{
    std::string path;
    for (const auto& p : SplitKey(Key)) {
        if (!path.empty())
            path += '\\';
        path += p;
    }
    return UpperCase(path);
}

// Makes the key and its parents; returns its folded path. Parents keep their first spelling.
std::string EnsureKey(TRegistryStore::TTree& Tree, std::string_view Key)
{
    std::string display, fold;
    for (const auto& part : SplitKey(Key)) {
        // Each step extends the stored spelling of the parent found so far. With "SOFTWARE"
        // present, creating "Software\Foo" makes "SOFTWARE\Foo".
        std::string candidate = display.empty() ? part : display + "\\" + part;
        fold = UpperCase(candidate);
        auto it = Tree.find(fold);
        if (it == Tree.end())
            it = Tree.emplace(fold, TRegistryStore::TKey{candidate, {}}).first;
        display = it->second.Path;
    }
    // A key with no parts is the root, kept under the empty fold.
    if (fold.empty())
        Tree.try_emplace("", TRegistryStore::TKey{});
    return fold;
}

std::string FormatFloat(double V)
{
    char buf[64];
    // to_chars without a format gives the shortest text that reads back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

bool ParseValueLine(std::string_view Line, TRegistryStore::TValue& V)
{
    // A value line is a quoted name, then '=' with no space, then kind:data, e.g.
    // "Size"=dword:0000002A.
    size_t i = 0;
    if (!UnquoteText(Line, i, V.Name))
        return false;
    if (i >= Line.size() || Line[i] != '=')
        return false;
    std::string_view rest = Line.substr(i + 1);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view kind = rest.substr(0, colon), data = rest.substr(colon + 1);
    if (kind == "sz") {
        size_t k = 0;
        // The quoted text must end the line; any trailing characters fail.
        if (!UnquoteText(data, k, V.Data) || k != data.size())
            return false;
        V.Type = TRegDataType::rdString;
    } else if (kind == "dword") {
        uint32_t u = 0;
        // Takes one to eight hex digits, read unsigned and then stored as 32-bit signed, so
        // FFFFFFFF reads as -1.
        if (data.empty() || data.size() > 8)
            return false;
        auto r = std::from_chars(data.data(), data.data() + data.size(), u, 16);
        if (r.ec != std::errc() || r.ptr != data.data() + data.size())
            return false;
        V.Int = static_cast<int32_t>(u);
        V.Type = TRegDataType::rdInteger;
    } else if (kind == "hex") {
        size_t k = 0;
        // Pairs are separated by single commas; a trailing comma or an odd digit fails. Empty data
        // gives an empty binary value.
        while (k < data.size()) {
            if (k + 2 > data.size())
                return false;
            int h = HexDigitValue(data[k]), l = HexDigitValue(data[k + 1]);
            if (h < 0 || l < 0)
                return false;
            V.Data += static_cast<char>(h * 16 + l);
            k += 2;
            if (k < data.size()) {
                if (data[k] != ',' || k + 1 == data.size())
                    return false;
                ++k;
            }
        }
        V.Type = TRegDataType::rdBinary;
    } else if (kind == "float") {
        if (data.empty())
            return false;
        // from_chars must consume the whole data, so "1.5x" fails.
        auto r = std::from_chars(data.data(), data.data() + data.size(), V.Float);
        if (r.ec != std::errc() || r.ptr != data.data() + data.size())
            return false;
        V.Type = TRegDataType::rdFloat;
    } else {
        return false;
    }
    return true;
}

std::string ConfigHome()
{
    // Only absolute settings count. A relative XDG_CONFIG_HOME or HOME is passed over for the next
    // source: HOME, then the password database, then /tmp.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return std::string(pw->pw_dir) + "/.config";
    return "/tmp";
}

// Holds an exclusive lock on the store's lock file while a flush re-reads and saves.
class TFileLock {
public:
    // Opens or creates a separate lock file with owner-only access. The flock wait is retried
    // whenever a signal interrupts it.
    explicit TFileLock(const std::string& FileName)
    {
        FFd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TFileLock()
    {
        if (FFd >= 0)
            ::close(FFd);  // closing drops the lock
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FFd = -1;
};

} // namespace

// Reads store text into Tree. Lines it cannot understand are skipped and make the result false,
// which Flush uses to decide on keeping a backup.
bool TRegistryStore::ParseStore(std::string_view Text, TTree& Tree)
{
    bool clean = true;
    // A UTF-8 byte order mark at the start is skipped.
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
    TKey* current = nullptr;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t eol = Text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = Text.size();
        std::string_view line = Text.substr(pos, eol - pos);
        pos = eol + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Blank lines and lines starting with ';' or '#' are skipped without marking the text
        // unclean.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            std::string path;
            // A malformed header clears current, so the values up to the next good header are
            // dropped too, each marking the text unclean.
            current = nullptr;
            if (line.back() != ']' || line.size() < 2 || !UnescapePath(line.substr(1, line.size() - 2), path)) {
                clean = false;
                continue;
            }
            // A header creates its key and any missing parents.
            current = &Tree[EnsureKey(Tree, path)];
            continue;
        }
        TValue v;
        // Values before any header have no key and are dropped.
        if (!current || line[0] != '"' || !ParseValueLine(line, v)) {
            clean = false;
            continue;
        }
        // Value names match case-insensitively, so "Size" and "SIZE" are the same value.
        std::string fold = UpperCase(v.Name);
        if (current->Values.count(fold)) {
            clean = false;  // a repeated value keeps the first
            continue;
        }
        current->Values.emplace(std::move(fold), std::move(v));
    }
    // The root exists anyway; it is an entry only while it holds values.
    if (auto root = Tree.find(""); root != Tree.end() && root->second.Values.empty())
        Tree.erase(root);
    return clean;
}

// Writes each key as [path] followed by one line per value, with a blank line between keys. A root
// with no values is left out.
std::string TRegistryStore::FormatStore(const TTree& Tree)
{
    std::string out;
    for (const auto& [fold, key] : Tree) {
        if (fold.empty() && key.Values.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += "[" + EscapePath(key.Path) + "]\n";
        for (const auto& [vf, v] : key.Values) {
            out += QuoteText(v.Name) + "=";
            switch (v.Type) {
            case TRegDataType::rdString: out += "sz:" + QuoteText(v.Data); break;
            case TRegDataType::rdInteger: {
                auto u = static_cast<uint32_t>(v.Int);
                out += "dword:";
                // Always eight digits: 42 becomes 0000002A and -1 becomes FFFFFFFF.
                for (int shift = 28; shift >= 0; shift -= 4)
                    out += HexDigits[(u >> shift) & 15];
                break;
            }
            case TRegDataType::rdBinary:
                out += "hex:";
                // Bytes are written as two-digit hex joined by commas, e.g. hex:0A,FF.
                for (size_t i = 0; i < v.Data.size(); ++i) {
                    auto b = static_cast<unsigned char>(v.Data[i]);
                    if (i)
                        out += ',';
                    out += HexDigits[b >> 4];
                    out += HexDigits[b & 15];
                }
                break;
            case TRegDataType::rdFloat: out += "float:" + FormatFloat(v.Float); break;
            default: break;
            }
            out += '\n';
        }
    }
    return out;
}

std::string TRegistryStore::StoreFileName(const std::string& RootName)
{
    // Only letters, digits and underscore are allowed, so a root name cannot point outside the
    // store folder. "HKEY_CURRENT_USER" maps to HKEY_CURRENT_USER.txt in pendrel-editor under the
    // config home.
    if (RootName.empty())
        throw EConvertError("Invalid registry root \"\"");
    for (char c : RootName)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            throw EConvertError("Invalid registry root \"" + RootName + "\"");
    return ConfigHome() + "/pendrel-editor/" + RootName + ".txt";
}

TRegistryStore::TRegistryStore(std::string RootName) : FRootName(std::move(RootName))
{
    FFileName = StoreFileName(FRootName);
    // The store is read at once; a missing file gives an empty tree.
    LoadFile();
}

TRegistryStore::~TRegistryStore() = default;

// A file version is identified by device, inode, size and modification time in nanoseconds. A file
// that cannot be stat'ed gives a default stamp with Exists false.
TRegistryStore::TStamp TRegistryStore::StampOf(const std::string& FileName)
{
    TStamp s;
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0)
        return s;
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

void TRegistryStore::LoadFile()
{
    FStamp = StampOf(FFileName);
    FTree.clear();
    if (FStamp.Exists) {
        try {
            // The parse result is ignored here; whatever could be read is used.
            ParseStore(LoadFileBytes(FFileName), FTree);
        } catch (const Exception&) {
            // An unreadable store reads as empty; a flush reports the problem.
        }
    }
    // Unflushed changes from an open batch are replayed on the fresh tree, so a reload never hides
    // them.
    for (const TOp& op : FPending)
        ApplyOp(FTree, op);
}

void TRegistryStore::Refresh()
{
    // Re-reads only when the file's stamp differs from the last load or flush, e.g. after another
    // process saved it.
    if (!(StampOf(FFileName) == FStamp))
        LoadFile();
}

// Applies one change to Tree. It runs on the live tree when the change is made, and again on every
// freshly read tree while the change is pending.
void TRegistryStore::ApplyOp(TTree& Tree, const TOp& Op)
{
    switch (Op.Kind) {
    case TOp::TKind::CreateKey: EnsureKey(Tree, Op.Key); break;
    case TOp::TKind::DeleteKey: {
        std::string fold = FoldKey(Op.Key);
        // The root cannot be deleted.
        if (fold.empty())
            break;
        // Matching the key itself or its path plus a backslash removes "A" and "A\B" but not "AB".
        std::string below = fold + "\\";
        for (auto it = Tree.begin(); it != Tree.end();) {
            if (it->first == fold || it->first.compare(0, below.size(), below) == 0)
                it = Tree.erase(it);
            else
                ++it;
        }
        break;
    }
    case TOp::TKind::WriteValue: {
        TKey& key = Tree[EnsureKey(Tree, Op.Key)];
        std::string vf = UpperCase(Op.Value.Name);
        auto it = key.Values.find(vf);
        if (it == key.Values.end()) {
            key.Values.emplace(vf, Op.Value);
        } else {
            // A rewrite takes the new type and data but keeps the stored spelling of the name.
            std::string name = it->second.Name;  // keeps the first spelling
            it->second = Op.Value;
            it->second.Name = name;
        }
        break;
    }
    case TOp::TKind::DeleteValue: {
        auto it = Tree.find(FoldKey(Op.Key));
        if (it != Tree.end())
            it->second.Values.erase(UpperCase(Op.Value.Name));
        break;
    }
    }
}

void TRegistryStore::Changed(TOp Op)
{
    // The change shows in the tree at once and is queued. Outside a batch it is written
    // immediately.
    ApplyOp(FTree, Op);
    FPending.push_back(std::move(Op));
    if (FBatchCount == 0)
        Flush();
}

void TRegistryStore::Flush()
{
    if (FPending.empty())
        return;
    std::error_code ec;
    // Creates the store folder first; its error code is not checked.
    std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path(), ec);
    // Under the lock, the file is re-read and the queued changes are replayed on it. Saves made by
    // other processes since our load are therefore kept, not overwritten by our older tree.
    TFileLock lock(FFileName + ".lock");
    TStamp stamp = StampOf(FFileName);
    std::string old;
    if (stamp.Exists)
        old = LoadFileBytes(FFileName);
    TTree tree;
    bool clean = ParseStore(old, tree);
    for (const TOp& op : FPending)
        ApplyOp(tree, op);
    std::string text = FormatStore(tree);
    // Writes only when the text changed or the file does not exist yet.
    if (!stamp.Exists || text != old) {
        // A store the reader could not fully understand is copied to .bak before it is rewritten.
        if (!clean && stamp.Exists)
            SafeSaveFile(FFileName + ".bak", old, true);  // what the reader skipped is kept there
        // The store may hold saved passwords: its owner alone reads it.
        SafeSaveFile(FFileName, text, true);
    }
    // Pending changes are cleared only after saving, so an exception above leaves them queued for
    // the next try.
    FTree = std::move(tree);
    FPending.clear();
    // Stamping our own save keeps the next Refresh from reloading it.
    FStamp = StampOf(FFileName);
}

TRegistryStore::TBatch::TBatch(TRegistryStore& Store) : FStore(Store)
{
    // Batches nest; the count must return to zero before a flush happens.
    ++FStore.FBatchCount;
}

TRegistryStore::TBatch::~TBatch()
{
    // Only the outermost batch flushes, and a failure here is swallowed.
    if (--FStore.FBatchCount == 0) {
        try {
            FStore.Flush();
        } catch (...) {
            // Kept pending: the next write or flush tries again.
        }
    }
}

bool TRegistryStore::KeyExists(std::string_view Key)
{
    Refresh();
    std::string fold = FoldKey(Key);
    // The root always exists.
    return fold.empty() || FTree.count(fold) != 0;
}

void TRegistryStore::CreateKey(std::string_view Key)
{
    Refresh();
    Changed(TOp{TOp::TKind::CreateKey, std::string(Key), {}});
}

bool TRegistryStore::DeleteKey(std::string_view Key)
{
    Refresh();
    std::string fold = FoldKey(Key);
    // Deleting the root or a missing key returns false and queues nothing.
    if (fold.empty() || !FTree.count(fold))
        return false;
    Changed(TOp{TOp::TKind::DeleteKey, std::string(Key), {}});
    return true;
}

std::vector<std::string> TRegistryStore::GetKeyNames(std::string_view Key)
{
    Refresh();
    std::string fold = FoldKey(Key);
    // For the root, every top-level key counts as a child.
    std::string below = fold.empty() ? std::string() : fold + "\\";
    std::vector<std::string> names;
    for (const auto& [f, key] : FTree) {
        // Keeps direct children only: under "A", "A\B" counts, but "A\B\C" and "A" itself do not.
        if (f.empty() || f.size() <= below.size() || f.compare(0, below.size(), below) != 0)
            continue;
        if (f.find('\\', below.size()) != std::string::npos)
            continue;
        size_t slash = key.Path.rfind('\\');
        // Child names come from the stored spelling, not the folded form.
        names.push_back(slash == std::string::npos ? key.Path : key.Path.substr(slash + 1));
    }
    return names;
}

std::vector<std::string> TRegistryStore::GetValueNames(std::string_view Key)
{
    Refresh();
    std::vector<std::string> names;
    auto it = FTree.find(FoldKey(Key));
    if (it != FTree.end())
        for (const auto& [f, v] : it->second.Values)
            names.push_back(v.Name);
    return names;
}

// The pointer refers into the tree and is valid only until the next call that refreshes or changes
// the store.
const TRegistryStore::TValue* TRegistryStore::FindValue(std::string_view Key, std::string_view Name)
{
    Refresh();
    auto it = FTree.find(FoldKey(Key));
    if (it == FTree.end())
        return nullptr;
    auto v = it->second.Values.find(UpperCase(Name));
    return v == it->second.Values.end() ? nullptr : &v->second;
}

bool TRegistryStore::ValueExists(std::string_view Key, std::string_view Name)
{
    return FindValue(Key, Name) != nullptr;
}

TRegDataType TRegistryStore::GetDataType(std::string_view Key, std::string_view Name)
{
    const TValue* v = FindValue(Key, Name);
    // A missing value reports rdUnknown.
    return v ? v->Type : TRegDataType::rdUnknown;
}

bool TRegistryStore::DeleteValue(std::string_view Key, std::string_view Name)
{
    // FindValue refreshes, so this check sees the file's current contents.
    if (!FindValue(Key, Name))
        return false;
    TOp op{TOp::TKind::DeleteValue, std::string(Key), {}};
    op.Value.Name = std::string(Name);
    Changed(std::move(op));
    return true;
}

std::optional<std::string> TRegistryStore::ReadString(std::string_view Key, std::string_view Name)
{
    const TValue* v = FindValue(Key, Name);
    // A value of another type reads as absent; the data is copied out so it outlives later
    // reloads.
    if (!v || v->Type != TRegDataType::rdString)
        return std::nullopt;
    return v->Data;
}

std::optional<int32_t> TRegistryStore::ReadInteger(std::string_view Key, std::string_view Name)
{
    const TValue* v = FindValue(Key, Name);
    if (!v || v->Type != TRegDataType::rdInteger)
        return std::nullopt;
    return v->Int;
}

std::optional<std::string> TRegistryStore::ReadBinary(std::string_view Key, std::string_view Name)
{
    const TValue* v = FindValue(Key, Name);
    if (!v || v->Type != TRegDataType::rdBinary)
        return std::nullopt;
    return v->Data;
}

std::optional<double> TRegistryStore::ReadFloat(std::string_view Key, std::string_view Name)
{
    const TValue* v = FindValue(Key, Name);
    if (!v || v->Type != TRegDataType::rdFloat)
        return std::nullopt;
    return v->Float;
}

void TRegistryStore::WriteString(std::string_view Key, std::string_view Name, std::string_view Value)
{
    // Refreshing first puts the change on top of the file's current contents.
    Refresh();
    TOp op{TOp::TKind::WriteValue, std::string(Key), {}};
    op.Value.Name = std::string(Name);
    op.Value.Type = TRegDataType::rdString;
    op.Value.Data = std::string(Value);
    Changed(std::move(op));
}

void TRegistryStore::WriteInteger(std::string_view Key, std::string_view Name, int32_t Value)
{
    Refresh();
    TOp op{TOp::TKind::WriteValue, std::string(Key), {}};
    op.Value.Name = std::string(Name);
    op.Value.Type = TRegDataType::rdInteger;
    op.Value.Int = Value;
    Changed(std::move(op));
}

void TRegistryStore::WriteBinary(std::string_view Key, std::string_view Name, std::string_view Bytes)
{
    Refresh();
    TOp op{TOp::TKind::WriteValue, std::string(Key), {}};
    op.Value.Name = std::string(Name);
    op.Value.Type = TRegDataType::rdBinary;
    op.Value.Data = std::string(Bytes);
    Changed(std::move(op));
}

void TRegistryStore::WriteFloat(std::string_view Key, std::string_view Name, double Value)
{
    Refresh();
    TOp op{TOp::TKind::WriteValue, std::string(Key), {}};
    op.Value.Name = std::string(Name);
    op.Value.Type = TRegDataType::rdFloat;
    op.Value.Float = Value;
    Changed(std::move(op));
}

namespace {
std::unique_ptr<TRegistryStore>& SharedStore()
{
    static std::unique_ptr<TRegistryStore> store;
    return store;
}
} // namespace

TRegistryStore& CurrentUserStore()
{
    auto& s = SharedStore();
    // Created on first use for the current-user root.
    if (!s)
        s = std::make_unique<TRegistryStore>("HKEY_CURRENT_USER");
    return *s;
}

void ResetCurrentUserStore()
{
    // The next CurrentUserStore call builds a new store and reads the file afresh.
    SharedStore().reset();
}

} // namespace pendrel
