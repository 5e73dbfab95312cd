// Numbered cursors of our own: the process-wide registry.
#include "platform/Cursors.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pendrel {

namespace {

std::mutex& RegistryLock()
{
    // Function-local statics are built on first use, so registration works even during other
    // static initialisation. This mutex guards every access to the map.
    static std::mutex M;
    return M;
}

std::map<TCursor, TCursorImage>& Registry()
{
    static std::map<TCursor, TCursorImage> R;
    return R;
}

} // namespace

bool RegisterCursor(TCursor Number, const TCursorImage& Image)
{
    std::lock_guard<std::mutex> Lock(RegistryLock());
    TCursorImage Copy = Image;
    Copy.HotX = std::clamp(Copy.HotX, 0, 31);
    Copy.HotY = std::clamp(Copy.HotY, 0, 31);
    // emplace leaves an existing entry untouched and answers false for it.
    return Registry().emplace(Number, Copy).second;
}

const TCursorImage* FindCursor(TCursor Number)
{
    std::lock_guard<std::mutex> Lock(RegistryLock());
    auto It = Registry().find(Number);
    // std::map nodes do not move when others are added, and this file never erases, so the pointer
    // stays valid.
    return It == Registry().end() ? nullptr : &It->second;
}

} // namespace pendrel
