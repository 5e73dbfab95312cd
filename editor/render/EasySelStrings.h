// Selection view: the editor's current selection as read-only lines.
#pragma once

#include <string>

#include "editor/render/EasyEditorView.h"
#include "editor/buffer/EasyStrings.h"

namespace pendrel {

class TEasySelStrings : public TEasyStrings {
public:
    explicit TEasySelStrings(IEasyEditorView* Editor) : FEditor(Editor) {}
    std::string ClassName() const override { return "TEasySelStrings"; }
    int GetCount() const override;
    std::string Get(int Index) const override;
    // Deletes the selected text through the editor (not while it is being destroyed).
    void Clear() override;
    void Delete(int) override {}
    void Exchange(int, int) override {}
    void Insert(int, const std::string&) override {}

private:
    IEasyEditorView* FEditor;
};

} // namespace pendrel
