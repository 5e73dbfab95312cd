// File facts: what a path names, its 64-bit size and its owner-write bit, read by stat without opening it.
#include "platform/FileFacts.h"

#include <sys/stat.h>

#include "platform/SysUtils.h"

namespace pendrel {

TFileFacts GetFileFacts(const std::string& FileName)
{
    TFileFacts facts;
    // An empty name is fkMissing without any system call.
    if (FileName.empty())
        return facts;
    struct stat link {};
    // lstat looks at the name itself, while stat follows the link. A dangling link therefore keeps
    // SymLink true but returns as fkMissing.
    if (lstat(FileName.c_str(), &link) == 0)
        facts.SymLink = S_ISLNK(link.st_mode);
    struct stat st {};
    if (stat(FileName.c_str(), &st) != 0)
        return facts;
    const mode_t mode = st.st_mode;
    if (S_ISREG(mode)) {
        facts.Kind = TFileKind::fkRegular;
        // Size is filled only for regular files; every other kind keeps -1.
        facts.Size = static_cast<int64_t>(st.st_size);
    } else if (S_ISDIR(mode)) {
        facts.Kind = TFileKind::fkDirectory;
    } else if (S_ISFIFO(mode)) {
        facts.Kind = TFileKind::fkFifo;
    } else if (S_ISSOCK(mode)) {
        facts.Kind = TFileKind::fkSocket;
    } else if (S_ISCHR(mode) || S_ISBLK(mode)) {
        facts.Kind = TFileKind::fkDevice;
    } else {
        facts.Kind = TFileKind::fkOther;
    }
    // The write bit is read from the mode bits only, and only for a name stat could read.
    facts.OwnerWritable = (mode & S_IWUSR) != 0;
    return facts;
}

bool IsRegularFile(const std::string& FileName) { return GetFileFacts(FileName).Kind == TFileKind::fkRegular; }

int64_t FileSize64(const std::string& FileName) { return GetFileFacts(FileName).Size; }

bool IsOwnerReadOnly(const std::string& FileName)
{
    const TFileFacts facts = GetFileFacts(FileName);
    // A missing name is never reported read-only.
    return facts.Kind != TFileKind::fkMissing && !facts.OwnerWritable;
}

std::string FileKindReason(TFileKind Kind)
{
    switch (Kind) {
    case TFileKind::fkRegular:
        return {};
    case TFileKind::fkMissing:
        return "No such file or directory";
    case TFileKind::fkDirectory:
        return "Is a folder";
    case TFileKind::fkFifo:
        return "Is a FIFO";
    case TFileKind::fkSocket:
        return "Is a socket";
    case TFileKind::fkDevice:
        return "Is a device";
    case TFileKind::fkOther:
        // fkOther shares the generic text returned after the switch.
        break;
    }
    return "Is not a regular file";
}

void CheckRegularFile(const std::string& FileName)
{
    const TFileKind kind = GetFileFacts(FileName).Kind;
    // Example message: Cannot open file "/tmp". Is a folder
    if (kind != TFileKind::fkRegular)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + FileKindReason(kind));
}

} // namespace pendrel
