// Platform services: the services in force and the defaults used before any is installed.
#include "platform/Services.h"

#include <cstdio>

namespace pendrel {

namespace {

// Before the application installs its services nobody can be asked: messages go to
// stderr and every question is answered "no".
class TNoDialogs : public IDialogService {
public:
    // Answers mrNone, the result that tells callers no user could be asked; the message still
    // reaches stderr.
    int MessageDlg(const std::string& Msg, TMsgDlgType, TMsgDlgButtons, int) override
    {
        std::fprintf(stderr, "%s\n", Msg.c_str());
        return mrNone;
    }
    void ShowMessage(const std::string& Msg) override { std::fprintf(stderr, "%s\n", Msg.c_str()); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool OpenDialog(TFileDialogParams&) override { return false; }
    bool SaveDialog(TFileDialogParams&) override { return false; }
    bool FontDialog(TFontDialogParams&) override { return false; }
    bool ColorDialog(TColor&) override { return false; }
    // Both ShowModal overloads answer mrCancel; the form overload does not run the form, unlike
    // the interface's default, which calls Run.
    int ShowModal(const std::string&) override { return mrCancel; }
    int ShowModal(IModalForm&) override { return mrCancel; }
};

// Created on first use, so Dialogs() called before any SetDialogService already finds the stderr
// default; the slot never holds null because SetDialogService replaces a null service.
std::unique_ptr<IDialogService>& DialogSlot()
{
    static std::unique_ptr<IDialogService> slot = std::make_unique<TNoDialogs>();
    return slot;
}

std::unique_ptr<IShellService>& ShellSlot()
{
    static std::unique_ptr<IShellService> slot = std::make_unique<THeadlessShell>();
    return slot;
}

std::string& TitleSlot()
{
    static std::string title;
    return title;
}

} // namespace

IDialogService& Dialogs() { return *DialogSlot(); }

std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> Service)
{
    // A null argument reinstalls the default, which keeps the dereference in Dialogs() valid.
    if (!Service)
        Service = std::make_unique<TNoDialogs>();
    // After the swap the slot owns the new service and Service holds the previous one, which the
    // caller receives and may reinstall later.
    DialogSlot().swap(Service);
    return Service;
}

IShellService& Shell() { return *ShellSlot(); }

std::unique_ptr<IShellService> SetShellService(std::unique_ptr<IShellService> Service)
{
    if (!Service)
        Service = std::make_unique<THeadlessShell>();
    ShellSlot().swap(Service);
    return Service;
}

const std::string& ApplicationTitle() { return TitleSlot(); }
void SetApplicationTitle(const std::string& Title) { TitleSlot() = Title; }

// mtCustom, and any value not listed, falls back to the application title, which is an empty
// string until SetApplicationTitle is called.
std::string MessageDlgCaption(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirm";
    default:
        return ApplicationTitle();
    }
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return Dialogs().MessageDlg(Msg, DlgType, Buttons, HelpCtx);
}

void ShowMessage(const std::string& Msg) { Dialogs().ShowMessage(Msg); }

} // namespace pendrel
