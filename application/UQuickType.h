// Quick type: the text a quick-type list binds to a letter or digit key, put in place of an editor's selection.
#pragma once

namespace pendrel {

class TCustomEasyEdit;
class TStrings;

// The value of the list's entry named by the character of Key (48-57, 65-90, 97-122; names
// without case) without its first and last characters replaces the selection, the caret
// behind it. False, and nothing changed, for another key or an entry without a value.
bool InsertQuickTypeText(TCustomEasyEdit& Editor, const TStrings& List, int Key);

} // namespace pendrel
