// Code folding: the whole-word search and the scan that marks foldable blocks of a text from its scheme's keywords.
#include "application/UFolding.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditorScopes.h"

namespace pendrel {

namespace {

bool IsAsciiLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

char UpperAscii(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string_view TrimBlanks(std::string_view S)
{
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ')
        S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ')
        S.remove_suffix(1);
    return S;
}

} // namespace

int FindOutsideComments(std::string_view S, std::string_view Sub, bool CaseSensitive)
{
    if (Sub.empty())
        return 0;
    auto same = [CaseSensitive](char A, char B) { return CaseSensitive ? A == B : UpperAscii(A) == UpperAscii(B); };
    const size_t n = S.size();
    const size_t m = Sub.size();
    for (size_t p = 0; p < n; ++p) {
        if (!same(S[p], Sub[0]))
            continue;
        if (p + m > n)
            return 0;
        bool match = true;
        for (size_t k = 1; k < m && match; ++k)
            match = same(S[p + k], Sub[k]);
        if (!match)
            continue;
        if (p > 0 && IsAsciiLetter(S[p - 1]) && IsAsciiLetter(S[p]))
            continue;
        if (p + m < n && IsAsciiLetter(S[p + m]) && IsAsciiLetter(S[p + m - 1]))
            continue;
        return static_cast<int>(p + 1);
    }
    return 0;
}

void ScanCollapseBlocks(TCustomEasyEdit& Editor, bool Collapse)
{
    auto* parser = dynamic_cast<TEasyEditorParser*>(Editor.Parser());
    if (!parser)
        return;
    TEasyStrings& lines = Editor.Lines();
    TEasyParserStyles& styles = parser->Styles();
    const int kinds[] = {styles.IndexOf("tresword"), styles.IndexOf("tresword1"), styles.IndexOf("tnone")};
    const std::string startPrior = parser->Rules().Values("CollapseStartAtPriorLine");
    const std::string startCurrent = parser->Rules().Values("CollapseStartAtCurrentLine");
    const std::string endList = parser->Rules().Values("CollapseEnd");
    if (startPrior.empty() && startCurrent.empty() && endList.empty())
        return;  // no keyword can match: the walk would change nothing

    std::vector<int> stack;
    auto push = [&](int Line) {
        if (!lines.IsLineCollapsed(Line) && !lines.IsLineExpanded(Line)) {
            if (Collapse)
                lines.SetLineCollapsed(Line, true);
            else
                lines.SetLineExpanded(Line, true);
        }
        stack.push_back(Line);
    };
    // Depth counts the open starts, so a stray end keyword never lowers the levels of
    // later blocks; levels past 255 stay at 255.
    auto pop = [&](int End) {
        if (stack.empty())
            return;
        const int start = stack.back();
        stack.pop_back();
        const int depth = static_cast<int>(stack.size());
        const uint8_t level = static_cast<uint8_t>(std::min(depth + 1, 255));
        const int last = std::min(End, lines.Count() - 1);
        for (int i = start + 1; i <= last; ++i) {
            if (lines.GetLevel(i) == 0)
                lines.SetLevel(i, level);
            // A body line marked already, and hidden or with nothing above it to hide it,
            // would not change: its change notice is saved.
            const bool hides = i > 0 && (!lines.IsLineVisible(i - 1) || lines.IsLineCollapsed(i - 1));
            if ((lines.GetFlags(i) & lfInBlock) && (!lines.IsLineVisible(i) || !hides))
                continue;
            lines.SetLineOutsideBlock(i, false);
        }
    };

    TFoldBatchScope batch(lines);
    parser->Strings = &lines;
    parser->Reset();
    while (!parser->EndOfSource()) {
        const int token = parser->NextToken();
        if (token < 0 || std::find(std::begin(kinds), std::end(kinds), token) == std::end(kinds))
            continue;
        // The token's text as TokenString gives it, without a copy.
        const std::string_view text = parser->Line;
        const size_t b = static_cast<size_t>(std::clamp(parser->TokenStart, 1, static_cast<int>(text.size()) + 1) - 1);
        const size_t e = static_cast<size_t>(std::clamp(parser->Pos, static_cast<int>(b) + 1, static_cast<int>(text.size()) + 1) - 1);
        const std::string_view word = text.substr(b, e - b);
        if (word == "," || word.empty())
            continue;
        if (FindOutsideComments(startPrior, word, false) > 0) {
            int line = parser->LineIndex;
            if (line > 0 && TrimBlanks(lines.RawView(line)) == word)
                --line;
            push(line);
        } else if (FindOutsideComments(startCurrent, word, false) > 0) {
            push(parser->LineIndex);
        } else if (FindOutsideComments(endList, word, false) > 0) {
            pop(parser->LineIndex);
        }
    }
}

bool UpdateEditorCollapsing(TCustomEasyEdit& Editor, bool Modified, bool Collapse, bool Reset)
{
    TCustomEasyEditSource& source = Editor.EditSource();
    if (!source.Options().Contains(TEasySourceOption::srAllowHiddenLines))
        return false;
    TEasyStrings& lines = Editor.Lines();
    {
        TSourceUpdateScope bracket(source, opOther);
        // The fold calls below report one change to the views, at the end.
        TFoldBatchScope batch(lines);
        auto clearMarks = [&](int Line) {
            lines.SetLineCollapsed(Line, false);
            lines.SetLineExpanded(Line, false);
            lines.SetLineOutsideBlock(Line, true);
        };
        if (!Reset && Modified) {
            const int caretLine = source.Caret().Y;
            clearMarks(caretLine - 1);
            clearMarks(caretLine);
        }
        // Every line shown at level 0; with Reset every line's marks cleared as well (in one
        // pass: clearing them line by line would show and hide each block's body on the way).
        lines.ResetFolds(Reset);
        ScanCollapseBlocks(Editor, Collapse);
    }
    const int caretLine = Editor.GetCaretPos().Y;
    if (!lines.IsLineVisible(caretLine))
        lines.ExpandEnclosingBlock(caretLine);
    return true;
}

} // namespace pendrel
