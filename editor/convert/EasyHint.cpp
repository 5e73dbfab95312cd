// Rich-text lines for lists and hints: fragments read into measured runs, drawn in one line, columns aligned at "|".
#include "editor/convert/EasyHint.h"

#include <algorithm>

#include "editor/convert/EasyRtfImport.h"
#include "editor/render/EasyFontManager.h"
#include "editor/rich/EasyFormats.h"

namespace pendrel {

// ---- TEasyRtfFontManager --------------------------------------------------------------------------
int TEasyRtfFontManager::GetFontIndex(const TCustomEasyEditorAttributes& A)
{
    for (size_t i = 0; i < FFonts.size(); ++i) {
        const TFont& f = *FFonts[i];
        if (f.Name() == A.Name() && f.Size() == A.Size() && f.Style() == A.Style() && f.Color() == A.Color())
            return static_cast<int>(i);
    }
    auto f = std::make_unique<TFont>();
    f->SetName(A.Name());
    f->SetSize(A.Size());
    f->SetStyle(A.Style());
    f->SetColor(A.Color());
    FFonts.push_back(std::move(f));
    return static_cast<int>(FFonts.size()) - 1;
}

// ---- TEasyRtfPainter --------------------------------------------------------------------------------
TEasyRtfPainter::TEasyRtfPainter() = default;

TEasyRtfPainter::~TEasyRtfPainter() { Clear(); }

TEasyRtfRun* TEasyRtfPainter::ParseLine(std::string_view Text)
{
    auto head = std::make_unique<TEasyRtfRun>();
    FHead = head.get();
    FLast = head.get();
    FLines.push_back(std::move(head));
    TEasyRtfImporter reader(&FFont);
    reader.AddTextSink = [this](const std::string& T, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                                TCustomEasyParagraph* P) { AddText(T, A, O, P); };
    TMemoryStream stream;
    stream.WriteString(std::string(Text));
    stream.Seek(0, TSeekOrigin::soBeginning);
    reader.Import(stream);
    reader.Flush();
    TEasyRtfRun* result = FHead;
    FHead = FLast = nullptr;
    return result;
}

void TEasyRtfPainter::AddText(const std::string& Text, TCustomEasyEditorAttributes* Attributes, TCustomEasyEditorObject*,
                              TCustomEasyParagraph*)
{
    if (!Attributes || !FHead || Text.empty())
        return;
    const TFont& font = FFontManager.Font(FFontManager.GetFontIndex(*Attributes));
    auto addRun = [&](std::string_view Piece) {
        auto run = std::make_unique<TEasyRtfRun>();
        run->Width = pendrel::FontManager().TextWidth(font, Piece);
        run->Height = pendrel::FontManager().FontInfo(font).Metrics[fmHeight];
        run->Color = font.Color();
        run->Style = font.Style();
        run->Text = std::string(Piece);
        FHead->Width += run->Width;
        FHead->Height = std::max(FHead->Height, run->Height);
        TEasyRtfRun* added = run.get();
        FLast->Next = std::move(run);
        FLast = added;
    };
    // Each column separator "|" is a run of its own.
    std::string_view rest = Text;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos) {
            addRun(rest);
            break;
        }
        if (bar > 0)
            addRun(rest.substr(0, bar));
        addRun("|");
        rest.remove_prefix(bar + 1);
    }
}

void TEasyRtfPainter::DrawLine(TCanvas& Canvas, const TRect& Rect, bool KeepColor, bool Fill, const TEasyRtfRun& Head) const
{
    if (Fill)
        Canvas.FillRect(Rect);
    int x = Rect.Left;
    for (const TEasyRtfRun* run = Head.Next.get(); run; run = run->Next.get()) {
        Canvas.Font().SetStyle(run->Style);
        if (!KeepColor)
            Canvas.Font().SetColor(run->Color);
        if (run->Text != "|")
            Canvas.ExtTextOut(x, Rect.Top, 0, nullptr, run->Text, nullptr);
        x += run->Width;
    }
}

void TEasyRtfPainter::SetFont(const TFont& Font)
{
    FFont.Assign(&Font);
}

void TEasyRtfPainter::Clear()
{
    // Long chains are freed one run at a time, not by recursion.
    for (auto& head : FLines) {
        std::unique_ptr<TEasyRtfRun> next = std::move(head->Next);
        while (next)
            next = std::move(next->Next);
    }
    FLines.clear();
    FHead = FLast = nullptr;
}

// ---- TEasyListBox -----------------------------------------------------------------------------------
TEasyListBox::TEasyListBox() { FontChanged(); }

int TEasyListBox::AddItem(const std::string& S)
{
    TEasyRtfRun* head = FPainter.ParseLine(S);
    FItems.push_back(S);
    FHeads.push_back(head);
    return static_cast<int>(FItems.size()) - 1;
}

void TEasyListBox::Clear()
{
    FItems.clear();
    FHeads.clear();
    FPainter.Clear();
}

void TEasyListBox::DrawItem(TCanvas& Canvas, int Index, const TRect& Rect, bool Selected) const
{
    if (Index < 0 || Index >= Count())
        return;
    FPainter.DrawLine(Canvas, Rect, Selected, true, *FHeads[static_cast<size_t>(Index)]);
}

int TEasyListBox::GetLineHeight() const
{
    const TEasyFontRecord& info = pendrel::FontManager().FontInfo(FFont);
    return info.Metrics[fmAscent] + info.Metrics[fmDescent];
}

int TEasyListBox::AlignColumns()
{
    std::vector<int> widths;
    auto width = [&widths](size_t Col) -> int& {
        if (Col >= widths.size())
            widths.resize(Col + 1, 0);
        return widths[Col];
    };
    for (TEasyRtfRun* head : FHeads) {
        int acc = 0;
        size_t col = 0;
        for (TEasyRtfRun* run = head->Next.get(); run; run = run->Next.get()) {
            if (run->Text == "|") {
                width(col) = std::max(width(col), acc);
                ++col;
                acc = 0;
            }
            acc += run->Width;
        }
        width(col) = std::max(width(col), acc);
    }
    int total = 0;
    for (int w : widths)
        total += w;
    for (TEasyRtfRun* head : FHeads) {
        int acc = 0;
        size_t col = 0;
        for (TEasyRtfRun* run = head->Next.get(); run; run = run->Next.get()) {
            if (run->Text == "|") {
                const int w = width(col) - acc;
                head->Width += w - run->Width;
                run->Width = w;
                ++col;
                acc = 0;
            }
            acc += run->Width;
        }
    }
    return total;
}

void TEasyListBox::FontChanged()
{
    FPainter.SetFont(FFont);
}

} // namespace pendrel
