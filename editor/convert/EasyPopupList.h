// The editor's popup list over the platform's list host and the borrowing popup.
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

// The factory that gives every editor a TEasyPopupList.
TEasyAidsFactory EasyPopupListFactory();

} // namespace pendrel
