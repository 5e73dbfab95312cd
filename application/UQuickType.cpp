// Quick type: the text a quick-type list binds to a letter or digit key, put in place of an editor's selection.
#include "application/UQuickType.h"

#include <string>

#include "editor/view/EasyEditor.h"

namespace pendrel {

bool InsertQuickTypeText(TCustomEasyEdit& Editor, const TStrings& List, int Key)
{
    const bool letterOrDigit = (Key >= 48 && Key <= 57) || (Key >= 65 && Key <= 90) || (Key >= 97 && Key <= 122);
    if (!letterOrDigit)
        return false;
    const std::string value = List.Values(std::string(1, static_cast<char>(Key)));
    if (value.empty())
        return false;
    // A one-character value inserts nothing but still takes the selection and the key.
    Editor.SetSelText(value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string());
    Editor.SetSelLength(0);
    return true;
}

} // namespace pendrel
