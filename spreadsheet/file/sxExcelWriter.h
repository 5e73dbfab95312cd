// XLS writer: builds the record stream of a workbook in memory, with its shared-string table, and writes the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Classes.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSStyle.h"
#include "spreadsheet/file/sxWorkBookFile.h"
#include "spreadsheet/formula/sxSSFunctionHandler.h"

namespace pendrel {

class TsxSSFormulasCache;

// A cell value handed to the writer.
struct TsxCellValue {
    enum class TKind : uint8_t { Empty, Number, Text, Boolean, Error };
    TKind Kind = TKind::Empty;
    double Number = 0;  // also the truth value (0 or 1)
    uint8_t Error = 0;  // the file's error code
    std::string Text;   // cp1252

    static TsxCellValue MakeNumber(double V)
    {
        TsxCellValue R;
        R.Kind = TKind::Number;
        R.Number = V;
        return R;
    }
    static TsxCellValue MakeText(std::string S)
    {
        TsxCellValue R;
        R.Kind = TKind::Text;
        R.Text = std::move(S);
        return R;
    }
};

// The long texts of a workbook, each once, as the SST record with its CONTINUE records and EXTSST.
class TSSTStringTable {
public:
    static constexpr size_t BlockSize = 8192;
    struct TIndexEntry {
        uint16_t Hash;
        uint16_t Length;  // bytes
        uint16_t Block;
        uint16_t Offset;
    };

    TSSTStringTable() = default;
    virtual ~TSSTStringTable() = default;

    uint32_t AddString(const std::string& Text);
    uint32_t Count() const { return FUnique; }
    uint32_t Total() const { return FTotal; }
    virtual size_t GetSize();
    virtual void WriteToStream(TStream& Stream, uint32_t Position);
    void Clear();
    // The 16-bit hash of a text's UTF-16 bytes.
    static uint16_t Hash(const std::vector<uint8_t>& Bytes);
    const std::vector<TIndexEntry>& Index() const { return FIndex; }

protected:
    virtual void BuildExtSst(uint32_t Position);
    virtual int IndexOf(const std::vector<uint8_t>& Bytes) const;
    virtual void Append(const std::vector<uint8_t>& Bytes);

private:
    struct TBlock {
        uint16_t Code;
        std::vector<uint8_t> Data;
    };
    std::vector<TBlock> FBlocks;
    std::vector<TIndexEntry> FIndex;
    std::unordered_map<std::string, uint32_t> FLookup;
    std::vector<uint8_t> FExtSst;  // data of the EXTSST record
    uint32_t FUnique = 0, FTotal = 0;
};

class TsxExcelFileWriter {
public:
    TsxExcelFileWriter();
    virtual ~TsxExcelFileWriter();

    int SheetCount = 0;

    void SetPalette(const TsxSSPalette& Colors);
    void Protect(int Sheet, bool Flag);
    // A defined name; a deleted one keeps its place with an error area.
    void AddName(const TsxSSNameRec& Name);
    void SetDefaultStyle(const TsxSSStyleRecord& Record);
    void AddSheet(const std::string& Caption, bool ShowGrid);
    void DefColWidth(int Sheet, int Width);
    void DefRowHeight(int Sheet, int Height) {}
    void AddColInfo(int Sheet, int Col, bool Hidden, int Width);
    void AddRow(int Sheet, int Row, bool Hidden, int Height);
    void AddStyle(const TsxSSStyleRecord& Record);
    void AddCell(int Sheet, int Col, int Row, const TsxCellValue& Value);
    // Room for Count more cell records of the sheet (one growth instead of many).
    void ReserveCells(int Sheet, int64_t Count);
    void AddFormula(int Sheet, int Col, int Row, const uint8_t* Tokens, size_t Size, const TsxCellValue& Result);
    void AddMergedCells(int Sheet, const std::vector<TRect>& Ranges);
    void WriteWorkbook(TStream& Stream);

    TSSTStringTable& Strings() { return FStrings; }
    int CurrentXF() const { return FCurrentXF; }

private:
    struct TSheet {
        std::string Caption;
        bool ShowGrid = true;
        uint32_t Rows = 0, Cols = 0;  // last + 1
        std::vector<uint8_t> Records;
    };

    TSheet& SheetAt(int Sheet);
    static void Append(std::vector<uint8_t>& Out, uint16_t Code, const std::vector<uint8_t>& Data);
    static void AppendRecord(std::vector<uint8_t>& Out, uint16_t Code, const uint8_t* Data, size_t Size);
    void Raise(TSheet& S, int Col, int Row);
    int AddFont(const TsxSSFontRec& Font);
    std::vector<uint8_t> BuildGlobals(std::vector<size_t>& SheetPositions) const;

    std::vector<std::vector<uint8_t>> FFonts;  // FONT data added after the four fixed ones
    std::vector<std::vector<uint8_t>> FXFs;    // XF data, the 17 fixed ones first
    std::vector<uint8_t> FPalette;             // PALETTE data, empty when not set
    std::vector<std::vector<uint8_t>> FTail;   // PROTECT and NAME records of the globals, whole
    std::vector<TSheet> FSheets;
    std::unordered_map<const TsxSSStyleRecord*, int> FStyleIndex;
    std::vector<TxlsDataFormat> FStyleFormats;
    std::unordered_map<const TsxSSFontRec*, int> FFontIndex;
    TSSTStringTable FStrings;
    int FCurrentXF = 0;
    TxlsDataFormat FCurrentFormat = 0;
    int FCurrentFont = 0;
    double FScale = 1;
};

// One page of a book as the writer is fed it.
struct TsxSSBookPage {
    TsxSSDataStorage* Storage = nullptr;
    std::string Caption;
    bool ShowGrid = true;
    bool Protected = false;
};

// What the book gives to be saved.
struct TsxSSBookImage {
    std::vector<TsxSSBookPage> Pages;
    TsxSSPalette Palette = sxDefaultPalette;
    TsxSSFormulasCache* Formulas = nullptr;
    const TsxSSStyleRecord* DefaultStyle = nullptr;
};

// Feeds the writer with the whole book in the file's order and writes the file to the stream.
void SaveBookToStream(TStream& Stream, const TsxSSBookImage& Book);

} // namespace pendrel
