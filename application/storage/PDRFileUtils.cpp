// File routines shared by the application: the size of a file without opening it.
#include "application/storage/PDRFileUtils.h"

#include <sys/stat.h>

namespace pendrel {

int64_t GetFileSize(const std::string& FileName)
{
    // A name with an embedded NUL would name a different file than the caller meant.
    if (FileName.empty() || FileName.find('\0') != std::string::npos)
        return -1;
    struct stat st{};
    if (::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

} // namespace pendrel
