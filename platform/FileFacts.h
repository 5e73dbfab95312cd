// File facts: what a path names, its 64-bit size and its owner-write bit, read by stat without opening it.
#pragma once

#include <cstdint>
#include <string>

namespace pendrel {

enum class TFileKind { fkMissing, fkRegular, fkDirectory, fkFifo, fkSocket, fkDevice, fkOther };

struct TFileFacts {
    TFileKind Kind = TFileKind::fkMissing;
    int64_t Size = -1;           // regular files only; -1 otherwise
    bool OwnerWritable = false;  // the owner's write bit of the mode (not access(): root may write anything)
    bool SymLink = false;        // the name itself is a symbolic link (the other facts are of its target)
};

// Follows symbolic links; a dangling link or an unreadable path is fkMissing.
TFileFacts GetFileFacts(const std::string& FileName);

bool IsRegularFile(const std::string& FileName);
// The size of a regular file; -1 when the name is missing, a folder or any other non-regular file.
int64_t FileSize64(const std::string& FileName);
// True when the target's owner-write bit is clear (a missing file is not read-only).
bool IsOwnerReadOnly(const std::string& FileName);

// Why a name of this kind can't be read as a document ("Is a folder", "Is a FIFO", ...); empty for fkRegular.
std::string FileKindReason(TFileKind Kind);
// Raises EFOpenError "Cannot open file "<name>". <reason>" unless FileName is a regular file.
void CheckRegularFile(const std::string& FileName);

} // namespace pendrel
