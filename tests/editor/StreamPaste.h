// The model calls the editor makes for a stream block pasted at the caret: one step, the block's
// lines put in one by one (first line at the caret, last line below it, the middle lines
// broken off in between), the caret left after the last line's text.
#pragma once

#include <string>
#include <vector>

#include "editor/buffer/EasyEditSource.h"

namespace pendrel {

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

} // namespace pendrel
