// Fuzz target for the print source: any bytes loaded (RTF or plain text) into the print document and laid out on A4.
// links: pendrel_application
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <string>

#include "application/PDRRichEdit.h"
#include "platform/Classes.h"
#include "platform/qt/QtGraphics.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    EnsureGuiApplication();
    static TPDRRichEdit edit;  // one control, loaded again and again, as the program uses it
    TMemoryStream stream;
    stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    stream.SetPosition(0);
    edit.Lines().LoadFromStream(stream);
    // A4 less 12.7 mm margins at 96 pixels per inch.
    edit.Document().setPageSize(QSizeF(698, 1026));
    (void)edit.Document().pageCount();
    return 0;
}
