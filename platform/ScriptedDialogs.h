// The scripted dialog service for tests: answers from a queue, records every call, reports unscripted ones.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace pendrel {

enum class TDialogKind { dkMessageDlg, dkShowMessage, dkInputQuery, dkOpenDialog, dkSaveDialog, dkFontDialog, dkColorDialog, dkShowModal, dkPrintDialog, dkPasswordQuery };

// The name of a kind, as failure reports give it ("MessageDlg", "OpenDialog", ...).
const char* DialogKindName(TDialogKind Kind);

// One call as the program made it.
struct TDialogCall {
    TDialogKind Kind = TDialogKind::dkMessageDlg;
    std::string Caption;   // MessageDlg: its caption; ShowMessage: the application title; InputQuery: its caption
    std::string Text;      // the message, the InputQuery prompt, the form name of ShowModal
    TMsgDlgType DlgType = TMsgDlgType::mtCustom;
    TMsgDlgButtons Buttons;
    std::string Value;             // InputQuery: the value offered
    TFileDialogParams File;        // open and save: the parameters as asked
    TFontDialogParams Font;        // font: as asked
    TColor Color = clBlack;        // colour: as asked
    TPrintDialogParams Print;      // print: the parameters as asked
};

// One scripted answer.
struct TDialogAnswer {
    TDialogKind Kind = TDialogKind::dkMessageDlg;
    bool Accept = true;            // the Boolean calls: True, or the user cancelled
    int Result = mrOk;             // MessageDlg and ShowModal
    std::string Value;             // InputQuery: the value typed
    std::vector<std::string> Files;  // open and save: the chosen files
    int FilterIndex = 0;           // open and save: the chosen filter, 0 keeps the one asked
    TFontDialogParams Font;
    TColor Color = clBlack;
    std::string PrintFile;         // print: the PDF file chosen
    // Runs while the dialog is up, after the call was recorded and before the answer returns
    // (what the user or a timer does meanwhile); its exceptions reach the caller.
    std::function<void()> WhileAsked;
};

class TScriptedDialogs;

// Keeps a scripted service in force for its lifetime and then restores the previous one;
// answers still queued at that point are reported as failures.
class TScriptedDialogsScope {
public:
    ~TScriptedDialogsScope();
    TScriptedDialogsScope(const TScriptedDialogsScope&) = delete;
    TScriptedDialogsScope& operator=(const TScriptedDialogsScope&) = delete;

    TScriptedDialogs& operator*() const { return *FDialogs; }
    TScriptedDialogs* operator->() const { return FDialogs; }

private:
    friend class TScriptedDialogs;
    explicit TScriptedDialogsScope(std::unique_ptr<TScriptedDialogs> Dialogs);
    TScriptedDialogs* FDialogs;
    std::unique_ptr<IDialogService> FPrevious;
};

class TScriptedDialogs : public IDialogService {
public:
    using TFailureReporter = std::function<void(const std::string& Failure)>;

    // Installs a fresh scripted service: `auto dialogs = TScriptedDialogs::Install();`
    [[nodiscard]] static TScriptedDialogsScope Install();

    // Where failures go: a test runner sets this once (GoogleTest: ADD_FAILURE). Without a
    // reporter a failure is written to stderr and the process aborts, so it cannot pass unseen.
    static void SetFailureReporter(TFailureReporter Reporter);

    // Queues the answer to the next call; a call of another kind than the queue's head is a failure.
    TScriptedDialogs& Answer(TDialogAnswer A);
    TScriptedDialogs& AnswerMessageDlg(int Result);
    TScriptedDialogs& AnswerShowMessage();
    TScriptedDialogs& AnswerInputQuery(std::string Value);
    TScriptedDialogs& CancelInputQuery();
    // The password typed into the next password query (the call records the user, never a password).
    TScriptedDialogs& AnswerPasswordQuery(std::string Password);
    TScriptedDialogs& AnswerOpenDialog(std::vector<std::string> Files, int FilterIndex = 0);
    TScriptedDialogs& AnswerSaveDialog(std::string FileName, int FilterIndex = 0);
    TScriptedDialogs& AnswerFontDialog(TFontDialogParams Font);
    TScriptedDialogs& AnswerColorDialog(TColor Color);
    TScriptedDialogs& AnswerShowModal(int Result);
    // The print dialog answered with a PDF file, the page as asked.
    TScriptedDialogs& AnswerPrintDialog(std::string PdfFile);
    // Cancels the next call of Kind (the Boolean calls answer False, the others mrCancel).
    TScriptedDialogs& Cancel(TDialogKind Kind);
    // Gives the answer queued last a callback that runs while its dialog is up.
    TScriptedDialogs& WhileAsked(std::function<void()> Fn);
    // The answer to a standard exception box (recorded as a MessageDlg with the application
    // title as caption, the error icon and OK).
    TScriptedDialogs& AnswerShowException() { return AnswerMessageDlg(mrOk); }

    // Every call so far, in order; the answers not used yet; the failures seen.
    const std::vector<TDialogCall>& Calls() const { return FCalls; }
    size_t Pending() const { return FAnswers.size(); }
    const std::vector<std::string>& Failures() const { return FFailures; }
    // The last call (a default call when there was none).
    const TDialogCall& LastCall() const;

    int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;
    void ShowMessage(const std::string& Msg) override;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    bool PasswordQuery(const std::string& Caption, const std::string& User, std::string& Password) override;
    bool OpenDialog(TFileDialogParams& Params) override;
    bool SaveDialog(TFileDialogParams& Params) override;
    bool FontDialog(TFontDialogParams& Params) override;
    bool ColorDialog(TColor& Color) override;
    bool PrintDialog(TPrintDialogParams& Params) override;
    int ShowModal(const std::string& FormName) override;
    // Recorded as ShowModal with the form's name; the form stays live while WhileAsked runs.
    int ShowModal(IModalForm& Form) override;
    // The form of the ShowModal being answered, or nullptr (a named form has no object here).
    IModalForm* LiveForm() const { return FLiveForm; }
    void ShowException(const std::string& Msg) override;

private:
    friend class TScriptedDialogsScope;
    // Records Call and takes the answer for it; an unscripted call gets a cancelling answer.
    TDialogAnswer Take(TDialogCall Call);
    bool FileDialog(TFileDialogParams& Params, TDialogKind Kind);
    void Fail(const std::string& Failure);

    std::deque<TDialogAnswer> FAnswers;
    std::vector<TDialogCall> FCalls;
    std::vector<std::string> FFailures;
    IModalForm* FLiveForm = nullptr;
};

} // namespace pendrel
