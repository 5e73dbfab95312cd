// Rich rows measured when first needed: a waiting row's height equals its measured height, and a load
// scrolled to its end measures only the rows it shows.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

namespace pendrel {
namespace {

class RichPainterLazyRows : public ::testing::Test {
protected:
    void SetUp() override { Edit.SetHost(&Host); }
    void TearDown() override { Edit.SetHost(nullptr); }
    void LoadRtf(const std::string& Rtf)
    {
        TMemoryStream m;
        m.WriteString(Rtf);
        m.SetPosition(0);
        Edit.ImportFromStream(m, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    }
    TEasyWrapList& Rows()
    {
        TEasyWrapList& w = *Edit.WrapList();
        w.RequestRows(Edit.LineCount() - 1, false);
        return w;
    }
    static TEasyRichRow* Waiting(const TEasyWrapRow& R)
    {
        auto* l = dynamic_cast<TEasyRichRow*>(R.Layout.get());
        return l && l->Pending ? l : nullptr;
    }
    // Every row's height before it is measured, then measured: the two agree.
    void ExpectHeightsAgree()
    {
        TEasyWrapList& w = Rows();
        auto& painter = dynamic_cast<TEasyRichPainter&>(Edit.Painter());
        ASSERT_GT(w.Count(), 0);
        int waiting = 0;
        for (int i = 0; i < w.Count(); ++i) {
            const TEasyWrapRow r = w.Items(i);
            if (!Waiting(r))
                continue;
            ++waiting;
            const int before = painter.RowHeight(i);
            ASSERT_NE(Waiting(r), nullptr) << "the height alone measures no row";
            const TEasyRichRow* l = TEasyWrapInfoList::RowLayout(r);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->Pending, nullptr);
            EXPECT_EQ(before, std::max(l->Height, 1)) << "row " << i << " of line " << r.Line << ": "
                                                       << Edit.RichSource().GetRawText(r.Line);
        }
        EXPECT_GT(waiting, 0);
    }
    THeadlessHost Host{640, 200};
    TEasyRichEdit Edit;
};

TEST_F(RichPainterLazyRows, WaitingHeightsMatchMeasuredOnes)
{
    // Sizes, scripts, fonts, pictures and justified wrapping from LibreOffice's RTF, and then empty
    // lines whose end format is large or small, a picture alone, and scripts beside large text.
    Edit.LoadFromFile(std::string(PENDREL_FIXTURES) + "/rtf/styles.rtf");
    // The load shows its end: move to the top without painting, so the rows below stay waiting.
    Edit.RelayoutLines(0, INT_MAX, true);
    ExpectHeightsAgree();

    LoadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Mono;}}"
            "{\\fs48 big}\\par{\\fs48 }\\par\\par{\\fs16\\super x}{\\fs40 y}{\\fs16\\sub z}\\par"
            "\\pard\\qr{\\f1\\fs20 mono right}\\par"
            "{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal600\\pichgoal900 "
            "28000000020000000200000001001800000000001000000000000000000000000000000000000000"
            "ff000000ff000000ff000000ff000000}\\par"
            "tail {\\fs60 large} {\\fs12\\super s}\\par}");
    ASSERT_GE(Edit.LineCount(), 7);
    Edit.RelayoutLines(0, INT_MAX, true);
    ExpectHeightsAgree();
}

TEST_F(RichPainterLazyRows, ALoadMeasuresOnlyWhatItShows)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}";
    for (int i = 0; i < 3000; ++i)
        rtf += (i % 3 ? "line " : "{\\b bold} {\\fs36 line} ") + std::to_string(i) + "\\par\n";
    rtf += "}";
    LoadRtf(rtf);
    TBitmap screen(640, 200);
    Edit.Paint(screen.Canvas(), Host.ClientRect());
    TEasyWrapList& w = Rows();
    ASSERT_GE(w.Count(), 3000);
    int waiting = 0;
    for (int i = 0; i < w.Count(); ++i)
        waiting += Waiting(w.Items(i)) ? 1 : 0;
    // The caret ends at the last line: the rows around it are measured, the thousands above wait.
    EXPECT_GT(waiting, 2900);
    EXPECT_EQ(Waiting(w.Items(w.Count() - 1)), nullptr);
    EXPECT_NE(Waiting(w.Items(1500)), nullptr);

    // Going to the middle measures the rows shown there.
    Edit.SetCaretPos({0, 1500});
    Edit.Paint(screen.Canvas(), Host.ClientRect());
    EXPECT_EQ(Waiting(w.Items(1500)), nullptr);
    EXPECT_NE(Waiting(w.Items(1000)), nullptr);
    const TEasyRichRow* top = TEasyWrapInfoList::RowLayout(w.Items(1500));
    ASSERT_NE(top, nullptr);
    ASSERT_GE(top->Runs.size(), 3u);  // "bold", " ", "line", ... of line 1500 (1500 % 3 == 0)
    EXPECT_GT(top->Runs[2].Height, top->Runs[0].Height);
}

} // namespace
} // namespace pendrel
