// Compound document container: finds and reads the "Workbook" stream, and writes the container around one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {

// A failure of the file writer.
class EsxExcelDataWriter : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

constexpr uint32_t cfFreeSector = 0xFFFFFFFF, cfEndOfChain = 0xFFFFFFFE, cfTableSector = 0xFFFFFFFD,
                   cfIndexSector = 0xFFFFFFFC;

// Reads the whole "Workbook" stream of a compound document at construction. Every sector number,
// chain and size is checked against the source; a malformed container leaves the reader in error.
class TsxWorkBookReader {
public:
    explicit TsxWorkBookReader(TStream& Source);
    virtual ~TsxWorkBookReader() = default;

    bool Error() const { return FError; }
    // What was wrong, naming the offset; empty when the stream was read.
    const std::string& ErrorMessage() const { return FMessage; }
    const std::vector<uint8_t>& Buffer() const { return FBuffer; }
    std::vector<uint8_t> TakeBuffer() { return std::move(FBuffer); }
    size_t Size() const { return FBuffer.size(); }

protected:
    virtual std::vector<uint32_t> BuildChain(uint32_t Start, uint64_t Needed, bool Mini);
    virtual void ReadStream(const std::vector<uint32_t>& Chain, bool Mini);
    virtual void Open();

private:
    [[noreturn]] void Fail(const std::string& What, uint64_t Offset);
    void ReadAt(uint64_t Offset, void* Buffer, size_t Count);
    uint32_t U32(const uint8_t* P) const;
    void LoadAllocationTable();
    std::vector<uint8_t> ReadChainBytes(uint32_t Start, uint64_t Size, bool Mini);

    TStream& FSource;
    uint64_t FFileSize = 0;
    uint32_t FSectorSize = 512;
    uint64_t FSectorCount = 0;  // sectors that start inside the file
    uint8_t FHeader[512] = {};
    std::vector<uint32_t> FTable;      // the sector allocation table
    std::vector<uint32_t> FMiniTable;  // the mini allocation table
    std::vector<uint8_t> FMiniStream;  // the root entry's stream
    std::vector<uint8_t> FBuffer;
    bool FError = false;
    std::string FMessage;
};

// Writes the container around a stream of known size: everything before the stream's data.
// The caller then writes the data and pads it with zero bytes to a multiple of 512.
class TsxWorkBookWriter {
public:
    TsxWorkBookWriter() = default;
    virtual ~TsxWorkBookWriter() = default;
    // Raises EsxExcelDataWriter "Error store workbook stream" for size 0 or no target.
    void Begin(uint64_t Size, TStream* Target);

    // The layout of a large stream: allocation-table and index sectors.
    static uint32_t TableSectors(uint64_t StreamSectors);
    static uint32_t IndexSectors(uint32_t TableSectors);

protected:
    virtual void WriteIndexSectors();
    virtual void WriteDirectory();
    virtual void WriteAllocationTable();
    virtual void WriteHeader();
    virtual void WriteSmallAllocation();

private:
    void Put32(size_t Offset, uint32_t Value);
    void Put16(size_t Offset, uint16_t Value);
    void SetImageSize(size_t Size);
    size_t SectorOffset(uint32_t Sector) const { return (static_cast<size_t>(Sector) + 1) * 512; }

    std::vector<uint8_t> FImage;
    bool FSmall = false;
    uint64_t FSectors = 0;  // S
    uint64_t FSize = 0;
    uint32_t FTableCount = 0, FIndexCount = 0;
    std::vector<uint32_t> FTableList;  // allocation-table sectors in order
    std::vector<uint32_t> FIndexList;  // index sectors in order
};

} // namespace pendrel
