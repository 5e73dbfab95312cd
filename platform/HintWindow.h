// The tip window service: a frameless topmost window shown without activation, painted by its client, and the hint settings.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

// The desktop's hint look and timing.
struct THintSettings {
    std::string FontName = "MS Sans Serif";
    int FontSize = 8;
    TColor Color = clInfoBk;        // the hint background
    TColor TextColor = clInfoText;  // the hint text
    int HintPause = 500;        // before a hint shows
    int HintShortPause = 50;    // before the next hint shows while one is up
    int HintHidePause = 2500;   // how long a hint stays up
};

// A tip window: placed at a screen rectangle, shown on top of everything without taking the focus.
class ITipWindow {
public:
    virtual ~ITipWindow() = default;
    // Outer bounds in screen coordinates.
    virtual void SetBounds(const TRect& R) = 0;
    virtual TRect Bounds() const = 0;
    // Shown at its bounds as the topmost window, without activating it.
    virtual void ShowNoActivate() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void Invalidate() = 0;
    // Pending paints done now.
    virtual void Update() = 0;

    // Paints the client area (the background is filled with the hint colour first); the host
    // draws a raised outer edge around the window afterwards.
    std::function<void(TCanvas& Canvas)> OnPaint;
};

// Makes the platform's tip windows and reports its hint settings; the default is headless.
struct TTipWindowFactory {
    std::function<std::unique_ptr<ITipWindow>()> CreateTipWindow;
    std::function<THintSettings()> HintSettings;
};
std::unique_ptr<ITipWindow> CreateTipWindow();
THintSettings HintSettings();
// Installs a factory; returns the previous one.
TTipWindowFactory SetTipWindowFactory(TTipWindowFactory Factory);

// Headless tip window: records its bounds, visibility and paints. Pauses 500, 50, 2500 ms.
class THeadlessTipWindow : public ITipWindow {
public:
    void SetBounds(const TRect& R) override { FBounds = R; }
    TRect Bounds() const override { return FBounds; }
    void ShowNoActivate() override
    {
        FVisible = true;
        ++Shows;
    }
    void Hide() override { FVisible = false; }
    bool Visible() const override { return FVisible; }
    void Invalidate() override { ++Invalidations; }
    void Update() override { ++Updates; }
    int Shows = 0;
    int Invalidations = 0;
    int Updates = 0;

private:
    TRect FBounds;
    bool FVisible = false;
};

} // namespace pendrel
