// Code folding: the whole-word search and the scan that marks foldable blocks of a text from its scheme's keywords.
#pragma once

#include <string_view>

namespace pendrel {

class TCustomEasyEdit;

// The 1-based position of the first whole-word occurrence of Sub in S, or 0. Only the
// ASCII letters count as letters; without CaseSensitive they are compared without case.
int FindOutsideComments(std::string_view S, std::string_view Sub, bool CaseSensitive);

// Marks the block starts and bodies of the editor's lines from the keyword lists
// "CollapseStartAtPriorLine", "CollapseStartAtCurrentLine" and "CollapseEnd" of its
// parser's rules. New starts are collapsed with Collapse, expanded otherwise; a start
// keeps the state it has. Nothing happens when the editor has no rule parser.
void ScanCollapseBlocks(TCustomEasyEdit& Editor, bool Collapse);

// Recomputes the fold marks of the editor's lines when its source allows hidden lines:
// with Reset every line's block marks go first, with Modified those of the caret line
// and the line before it; then every line is shown at level 0 and scanned. A caret
// line left hidden opens its enclosing block. True when the scan ran.
bool UpdateEditorCollapsing(TCustomEasyEdit& Editor, bool Modified, bool Collapse, bool Reset);

} // namespace pendrel
