// The editor's popup list and hint over the platform's list host, the borrowing popup and the tip window.
#pragma once

#include <memory>

#include "editor/assist/EasyPopup.h"
#include "editor/convert/EasyHint.h"
#include "editor/view/EasyEditorAids.h"

namespace pendrel {

class TEasyPopupList : public IEasyPopupList {
public:
    explicit TEasyPopupList(TCustomEasyEdit& Editor);
    ~TEasyPopupList() override;

    void SetItems(const TStrings& Items, int Width, int Height, bool AdjustSize) override;
    TSize ListSize() const override;
    void Popup(TPoint ScreenPos, bool ForwardKeys) override;
    void ClosePopup() override;
    bool Visible() const override;
    int ItemIndex() const override { return FHost->ItemIndex(); }
    void SetItemIndex(int Value) override { FHost->SetItemIndex(Value); }
    int ItemCount() const override { return FHost->Count(); }

    IListHost& Host() { return *FHost; }
    TEasyPopup* PopupShown() { return FPopup.get(); }
    TEasyListBox& ListBox() { return FList; }

private:
    TCustomEasyEdit& FEditor;
    TEasyListBox FList;
    std::unique_ptr<IListHost> FHost;
    std::unique_ptr<TEasyPopup> FPopup;
    bool FForward = false;
};

// The editor's hint: a hint window sized to its text.
class TEasyEditorHint : public IEasyHintWindow {
public:
    void ActivateHint(TPoint ScreenPos, const std::string& Text) override;
    void HideHint() override { FWindow.Hide(); }
    bool Visible() const override { return FWindow.Visible(); }
    TEasyHintWindow& Window() { return FWindow; }

private:
    TEasyHintWindow FWindow;
};

// The factory that gives every editor a TEasyPopupList and a TEasyEditorHint.
TEasyAidsFactory EasyPopupListFactory();

} // namespace pendrel
