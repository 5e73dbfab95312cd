// Start-up of the program: the application title, the platform services, the guard and the user's locale.
#include "application/Startup.h"

#include <QApplication>

#include <filesystem>

#include "application/UAppLoading.h"
#include "application/UMain.h"
#include "application/dialogs/sxSSStyleDesigner.h"
#include "editor/render/EasyCompanions.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtLocale.h"
#include "spreadsheet/control/sxSSClipboard.h"

namespace pendrel {

namespace {

// Closes the splash, then asks the service it wraps.
class TSplashClosingDialogs : public IDialogService {
public:
    // QPointer turns null when the splash widget is destroyed, so Before then only forwards.
    TSplashClosingDialogs(QPointer<QWidget> Splash, IDialogService& Inner) : FSplash(std::move(Splash)), FInner(Inner) {}
    int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override
    {
        return Before().MessageDlg(Msg, DlgType, Buttons, HelpCtx);
    }
    void ShowMessage(const std::string& Msg) override { Before().ShowMessage(Msg); }
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override
    {
        return Before().InputQuery(Caption, Prompt, Value);
    }
    bool OpenDialog(TFileDialogParams& Params) override { return Before().OpenDialog(Params); }
    bool SaveDialog(TFileDialogParams& Params) override { return Before().SaveDialog(Params); }
    bool FontDialog(TFontDialogParams& Params) override { return Before().FontDialog(Params); }
    bool ColorDialog(TColor& Color) override { return Before().ColorDialog(Color); }
    bool PrintDialog(TPrintDialogParams& Params) override { return Before().PrintDialog(Params); }
    int ShowModal(const std::string& FormName) override { return Before().ShowModal(FormName); }
    void ShowException(const std::string& Msg) override { Before().ShowException(Msg); }

private:
    // Every call closes the splash first, then forwards to the wrapped service unchanged.
    IDialogService& Before()
    {
        if (FSplash)
            FSplash->close();
        return FInner;
    }
    QPointer<QWidget> FSplash;
    IDialogService& FInner;
};

} // namespace

// FInner is the service in place at construction. The wrapper keeps a reference to it, so FSaved
// must own it until End puts it back.
TSplashScope::TSplashScope(QWidget& Splash) : FSplash(&Splash), FInner(&Dialogs())
{
    // The wrapped service stays alive in FSaved until the scope ends.
    FSaved = SetDialogService(std::make_unique<TSplashClosingDialogs>(FSplash, *FInner));
}

TSplashScope::~TSplashScope() { End(); }

void TSplashScope::End()
{
    // The guard makes the destructor do nothing after an explicit End.
    if (FEnded)
        return;
    FEnded = true;
    if (FSplash)
        FSplash->close();
    // The wrapper handed back here is discarded, which destroys it.
    SetDialogService(std::move(FSaved));
}

void InitializeApplication()
{
    InstallQtServices();
    InstallStyleDesigner();
    UseSystemLocale();
    SetApplicationTitle(PendrelApplicationTitle);
    QApplication::setApplicationName(PendrelApplicationTitle);
}

std::string ExpandArgument(const std::string& Name)
{
    // An empty name, or one absolute cannot resolve, is returned unchanged.
    if (Name.empty())
        return Name;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(Name), ec);
    if (ec)
        return Name;
    // Example: "./a/../b.txt" run from /home/u gives /home/u/b.txt. Links are not resolved.
    return p.lexically_normal().string();
}

int RunProgram(int argc, char** argv)
{
    // The application object must exist before InitializeApplication runs.
    TCommandLine commandLine(argc, argv);
    TQtApplication app(commandLine);
    InitializeApplication();
    QApplication::setQuitOnLastWindowClosed(true);
    TFormAppLoading splash;
    splash.show();
    // Lets the splash paint before the long start-up work blocks the loop.
    QCoreApplication::processEvents();
    // Created after the splash is shown, so any box raised while loading closes the splash first.
    TSplashScope splashScope(splash);
    SetEasyResourceDir(AppPath());
    SSProgramStart();
    TEasySettingsFinalization settings;
    TMain main;
    // Shown at once: the stored placement and settings apply before any document opens.
    main.show();
    for (const std::string& arg : commandLine.Arguments()) {
        const std::string name = ExpandArgument(arg);
        // Each file opens under its own Guard, so one failure does not stop the rest.
        Guard([&] { main.OpenFile(name); });
    }
    // The splash closes before activation and the event loop, whatever happened above.
    splashScope.End();
    Guard([&] { main.ApplicationEventsActivate(); });
    return app.exec();
}

} // namespace pendrel
