// Fuzz target: HTML import into a recording sink, with the document in a temporary folder.
// links: pendrel_editor
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "editor/convert/EasyHtmlImport.h"

using namespace pendrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The folder is made once per process. If mkdtemp fails, the code falls back to /tmp.
    static const std::string folder = [] {
        char tmpl[] = "/tmp/pendrel-html-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    TEasyHtmlImporter importer;
    importer.FileName = folder + "/page.html";
    size_t bytes = 0;
    // The sink sums the text it receives. More than 4 * Size + 16 bytes aborts, so 10 input bytes
    // allow at most 56.
    importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes*, TCustomEasyEditorObject*,
                               TCustomEasyParagraph*) {
        bytes += Text.size();
        if (bytes > 4 * Size + 16)
            std::abort();
    };
    TMemoryStream s;
    s.Write(Data, static_cast<int64_t>(Size));
    // The stream is rewound so Import reads from the first byte.
    s.SetPosition(0);
    importer.Import(s);
    return 0;
}
