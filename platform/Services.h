// Platform services: message boxes and common dialogs, the shell, the screen and the keyboard state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Printer.h"
#include "platform/Types.h"

namespace pendrel {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
              mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

// What an open or save dialog is asked and what it answers.
struct TFileDialogParams {
    std::string Title;
    std::string InitialDir;
    std::string FileName;      // in: proposed name; out: the chosen file
    std::string Filter;        // "Text files (*.txt)|*.txt|All files|*.*"
    int FilterIndex = 1;       // 1-based, in and out
    std::string DefaultExt;
    bool AllowMultiSelect = false;
    bool OverwritePrompt = true;
    std::vector<std::string> Files;  // out: every chosen file
    bool FileMustExist = true;  // open: only an existing file can be chosen
    bool PathMustExist = true;  // save: the chosen file's folder must exist
};

struct TFontDialogParams {
    std::string Name = "Courier New";
    int Size = 10;
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    uint8_t Charset = 1;  // carried through the dialog unchanged
};

// What the print dialog is asked and answers. The whole document is always printed.
struct TPrintDialogParams {
    std::string Title;  // the document's name, as print queues show it
    // In: the PDF file proposed; out: the PDF file chosen, empty when a printer was chosen.
    std::string FileName;
    std::string PrinterName;  // out: the printer chosen (empty for a PDF file)
    int Copies = 1;           // in and out
    TPageSettings Page;       // in and out: paper, orientation and margins
};

// A custom form the program builds itself (a widget class of the application), run by the
// dialog service so that tests can script it like any other dialog.
class IModalForm {
public:
    virtual ~IModalForm() = default;
    // The form's class name, as registrations and test scripts know it ("TFrmFindDlg").
    virtual std::string FormName() const = 0;
    // Shows the form modally and answers its modal result (mrCancel when it was closed).
    virtual int Run() = 0;
    // A modeless form is only shown and runs its operations itself.
    virtual bool IsModeless() const { return false; }
    virtual void Show() {}
};

// The one way the program asks the user anything. The Qt implementation shows real
// dialogs; tests install a scripted one.
class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Returns the modal result; 0 when no user could be asked.
    virtual int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) = 0;
    virtual void ShowMessage(const std::string& Msg) = 0;
    virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
    // Asks for the password of User, echo off. The answer is never recorded or logged.
    virtual bool PasswordQuery(const std::string& Caption, const std::string& User, std::string& Password)
    {
        return false;
    }
    virtual bool OpenDialog(TFileDialogParams& Params) = 0;
    virtual bool SaveDialog(TFileDialogParams& Params) = 0;
    virtual bool FontDialog(TFontDialogParams& Params) = 0;
    virtual bool ColorDialog(TColor& Color) = 0;
    // The print dialog: a printer or a PDF file; False when cancelled or nobody could be asked.
    virtual bool PrintDialog(TPrintDialogParams& Params) { return false; }
    // A custom modal form known by name; returns its modal result.
    virtual int ShowModal(const std::string& FormName) = 0;
    // A form the caller made; returns its modal result.
    virtual int ShowModal(IModalForm& Form) { return Form.Run(); }
    // The standard exception box: Msg as it is, the application title as caption, the error
    // icon and OK. Services without a box of their own show an error message instead.
    virtual void ShowException(const std::string& Msg)
    {
        MessageDlg(Msg, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
};

// The service in force, and its replacement (returns the previous one).
IDialogService& Dialogs();
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> Service);

// The caption of a message box of a type: "Warning", "Error", "Information", "Confirm", else the title.
std::string MessageDlgCaption(TMsgDlgType DlgType);
const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& Title);

// Shorthands for the service in force.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const std::string& Msg);

// The desktop: opening URLs, the screen, the keyboard state.
class IShellService {
public:
    virtual ~IShellService() = default;
    // Asks the desktop to open a URL (already checked by the caller); True when it took it.
    virtual bool OpenUrl(const std::string& Url) = 0;
    virtual int ScreenPixelsPerInchX() = 0;
    virtual int ScreenPixelsPerInchY() = 0;
    virtual int ScreenBitsPerPixel() = 0;
    // Shift, Alt and Ctrl as they are now.
    virtual TShiftState KeyboardModifiers() = 0;
    // The primary screen in pixels, and the part of it that windows may use (without the
    // desktop's panels and docks).
    virtual TSize ScreenSize() { return {1024, 768}; }
    virtual TRect WorkArea()
    {
        const TSize size = ScreenSize();
        return {0, 0, size.cx, size.cy};
    }
    // The work area of the screen holding a point (the primary screen's when none does).
    virtual TRect WorkAreaAt(TPoint P) { return WorkArea(); }
    // The mouse cursor in screen coordinates.
    virtual TPoint CursorPos() { return {}; }
};

IShellService& Shell();
std::unique_ptr<IShellService> SetShellService(std::unique_ptr<IShellService> Service);

// The headless shell: a 1024 by 768 screen at 96 dots per inch, high colour, no keys down,
// URLs recorded.
class THeadlessShell : public IShellService {
public:
    bool OpenUrl(const std::string& Url) override
    {
        OpenedUrls.push_back(Url);
        return true;
    }
    int ScreenPixelsPerInchX() override { return 96; }
    int ScreenPixelsPerInchY() override { return 96; }
    int ScreenBitsPerPixel() override { return 32; }
    TShiftState KeyboardModifiers() override { return {}; }
    TPoint CursorPos() override { return MousePos; }
    std::vector<std::string> OpenedUrls;
    TPoint MousePos;
};

} // namespace pendrel
