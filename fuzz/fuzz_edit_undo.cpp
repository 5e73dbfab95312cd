// Fuzz target for the edit source: random edits, then undo everything and redo everything.
// links: pendrel_editor
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/buffer/EasyEditSource.h"
#include "tests/editor/StreamBlock.h"

using namespace pendrel;
using SO = TEasySourceOption;

namespace {

// Input: text length (2 bytes), text, option byte, then operations.
class TReader {
public:
    TReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool More() const { return FPos < FSize; }
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::string Bytes(size_t N)
    {
        N = std::min(N, FSize - FPos);
        std::string s(reinterpret_cast<const char*>(FData + FPos), N);
        FPos += N;
        return s;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

std::vector<std::string> LinesOf(const TCustomEasyEditSource& Src)
{
    std::vector<std::string> r;
    for (int i = 0; i < Src.LineCount(); ++i)
        r.push_back(Src.GetRawText(i));
    if (r.empty())
        r.push_back("");  // no lines equals one empty line
    return r;
}

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

void CheckInvariants(TCustomEasyEditSource& Src)
{
    Check(Src.Caret().Y >= 0 && Src.Caret().Y < std::max(Src.LineCount(), 1));
    Check(Src.Caret().X >= 0 && Src.Caret().X <= EasyMaxCaretColumn);
    const auto& marks = Src.Bookmarks.List();
    Check(std::is_sorted(marks.begin(), marks.end()));
    for (int i = 0; i < Src.LineCount(); ++i)
        if (Src.Strings().GetFlags(i) & lfCharDataValid)
            Check(Src.Strings().GetCharData(i).size() == Src.Strings().RawView(i).size());
    Check(Src.UpdateDepth() == 0 && Src.InternalEdit == 0 && Src.ParseLock() == 0 && Src.UndoGroupDepth() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TReader in(Data, Size);
    size_t textLen = in.Byte();
    textLen |= static_cast<size_t>(in.Byte()) << 8;
    const std::string text = in.Bytes(std::min<size_t>(textLen, 4096));
    const uint8_t opt = in.Byte();

    TEasyEditSource src;
    TEasySourceOptions options = DefaultSourceOptions;
    auto flag = [&](int Bit, SO O) {
        if (opt & (1 << Bit))
            options.Include(O);
        else
            options.Exclude(O);
    };
    flag(0, SO::srUseTab);
    flag(1, SO::srGroupUndo);
    flag(2, SO::srUndoOnlyChanges);
    flag(3, SO::srCursorThroughTabs);
    flag(4, SO::srBackUnindents);
    flag(5, SO::srOptimalFill);
    flag(6, SO::srLiveSpell);
    flag(7, SO::srAutoIndent);
    // Blanks trimmed when the caret leaves a line and lines appended below the end are
    // deliberately not recorded; a caret snapped or clamped on undo would not retrace.
    options += TEasySourceOptions{SO::srAllowUndo, SO::srLeaveTrailSpaces, SO::srBeyondEol};
    options -= TEasySourceOptions{SO::srBeyondEof, SO::srAlwaysOnTabs};
    src.SetOptions(options);
    src.OnWordSpell = [](TObject*, const std::string& S, bool& Correct) { Correct = S.find('z') == std::string::npos; };
    src.Strings().SetText(text);
    const std::vector<std::string> initial = LinesOf(src);

    for (int ops = 0; in.More() && ops < 256; ++ops) {
        const uint8_t op = in.Byte();
        switch (op % 12) {
        case 0:
            src.InsertText(in.Bytes(in.Byte() % 17));
            break;
        case 1: {
            uint8_t n = in.Byte();
            src.DeleteText(n >= 250 ? INT_MAX : n);
            break;
        }
        case 2:
            src.BreakLine();
            break;
        case 3:
            src.JoinLines();
            break;
        case 4: {
            int x = in.Byte();
            int y = in.Byte();
            src.SetCaret(x, y);
            break;
        }
        case 5:
            src.BackSpace();
            break;
        case 6:
            src.AutoIndentTo((op & 0x10) != 0, in.Byte() % 40);
            break;
        case 7:
            src.SetBookmark(static_cast<int>(in.Byte() % 12) - 1, {in.Byte(), in.Byte()});
            break;
        case 8:
            src.Undo();
            break;
        case 9:
            src.Redo();
            break;
        case 10: {
            // A typed character as the editor types it.
            src.BeginUpdate(opInsert);
            src.InsertText(std::string(1, static_cast<char>(in.Byte())));
            src.MoveCaretBy(1, 0);
            src.EndUpdate();
            break;
        }
        default:
            if (op & 0x10) {
                // A stream block pasted as the editor pastes it, line by line in one step.
                std::vector<std::string> lines(2 + in.Byte() % 40);
                for (std::string& l : lines) {
                    l = in.Bytes(in.Byte() % 9);
                    std::replace(l.begin(), l.end(), '\n', ' ');
                    std::replace(l.begin(), l.end(), '\r', ' ');
                }
                PasteStreamBlock(src, lines);
            } else if (op & 0x20) {
                // A stream block deleted as the editor deletes a selection.
                const int left = in.Byte() % 12;
                const int top = in.Byte();
                const int right = in.Byte() % 12;
                const int bottom = top + in.Byte() % 40;
                if (top < src.LineCount())
                    DeleteStreamBlock(src, {left, top, right, bottom});
            } else {
                src.ParseUpTo(src.LineCount());
            }
            break;
        }
        CheckInvariants(src);
    }

    // Steps still waiting in the redo list are redone first, so that redoing everything
    // below must come back to this text.
    while (src.CanRedo()) {
        src.Redo();
        CheckInvariants(src);
    }
    const std::vector<std::string> edited = LinesOf(src);
    while (src.CanUndo()) {
        src.Undo();
        CheckInvariants(src);
    }
    Check(LinesOf(src) == initial);
    while (src.CanRedo()) {
        src.Redo();
        CheckInvariants(src);
    }
    Check(LinesOf(src) == edited);
    return 0;
}
