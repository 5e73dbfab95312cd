// The workbook's clipboard: the private cell block (written and validated whole before a paste) and the text beside it.
#pragma once

#include <cstdint>
#include <string>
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

// One cell of a block as read: its style and its value.
struct TsxSSClipCell {
    bool Empty = true;  // a record of length 0
    size_t StyleBytes = 0;  // the length of the style part (up to the flags) at the record's start
    TsxSSStyleRecord Style;
    std::string FontName;
    TsxSSColor FontColor = sxColorAuto;
    uint8_t FontStyle = 0, FontCharset = 1;
    int FontSize = 10;
    uint8_t ValueType = vtText;
    double Number = 0;
    TsxSSTokenBuffer Tokens;
    std::string Text;
};

// A block read and checked whole.
struct TsxSSClipBlock {
    TRect Source;                 // inclusive
    std::vector<TRect> Merged;    // inclusive, clipped to the source, more than one cell each
    // Each cell's record in the data (offset, length), columns outermost; read again with SSReadClipCell.
    std::vector<std::pair<uint32_t, uint32_t>> Records;
};

// The block of a rectangle of a sheet (without the CR LF that ends it on the clipboard).
std::string SSWriteClipBlock(const TsxSSDataStorage& Storage, const TRect& Source, TsxSSFormulasCache* Formulas);
// One cell's record in the block's form.
void SSWriteCellRecord(const TsxSSDataStorage& Storage, int Col, int Row, TsxSSFormulasCache* Formulas,
                       std::string& Out);
// Reads a block as the clipboard gives it (CR LF, then an optional 0 byte, at the end). False for
// anything malformed: lengths, counts, rectangles, or token lists the book would not accept.
bool SSReadClipBlock(const std::string& Data, const TsxSSTokenContext& Context, TsxSSClipBlock& Block);
// One record of a block that SSReadClipBlock accepted.
bool SSReadClipCell(const std::string& Data, std::pair<uint32_t, uint32_t> Record, const TsxSSTokenContext& Context,
                    TsxSSClipCell& Cell);

// A thin wrapper over the platform clipboard: one write carries the text and the block.
class TsxSSClipboard {
public:
    // Replaces the clipboard's content; the block gets its one 0 byte.
    void SetOwnDataAndText(std::string Data, std::string Text);
    // The private block, empty when absent.
    std::string GetOwnData() const;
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
