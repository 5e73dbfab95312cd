// Format bases of rich text: setters, assignment and numbering text.
#include "editor/rich/EasyFormats.h"

#include "platform/UpdateGuard.h"

namespace pendrel {

// ---- TCustomEasyEditorAttributes ---------------------------------------------------------

void TCustomEasyEditorAttributes::SetCharset(uint8_t Value)
{
    // Each setter follows one pattern: if Skip returns true nothing happens. Otherwise the value
    // is stored, its mask bit is set, and Changed is called.
    if (Skip(Value == FCharset, amCharset))
        return;
    FCharset = Value;
    FMask |= amCharset;
    Changed();
}

void TCustomEasyEditorAttributes::SetColor(TColor Value)
{
    if (Skip(Value == FColor, amColor))
        return;
    FColor = Value;
    FMask |= amColor;
    Changed();
}

void TCustomEasyEditorAttributes::SetBackColor(TColor Value)
{
    if (Skip(Value == FBackColor, amBackColor))
        return;
    FBackColor = Value;
    FMask |= amBackColor;
    Changed();
}

void TCustomEasyEditorAttributes::SetName(const std::string& Value)
{
    if (Skip(Value == FName, amName))
        return;
    FName = Value;
    FMask |= amName;
    Changed();
}

void TCustomEasyEditorAttributes::SetPitch(TFontPitch Value)
{
    if (Skip(Value == FPitch, amPitch))
        return;
    FPitch = Value;
    FMask |= amPitch;
    Changed();
}

void TCustomEasyEditorAttributes::SetSize(int Value)
{
    if (Skip(Value == FSize, amSize))
        return;
    FSize = Value;
    FMask |= amSize;
    Changed();
}

void TCustomEasyEditorAttributes::SetStyle(TFontStyles Value)
{
    if (Skip(Value == FStyle, amStyle))
        return;
    FStyle = Value;
    FMask |= amStyle;
    // amStyle is set, plus one bit for each style present. Bits of styles that are absent are not
    // cleared here.
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (Value.Contains(s))
            FMask |= StyleMaskBit(s);
    Changed();
}

void TCustomEasyEditorAttributes::SetSubSuperScript(uint8_t Value)
{
    if (Skip(Value == FSubSuperScript, amSubSuperScript))
        return;
    FSubSuperScript = Value;
    // Both sub- and superscript bits are cleared, then the one matching the new value is set.
    // ssNormal leaves both clear.
    FMask = static_cast<TEasyAttributesMask>((FMask | amSubSuperScript) & ~(amSubscript | amSuperscript));
    if (Value == ssSubscript)
        FMask |= amSubscript;
    else if (Value == ssSuperscript)
        FMask |= amSuperscript;
    Changed();
}

void TCustomEasyEditorAttributes::SetObject(TCustomEasyEditorObject* Value)
{
    if (Skip(Value == FObject, amObject))
        return;
    FObject = Value;
    FMask |= amObject;
    Changed();
}

void TCustomEasyEditorAttributes::SetLink(const std::string& Value)
{
    if (Skip(Value == FLink, amLink))
        return;
    FLink = Value;
    FMask |= amLink;
    Changed();
}

void TCustomEasyEditorAttributes::Assign(const TPersistent* Source)
{
    if (auto* Font = dynamic_cast<const TFont*>(Source)) {
        // A font carries no back colour, object or link, so those keep their current values while
        // the script is reset to normal.
        TUpdateGuard Guard(*this);
        SetColor(Font->Color());
        SetName(Font->Name());
        SetCharset(Font->Charset());
        SetStyle(Font->Style());
        SetSize(Font->Size());
        SetPitch(Font->Pitch());
        SetSubSuperScript(ssNormal);
        return;
    }
    if (auto* Attr = dynamic_cast<const TCustomEasyEditorAttributes*>(Source)) {
        TUpdateGuard Guard(*this);
        SetColor(Attr->Color());
        SetBackColor(Attr->BackColor());
        SetName(Attr->Name());
        SetCharset(Attr->Charset());
        SetSize(Attr->Size());
        SetStyle(Attr->Style());
        SetPitch(Attr->Pitch());
        SetSubSuperScript(Attr->SubSuperScript());
        SetObject(Attr->Object());
        SetLink(Attr->Link());
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TCustomEasyParagraph ------------------------------------------------------------------

void TCustomEasyParagraph::SetLeftIndent(int Value)
{
    if (Value == FLeftIndent)
        return;
    FLeftIndent = Value;
    Changed();
}

void TCustomEasyParagraph::SetFirstIndent(int Value)
{
    if (Value == FFirstIndent)
        return;
    FFirstIndent = Value;
    Changed();
}

void TCustomEasyParagraph::SetRightIndent(int Value)
{
    if (Value == FRightIndent)
        return;
    FRightIndent = Value;
    Changed();
}

void TCustomEasyParagraph::SetNumbering(uint8_t Value)
{
    if (Value == FNumbering)
        return;
    FNumbering = Value;
    // Turning numbering on sets a hanging indent (first -24, left 48) and restarts at 1, with one
    // Changed call. Turning it off keeps the indents.
    if (Value != pnNone) {
        FFirstIndent = -24;
        FLeftIndent = 48;
        FNumberingStart = 1;
    }
    Changed();
}

void TCustomEasyParagraph::SetAlignment(uint8_t Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Changed();
}

void TCustomEasyParagraph::SetReserved(uint8_t Value)
{
    if (Value == FReserved)
        return;
    FReserved = Value;
    Changed();
}

void TCustomEasyParagraph::SetNumberingStart(int Value)
{
    if (Value == FNumberingStart)
        return;
    FNumberingStart = Value;
    Changed();
}

void TCustomEasyParagraph::Assign(const TPersistent* Source)
{
    if (auto* Para = dynamic_cast<const TCustomEasyParagraph*>(Source)) {
        TUpdateGuard Guard(*this);
        // Numbering is copied first because SetNumbering overwrites the indents and the start. The
        // later setters then restore the source's own values.
        SetNumbering(Para->Numbering());
        SetLeftIndent(Para->LeftIndent());
        SetFirstIndent(Para->FirstIndent());
        SetRightIndent(Para->RightIndent());
        SetAlignment(Para->Alignment());
        SetReserved(Para->Reserved());
        SetNumberingStart(Para->NumberingStart());
        return;
    }
    TPersistent::Assign(Source);
}

std::string TCustomEasyParagraph::GetNumberingText() const
{
    // Bullets give a one-character mark. Numbers give the start value with a dot, e.g. 3 gives
    // "3.".
    if (FNumbering == pnBullets)
        return "\xB7";
    if (FNumbering == pnNumbers)
        return std::to_string(FNumberingStart) + ".";
    return {};
}

// ---- TCustomEasyEditorObject -----------------------------------------------------------------

void TCustomEasyEditorObject::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    // A width change passes false to Changed, while height and stretch changes pass true.
    Changed(false);
}

void TCustomEasyEditorObject::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed(true);
}

void TCustomEasyEditorObject::SetStretch(bool Value)
{
    if (Value == FStretch)
        return;
    FStretch = Value;
    Changed(true);
}

} // namespace pendrel
