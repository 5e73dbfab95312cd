// Colour box: a drop-down list of the named colours with a swatch per item and an optional custom colour.
#pragma once

#include <QComboBox>

#include <functional>
#include <string>

#include "platform/Types.h"

namespace pendrel {

class TCanvas;

struct TEasyColorName {
    const char* Name;
    TColor Value;
};
// The 52 named colours in list order.
const TEasyColorName* EasyColorTable(int& Count);

class TEasyColorBox : public QComboBox {
public:
    explicit TEasyColorBox(QWidget* Parent = nullptr);

    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    TColor CustomColor() const { return FCustomColor; }
    void SetCustomColor(TColor Value);
    bool UseCustomColor() const { return FUseCustomColor; }
    void SetUseCustomColor(bool Value);

    // Rebuilds the items (as each creation of the window does).
    void Fill();
    TColor ItemColor(int Index) const;
    // The label an item is drawn with: the table's name ("clRed"), "Automatic" for -1, else
    // "$" and eight hexadecimal digits.
    static std::string ColorLabel(TColor Color);
    // One item: the swatch and its label, drawn with Canvas's brush, pen and font.
    void DrawItem(TCanvas& Canvas, int Index, const TRect& Rect);

    // The user picked an item (or a setter chose one).
    std::function<void(QObject* Sender)> OnChange;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Change();
    TColor FSelectedColor = 0;
    TColor FCustomColor = 0;
    bool FUseCustomColor = true;
};

} // namespace pendrel
