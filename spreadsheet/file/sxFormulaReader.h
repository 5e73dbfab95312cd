// File formula reader: turns the parsed-expression tokens of a formula record back into formula text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pendrel {

class TsxFormulaReader {
public:
    using THandler = void (TsxFormulaReader::*)();

    TsxFormulaReader();
    virtual ~TsxFormulaReader() = default;

    // The formula text ("=" first) of the tokens for the cell (Col, Row); False when any token
    // cannot be rendered, an operand is missing, an index is bad or a function is unknown.
    bool ToText(int Col, int Row, std::string& Text, size_t Size, const uint8_t* Tokens);
    // Runs the code's handler; False when the code has none.
    bool Dispatch(uint8_t Code);
    void SetHandler(uint8_t Code, THandler Handler) { FHandlers[Code] = Handler; }

    // What the tokens refer to, filled by the file reader: sheet names by their place in the file
    // (empty for sheets not loaded), the sheet of each external-sheet entry (-1 when it is not one
    // of this book's sheets), and the defined names in file order (empty when unusable).
    std::vector<std::string> SheetNames;
    std::vector<int> ExternSheets;
    std::vector<std::string> Names;

    // The operand stack.
    void Push(std::string Text);
    const std::string& Top() const { return FStack.back(); }
    void ReplaceTop(std::string Text) { FStack.back() = std::move(Text); }
    void RemoveTop() { FStack.pop_back(); }

private:
    void Fail() { FError = true; }
    bool Need(size_t Bytes);
    uint8_t Byte();
    uint16_t Word();
    std::string SheetName(uint16_t Index);
    std::string CellRef(uint16_t ColWord, uint16_t Row, bool Relative);

    void DoBinary();
    void DoUnaryPlus();
    void DoUnaryMinus();
    void DoPercent();
    void DoParen();
    void DoString();
    void DoAttribute();
    void DoBoolean();
    void DoInteger();
    void DoNumber();
    void DoFunction();
    void DoFunctionVar();
    void DoName();
    void DoRef();
    void DoArea();
    void DoRefN();
    void DoAreaN();
    void DoRef3d();
    void DoArea3d();
    void Call(uint16_t Number, int Args, bool Fixed);

    std::array<THandler, 256> FHandlers{};
    std::vector<std::string> FStack;
    const uint8_t* FTokens = nullptr;
    size_t FSize = 0, FPos = 0;
    uint8_t FCode = 0;
    int FCol = 0, FRow = 0;
    bool FError = false;
};

} // namespace pendrel
