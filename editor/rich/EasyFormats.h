// Format bases of rich text: character format (also a format request), paragraph format, embedded object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

class TGraphic;
class TCustomEasyEditorObject;

// Bits of TCustomEasyEditorAttributes::Mask: which fields a format request carries.
using TEasyAttributesMask = uint16_t;
constexpr TEasyAttributesMask amColor = 0x0001;
constexpr TEasyAttributesMask amBackColor = 0x0002;
constexpr TEasyAttributesMask amName = 0x0004;
constexpr TEasyAttributesMask amCharset = 0x0008;
constexpr TEasyAttributesMask amPitch = 0x0010;
constexpr TEasyAttributesMask amSize = 0x0020;
constexpr TEasyAttributesMask amBold = 0x0040;
constexpr TEasyAttributesMask amItalic = 0x0080;
constexpr TEasyAttributesMask amStrikeOut = 0x0100;
constexpr TEasyAttributesMask amUnderline = 0x0200;
constexpr TEasyAttributesMask amSubscript = 0x0400;
constexpr TEasyAttributesMask amSuperscript = 0x0800;
constexpr TEasyAttributesMask amStyle = 0x1000;
constexpr TEasyAttributesMask amSubSuperScript = 0x2000;
constexpr TEasyAttributesMask amObject = 0x4000;
constexpr TEasyAttributesMask amLink = 0x8000;
constexpr TEasyAttributesMask amAll = 0xFFFF;

// The mask bit of one font style.
constexpr TEasyAttributesMask StyleMaskBit(TFontStyle Style)
{
    switch (Style) {
    case TFontStyle::fsBold: return amBold;
    case TFontStyle::fsItalic: return amItalic;
    case TFontStyle::fsUnderline: return amUnderline;
    case TFontStyle::fsStrikeOut: return amStrikeOut;
    }
    return 0;
}

// SubSuperScript values.
constexpr uint8_t ssNormal = 0;
constexpr uint8_t ssSubscript = 1;
constexpr uint8_t ssSuperscript = 2;

// A character format. Each setter stores its value, adds its field's bit to Mask and calls
// Changed, unless the value is unchanged and the field's bit is in GetMask.
class TCustomEasyEditorAttributes : public TPersistent {
public:
    TCustomEasyEditorAttributes() = default;
    std::string ClassName() const override { return "TCustomEasyEditorAttributes"; }
    // From a TFont (colour, name, charset, style, size, pitch; script normal) or from another
    // character format (every field but Mask); anything else raises EConvertError.
    void Assign(const TPersistent* Source) override;
    // The fields known to be uniform; the base knows none.
    virtual TEasyAttributesMask GetMask() const { return 0; }
    virtual void Changed() {}
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    uint8_t Charset() const { return FCharset; }
    void SetCharset(uint8_t Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int Size() const { return FSize; }
    void SetSize(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    uint8_t SubSuperScript() const { return FSubSuperScript; }
    void SetSubSuperScript(uint8_t Value);
    TEasyAttributesMask Mask() const { return FMask; }
    void SetMask(TEasyAttributesMask Value) { FMask = Value; }
    TCustomEasyEditorObject* Object() const { return FObject; }
    void SetObject(TCustomEasyEditorObject* Value);
    const std::string& Link() const { return FLink; }
    void SetLink(const std::string& Value);

protected:
    // Fields for derived classes that refill the format without the setters.
    uint8_t FCharset = 0;
    TColor FColor = 0;
    TColor FBackColor = 0;
    std::string FName;
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FSize = 0;
    TFontStyles FStyle;
    uint8_t FSubSuperScript = 0;
    TEasyAttributesMask FMask = 0;
    TCustomEasyEditorObject* FObject = nullptr;
    std::string FLink;

private:
    // The setter rule: an unchanged value whose bit GetMask holds is not stored again.
    bool Skip(bool Same, TEasyAttributesMask Bit) const { return Same && (GetMask() & Bit) != 0; }
};

// Paragraph numbering and alignment values.
constexpr uint8_t pnNone = 0;
constexpr uint8_t pnBullets = 1;
constexpr uint8_t pnNumbers = 2;
constexpr uint8_t paLeft = 0;
constexpr uint8_t paRight = 1;
constexpr uint8_t paCenter = 2;
constexpr uint8_t paJustify = 3;

// A paragraph format; indents in pixels, FirstIndent relative to LeftIndent.
class TCustomEasyParagraph : public TPersistent {
public:
    TCustomEasyParagraph() = default;
    std::string ClassName() const override { return "TCustomEasyParagraph"; }
    // From another paragraph format (numbering first, so its indent defaults are overwritten).
    void Assign(const TPersistent* Source) override;
    virtual void Changed() {}
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int Value);
    int FirstIndent() const { return FFirstIndent; }
    void SetFirstIndent(int Value);
    int RightIndent() const { return FRightIndent; }
    void SetRightIndent(int Value);
    uint8_t Numbering() const { return FNumbering; }
    // A non-zero kind also sets FirstIndent -24, LeftIndent 48 and NumberingStart 1.
    void SetNumbering(uint8_t Value);
    uint8_t Alignment() const { return FAlignment; }
    void SetAlignment(uint8_t Value);
    uint8_t Reserved() const { return FReserved; }
    void SetReserved(uint8_t Value);
    int NumberingStart() const { return FNumberingStart; }
    void SetNumberingStart(int Value);

    // "\xB7" for bullets, "<start>." for numbers, empty otherwise.
    std::string GetNumberingText() const;

protected:
    int FLeftIndent = 0;
    int FFirstIndent = 0;
    int FRightIndent = 0;
    uint8_t FNumbering = 0;
    uint8_t FAlignment = 0;
    uint8_t FReserved = 0;
    int FNumberingStart = 1;
};

// An embedded object (a picture); the graphic is not owned by the base.
class TCustomEasyEditorObject : public TPersistent {
public:
    TCustomEasyEditorObject() = default;
    std::string ClassName() const override { return "TCustomEasyEditorObject"; }
    // Repaint: the object's look changed, not only its width.
    virtual void Changed(bool Repaint) { (void)Repaint; }
    // The picture an object class draws; none in the base.
    virtual TGraphic* GetGraphic() const { return nullptr; }

    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    // The picture a bare object carries (as a reader hands it over); not owned.
    TGraphic* Graphic() const { return FGraphic; }
    void SetGraphic(TGraphic* Value) { FGraphic = Value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }

protected:
    int FWidth = 16;
    int FHeight = 16;
    bool FStretch = false;
    bool FTransparent = false;
    TGraphic* FGraphic = nullptr;
    std::string FName;
    std::string FFileName;
};

} // namespace pendrel
