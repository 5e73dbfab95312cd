// Fuzz target for Replace All and incremental search: fuzzed text, search settings, block and caret;
// the text grows by at most one replacement per position of the original and one Undo restores it.
// links: pendrel_editor
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "platform/Services.h"

using namespace pendrel;

namespace {

class TReader {
public:
    TReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    std::string Text(size_t Max)
    {
        // A length byte comes first, then that many bytes mod (Max + 1), cut to what is left: with
        // Max 250 and length byte 7 the next 7 bytes are read.
        const size_t n = std::min<size_t>(Byte() % (Max + 1), FSize - FPos);
        std::string s(reinterpret_cast<const char*>(FData + FPos), n);
        FPos += n;
        return s;
    }
    bool Done() const { return FPos >= FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Answers every prompt from the input: Yes, No, Cancel or All.
class TFuzzDialogs : public IDialogService {
public:
    explicit TFuzzDialogs(TReader& In) : FIn(In) {}
    int MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons Buttons, int) override
    {
        // Prompts without an All button get mrOk and read nothing; the others use one input byte
        // to pick the answer.
        if (!Buttons.Contains(TMsgDlgBtn::mbAll))
            return mrOk;
        static const int answers[] = {mrYes, mrNo, mrAll, mrCancel};
        return answers[FIn.Byte() % 4];
    }
    void ShowMessage(const std::string&) override {}
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool OpenDialog(TFileDialogParams&) override { return false; }
    bool SaveDialog(TFileDialogParams&) override { return false; }
    bool FontDialog(TFontDialogParams&) override { return false; }
    bool ColorDialog(TColor&) override { return false; }
    int ShowModal(const std::string&) override { return mrCancel; }

private:
    TReader& FIn;
};

// Reads raw text through the source, so the comparisons see the stored bytes.
std::vector<std::string> Snapshot(TCustomEasyEdit& E)
{
    std::vector<std::string> out;
    for (int i = 0; i < E.GetLineCount(); ++i)
        out.push_back(E.EditSource().GetRawText(i));
    // No line at all and one empty line are the same text.
    if (out.size() == 1 && out.front().empty())
        out.clear();
    return out;
}

// Counts each line plus one for its line break.
size_t Bytes(const std::vector<std::string>& Lines)
{
    size_t n = 0;
    for (const std::string& l : Lines)
        n += l.size() + 1;
    return n;
}

[[noreturn]] void Fail(const char* What)
{
    std::fprintf(stderr, "editor_replace: %s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 8192)
        return 0;
    TReader in(Data, Size);
    // The previous dialog service goes back in TRestore's destructor on every return. Because
    // restore is declared before host and edit, it runs after the editor is destroyed.
    auto previous = SetDialogService(std::make_unique<TFuzzDialogs>(in));
    struct TRestore {
        std::unique_ptr<IDialogService>& Previous;
        ~TRestore() { SetDialogService(std::move(Previous)); }
    } restore{previous};

    THeadlessHost host(320, 200);
    TCustomEasyEdit::SetOverwrite(false);
    auto edit = std::make_unique<TEasyEdit>();
    edit->SetHost(&host);
    // flags sets the search settings below; more sets the tab, select-found-text, persistent-block
    // and not-found options, and whether a block is made.
    const uint8_t flags = in.Byte();
    const uint8_t more = in.Byte();
    TEasySourceOptions so = edit->SourceOptions();
    // Trailing blanks stay so that the snapshots compare byte for byte.
    so.Include(TEasySourceOption::srLeaveTrailSpaces);
    if (more & 1)
        so.Exclude(TEasySourceOption::srUseTab);
    edit->SetSourceOptions(so);
    TEasyEditorOptions eo = edit->Options();
    if (more & 2)
        eo.Include(TEasyEditorOption::eoSelectFoundText);
    if (more & 4)
        eo.Include(TEasyEditorOption::eoPersistentBlocks);
    edit->SetOptions(eo);
    // Read in order (the operands of one "+" chain may be read in any order).
    std::string text = in.Text(250);
    text += in.Text(250);
    text += in.Text(250);
    edit->Lines().SetText(text);
    edit->EditSource().UndoList().Clear();

    // The search settings are global, so SetDefaults clears what an earlier run left before the
    // fuzzed values go in.
    TEasySearchSettings& s = GlobalSearchSettings();
    s.SetDefaults();
    s.SetTextToFind(in.Text(12));
    s.SetReplaceWith(in.Text(12));
    s.SetCaseSensitive(flags & 1);
    s.SetWholeWordsOnly(flags & 2);
    s.SetRegularExpr(flags & 4);
    s.SetDirection(flags & 8 ? TEasySearchDirection::srBackward : TEasySearchDirection::srForward);
    s.SetScope(flags & 16 ? TEasySearchScope::scSelectedText : TEasySearchScope::scGlobal);
    s.SetOrigin(flags & 32 ? TEasySearchOrigin::sgFromCursor : TEasySearchOrigin::sgEntireScope);
    s.SetPromptOnReplace(flags & 64);
    s.SetReplaceAll(flags & 128);
    s.SetShowNotFound(more & 8);
    s.SetFirstSearch(true);
    s.SetInReplace(true);
    // At least 1, so the modulo below never divides by zero.
    const int lines = std::max(edit->GetLineCount(), 1);
    if (more & 16) {
        const int top = in.Byte() % lines, bottom = top + in.Byte() % 3;
        // A braced list evaluates its elements left to right, so the bytes are read in order. The
        // block spans up to three lines, its bottom cut to the last line.
        edit->SelectBlock({in.Byte() % 40, top, in.Byte() % 40, std::min(bottom, lines - 1)},
                          more & 32 ? TEasyBlockMode::bmColumn : TEasyBlockMode::bmStream);
    }
    edit->SetCaretPos({in.Byte() % 60, in.Byte() % lines});

    const std::vector<std::string> original = Snapshot(*edit);
    // Searches see the lines as shown, tabs widened: each shown column is a position.
    size_t positions = 0;
    for (int i = 0; i < edit->GetLineCount(); ++i)
        positions += edit->Lines().Get(i).size() + 1;
    // An empty text (no line) still has its one position.
    positions = std::max<size_t>(positions, 1);
    try {
        int count = 0;
        edit->DoReplace(count);
        // Each replacement needs its own position, so the count can never pass the number of
        // positions.
        if (count > 0 && static_cast<size_t>(count) > positions)
            Fail("more replacements than positions");
    } catch (const std::exception&) {
        // An invalid expression raises the matcher's message.
    }
    const std::vector<std::string> replaced = Snapshot(*edit);
    // Each position may gain at most one replacement plus one byte. With 10 positions and
    // replacement "ab" the text may hold at most 10 + 10 * 3 = 40 bytes.
    if (Bytes(replaced) > positions + positions * (s.ReplaceWith().size() + 1))
        Fail("the text grew by more than one replacement per position");
    if (edit->EditSource().UpdateDepth() != 0 || edit->SearchLock != 0 || edit->SelectLock != 0)
        Fail("a bracket or lock was left open");
    // One Undo is tried only when the replace changed something.
    if (replaced != original) {
        edit->Undo();
        if (Snapshot(*edit) != original)
            Fail("one Undo did not restore the text");
    }

    // Incremental search keys.
    edit->StartIncrementalSearch();
    // Bytes below 200 type a printable character (32 + k % 95); 200 to 219 delete, 220 to 239 find
    // the next match, 240 to 249 restart the search, and the rest send edit key command 17.
    for (int i = 0; i < 40 && !in.Done(); ++i) {
        const uint8_t k = in.Byte();
        try {
            if (k < 200) {
                char c = static_cast<char>(32 + k % 95);
                edit->KeyPress(c);
            } else if (k < 220) {
                edit->DeleteText(2);
            } else if (k < 240) {
                edit->FindNext(26);
            } else if (k < 250) {
                edit->StartIncrementalSearch();
            } else {
                edit->EditKeyCommand(17);
            }
        } catch (const std::exception&) {
        }
        // Checked after every key, thrown or not, so that an exception cannot leave an update
        // bracket open unseen.
        if (edit->EditSource().UpdateDepth() != 0)
            Fail("a bracket was left open by incremental search");
    }
    edit->SetHost(nullptr);
    return 0;
}
