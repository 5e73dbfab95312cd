// File routines shared by the application: the size of a file without opening it.
#pragma once

#include <cstdint>
#include <string>

namespace pendrel {

// The size in bytes of the file FileName names (a symbolic link gives its target's size);
// -1 when nothing is there or it is a folder. The file is not opened, so a file without
// read access still reports its size.
int64_t GetFileSize(const std::string& FileName);

} // namespace pendrel
