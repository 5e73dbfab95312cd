// XLS reader: turns the record stream of a workbook file into sheets, cells, styles, sizes, merges and names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/file/sxFormulaReader.h"
#include "spreadsheet/file/sxWorkBookFile.h"

namespace pendrel {

// Record codes of the file.
namespace xlsrec {
constexpr uint16_t FORMULA = 0x0006, EOF_ = 0x000A, PROTECT = 0x0012, EXTERNSHEET = 0x0017, NAME = 0x0018,
                   FILEPASS = 0x002F, FONT = 0x0031, CONTINUE = 0x003C, DEFCOLWIDTH = 0x0055, COLINFO = 0x007D,
                   BOUNDSHEET = 0x0085, PALETTE = 0x0092, STANDARDWIDTH = 0x0099, MULRK = 0x00BD, MULBLANK = 0x00BE,
                   RSTRING = 0x00D6, XF = 0x00E0, MERGECELLS = 0x00E5, SST = 0x00FC, LABELSST = 0x00FD,
                   EXTSST = 0x00FF, SUPBOOK = 0x01AE, DIMENSIONS = 0x0200, BLANK = 0x0201, NUMBER = 0x0203,
                   LABEL = 0x0204, BOOLERR = 0x0205, STRING = 0x0207, ROW = 0x0208, INDEX = 0x020B, ARRAY = 0x0221,
                   DEFAULTROWHEIGHT = 0x0225, WINDOW2 = 0x023E, RK = 0x027E, STYLE = 0x0293, FORMAT = 0x041E,
                   SHRFMLA = 0x04BC, BOF = 0x0809, TABID = 0x013D, WINDOW1 = 0x003D, REFMODE = 0x000F;
}

// The value of an RK field.
double DecodeRK(uint32_t Value);
// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(double Value);

class TsxExcelFileReader {
public:
    explicit TsxExcelFileReader(IsxSpreadSheetBook& Book);
    virtual ~TsxExcelFileReader();

    // Reads the container; True when it held a Workbook stream of size above 0.
    bool AssignStream(TStream& Stream);
    // Uses a record stream as it is (no container).
    void AssignRecords(std::vector<uint8_t> Records);
    // Reads every record into the book; raises ESpreadSheetError naming record and offset.
    void OpenStream();
    // Why AssignStream refused the stream.
    const std::string& ContainerError() const { return FContainerError; }

    std::function<void(TObject* Sender, uint8_t Percent)> OnProgress;

private:
    struct TRecord {
        uint16_t Code = 0;
        size_t Offset = 0;           // of the record's header in the stream
        const uint8_t* Data = nullptr;
        size_t Size = 0;
        std::vector<size_t> Pieces;  // where each CONTINUE's data begins (SST)
    };
    struct TSheetEntry {
        std::string Name;
        uint32_t Offset = 0;
        int Page = -1;
    };
    // A FORMULA record whose text could not be made yet or fell back to its cached result.
    struct TPendingFormula {
        bool Valid = false;
        int Col = 0, Row = 0;
        int AnchorCol = -1, AnchorRow = -1;  // of a ptgExp
        bool Done = false;                   // the formula was set
        bool TextResult = false;
    };
    struct TShared {
        int Left, Top, Right, Bottom;
        std::vector<uint8_t> Tokens;
    };

    [[noreturn]] void Fail(const TRecord& R, const std::string& What) const;
    void Need(const TRecord& R, size_t At, size_t Bytes) const;
    uint8_t U8(const TRecord& R, size_t At) const;
    uint16_t U16(const TRecord& R, size_t At) const;
    uint32_t U32(const TRecord& R, size_t At) const;
    double F64(const TRecord& R, size_t At) const;
    // A string with an 8- or 16-bit count at At; At moves past it.
    std::string ReadString(const TRecord& R, size_t& At, bool Count16) const;

    bool NextRecord(TRecord& R);
    void Progress();
    void ReadRecords();
    void Dispatch(TRecord& R);
    void DoBOF(const TRecord& R);
    void DoFont(const TRecord& R);
    void DoBoundSheet(const TRecord& R);
    void DoFormat(const TRecord& R);
    void DoXF(const TRecord& R);
    void DoPalette(const TRecord& R);
    void DoSST(const TRecord& R);
    void DoSupBook(const TRecord& R);
    void DoExternSheet(const TRecord& R);
    void DoName(const TRecord& R);
    void DoDimensions(const TRecord& R);
    void DoColInfo(const TRecord& R);
    void DoRow(const TRecord& R);
    void DoMergeCells(const TRecord& R);
    void DoWindow2(const TRecord& R);
    void DoCell(const TRecord& R);
    void DoFormula(const TRecord& R);
    void DoShared(const TRecord& R);
    void DoString(const TRecord& R);

    // The cell's accessor with its format applied; nullptr outside a sheet or the grid.
    std::unique_ptr<IsxSSCell> Cell(int Col, int Row, int XF);
    bool TrySetFormula(int Col, int Row, const uint8_t* Tokens, size_t Size);

    IsxSpreadSheetBook& FBook;
    std::vector<uint8_t> FStream;
    size_t FPos = 0;
    int FLastPercent = -1;
    std::string FContainerError;
    double FScale = 1;

    std::vector<TSheetEntry> FSheets;
    IsxBookSheet* FSheet = nullptr;
    int FBOFCount = 0;
    std::vector<std::unique_ptr<TsxSSFontRec>> FFonts;
    std::vector<TsxSSStyleRecord> FFormats;  // cell formats, by XF index
    std::map<int, std::string> FFormatTexts;
    std::vector<std::string> FStrings;       // shared strings
    std::vector<bool> FSupBookInternal;
    TsxFormulaReader FFormulaReader;
    std::map<uint32_t, TShared> FShared;  // by anchor: row << 16 | column
    TPendingFormula FPending;
};

} // namespace pendrel
