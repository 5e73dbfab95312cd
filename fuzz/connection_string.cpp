// Fuzz target for connection strings: any text parses; formatting what was parsed and parsing it again gives the same map.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/DataAccess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace pendrel;
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const TConnectionString first = TConnectionString::Parse(text);
    const TConnectionString second = TConnectionString::Parse(first.Format());
    if (!(first == second))
        std::abort();
    return 0;
}
