// Editor aids' windows: the popup list and the hint window an editor shows, made by a factory the program registers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Types.h"

namespace pendrel {

class TCustomEasyEdit;

// The list of code templates or completions below the caret.
class IEasyPopupList {
public:
    virtual ~IEasyPopupList() = default;
    // Clears the list and fills it with Items (rich-text fragments, "|" between columns) at
    // Width by Height; with AdjustSize the list is as wide as its widest item, plus a
    // scroll bar's width when not all items fit.
    virtual void SetItems(const TStrings& Items, int Width, int Height, bool AdjustSize) = 0;
    virtual TSize ListSize() const = 0;
    // Shows the list with its top left at a screen point; with ForwardKeys the keys go to the
    // editor's completion handling (PopupListKeyDown, PopupListKeyPress) first.
    virtual void Popup(TPoint ScreenPos, bool ForwardKeys) = 0;
    // Closes the list without choosing.
    virtual void ClosePopup() = 0;
    virtual bool Visible() const = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int Value) = 0;
    virtual int ItemCount() const = 0;
};

// The small window with a rich-text hint.
class IEasyHintWindow {
public:
    virtual ~IEasyHintWindow() = default;
    // Shows Text (a rich-text fragment) with its top left at a screen point.
    virtual void ActivateHint(TPoint ScreenPos, const std::string& Text) = 0;
    virtual void HideHint() = 0;
    virtual bool Visible() const = 0;
};

// Makes an editor's list and hint; a part left unset means that aid never shows.
struct TEasyAidsFactory {
    std::function<std::unique_ptr<IEasyPopupList>(TCustomEasyEdit& Editor)> CreatePopupList;
    std::function<std::unique_ptr<IEasyHintWindow>(TCustomEasyEdit& Editor)> CreateHintWindow;
};

const TEasyAidsFactory& EasyAidsFactory();
// Installs the factory used by editors from now on; returns the previous one.
TEasyAidsFactory SetEasyAidsFactory(TEasyAidsFactory Factory);

} // namespace pendrel
