// Large in-memory buffers: asking the system to back them with large pages, so filling one costs few page faults.
#include "platform/LargeBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pendrel {

void AdviseLargeBuffer(void* Data, size_t Size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!Data || Size < LargeBufferBytes)
        return;
    // Only the whole 2 MB pages inside the range.
    constexpr uintptr_t Page = uintptr_t(2) << 20;
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + Page - 1) & ~(Page - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(Page - 1);
    if (End > Begin)
        madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#else
    (void)Data;
    (void)Size;
#endif
}

void ReserveLargeString(std::string& S, size_t Size)
{
    S.reserve(Size);
    AdviseLargeBuffer(S.data(), S.capacity());
}

} // namespace pendrel
