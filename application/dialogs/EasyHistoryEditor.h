// History combo: an editable combo box whose list is the history of the texts entered, kept in the store or a file.
#pragma once

#include <QComboBox>

#include <string>

namespace pendrel {

class TCustomEasyHistoryEditor : public QComboBox {
public:
    // Owner: the form whose name leads the history name.
    explicit TCustomEasyHistoryEditor(QWidget* Owner, QWidget* Parent = nullptr);
    // Saves the history first.
    ~TCustomEasyHistoryEditor() override;

    const std::string& RegistryKey() const { return FRegistryKey; }
    void SetRegistryKey(const std::string& Value) { FRegistryKey = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    bool StoreInRegistry() const { return FStoreInRegistry; }
    void SetStoreInRegistry(bool Value) { FStoreInRegistry = Value; }

    // RegistryKey, else the owner's name and our own, else "Default".
    std::string GetHistoryName() const;
    // The edit text moves to the top of the history (an equal item, case ignored, goes).
    virtual void AddToHistory();
    virtual void SaveHistory();
    virtual void LoadHistory();
    // Every item followed by CR LF.
    std::string ItemsText() const;
    std::string Text() const;
    void SetText(const std::string& Value);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    // Enter and Escape: True when the key was taken.
    bool HandleKey(int Key);
    void SetItemsText(const std::string& Text);
    QWidget* FOwner;
    std::string FRegistryKey;
    std::string FFileName;
    bool FStoreInRegistry = true;
};

class TEasyHistoryEditor : public TCustomEasyHistoryEditor {
public:
    using TCustomEasyHistoryEditor::TCustomEasyHistoryEditor;
};

} // namespace pendrel
