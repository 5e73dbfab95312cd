// The in-place memo: a borderless, unwrapped multi-line text box laid over a control, and a headless one for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

class THeadlessHost;

// What the memo reports. Keys arrive first here: setting Key to 0 consumes it (a consumed key
// inserts no text).
class IMemoEditClient {
public:
    virtual ~IMemoEditClient() = default;
    virtual void Changed() {}
    virtual void FocusLost() {}
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) {}
    virtual void KeyPress(char& Key) {}
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) {}
};

// Text is Windows-1252 with CR LF between lines; positions count two characters per line break.
class IMemoEdit {
public:
    virtual ~IMemoEdit() = default;
    virtual void SetClient(IMemoEditClient* Client) = 0;

    virtual int LineCount() const = 0;
    virtual std::string Line(int Index) const = 0;
    // Replaces a line; a text holding CR LF splits it.
    virtual void SetLine(int Index, const std::string& Text) = 0;
    // Inserts a line before Index (Index = LineCount appends).
    virtual void InsertLine(int Index, const std::string& Text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& Text) = 0;
    // The caret as (column, line).
    virtual TPoint CaretPos() const = 0;
    virtual int SelStart() const = 0;
    virtual void SetSelStart(int Value) = 0;
    virtual int SelLength() const = 0;
    virtual void SetSelLength(int Value) = 0;

    virtual void SetFont(const TFont& Font) = 0;
    virtual const TFont& Font() const = 0;
    virtual void SetColor(TColor Color) = 0;
    virtual TColor Color() const = 0;
    virtual void SetBounds(const TRect& R) = 0;
    virtual TRect Bounds() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    // Beneath the host's other children (its scroll bars).
    virtual void Lower() = 0;
    virtual bool HandleAllocated() const = 0;
};

// Lines joined with CR LF, and split at CR LF (a lone CR or LF stays in its line).
std::string JoinMemoLines(const std::vector<std::string>& Lines);
std::vector<std::string> SplitMemoText(const std::string& Text);

// A memo without a screen over a headless host: taking the host's focus takes the memo's.
class THeadlessMemo : public IMemoEdit {
public:
    explicit THeadlessMemo(THeadlessHost& Host);
    ~THeadlessMemo() override;
    void SetClient(IMemoEditClient* Client) override { FClient = Client; }
    int LineCount() const override { return static_cast<int>(FLines.size()); }
    std::string Line(int Index) const override;
    void SetLine(int Index, const std::string& Text) override;
    void InsertLine(int Index, const std::string& Text) override;
    std::string Text() const override { return JoinMemoLines(FLines); }
    void SetText(const std::string& Text) override;
    TPoint CaretPos() const override;
    int SelStart() const override { return FSelStart; }
    void SetSelStart(int Value) override;
    int SelLength() const override { return FSelLength; }
    void SetSelLength(int Value) override;
    void SetFont(const TFont& Font) override { FFont.Assign(&Font); }
    const TFont& Font() const override { return FFont; }
    void SetColor(TColor Color) override { FColor = Color; }
    TColor Color() const override { return FColor; }
    void SetBounds(const TRect& R) override { FBounds = R; }
    TRect Bounds() const override { return FBounds; }
    void Show() override { FVisible = true; }
    void Hide() override;
    bool Visible() const override { return FVisible; }
    void SetFocus() override;
    bool Focused() const override { return FFocused; }
    void Lower() override { ++LowerCount; }
    bool HandleAllocated() const override;

    // Inbound, as a window would deliver them: the client first, then the memo's own handling
    // (typing, Backspace, Delete, Return, arrows, Home, End).
    void KeyDown(uint16_t Key, TShiftState Shift = {});
    void KeyPress(char Key);
    void KeyUp(uint16_t Key, TShiftState Shift = {});
    void Type(const std::string& Text);
    // The host (or another window) took the focus.
    void LoseFocus();
    // Pastes text as the clipboard would give it (replacing the selection).
    void Paste(const std::string& Text);

    int LowerCount = 0;
    int KeyUpsDelivered = 0;

private:
    void Replace(const std::string& Text);
    void Changed();
    THeadlessHost& FHost;
    IMemoEditClient* FClient = nullptr;
    std::vector<std::string> FLines{""};
    int FSelStart = 0, FSelLength = 0;
    TFont FFont;
    TColor FColor = clWindow;
    TRect FBounds;
    bool FVisible = false;
    bool FFocused = false;
};

} // namespace pendrel
