// The scripted dialog service for tests: answers from a queue, records every call, reports unscripted ones.
#include "platform/ScriptedDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pendrel {

namespace {

// Returns the failure reporter shared by every TScriptedDialogs instance. It is a function-local
// static, so it outlives any one scope. When it is empty, Fail aborts.
TScriptedDialogs::TFailureReporter& Reporter()
{
    static TScriptedDialogs::TFailureReporter reporter;
    return reporter;
}

// Builds the answer used when a call has no matching script: Accept false and Result mrCancel. The
// code under test then sees a cancelled dialog and can carry on after the failure is reported.
TDialogAnswer Cancelling(TDialogKind Kind)
{
    TDialogAnswer a;
    a.Kind = Kind;
    a.Accept = false;
    a.Result = mrCancel;
    return a;
}

// A save dialog adds the default extension to a chosen name that has none.
std::string WithDefaultExt(const std::string& Name, std::string_view Ext)
{
    // Strips one leading dot, so ".txt" and "txt" both turn "notes" into "notes.txt".
    if (!Ext.empty() && Ext.front() == '.')
        Ext.remove_prefix(1);
    // base is where the last path component starts. Only a dot after it counts as an extension.
    // For Ext "txt", "/tmp/a.b/notes" gets ".txt", while "/tmp/notes.md" and "/tmp/" (base equals
    // the size) come back unchanged.
    const size_t slash = Name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (Ext.empty() || base >= Name.size() || Name.find('.', base) != std::string::npos)
        return Name;
    return Name + "." + std::string(Ext);
}

// Names the kind and adds the message or prompt text, falling back to the caption, e.g. MessageDlg
// "Save changes?".
std::string Describe(const TDialogCall& Call)
{
    std::string what = DialogKindName(Call.Kind);
    const std::string& detail = !Call.Text.empty() ? Call.Text : Call.Caption;
    if (!detail.empty())
        what += " \"" + detail + "\"";
    return what;
}

} // namespace

// Gives the name used in failure texts; a value outside the listed kinds gives "?".
const char* DialogKindName(TDialogKind Kind)
{
    switch (Kind) {
    case TDialogKind::dkMessageDlg:
        return "MessageDlg";
    case TDialogKind::dkShowMessage:
        return "ShowMessage";
    case TDialogKind::dkInputQuery:
        return "InputQuery";
    case TDialogKind::dkOpenDialog:
        return "OpenDialog";
    case TDialogKind::dkSaveDialog:
        return "SaveDialog";
    case TDialogKind::dkFontDialog:
        return "FontDialog";
    case TDialogKind::dkColorDialog:
        return "ColorDialog";
    case TDialogKind::dkPrintDialog:
        return "PrintDialog";
    case TDialogKind::dkShowModal:
        return "ShowModal";
    case TDialogKind::dkPasswordQuery:
        return "PasswordQuery";
    }
    return "?";
}

// ---- the scope ------------------------------------------------------------------

TScriptedDialogsScope::TScriptedDialogsScope(std::unique_ptr<TScriptedDialogs> Dialogs) : FDialogs(Dialogs.get())
{
    // FDialogs holds the raw pointer taken before the move. SetDialogService takes ownership and
    // returns the service it replaces, which the scope keeps so the destructor can put it back.
    FPrevious = SetDialogService(std::move(Dialogs));
}

TScriptedDialogsScope::~TScriptedDialogsScope()
{
    // The service in force is compared with ours by address. When they differ, FDialogs must not
    // be used, so the failure goes through a temporary instance, whose Fail reaches the same
    // shared reporter or aborts.
    if (&Dialogs() != FDialogs) {
        // Someone installed another service inside the scope; ours is gone with it.
        SetDialogService(std::move(FPrevious));
        TScriptedDialogs().Fail("the scripted dialogs were replaced while in force");
        return;
    }
    // Each answer still queued is a scripted dialog the code never asked for; each one is reported
    // by its kind.
    for (const TDialogAnswer& left : FDialogs->FAnswers)
        FDialogs->Fail(std::string("scripted ") + DialogKindName(left.Kind) + " was never asked");
    FDialogs->FAnswers.clear();
    // Puts the previous service back; the scripted one is freed with the returned pointer.
    SetDialogService(std::move(FPrevious));
}

// ---- the service ----------------------------------------------------------------

TScriptedDialogsScope TScriptedDialogs::Install() { return TScriptedDialogsScope(std::make_unique<TScriptedDialogs>()); }

// The reporter is shared, so setting it affects every instance, including ones made later.
void TScriptedDialogs::SetFailureReporter(TFailureReporter NewReporter) { Reporter() = std::move(NewReporter); }

// Every failure is kept in FFailures. With a reporter, the failure is handed over and Fail
// returns, so the caller goes on with a cancelling answer. Without one, it is printed to stderr
// and the process aborts.
void TScriptedDialogs::Fail(const std::string& Failure)
{
    FFailures.push_back(Failure);
    if (Reporter()) {
        Reporter()(Failure);
        return;
    }
    std::fprintf(stderr, "scripted dialogs: %s\n", Failure.c_str());
    std::abort();
}

// Answers are queued in the order the dialogs are expected and returned as *this, so calls chain,
// e.g. AnswerMessageDlg(mrYes).AnswerSaveDialog("out").
TScriptedDialogs& TScriptedDialogs::Answer(TDialogAnswer A)
{
    FAnswers.push_back(std::move(A));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::AnswerMessageDlg(int Result)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkMessageDlg;
    a.Result = Result;
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerShowMessage()
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkShowMessage;
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerInputQuery(std::string Value)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkInputQuery;
    a.Value = std::move(Value);
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::CancelInputQuery() { return Cancel(TDialogKind::dkInputQuery); }

TScriptedDialogs& TScriptedDialogs::AnswerPasswordQuery(std::string Password)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkPasswordQuery;
    a.Value = std::move(Password);
    return Answer(std::move(a));
}

// FileDialog copies FilterIndex only when it is above 0, so 0 keeps the caller's filter.
TScriptedDialogs& TScriptedDialogs::AnswerOpenDialog(std::vector<std::string> Files, int FilterIndex)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkOpenDialog;
    a.Files = std::move(Files);
    a.FilterIndex = FilterIndex;
    return Answer(std::move(a));
}

// The single name is stored as a one-entry Files list; FileDialog adds the default extension to
// it.
TScriptedDialogs& TScriptedDialogs::AnswerSaveDialog(std::string FileName, int FilterIndex)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkSaveDialog;
    a.Files = {std::move(FileName)};
    a.FilterIndex = FilterIndex;
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerFontDialog(TFontDialogParams Font)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkFontDialog;
    a.Font = std::move(Font);
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerPrintDialog(std::string PdfFile)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkPrintDialog;
    a.PrintFile = std::move(PdfFile);
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerColorDialog(TColor Color)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkColorDialog;
    a.Color = Color;
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::AnswerShowModal(int Result)
{
    TDialogAnswer a;
    a.Kind = TDialogKind::dkShowModal;
    a.Result = Result;
    return Answer(std::move(a));
}

TScriptedDialogs& TScriptedDialogs::Cancel(TDialogKind Kind) { return Answer(Cancelling(Kind)); }

// Attaches Fn to the most recently queued answer. It runs while that answer is taken, before the
// dialog call returns.
TScriptedDialogs& TScriptedDialogs::WhileAsked(std::function<void()> Fn)
{
    if (FAnswers.empty())
        Fail("WhileAsked without a queued answer");
    else
        FAnswers.back().WhileAsked = std::move(Fn);
    return *this;
}

// A static empty call lets a reference be returned when nothing has been recorded yet.
const TDialogCall& TScriptedDialogs::LastCall() const
{
    static const TDialogCall none;
    return FCalls.empty() ? none : FCalls.back();
}

// The call is recorded before any matching, so unscripted calls also appear in FCalls and
// LastCall. The kind is copied first because Call is then moved from.
TDialogAnswer TScriptedDialogs::Take(TDialogCall Call)
{
    const TDialogKind kind = Call.Kind;
    FCalls.push_back(std::move(Call));
    const TDialogCall& recorded = FCalls.back();
    if (FAnswers.empty()) {
        Fail("unscripted " + Describe(recorded));
        return Cancelling(kind);
    }
    // Answers match strictly in queue order by kind. A mismatch is reported without consuming the
    // front answer.
    if (FAnswers.front().Kind != kind) {
        // The script is out of step: the answer stays for the call it was meant for.
        Fail("unscripted " + Describe(recorded) + " while " + DialogKindName(FAnswers.front().Kind) +
             " was scripted next");
        return Cancelling(kind);
    }
    TDialogAnswer answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    // The answer is popped before the callback runs, so dialogs the callback opens take the
    // answers queued after it.
    if (answer.WhileAsked) {
        // Taken out first: the callback may ask further dialogs of its own.
        const std::function<void()> whileAsked = std::move(answer.WhileAsked);
        answer.WhileAsked = nullptr;
        whileAsked();
    }
    return answer;
}

// The trailing int parameter is ignored; the caption comes from the dialog type.
int TScriptedDialogs::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkMessageDlg;
    call.Caption = MessageDlgCaption(DlgType);
    call.Text = Msg;
    call.DlgType = DlgType;
    call.Buttons = Buttons;
    return Take(std::move(call)).Result;
}

void TScriptedDialogs::ShowMessage(const std::string& Msg)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkShowMessage;
    // Only the call is recorded; the answer's fields are not used.
    call.Caption = ApplicationTitle();
    call.Text = Msg;
    Take(std::move(call));
}

bool TScriptedDialogs::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkInputQuery;
    call.Caption = Caption;
    call.Text = Prompt;
    // call.Value keeps the value passed in, so a test can check the prefilled text. On cancel, the
    // caller's Value is left unchanged.
    call.Value = Value;
    TDialogAnswer answer = Take(std::move(call));
    if (!answer.Accept)
        return false;
    Value = std::move(answer.Value);
    return true;
}

bool TScriptedDialogs::PasswordQuery(const std::string& Caption, const std::string& User, std::string& Password)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkPasswordQuery;
    call.Caption = Caption;
    // The user name goes into Text, so failure messages and recorded calls show it.
    call.Text = User;
    TDialogAnswer answer = Take(std::move(call));
    if (!answer.Accept)
        return false;
    Password = std::move(answer.Value);
    return true;
}

bool TScriptedDialogs::FileDialog(TFileDialogParams& Params, TDialogKind Kind)
{
    TDialogCall call;
    call.Kind = Kind;
    call.Caption = Params.Title;
    call.File = Params;
    TDialogAnswer answer = Take(std::move(call));
    // An accepted answer with no files counts as cancelled, and Params is left untouched.
    if (!answer.Accept || answer.Files.empty())
        return false;
    Params.Files = std::move(answer.Files);
    // Only save dialogs get the default extension. FileName then mirrors the first, possibly
    // extended, name.
    if (Kind == TDialogKind::dkSaveDialog)
        for (std::string& name : Params.Files)
            name = WithDefaultExt(name, Params.DefaultExt);
    Params.FileName = Params.Files.front();
    if (answer.FilterIndex > 0)
        Params.FilterIndex = answer.FilterIndex;
    return true;
}

bool TScriptedDialogs::OpenDialog(TFileDialogParams& Params) { return FileDialog(Params, TDialogKind::dkOpenDialog); }

bool TScriptedDialogs::SaveDialog(TFileDialogParams& Params) { return FileDialog(Params, TDialogKind::dkSaveDialog); }

bool TScriptedDialogs::FontDialog(TFontDialogParams& Params)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkFontDialog;
    call.Font = Params;
    TDialogAnswer answer = Take(std::move(call));
    if (!answer.Accept)
        return false;
    // The whole font parameter set is replaced by the scripted one.
    Params = std::move(answer.Font);
    return true;
}

bool TScriptedDialogs::ColorDialog(TColor& Color)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkColorDialog;
    call.Color = Color;
    TDialogAnswer answer = Take(std::move(call));
    if (!answer.Accept)
        return false;
    Color = answer.Color;
    return true;
}

bool TScriptedDialogs::PrintDialog(TPrintDialogParams& Params)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkPrintDialog;
    call.Print.Title = Params.Title;
    call.Print.FileName = Params.FileName;
    call.Print.Copies = Params.Copies;
    call.Print.Page = Params.Page;
    TDialogAnswer answer = Take(std::move(call));
    if (!answer.Accept)
        return false;
    // The scripted PDF path becomes the output file, and PrinterName is cleared.
    Params.FileName = answer.PrintFile;
    Params.PrinterName.clear();
    return true;
}

// Recorded as an error MessageDlg with an OK button only, so a test scripts it with
// AnswerMessageDlg. The result is discarded.
void TScriptedDialogs::ShowException(const std::string& Msg)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkMessageDlg;
    call.Caption = ApplicationTitle();
    call.Text = Msg;
    call.DlgType = TMsgDlgType::mtError;
    call.Buttons = {TMsgDlgBtn::mbOK};
    Take(std::move(call));
}

int TScriptedDialogs::ShowModal(const std::string& FormName)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkShowModal;
    call.Text = FormName;
    return Take(std::move(call)).Result;
}

int TScriptedDialogs::ShowModal(IModalForm& Form)
{
    TDialogCall call;
    call.Kind = TDialogKind::dkShowModal;
    call.Text = Form.FormName();
    // FLiveForm points at this form for the length of the call, including any WhileAsked callback.
    // TRestore puts the outer form back on return or exception, so nested ShowModal calls unwind
    // in order.
    IModalForm* const outer = FLiveForm;
    FLiveForm = &Form;
    struct TRestore {
        IModalForm*& Live;
        IModalForm* Outer;
        ~TRestore() { Live = Outer; }
    } restore{FLiveForm, outer};
    return Take(std::move(call)).Result;
}

} // namespace pendrel
