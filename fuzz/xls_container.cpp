// Fuzz target: any bytes as a compound document; the reader either finds the Workbook stream or reports an error.
// links: pendrel_spreadsheet
#include <cstdint>
#include <cstdlib>

#include "spreadsheet/file/sxWorkBookFile.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Stream;
    if (Size)
        Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    Stream.SetPosition(0);
    TsxWorkBookReader Reader(Stream);
    if (!Reader.Error() && (Reader.Size() == 0 || Reader.Size() > Size))
        std::abort();
    return 0;
}
