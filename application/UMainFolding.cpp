// The main window's folding and quick type: fold marks of a text document, the scheme's templates and quick-type list, quick-type keys.
#include "application/UMain.h"

#include <exception>

#include "application/UEditorForm.h"
#include "application/UFolding.h"
#include "application/UQuickType.h"
#include "application/panels/UFormDB.h"
#include "application/storage/PDStringHolder.h"
#include "editor/view/EasyEditor.h"
#include "platform/AppShell.h"
#include "platform/FileFacts.h"
#include "platform/Guard.h"
#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// "True" or "False" (any case) or a number (0 false); anything else keeps Default.
bool StoredBoolean(const std::string& Text, bool Default)
{
    if (SameText(Text, "True"))
        return true;
    if (SameText(Text, "False"))
        return false;
    int n = 0;
    if (TryStrToInt(Text, n))
        return n != 0;
    return Default;
}

} // namespace

bool TMain::DefaultUncollapsed() const
{
    return StoredBoolean(StoredValue("DefaultUncollapsed"), false);
}

void TMain::UpdateCollapsing(TEditorForm& Form, bool Collapse, bool Reset)
{
    const bool modified = Form.Modified();
    {
        TBusyCursor busy;
        if (!UpdateEditorCollapsing(*Form.EasyEdit, modified, Collapse, Reset))
            return;
    }
    Form.SetModified(modified);
}

void TMain::LoadSchemeCompanions(TEditorForm& Form, const std::string& File)
{
    // A file that fails to load leaves its list empty; the first failure is reported once
    // the rest has loaded and the folding ran.
    std::exception_ptr failure;
    const std::string base = File.substr(0, File.find('.') == std::string::npos ? File.size() : File.find('.') + 1);
    TEasyCodeTemplates& templates = Form.EasyEdit->CodeTemplates();
    // The user's own template and quick-type lists win over the shipped ones.
    const std::string templateFile = ResourceFile("Templates/" + base + "tpl");
    templates.Clear();
    if (IsRegularFile(templateFile)) {
        try {
            templates.LoadFromFile(templateFile);
        } catch (const std::exception&) {
            templates.Clear();
            failure = std::current_exception();
        }
    }
    TStrings* quickType = Form.StringHolderEditorForm->StringsByName("QuickType");
    const std::string quickTypeFile = ResourceFile("Quick Type/" + base + "qt");
    if (quickType) {
        quickType->Clear();
        if (IsRegularFile(quickTypeFile)) {
            try {
                quickType->LoadFromFile(quickTypeFile);
            } catch (const std::exception&) {
                quickType->Clear();
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (DefaultUncollapsed())
        UpdateCollapsing(Form, false, false);
    else
        UpdateCollapsing(Form, true, true);
    if (!failure)
        return;
    // Reported, not raised: the document that asked for the scheme goes on being set up.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

void TMain::ApplicationEventsShortCut(uint16_t Key, TShiftState Shift, bool& Handled)
{
    // The database panel's own short cuts come first.
    if (FormDB && FormDB->TakeShortCut(Key, Shift)) {
        Handled = true;
        return;
    }
    if (Shift == QuickTypeShift)
        Handled = QuickTypeInsert(Shift, Key);
}

bool TMain::QuickTypeInsert(TShiftState Shift, int Key)
{
    auto* form = dynamic_cast<TEditorForm*>(ActiveDocumentForm(false));
    if (!form || Shift != QuickTypeShift)
        return false;
    TStrings* list = form->StringHolderEditorForm->StringsByName("QuickType");
    return list && InsertQuickTypeText(*form->EasyEdit, *list, Key);
}

} // namespace pendrel
