// The print source: a text or rich text loaded from a stream (RTF, else plain text) into a document that printing lays out.
#pragma once

#include <memory>
#include <string>

class QTextDocument;

namespace pendrel {

class TStream;
class TPDRCustomRichEdit;

// The lines of the print source: what the print path loads through.
class TRichEditStrings {
public:
    explicit TRichEditStrings(TPDRCustomRichEdit& Owner) : FOwner(Owner) {}
    // Replaces the content with the stream's, read from its position: RTF through our reader
    // when the control is not in plain-text mode and the stream starts with "{\rtf"; a stream
    // that is not RTF, or that the reader refuses, is read again from the same start as plain
    // text (lone CR and lone LF count as line breaks, one paragraph per line). Raises
    // "Failed to Load Stream" when that fails too. The caret goes to position 0.
    void LoadFromStream(TStream& Stream);

private:
    TPDRCustomRichEdit& FOwner;
};

class TPDRCustomRichEdit {
public:
    TPDRCustomRichEdit();
    virtual ~TPDRCustomRichEdit();
    TRichEditStrings& Lines() { return FLines; }
    QTextDocument& Document() const { return *FDocument; }
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    int SelStart() const { return FSelStart; }

private:
    friend class TRichEditStrings;
    // False when the reader refused the bytes (the document is then empty).
    bool LoadRtf(const std::string& Bytes);
    void LoadPlain(const std::string& Bytes);

    std::unique_ptr<QTextDocument> FDocument;
    TRichEditStrings FLines{*this};
    bool FPlainText = false;
    int FSelStart = 0;
};

class TPDRRichEdit : public TPDRCustomRichEdit {};

} // namespace pendrel
