// Helpers of the file tests: byte patterns, little-endian fields, compound documents built by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "spreadsheet/file/sxWorkBookFile.h"

namespace pendrel::test {

inline uint16_t Le16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
inline uint32_t Le32(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

inline std::vector<uint8_t> PatternBytes(size_t Size)
{
    std::vector<uint8_t> D(Size);
    uint32_t X = 2463534242u;
    for (auto& B : D) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = static_cast<uint8_t>(X);
    }
    return D;
}

// The stream in a container of our writer, padded as the file writer pads it.
inline std::string WrapInContainer(const std::vector<uint8_t>& Data)
{
    TMemoryStream M;
    TsxWorkBookWriter W;
    W.Begin(Data.size(), &M);
    M.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    if (Data.size() % 512)
        M.WriteString(std::string(512 - Data.size() % 512, '\0'));
    return M.DataString().substr(0, static_cast<size_t>(M.Position()));
}

// The Workbook stream read back; empty with a failure when the reader refused.
inline std::vector<uint8_t> ReadContainer(const std::string& File)
{
    TMemoryStream M;
    M.WriteString(File);
    M.SetPosition(0);
    TsxWorkBookReader R(M);
    if (R.Error()) {
        ADD_FAILURE() << R.ErrorMessage();
        return {};
    }
    return R.Buffer();
}

// A compound document as other writers lay it out.
struct CfbSpec {
    uint32_t SectorShift = 9;
    std::string StreamName = "Workbook";
    int EntryIndex = 1;
    bool MiniStreamFirst = false;
};

inline std::string BuildCfb(const CfbSpec& Spec, const std::vector<uint8_t>& Data)
{
    const uint32_t SS = 1u << Spec.SectorShift;
    std::vector<std::vector<uint8_t>> Sectors;
    std::vector<uint32_t> Fat;
    auto AddChain = [&](const std::vector<uint8_t>& Bytes) -> uint32_t {
        if (Bytes.empty())
            return cfEndOfChain;
        const uint32_t First = static_cast<uint32_t>(Sectors.size());
        for (size_t At = 0; At < Bytes.size(); At += SS) {
            std::vector<uint8_t> S(SS, 0);
            std::copy(Bytes.begin() + At, Bytes.begin() + std::min<size_t>(At + SS, Bytes.size()), S.begin());
            Sectors.push_back(S);
            Fat.push_back(static_cast<uint32_t>(Sectors.size()));
        }
        Fat.back() = cfEndOfChain;
        return First;
    };
    auto Put32 = [](std::vector<uint8_t>& B, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            B[At + i] = static_cast<uint8_t>(V >> (8 * i));
    };
    const bool Mini = Data.size() < 4096;
    std::vector<uint8_t> MiniStream, MiniFat;
    uint32_t RootStart = cfEndOfChain, MiniFatStart = cfEndOfChain, StreamStart = 0;
    if (Mini) {
        MiniStream.assign((Data.size() + 63) / 64 * 64, 0);
        std::copy(Data.begin(), Data.end(), MiniStream.begin());
        MiniFat.assign(SS, 0xFF);
        const size_t N = MiniStream.size() / 64;
        for (size_t i = 0; i < N; ++i)
            Put32(MiniFat, 4 * i, i + 1 < N ? static_cast<uint32_t>(i + 1) : cfEndOfChain);
    }
    if (Mini && Spec.MiniStreamFirst)
        RootStart = AddChain(MiniStream);
    const int Entries = std::max(Spec.EntryIndex + 1, 2);
    std::vector<uint8_t> Dir((Entries * 128 + SS - 1) / SS * SS, 0);
    auto Name = [&](size_t At, const std::string& N) {
        for (size_t i = 0; i < N.size(); ++i)
            Dir[At + 2 * i] = static_cast<uint8_t>(N[i]);
        Dir[At + 64] = static_cast<uint8_t>(2 * N.size() + 2);
    };
    const uint32_t DirStart = static_cast<uint32_t>(Sectors.size());
    AddChain(std::vector<uint8_t>(Dir.size(), 0));
    if (!Mini)
        StreamStart = AddChain(Data);
    if (Mini && !Spec.MiniStreamFirst)
        RootStart = AddChain(MiniStream);
    if (Mini)
        MiniFatStart = AddChain(MiniFat);
    Name(0, "Root Entry");
    Dir[66] = 5;
    Put32(Dir, 68, cfFreeSector);
    Put32(Dir, 72, cfFreeSector);
    Put32(Dir, 76, static_cast<uint32_t>(Spec.EntryIndex));
    Put32(Dir, 116, RootStart);
    Put32(Dir, 120, static_cast<uint32_t>(MiniStream.size()));
    const size_t E = static_cast<size_t>(Spec.EntryIndex) * 128;
    Name(E, Spec.StreamName);
    Dir[E + 66] = 2;
    Dir[E + 67] = 1;
    Put32(Dir, E + 68, cfFreeSector);
    Put32(Dir, E + 72, cfFreeSector);
    Put32(Dir, E + 76, cfFreeSector);
    Put32(Dir, E + 116, Mini ? 0 : StreamStart);
    Put32(Dir, E + 120, static_cast<uint32_t>(Data.size()));
    for (size_t k = 0; k * SS < Dir.size(); ++k)
        std::copy(Dir.begin() + k * SS, Dir.begin() + (k + 1) * SS, Sectors[DirStart + k].begin());
    // Table sectors at the end.
    const uint32_t PerSector = SS / 4;
    uint32_t F = 1;
    while (F * PerSector < Sectors.size() + F)
        ++F;
    const uint32_t FirstTable = static_cast<uint32_t>(Sectors.size());
    for (uint32_t i = 0; i < F; ++i)
        Fat.push_back(cfTableSector);
    Fat.resize(F * PerSector, cfFreeSector);
    for (uint32_t i = 0; i < F; ++i) {
        std::vector<uint8_t> S(SS);
        for (uint32_t j = 0; j < PerSector; ++j)
            Put32(S, 4 * j, Fat[i * PerSector + j]);
        Sectors.push_back(S);
    }
    std::vector<uint8_t> H(SS, 0);
    const uint8_t Sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(Sig, Sig + 8, H.begin());
    H[24] = 0x3E;
    H[26] = Spec.SectorShift == 12 ? 4 : 3;
    H[28] = 0xFE;
    H[29] = 0xFF;
    H[30] = static_cast<uint8_t>(Spec.SectorShift);
    H[32] = 6;
    Put32(H, 44, F);
    Put32(H, 48, DirStart);
    Put32(H, 56, 4096);
    Put32(H, 60, MiniFatStart);
    Put32(H, 64, Mini ? 1 : 0);
    Put32(H, 68, cfEndOfChain);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(H, 76 + 4 * i, i < F ? FirstTable + i : cfFreeSector);
    std::string Out(H.begin(), H.end());
    for (const auto& S : Sectors)
        Out.append(S.begin(), S.end());
    return Out;
}

} // namespace pendrel::test
