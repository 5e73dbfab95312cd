// Large in-memory buffers: asking the system to back them with large pages, so filling one costs few page faults.
#pragma once

#include <cstddef>
#include <string>

namespace pendrel {

// Buffers from this size on are worth the advice.
inline constexpr size_t LargeBufferBytes = 8u << 20;

// Advises the system that the memory range will be filled whole; a no-op for small ranges or where unsupported.
void AdviseLargeBuffer(void* Data, size_t Size);

// Reserves room for Size bytes in S and advises it when large.
void ReserveLargeString(std::string& S, size_t Size);

} // namespace pendrel
