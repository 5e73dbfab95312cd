// The tip window service: the installed factory and the default hint settings.
#include "platform/HintWindow.h"

namespace pendrel {

namespace {
TTipWindowFactory& Installed()
{
    static TTipWindowFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<ITipWindow> CreateTipWindow()
{
    if (Installed().CreateTipWindow)
        return Installed().CreateTipWindow();
    return std::make_unique<THeadlessTipWindow>();
}

THintSettings HintSettings()
{
    if (Installed().HintSettings)
        return Installed().HintSettings();
    return {};
}

TTipWindowFactory SetTipWindowFactory(TTipWindowFactory Factory)
{
    TTipWindowFactory old = std::move(Installed());
    Installed() = std::move(Factory);
    return old;
}

} // namespace pendrel
