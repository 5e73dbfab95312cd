// Objects, components, streams (memory, file, safe save) and string lists.
#include "platform/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel {

// ---- TPersistent ---------------------------------------------------------

void TPersistent::Assign(const TPersistent* Source)
{
    // Assignment is dispatched to the source's AssignTo; the base AssignTo raises, so a pair of
    // classes where neither side handles the other ends in EConvertError naming both.
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const
{
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + (Dest ? Dest->ClassName() : std::string("nil")));
}

// ---- TComponent ----------------------------------------------------------

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {}

TComponent::~TComponent()
{
    // Set first so each owned child destroyed below sees its owner dying and skips searching the
    // owner's list for itself.
    FDestroying = true;

    // Partners that asked to hear of this component's end, and those it listened to.
    std::vector<TComponent*> partners;
    // The links are swapped out before anyone is told, so a Notification handler that edits this
    // component's links works on an empty vector instead of the one being walked.
    partners.swap(FFreeNotifies);
    for (TComponent* p : partners) {
        auto& theirs = p->FFreeNotifies;
        // This component leaves the partner's list before the partner is notified, so the partner
        // holds no link back to it afterwards.
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        p->Notification(this, TOperation::opRemove);
    }

    // Owned components go last-made first. Each is taken out of the list before it
    // is freed, so it never looks for itself in a vector being changed.
    while (!FComponents.empty()) {
        std::unique_ptr<TComponent> child = std::move(FComponents.back());
        FComponents.pop_back();
        child.reset();
    }

    // Freed directly while its owner lives on: leave the owner's list without freeing twice.
    if (FOwner && !FOwner->FDestroying) {
        auto& list = FOwner->FComponents;
        auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
        if (it != list.end()) {
            (void)it->release();
            list.erase(it);
            FOwner->Notification(this, TOperation::opRemove);
        }
    }
}

TComponent* TComponent::FindComponent(std::string_view Name) const
{
    // An empty name never matches, not even a component with an empty name; otherwise the first
    // match in insertion order wins, compared with SameText.
    if (Name.empty())
        return nullptr;
    for (const auto& c : FComponents)
        if (SameText(c->Name(), Name))
            return c.get();
    return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> Component)
{
    if (!Component)
        return;
    TComponent* raw = Component.get();
    raw->FOwner = this;
    FComponents.push_back(std::move(Component));
    // The owner is notified only after the component is in its list, so FindComponent in the
    // handler already finds it.
    Notification(raw, TOperation::opInsert);
}

std::unique_ptr<TComponent> TComponent::ReleaseComponent(TComponent* Component)
{
    // Returns null when this component does not own it; otherwise the caller takes ownership, and
    // the owner link is cleared before the opRemove notice.
    auto it = std::find_if(FComponents.begin(), FComponents.end(), [Component](const auto& c) { return c.get() == Component; });
    if (it == FComponents.end())
        return nullptr;
    std::unique_ptr<TComponent> result = std::move(*it);
    FComponents.erase(it);
    result->FOwner = nullptr;
    Notification(result.get(), TOperation::opRemove);
    return result;
}

void TComponent::FreeNotification(TComponent* Other)
{
    // Null and self-links are ignored, and the checks below keep each pair from being listed
    // twice.
    if (!Other || Other == this)
        return;
    // The link goes both ways: whichever is freed first tells the other.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), Other) == FFreeNotifies.end())
        FFreeNotifies.push_back(Other);
    if (std::find(Other->FFreeNotifies.begin(), Other->FFreeNotifies.end(), this) == Other->FFreeNotifies.end())
        Other->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Other)
{
    if (!Other)
        return;
    // Removes the link in both directions; an absent link is simply not found.
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), Other), FFreeNotifies.end());
    auto& theirs = Other->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

// ---- TStream -------------------------------------------------------------

void TStream::SetSize(int64_t) {}

int64_t TStream::Position()
{
    return Seek(0, TSeekOrigin::soCurrent);
}

int64_t TStream::Size()
{
    // Costs three seeks and restores the position; on a stream that cannot seek, the seek raises
    // instead.
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    // Demands exactly Count bytes: a short read is an error, zero is a no-op and a negative count
    // raises at once.
    if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count))
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count))
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count)
{
    // Zero means the whole source from its start, so CopyFrom(src, 0) rewinds src; a 100000-byte
    // source then moves in chunks of 65536 and 34464.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    constexpr int64_t kChunk = 1 << 16;
    // The buffer holds at least one byte and at most 64 KiB, however large Count is.
    std::vector<char> buf(static_cast<size_t>(std::min(std::max<int64_t>(Count, 1), kChunk)));
    int64_t left = Count;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
        Source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return Count;
}

std::string TStream::ReadRest()
{
    // Reads to the end rather than trusting Size(): some files report 0 and have content.
    std::string out;
    int64_t rest = 0;
    try {
        rest = Size() - Position();
    } catch (const EStreamError&) {
        rest = 0;  // not seekable: read as it comes
    }
    // Sized once when the stream knows its size, so a large file is not copied while growing.
    if (rest > 0) {
        out.resize(static_cast<size_t>(rest));
        // Shrunk to what was actually read; the loop below then picks up anything beyond the
        // reported size.
        out.resize(static_cast<size_t>(std::max<int64_t>(Read(out.data(), rest), 0)));
    }
    char buf[1 << 16];
    for (;;) {
        int64_t n = Read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// ---- TMemoryStream -------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    const auto size = static_cast<int64_t>(FData.size());
    // The position may lie past the data after a seek; reading there gives 0 rather than an error.
    if (Count <= 0 || FPosition >= size)
        return 0;
    int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t end = FPosition + Count;
    // Writing past the end grows the buffer and resize zero-fills any gap: size 4, position 10,
    // writing 2 bytes gives size 12 with bytes 4 to 9 zero.
    if (end > static_cast<int64_t>(FData.size()))
        FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                   : Origin == TSeekOrigin::soCurrent ? FPosition
                                                      : static_cast<int64_t>(FData.size());
    int64_t pos = base + Offset;
    // Only a negative position is refused; a position past the end is allowed and honoured by the
    // next Write.
    if (pos < 0)
        throw EStreamError("Invalid stream position");
    FPosition = pos;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("Invalid stream size");
    FData.resize(static_cast<size_t>(NewSize));
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    // Releases the memory as well as the contents.
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream)
{
    // Always loads the whole source from its start, whatever its current position.
    Stream.SetPosition(0);
    FData = Stream.ReadRest();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& Stream)
{
    Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::SaveToFile(const std::string& FileName)
{
    // Saved through a temporary file and rename, so the target is never left half written.
    SafeSaveFile(FileName, FData);
}

// ---- TFileStream ---------------------------------------------------------

namespace {

std::string Reason(int Error)
{
    return std::strerror(Error);
}

[[noreturn]] void CreateError(const std::string& FileName, int Error)
{
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + Reason(Error));
}

[[noreturn]] void OpenError(const std::string& FileName, int Error)
{
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + Reason(Error));
}

[[noreturn]] void SafeCreateError(const std::string& FileName, const std::string& Why)
{
    throw EFCreateError("Cannot create file \"" + FileName + "\": " + Why);
}

} // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName)
{
    if ((Mode & fmCreate) == fmCreate) {
        // fmCreate is tested as a whole mask; an existing file is truncated, and the 0666 mode is
        // reduced by the process umask.
        FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            CreateError(FileName, errno);
        return;
    }
    int flags = O_CLOEXEC;
    // Only the low two bits choose the access mode; other bits, such as fmShareDenyWrite, do not
    // change the open flags.
    switch (Mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    FHandle = ::open(FileName.c_str(), flags);
    if (FHandle < 0)
        OpenError(FileName, errno);
    struct stat st{};
    // A folder opens read-only without error, so it is caught here and reported as EISDIR after
    // its handle is closed.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        OpenError(FileName, EISDIR);
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count)
{
    int64_t done = 0;
    auto* p = static_cast<char*>(Buffer);
    while (done < Count) {
        // Loops until Count bytes or end of file, at most 1 GiB per call and retrying on EINTR;
        // end of file yields a short count rather than an error.
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError("Stream read error: " + Reason(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count)
{
    int64_t done = 0;
    const auto* p = static_cast<const char*>(Buffer);
    while (done < Count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A write error ends the loop with a short count; WriteBuffer turns that into
            // EWriteError.
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    if (r < 0)
        throw EStreamError("Stream seek error: " + Reason(errno));
    return static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t NewSize)
{
    int64_t pos = Position();
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Stream size error: " + Reason(NewSize < 0 ? EINVAL : errno));
    // The position is kept unless it now lies past the new end.
    if (pos > NewSize)
        Seek(NewSize, TSeekOrigin::soBeginning);
}

// ---- TSafeFileStream -----------------------------------------------------

namespace {

std::string DirName(const std::string& Path)
{
    size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}

std::string BaseName(const std::string& Path)
{
    size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Follows symbolic links to the file finally written; a dangling link gives the path it names.
bool ResolveLinks(std::string& Path, std::string& Why)
{
    // At most 40 hops, then ELOOP; a relative target is joined to the link's own folder, so link
    // "/a/b" naming "c" gives "/a/c".
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        // A missing path or a non-link ends the walk successfully, which is how a dangling link
        // yields the path it names.
        if (::lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(4096, '\0');
        ssize_t n = ::readlink(Path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            Why = Reason(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        target.resize(static_cast<size_t>(n));
        Path = !target.empty() && target[0] == '/' ? target : DirName(Path) + "/" + target;
    }
    Why = Reason(ELOOP);
    return false;
}

std::string RandomSuffix()
{
    // Seeded once per process, with the process id mixed in so two processes differ even if
    // random_device repeats.
    static std::mt19937_64 gen{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += kChars[gen() % (sizeof kChars - 1)];
    return s;
}

void SyncFolder(const std::string& Dir)
{
    // Syncing the folder makes the rename itself durable; failure here is ignored because the save
    // has already happened.
    int fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TSafeFileStream::TSafeFileStream(const std::string& FileName, bool Private) : FPrivate(Private)
{
    FFileName = FileName;
    FTarget = FileName;
    std::string why;
    if (FileName.empty())
        SafeCreateError(FileName, Reason(ENOENT));
    // Links are resolved first so the rename replaces the file finally named, not the link
    // pointing to it.
    if (!ResolveLinks(FTarget, why))
        SafeCreateError(FileName, why);

    const std::string dir = DirName(FTarget);
    struct stat dst{};
    // The folder holding the target must already exist; nothing is created here.
    if (::stat(dir.c_str(), &dst) != 0)
        SafeCreateError(FileName, Reason(errno));
    if (!S_ISDIR(dst.st_mode))
        SafeCreateError(FileName, Reason(ENOTDIR));

    struct stat st{};
    if (::stat(FTarget.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            SafeCreateError(FileName, Reason(EISDIR));
        if (!S_ISREG(st.st_mode))
            SafeCreateError(FileName, "Not a regular file");
        // Root passes access(); a file nobody may write is read-only for us too.
        if ((st.st_mode & 0222) == 0)
            SafeCreateError(FileName, Reason(EACCES));
        if (::access(FTarget.c_str(), W_OK) != 0)
            SafeCreateError(FileName, Reason(errno));
    } else if (errno != ENOENT) {
        SafeCreateError(FileName, Reason(errno));
    }

    // A hidden name beside the target keeps the rename on one file system.
    std::string base = BaseName(FTarget).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For target "/w/a.txt" this gives "/w/.a.txt.<8 random characters>.tmp"; dir "/" is
        // dropped to avoid a double slash.
        std::string name = (dir == "/" ? "" : dir) + "/." + base + "." + RandomSuffix() + ".tmp";
        // O_EXCL never reuses an existing file; only EEXIST retries, up to 100 times, and any
        // other error raises at once.
        FHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, FPrivate ? 0600 : 0666);
        if (FHandle >= 0) {
            FTempName = name;
            return;
        }
        if (errno != EEXIST)
            SafeCreateError(FileName, Reason(errno));
    }
    SafeCreateError(FileName, Reason(EEXIST));
}

TSafeFileStream::~TSafeFileStream()
{
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    // Without Commit the temporary file is removed and the target stays as it was.
    if (!FCommitted && !FTempName.empty())
        ::unlink(FTempName.c_str());
}

void TSafeFileStream::Commit()
{
    if (FCommitted)
        return;
    // The handle is gone only after a Commit that failed at close or rename; saving again is
    // refused.
    if (FHandle < 0)
        throw EWriteError("Stream write error");
    // Data reaches the disk before the rename, so a crash leaves either the old file or the
    // complete new one.
    if (::fsync(FHandle) != 0)
        throw EWriteError("Cannot save file \"" + FFileName + "\": " + Reason(errno));
    struct stat st{};
    // Owner and mode come from an existing target; a new file keeps the mode it was created with.
    if (::stat(FTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        struct stat mine{};
        ::fstat(FHandle, &mine);
        if (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) {
            // Only root may give a file away; a member of the group may keep the group.
            if (::fchown(FHandle, st.st_uid, st.st_gid) != 0)
                (void)::fchown(FHandle, static_cast<uid_t>(-1), st.st_gid);
        }
        // After the owner change, which clears set-id bits.
        (void)::fchmod(FHandle, FPrivate ? 0600 : st.st_mode & 07777);
    }
    int fd = FHandle;
    // Cleared before close so the destructor never closes the handle twice, even when close fails;
    // FCommitted is still false, so the temporary file is removed then.
    FHandle = -1;
    if (::close(fd) != 0)
        throw EWriteError("Cannot save file \"" + FFileName + "\": " + Reason(errno));
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
        throw EWriteError("Cannot save file \"" + FFileName + "\": " + Reason(errno));
    // Set only after the rename; a second Commit returns at once.
    FCommitted = true;
    SyncFolder(DirName(FTarget));
}

void SafeSaveFile(const std::string& FileName, std::string_view Bytes, bool Private)
{
    TSafeFileStream s(FileName, Private);
    // A throw before Commit leaves the target unchanged, as the destructor removes the temporary
    // file.
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    s.Commit();
}

void SafeSaveWith(const std::string& FileName, const std::function<void(TStream& Stream)>& Writer)
{
    TSafeFileStream s(FileName);
    // An empty Writer still commits, replacing the target with an empty file.
    if (Writer)
        Writer(s);
    s.Commit();
}

std::string LoadFileBytes(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    return f.ReadRest();
}

// ---- TStrings ------------------------------------------------------------

void TStrings::Put(int Index, const std::string& S)
{
    // Delete and re-insert keep the entry's object; the update scope folds the change notices into
    // one pair.
    TStringsUpdate update(*this);
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    TStringsUpdate update(*this);
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2)
{
    TStringsUpdate update(*this);
    std::string s1 = Get(Index1);
    TObject* o1 = GetObject(Index1);
    std::string s2 = Get(Index2);
    TObject* o2 = GetObject(Index2);
    Put(Index1, s2);
    PutObject(Index1, o2);
    // Put keeps the object already at its index, so each PutObject afterwards moves the right
    // object across.
    Put(Index2, s1);
    PutObject(Index2, o1);
}

int TStrings::Add(const std::string& S)
{
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    TStringsUpdate update(*this);
    int index = Add(S);
    PutObject(index, AObject);
    return index;
}

int TStrings::IndexOf(const std::string& S) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    if (auto* list = dynamic_cast<TStringList*>(this)) {
        // Moves the entry itself, so that an owning list keeps its object alive.
        if (list->Sorted())
            throw EStringListError("Operation not allowed on sorted list");
        (void)list->Get(CurIndex);
        (void)list->Get(NewIndex);
        // The two Get calls above raise on a bad index before anything changes; adjacent swaps
        // then shift the entries, so Move(0, 3) on a b c d gives b c d a.
        TStringsUpdate update(*this);
        while (CurIndex < NewIndex) {
            list->Exchange(CurIndex, CurIndex + 1);
            ++CurIndex;
        }
        while (CurIndex > NewIndex) {
            list->Exchange(CurIndex, CurIndex - 1);
            --CurIndex;
        }
        return;
    }
    TStringsUpdate update(*this);
    std::string s = Get(CurIndex);
    TObject* obj = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, obj);
}

void TStrings::AddStrings(const TStrings& Strings)
{
    TStringsUpdate update(*this);
    const int n = Strings.GetCount();
    for (int i = 0; i < n; ++i)
        AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TStrings::Assign(const TPersistent* Source)
{
    if (const auto* src = dynamic_cast<const TStrings*>(Source)) {
        // Assigning to itself would clear the source before copying, so it returns at once.
        if (src == this)
            return;
        TStringsUpdate update(*this);
        Clear();
        // The separators and quote are copied before the items.
        NameValueSeparator = src->NameValueSeparator;
        Delimiter = src->Delimiter;
        QuoteChar = src->QuoteChar;
        AddStrings(*src);
        return;
    }
    TPersistent::Assign(Source);
}

bool TStrings::Equals(const TStrings& Other) const
{
    const int n = GetCount();
    if (n != Other.GetCount())
        return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != Other.Get(i))
            return false;
    return true;
}

std::string TStrings::Names(int Index) const
{
    std::string s = Get(Index);
    // Splits at the first separator: "a=b=c" has name "a" and value "b=c"; a line without one
    // gives empty strings.
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int Index) const
{
    std::string s = Get(Index);
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStrings::Values(const std::string& Name) const
{
    int i = IndexOfName(Name);
    return i >= 0 ? ValueFromIndex(i) : std::string();
}

void TStrings::SetValue(const std::string& Name, const std::string& Value)
{
    int i = IndexOfName(Name);
    // An empty value deletes the entry; a new name is appended at the end.
    if (!Value.empty()) {
        std::string line = Name + NameValueSeparator + Value;
        if (i < 0)
            Add(line);
        else
            Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

int TStrings::IndexOfName(const std::string& Name) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        size_t p = s.find(NameValueSeparator);
        // The name is matched with CompareStrings, so case counts only where that comparison says
        // so.
        if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

std::string TStrings::GetText() const
{
    std::string out;
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        out += Get(i);
        // Every line ends with CR LF, the last included; an empty list gives empty text.
        out += "\r\n";
    }
    return out;
}

void TStrings::SetText(std::string_view Text)
{
    TStringsUpdate update(*this);
    Clear();
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n) {
        size_t e = i;
        // Lines end at CR, LF or CR LF: "a\r\n\nb" gives "a", "" and "b", while a final break adds
        // no empty line, so "a\n" gives one item.
        while (e < n && Text[e] != '\r' && Text[e] != '\n')
            ++e;
        Add(std::string(Text.substr(i, e - i)));
        if (e < n)
            e += Text[e] == '\r' && e + 1 < n && Text[e + 1] == '\n' ? 2 : 1;
        i = e;
    }
}

namespace {

std::string QuoteItem(const std::string& S, char Quote)
{
    std::string r(1, Quote);
    for (char c : S) {
        r += c;
        if (c == Quote)
            r += Quote;
    }
    r += Quote;
    return r;
}

std::string JoinDelimited(const TStrings& L, char Delimiter, char Quote)
{
    const int n = L.GetCount();
    // A single empty item is written as two quotes, because empty text would parse back as no
    // items at all.
    if (n == 1 && L.Get(0).empty())
        return std::string(2, Quote);
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += Delimiter;
        std::string s = L.Get(i);
        // Items holding blanks, control bytes, the quote or the delimiter are quoted with inner
        // quotes doubled: x"y becomes "x""y".
        bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return static_cast<uint8_t>(c) <= ' ' || c == Quote || c == Delimiter;
        });
        out += quote ? QuoteItem(s, Quote) : s;
    }
    return out;
}

void SplitDelimited(TStrings& L, std::string_view Text, char Delimiter, char Quote)
{
    TStringsUpdate update(L);
    L.Clear();
    auto blank = [](char c) { return static_cast<uint8_t>(c) <= ' '; };
    size_t p = 0;
    const size_t n = Text.size();
    // Bytes up to and including space count as blanks and are skipped around items and delimiters.
    while (p < n && blank(Text[p]))
        ++p;
    while (p < n) {
        std::string item;
        if (Text[p] == Quote) {
            ++p;
            while (p < n) {
                // A doubled quote inside a quoted item stands for one quote; an unclosed quote
                // takes the rest of the text.
                if (Text[p] == Quote) {
                    if (p + 1 < n && Text[p + 1] == Quote) {
                        item += Quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += Text[p++];
            }
        } else {
            size_t b = p;
            // An unquoted item ends at a blank too, so "a b" gives two items without any
            // delimiter.
            while (p < n && !blank(Text[p]) && Text[p] != Delimiter)
                ++p;
            item.assign(Text.substr(b, p - b));
        }
        L.Add(item);
        while (p < n && blank(Text[p]))
            ++p;
        if (p < n && Text[p] == Delimiter) {
            // A delimiter ending the text adds an empty last item, so "a," gives "a" and "";
            // "a,,b" gives "a", "" and "b" through an empty unquoted item.
            if (p + 1 == n)
                L.Add(std::string());
            ++p;
            while (p < n && blank(Text[p]))
                ++p;
        }
    }
}

} // namespace

std::string TStrings::GetCommaText() const
{
    return JoinDelimited(*this, ',', '"');
}

void TStrings::SetCommaText(std::string_view Text)
{
    SplitDelimited(*this, Text, ',', '"');
}

std::string TStrings::GetDelimitedText() const
{
    return JoinDelimited(*this, Delimiter, QuoteChar);
}

void TStrings::SetDelimitedText(std::string_view Text)
{
    SplitDelimited(*this, Text, Delimiter, QuoteChar);
}

void TStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate reports; it runs while the count is still 0, so TStringList's
    // OnChanging fires once.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdateCount <= 0)
        return;
    --FUpdateCount;
    // The count is already 0 here, so TStringList's OnChange fires once for the whole batch.
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream& Stream)
{
    TStringsUpdate update(*this);
    SetText(Stream.ReadRest());
}

void TStrings::SaveToStream(TStream& Stream) const
{
    Stream.WriteString(GetText());
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TStrings::SaveToFile(const std::string& FileName) const
{
    // Written to a temporary file and renamed only after the whole text is written; a failure
    // leaves the old file as it was.
    TSafeFileStream f(FileName);
    SaveToStream(f);
    f.Commit();
}

int TStrings::CompareStrings(const std::string& A, const std::string& B) const
{
    return CompareText(A, B);
}

// ---- TStringList ---------------------------------------------------------

namespace {

[[noreturn]] void IndexError(int Index)
{
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

[[noreturn]] void SortedError()
{
    throw EStringListError("Operation not allowed on sorted list");
}

void FreeObject(TObject* Object)
{
    std::unique_ptr<TObject> owned(Object);
}

} // namespace

TStringList::~TStringList()
{
    // Handlers are cleared first so no change event reaches them while the list is being torn
    // down.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (TStringItem& item : FItems)
            FreeObject(std::exchange(item.Object, nullptr));
}

std::string TStringList::Get(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    return FItems[static_cast<size_t>(Index)].Text;
}

void TStringList::Put(int Index, const std::string& S)
{
    // Put would replace text in place and could break the order, so a sorted list refuses it.
    if (FSorted)
        SortedError();
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    Changing();
    FItems[static_cast<size_t>(Index)].Text = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    return FItems[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    Changing();
    TObject* old = std::exchange(FItems[static_cast<size_t>(Index)].Object, AObject);
    // Putting back the same object does not free it.
    if (FOwnsObjects && old != AObject)
        FreeObject(old);
    Changed();
}

void TStringList::Insert(int Index, const std::string& S)
{
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    if (FSorted)
        SortedError();
    // Index may equal the count, which appends.
    if (Index < 0 || Index > GetCount())
        IndexError(Index);
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    Changing();
    FItems.insert(FItems.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index)
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
    Changing();
    TObject* obj = FItems[static_cast<size_t>(Index)].Object;
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects)
        FreeObject(obj);
    Changed();
}

void TStringList::Clear()
{
    if (FItems.empty())
        return;
    Changing();
    std::vector<TStringItem> old;
    // The items are swapped out first, so the list is already empty while owned objects are freed.
    old.swap(FItems);
    if (FOwnsObjects)
        for (TStringItem& item : old)
            FreeObject(std::exchange(item.Object, nullptr));
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= GetCount())
        IndexError(Index1);
    if (Index2 < 0 || Index2 >= GetCount())
        IndexError(Index2);
    Changing();
    // Swapping whole items moves each object with its text and frees nothing.
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
    Changed();
}

int TStringList::Add(const std::string& S)
{
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int index = GetCount();
    // In a sorted list Find gives the insertion point that keeps the order; otherwise index stays
    // at the end.
    if (FSorted && Find(S, index)) {
        switch (FDuplicates) {
        case TDuplicates::dupIgnore:
            // The entry is not taken; an owning list must not leak what it was handed.
            if (FOwnsObjects && AObject && AObject != FItems[static_cast<size_t>(index)].Object)
                FreeObject(AObject);
            return index;
        case TDuplicates::dupError:
            throw EStringListError("String list does not allow duplicates");
        // The new entry goes before the first equal one, as Find returns the first entry not less
        // than S.
        case TDuplicates::dupAccept:
            break;
        }
    }
    InsertItem(index, S, AObject);
    return index;
}

int TStringList::IndexOf(const std::string& S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int index = 0;
    return Find(S, index) ? index : -1;
}

void TStringList::SetCapacity(int NewCapacity)
{
    // Only ever grows the reservation; a smaller value is ignored.
    if (NewCapacity > GetCount())
        FItems.reserve(static_cast<size_t>(NewCapacity));
}

bool TStringList::Find(const std::string& S, int& Index) const
{
    // The first entry not less than S.
    int lo = 0;
    int hi = GetCount();
    while (lo < hi) {
        // Lower-bound search: in a, b, b, c, "b" gives index 1 and true, "bb" gives index 3 and
        // false.
        int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FItems[static_cast<size_t>(mid)].Text, S) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Index = lo;
    return lo < GetCount() && CompareStrings(FItems[static_cast<size_t>(lo)].Text, S) == 0;
}

void TStringList::Sort()
{
    CustomSort([](const TStringList& List, int A, int B) {
        return List.CompareStrings(List.FItems[static_cast<size_t>(A)].Text, List.FItems[static_cast<size_t>(B)].Text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    // A sorted list keeps its own order.
    if (FSorted || GetCount() < 2)
        return;
    Changing();
    QuickSort(0, GetCount() - 1, Compare);
    Changed();
}

void TStringList::QuickSort(int L, int R, const TStringListSortCompare& Compare)
{
    while (L < R) {
        int i = L;
        int j = R;
        // The pivot is tracked by index and follows its entry whenever that entry is swapped, so
        // comparisons keep using the same pivot text.
        int p = L + (R - L) / 2;
        do {
            // The bounds guard against a comparison that is not a consistent order.
            while (i < R && Compare(*this, i, p) < 0)
                ++i;
            while (j > L && Compare(*this, j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part, loop on the larger: the stack stays logarithmic.
        if (j - L < R - i) {
            if (L < j)
                QuickSort(L, j, Compare);
            L = i;
        } else {
            if (i < R)
                QuickSort(i, R, Compare);
            R = j;
        }
    }
}

void TStringList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // Sort runs while FSorted is still false, as CustomSort does nothing on a sorted list.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // Only a sorted list needs re-sorting; an unsorted one keeps its order.
    if (FSorted) {
        // Re-sort under the new comparison.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::SetUpdateState(bool Updating)
{
    // BeginUpdate and EndUpdate come through here, turning a batch into one Changing and one
    // Changed notice.
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& A, const std::string& B) const
{
    return FCaseSensitive ? CompareStr(A, B) : CompareText(A, B);
}

void TStringList::Changed()
{
    // Notices are held back during an update; the final EndUpdate sends one in their place.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

} // namespace pendrel
