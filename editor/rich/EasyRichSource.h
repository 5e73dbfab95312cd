// Rich text model: the font, paragraph and object tables and an edit source that keeps style values in step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/buffer/EasyEditSource.h"
#include "editor/rich/EasyFormats.h"
#include "platform/Graphics.h"

namespace pendrel {

// "No format" in a style string, a paragraph index or a table lookup.
constexpr uint16_t EasyNoFormat = 65535;
// The character that stands for an embedded object.
constexpr char EasyObjectChar = '\x01';
// Operation kind of the bracket that inserts an object.
constexpr uint8_t opInsertObject = 7;
// Operation kind of a paragraph change.
constexpr uint8_t opParagraph = 8;

// What the format objects of an editor push their requests into (the rich editor).
class IEasyRichFormatOwner {
public:
    virtual ~IEasyRichFormatOwner() = default;
    virtual void ApplyAttributes(TCustomEasyEditorAttributes& Request) = 0;
    virtual void ApplyParagraph() = 0;
    // The fields uniform over the selection (all bits without a stream selection).
    virtual TEasyAttributesMask SelectionAttributesMask() = 0;
    // The editor's font and background colour: what "no format" draws with.
    virtual const TFont& EditorFont() const = 0;
    virtual TColor EditorColor() const = 0;
    // An embedded object changed: Repaint for its look, else its size.
    virtual void ObjectChanged(TCustomEasyEditorObject& Object, bool Repaint) {}
};

// A character format of a rich text: a table entry, or an editor's current attributes.
class TEasyEditorAttributes : public TCustomEasyEditorAttributes {
public:
    explicit TEasyEditorAttributes(IEasyRichFormatOwner* Editor = nullptr);
    std::string ClassName() const override { return "TEasyEditorAttributes"; }
    TEasyAttributesMask GetMask() const override;
    void Changed() override;
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;

    // The editor's font and colour as BackColor, script normal, no object, no link; mask cleared.
    void Reset();
    // Refills the fields from Source without notification; the mask is cleared.
    void Fill(const TCustomEasyEditorAttributes& Source);
    // The font drawn for the fields (charset, colour, name, pitch, size, style).
    const TFont& Font() const;
    // The same face at the subscript height, for sub- and superscript.
    const TFont& ScriptFont() const;
    // The font for drawing: the script font when SubSuperScript is set.
    const TFont& DrawFont() const { return FSubSuperScript ? ScriptFont() : Font(); }
    IEasyRichFormatOwner* Editor() const { return FEditor; }
    int UpdateCount() const { return FUpdateCount; }
    int Index = -1;
    // Set by the editor when the selection changes: the mask is asked again.
    void InvalidateMask() { FMaskValid = false; }

private:
    void FontStale() { FFontValid = FScriptValid = false; }
    IEasyRichFormatOwner* FEditor;
    int FUpdateCount = 0;
    mutable bool FMaskValid = false;
    mutable TEasyAttributesMask FComputedMask = 0;
    mutable bool FFontValid = false;
    mutable bool FScriptValid = false;
    mutable TFont FFont;
    mutable TFont FScriptFont;
};

// A paragraph format of a rich text: a table entry, the current or the default paragraph.
class TEasyParagraph : public TCustomEasyParagraph {
public:
    explicit TEasyParagraph(IEasyRichFormatOwner* Editor = nullptr) : FEditor(Editor) {}
    std::string ClassName() const override { return "TEasyParagraph"; }
    void Changed() override;
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;
    // Sets the fields from Source without notification.
    void Fill(const TCustomEasyParagraph& Source);
    // How far the text starts right of FirstIndent: 24 for a numbered or bulleted paragraph.
    int TextOffset() const { return FNumbering != pnNone ? FFirstIndent + 24 : 0; }
    int UpdateCount() const { return FUpdateCount; }
    int Index = -1;

private:
    IEasyRichFormatOwner* FEditor;
    int FUpdateCount = 0;
};

// Entries in an order list (an entry's index is its position there, stable until the table is
// cleared) and a sorted list of those indices for lookup. At most MaxFormatEntries entries:
// index 65535 means "no format".
constexpr int MaxFormatEntries = 65534;

template <class T>
class TEasyFormatTable {
public:
    virtual ~TEasyFormatTable() = default;
    int Count() const { return static_cast<int>(FOrder.size()); }
    bool Valid(int Index) const { return Index >= 0 && Index < Count(); }
    T* Items(int Index) const { return Valid(Index) ? FOrder[static_cast<size_t>(Index)].get() : nullptr; }
    // The index of an entry equal to Key, or -1.
    int Find(const T& Key) const
    {
        const auto it = LowerBound(Key);
        if (it != FSorted.end() && Compare(*FOrder[*it], Key) == 0)
            return *it;
        return -1;
    }
    // Adds Entry (taken over) and returns its index; EasyNoFormat when the table is full.
    int Add(std::unique_ptr<T> Entry)
    {
        if (Count() >= MaxFormatEntries)
            return EasyNoFormat;
        const int index = Count();
        const auto it = UpperBound(*Entry);
        const auto pos = it - FSorted.begin();
        FOrder.push_back(std::move(Entry));
        FSorted.insert(FSorted.begin() + pos, static_cast<uint16_t>(index));
        return index;
    }
    // Takes entry Index out of the sorted list while it changes; Resort puts it back.
    void Unsort(int Index)
    {
        for (auto it = FSorted.begin(); it != FSorted.end(); ++it)
            if (*it == Index) {
                FSorted.erase(it);
                return;
            }
    }
    void Resort(int Index)
    {
        if (!Valid(Index))
            return;
        const auto it = UpperBound(*FOrder[static_cast<size_t>(Index)]);
        FSorted.insert(it, static_cast<uint16_t>(Index));
    }
    void Clear()
    {
        FSorted.clear();
        FOrder.clear();
    }
    virtual int Compare(const T& A, const T& B) const = 0;

private:
    std::vector<uint16_t>::const_iterator LowerBound(const T& Key) const
    {
        return std::lower_bound(FSorted.begin(), FSorted.end(), 0, [&](uint16_t I, int) {
            return Compare(*FOrder[I], Key) < 0;
        });
    }
    std::vector<uint16_t>::const_iterator UpperBound(const T& Key) const
    {
        return std::upper_bound(FSorted.begin(), FSorted.end(), 0, [&](int, uint16_t I) {
            return Compare(Key, *FOrder[I]) < 0;
        });
    }
    std::vector<std::unique_ptr<T>> FOrder;
    std::vector<uint16_t> FSorted;
};

// Unique character formats: by font, colour, background, script, object, link (without case).
class TEasyRichFontManager : public TEasyFormatTable<TEasyEditorAttributes> {
public:
    int Compare(const TEasyEditorAttributes& A, const TEasyEditorAttributes& B) const override;
};

// Unique paragraph formats.
class TEasyParagraphManager : public TEasyFormatTable<TEasyParagraph> {
public:
    int Compare(const TEasyParagraph& A, const TEasyParagraph& B) const override;
};

// Embedded objects, each its own entry.
class TEasyObjectsManager : public TEasyFormatTable<TCustomEasyEditorObject> {
public:
    int Compare(const TCustomEasyEditorObject& A, const TCustomEasyEditorObject& B) const override
    {
        return &A < &B ? -1 : (&A == &B ? 0 : 1);
    }
    // The index of Object, or -1.
    int IndexOf(const TCustomEasyEditorObject* Object) const;
};

// An edit source whose lines carry one format index per character (CharData), a paragraph
// index (ParaIndex) and the format used at the line's end (ParaIndex2).
class TCustomEasyRichEditSource : public TCustomEasyEditSource {
public:
    explicit TCustomEasyRichEditSource(TComponent* Owner = nullptr);
    std::string ClassName() const override { return "TCustomEasyRichEditSource"; }

    TEasyRichFontManager& Fonts() { return FFonts; }
    const TEasyRichFontManager& Fonts() const { return FFonts; }
    TEasyParagraphManager& Paragraphs() { return FParagraphs; }
    const TEasyParagraphManager& Paragraphs() const { return FParagraphs; }
    TEasyObjectsManager& Objects() { return FObjects; }
    const TEasyObjectsManager& Objects() const { return FObjects; }
    // The format new text takes; EasyNoFormat: the format before the insertion point.
    uint16_t TypingFormat = EasyNoFormat;
    // Called inside the bracket after a line was split or joined (not while undoing), so that
    // renumbering is part of the same undo step.
    std::function<void(int Line)> OnLinesSplitOrJoined;

    void BeforeTextChange(int X, int Y, const std::vector<uint16_t>* Data, int Count, int Kind) override;
    void AfterTextChange(int X, int Y, int Kind) override;
    void ClearText() override;
    void ApplyUndoRecord(TEasyUndoRecord& Record) override;
    bool AllowsMarking() const override { return false; }
    bool FollowsTextChanges() const override { return true; }
    void UnlockParse() override;
    // Byte 1 typed, pasted or loaded as text becomes "?": only InsertObject places objects.
    void InsertText(const std::string& S) override;
    // Formats follow each step: no single-store shortcut.
    void ReplaceText(int Count, const std::string& S, bool MoveCaret) override { ReplaceTextStepwise(Count, S, MoveCaret); }
    void InsertLine(int Index, const std::string& S) override;
    void LoadFromStream(TStream& Stream) override;

    // Takes Object over, inserts its character at the caret (one undo step), moves the caret behind it.
    // Returns the object's index, or -1 when the table is full (nothing is inserted).
    int InsertObject(std::unique_ptr<TCustomEasyEditorObject> Object);
    // Sets a line's paragraph index (undoable).
    void SetLineParagraph(int Line, uint16_t Index);
    // The format for typing before character Position of Line (see the source file).
    uint16_t GetFontIndexAt(int Position, int Line) const;
    // The object at character Position of Line, or nullptr.
    TCustomEasyEditorObject* GetObjectAt(int Position, int Line) const;
    // The style value of a character (EasyNoFormat outside the text).
    uint16_t StyleAt(int Position, int Line) const;

protected:
    // Pads a line's style string to its text length with its last value (or Fill when empty).
    void PadStyles(int Line, uint16_t Fill = EasyNoFormat);

private:
    TEasyRichFontManager FFonts;
    TEasyParagraphManager FParagraphs;
    TEasyObjectsManager FObjects;
    bool FInsertingObject = false;
};

class TEasyRichEditSource : public TCustomEasyRichEditSource {
public:
    using TCustomEasyRichEditSource::TCustomEasyRichEditSource;
    std::string ClassName() const override { return "TEasyRichEditSource"; }
};

} // namespace pendrel
