// Code templates: named code pieces of an editor, their object-text file and the lookup by name prefix.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Collections.h"

namespace pendrel {

class TEasyCodeTemplate : public TCollectionItem {
public:
    TEasyCodeTemplate();
    ~TEasyCodeTemplate() override;
    std::string ClassName() const override { return "TEasyCodeTemplate"; }
    const TPropertyTable* PropertyTable() const override;
    std::string DisplayName() const override { return FName.empty() ? TCollectionItem::DisplayName() : FName; }
    // Another template: its Name, Desc and a copy of its Code lines.
    void Assign(const TPersistent* Source) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::string& Desc() const { return FDesc; }
    void SetDesc(const std::string& Value) { FDesc = Value; }
    // The lines inserted; a "|" marks where the caret goes.
    TStrings& Code() const { return *FCode; }
    void SetCode(const TStrings& Value) { FCode->Assign(&Value); }

private:
    std::string FName;
    std::string FDesc;
    std::unique_ptr<TStringList> FCode;
};

class TEasyCodeTemplates : public TCollection {
public:
    explicit TEasyCodeTemplates(TPersistent* Owner = nullptr);
    std::string ClassName() const override { return "TEasyCodeTemplates"; }

    TEasyCodeTemplate* Items(int Index) const { return ItemsAs<TEasyCodeTemplate>(Index); }
    TEasyCodeTemplate* Add() { return static_cast<TEasyCodeTemplate*>(TCollection::Add()); }

    // Raises EFOpenError when the file cannot be opened, EParserError on text that does not
    // parse; either way the templates stay as they were.
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream& Stream);

    // The templates matching Prefix (names without case, ASCII letters only): an exact name
    // alone (Exact set), else every name starting with Prefix, else all of them.
    void FindTemplates(std::string_view Prefix, std::vector<TEasyCodeTemplate*>& List, bool& Exact) const;
    // Items := the list texts of the templates found, each with its index in the collection
    // as object; the position of the exact match, or -1.
    int GetTemplateList(std::string_view Prefix, TStrings& Items) const;
};

// The list text of a template: its description, the column separator "|" and its name in
// bold rich text; "\", "{" and "}" in both are escaped.
std::string CodeTemplateItemText(const TEasyCodeTemplate& Template);

} // namespace pendrel
