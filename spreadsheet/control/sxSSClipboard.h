// The workbook's clipboard: the private cell block (written and validated whole before a paste) and the text beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cursors.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/formula/sxSSTokens.h"

namespace pendrel {

// The private format ("Pendrel SpreadSheet 1.0") as the platform clipboard carries it.
inline constexpr const char* SSClipboardMimeType = "application/x-pendrel-spreadsheet";

class TsxSSFormulasCache;

// One distinct style of a block (its bytes from the format up to the flags), decoded once however many
// cells carry it.
struct TsxSSClipStyle {
    TsxSSStyleRecord Style;
    std::string FontName;
    TsxSSColor FontColor = sxColorAuto;
    uint8_t FontStyle = 0, FontCharset = 1;
    int FontSize = 10;
    bool PlainEdges = true;  // no edge has a line of its own, so nothing reaches a neighbour
};

// A block read and checked whole.
struct TsxSSClipBlock {
    static constexpr uint32_t EmptyCell = 0xFFFFFFFF;
    TRect Source;                 // inclusive
    std::vector<TRect> Merged;    // inclusive, clipped to the source, more than one cell each
    std::vector<TsxSSClipStyle> Styles;
    // Each cell, columns outermost: where its value starts in the data (its value-type byte) and its index
    // in Styles, or EmptyCell for a record of length 0 (the target cell is left as it is).
    std::vector<std::pair<uint32_t, uint32_t>> Cells;
};

// A checked cell's value: a number, or the bytes of its text or of its formula's tokens.
struct TsxSSClipValue {
    uint8_t ValueType = vtText;
    double Number = 0;
    std::string_view Bytes;
};

// The block of a rectangle of a sheet (without the CR LF that ends it on the clipboard).
std::string SSWriteClipBlock(const TsxSSDataStorage& Storage, const TRect& Source, TsxSSFormulasCache* Formulas);
// One cell's record in the block's form.
void SSWriteCellRecord(const TsxSSDataStorage& Storage, int Col, int Row, TsxSSFormulasCache* Formulas,
                       std::string& Out);
// Reads a block as the clipboard gives it (CR LF, then an optional 0 byte, at the end). False for
// anything malformed: lengths, counts, rectangles, or token lists the book would not accept.
bool SSReadClipBlock(std::string_view Data, const TsxSSTokenContext& Context, TsxSSClipBlock& Block);
// The value of a cell SSReadClipBlock accepted, from the offset it gave.
TsxSSClipValue SSClipValueAt(std::string_view Data, uint32_t Offset);

// A thin wrapper over the platform clipboard: one write carries the text and the block.
class TsxSSClipboard {
public:
    // Replaces the clipboard's content; the block gets its one 0 byte.
    void SetOwnDataAndText(std::string Data, std::string Text);
    // The private block, empty when absent.
    std::string GetOwnData() const;
    // Hands Reader the private block (empty when absent) where the clipboard holds it.
    void ReadOwnData(const std::function<void(std::string_view)>& Reader) const;
    // The text in the program's code page.
    std::string GetText() const;
    size_t DataSize() const { return GetOwnData().size(); }
};

TsxSSClipboard& SSClipboard();

// The cursor sheets show over cells: a white plus with a black outline and shadow, hot spot (15, 15).
constexpr int crSSCellSelect = 3200;
// The cell cursor's image.
TCursorImage SSCellSelectCursor();
// Once at program start: the clipboard wrapper made, the cell cursor registered unless the
// program already has a cursor under its number, and the engine's font service installed unless one is.
void SSProgramStart();

} // namespace pendrel
