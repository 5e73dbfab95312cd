// The model calls the editor makes for a stream block, pasted or deleted, each in one step.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/buffer/EasyEditSource.h"

namespace pendrel {

// A block pasted at the caret: the lines put in one by one (the first at the caret, the last
// below it, the middle ones broken off in between), the caret left after the last line's text.
inline void PasteStreamBlock(TCustomEasyEditSource& Src, const std::vector<std::string>& Block)
{
    const int n = static_cast<int>(Block.size());
    Src.BeginUpdate(opInsert);
    Src.BeginUpdate(opBlock);
    Src.BeginUndoGroup();
    const TPoint c = Src.Caret();
    Src.BreakLine();
    Src.InsertText(Block[0]);
    Src.SetCaret(0, c.Y + 1);
    Src.InsertText(Block[static_cast<size_t>(n - 1)]);
    for (int i = 1; i <= n - 2; ++i) {
        Src.SetCaret(0, c.Y + i);
        Src.BreakLine();
        Src.InsertText(Block[static_cast<size_t>(i)]);
    }
    Src.SetCaret(static_cast<int>(Block.back().size()), c.Y + n - 1);
    Src.EndUndoGroup();
    Src.EndUpdate();
    Src.EndUpdate();
}

// The stream block from (Left, Top) to (Right, Bottom) deleted: from the bottom line up, the
// bottom line's head, then each line above taken out whole and joined, the top line from Left.
inline void DeleteStreamBlock(TCustomEasyEditSource& Src, TRect Block)
{
    Src.BeginUpdate(opBlock);
    Src.BeginUndoGroup();
    if (Block.Top == Block.Bottom) {
        Src.SetCaret(std::min(Block.Left, Block.Right), Block.Top);
        Src.DeleteText(std::abs(Block.Right - Block.Left));
    } else {
        const int last = std::min(Block.Bottom, Src.LineCount() - 1);
        for (int line = Block.Bottom; line >= Block.Top; --line) {
            if (line > last)
                continue;
            if (line == Block.Bottom) {
                Src.SetCaret(0, line);
                Src.DeleteText(Block.Right);
            } else {
                Src.SetCaret(line > Block.Top ? 0 : Block.Left, line);
                Src.DeleteText(INT_MAX);
                Src.JoinLines();
            }
        }
        Src.SetCaret(Block.Left, Block.Top);
    }
    Src.EndUndoGroup();
    Src.EndUpdate();
}

} // namespace pendrel
