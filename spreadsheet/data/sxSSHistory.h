// Undo history of a workbook: actions with cell snapshots, complex actions, the undo and redo lists.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxSSBookIntf.h"
#include "spreadsheet/data/sxSSData.h"
#include "spreadsheet/data/sxSSHeader.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel {

class TsxCustomHistory;

// An action, or a list of actions (children newest first).
class TsxCustomAction {
public:
    virtual ~TsxCustomAction() = default;
    TsxCustomAction(const TsxCustomAction&) = delete;
    TsxCustomAction& operator=(const TsxCustomAction&) = delete;

    virtual void Clear() { FChildren.clear(); }
    virtual std::string GetCaption() const { return "TsxCustomAction"; }
    // Undoes the children from the newest; redoes them from the oldest.
    virtual void Undo();
    virtual void Redo();
    // Moves an action from wherever it is to the end (the oldest place) or the front of this list.
    virtual void AddLast(std::unique_ptr<TsxCustomAction> Action);
    virtual void AddFirst(std::unique_ptr<TsxCustomAction> Action);

    int Count() const { return static_cast<int>(FChildren.size()); }
    TsxCustomAction* Child(int Index) const { return FChildren.at(static_cast<size_t>(Index)).get(); }
    TsxCustomAction* First() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
    TsxCustomAction* Last() const { return FChildren.empty() ? nullptr : FChildren.back().get(); }
    // Takes the action out of its list; the caller owns it.
    std::unique_ptr<TsxCustomAction> Unlink(TsxCustomAction* Action);
    TsxCustomAction* List() const { return FList; }
    TsxCustomHistory* History() const { return FHistory; }

protected:
    TsxCustomAction() = default;

private:
    std::deque<std::unique_ptr<TsxCustomAction>> FChildren;
    TsxCustomAction* FList = nullptr;
    TsxCustomHistory* FHistory = nullptr;
    friend class TsxCustomHistory;
};

class TsxActionList : public TsxCustomAction {
public:
    TsxActionList() = default;
    std::string GetCaption() const override { return "TsxActionList"; }
};

class TsxComplexAction : public TsxCustomAction {
public:
    explicit TsxComplexAction(std::string Caption = {}) : FCaption(std::move(Caption)) {}
    std::string GetCaption() const override { return FCaption; }
    void SetCaption(std::string Caption) { FCaption = std::move(Caption); }

private:
    std::string FCaption;
};

// A snapshot's style: the record's content and its font's content (the font reference is not kept).
struct TsxStoreStyle {
    TsxSSStyleRecord Style;  // Font, RefCount and Slot cleared
    std::string FontName;
    TsxSSColor FontColor = sxColorAuto;
    uint8_t FontStyle = 0, Charset = 1;
    int16_t FontSize = 10;
    bool HasFont = false;
};

// What a snapshot keeps of one cell, packed: its place, its value, and its style as an index into the
// snapshot's styles (a sorted range shares a handful of styles among all its cells).
struct TsxStoreCellRec {
    std::string Text;  // the formula text for a formula
    double Number = 0;
    int32_t Row = 0;
    uint32_t Style = 0;
    uint16_t Col = 0;
    uint8_t ValueType = vtText;
};

// The stored cells of a rectangle, by column then row; a cell missing from it had no record.
struct TsxCellsData {
    std::vector<TsxStoreStyle> Styles;
    std::vector<TsxStoreCellRec> Cells;

    const TsxStoreCellRec* Find(int Col, int Row) const;
    size_t size() const { return Cells.size(); }
    bool empty() const { return Cells.empty(); }
};

class TsxSpreadSheetActions : public TsxCustomAction {
public:
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    virtual void Exchange();
    virtual void StoreCells();
    // Keeps the sheet and the rectangle; with Snapshot the cells too.
    void Store(TsxSSDataStorage& Sheet, const TRect& Cells, bool Snapshot);

    TsxSSDataStorage* Sheet() const { return FSheet; }
    const TRect& Rect() const { return FRect; }
    const TsxCellsData& Data() const { return FData; }

protected:
    TsxCellsData Snapshot() const;
    // Rec's style is Styles[Rec->Style], already holding its font; null Rec clears the cell.
    void Restore(int Col, int Row, const TsxStoreCellRec* Rec, const std::vector<TsxSSStyleRecord>& Styles);
    IsxSSHistoryBook* Book() const;

    TsxCellsData FData;
    TRect FRect{0, 0, 0, 0};
    TsxSSDataStorage* FSheet = nullptr;
};

class TsxSpreadSheetChangeCellsAction : public TsxSpreadSheetActions {};

class TsxChangeDataAction : public TsxSpreadSheetChangeCellsAction {
public:
    std::string GetCaption() const override { return "Change cells"; }
};

class TsxSpreadSheetInsertDeleteActions : public TsxSpreadSheetActions {
public:
    virtual void Store(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode);

protected:
    std::vector<TRect> FMerged;
    TsxSSShiftMode FMode = TsxSSShiftMode::smCellsVertical;
};

class TsxInsertCellsAction : public TsxSpreadSheetInsertDeleteActions {
public:
    std::string GetCaption() const override { return "Insert cells"; }
    void Undo() override;
    void Redo() override;
};

class TsxDeleteCellsAction : public TsxSpreadSheetInsertDeleteActions {
public:
    std::string GetCaption() const override { return "Delete cells"; }
    void Store(TsxSSDataStorage& Sheet, const TRect& Cells, TsxSSShiftMode Mode) override;
    void Undo() override;
    void Redo() override;

private:
    // The sizes and visibility of the deleted whole rows or columns.
    std::vector<TsxSSHeaderEntry> FEntries;
};

class TsxMergeSplitActions : public TsxSpreadSheetActions {
public:
    virtual void Store(TsxSSDataStorage& Sheet, const TRect& Cells);
    void Undo() override;
    void Redo() override;

protected:
    std::vector<TRect> FMerged;
};

class TsxMergeCellsAction : public TsxMergeSplitActions {
public:
    std::string GetCaption() const override { return "Merge cells"; }
};

class TsxSplitCellsAction : public TsxMergeSplitActions {
public:
    std::string GetCaption() const override { return "Split cells"; }
};

class TsxCustomHistory {
public:
    using TActionFactory = std::function<std::unique_ptr<TsxCustomAction>()>;

    explicit TsxCustomHistory(IsxSSHistoryBook* Book);
    virtual ~TsxCustomHistory();
    TsxCustomHistory(const TsxCustomHistory&) = delete;
    TsxCustomHistory& operator=(const TsxCustomHistory&) = delete;

    virtual void Changed();
    // The book's update around undo and redo: False begins it, True ends it.
    virtual void BookLock(bool Unlock) {}
    virtual void Clear();
    virtual void Redo(int N);
    virtual void Undo(int N);

    int UndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int Value);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    bool IsLocked() const { return FUpdateCount > 0; }

    // A new action of the kind in the current list; nullptr while locked.
    TsxCustomAction* AddAction(const TActionFactory& Factory);
    template <class T>
    T* AddAction()
    {
        return static_cast<T*>(AddAction([] { return std::make_unique<T>(); }));
    }
    TsxComplexAction* BeginComplexAction(const std::string& Caption);
    void EndComplexAction();

    TsxActionList& UndoList() { return FUndoList; }
    TsxActionList& RedoList() { return FRedoList; }
    TsxCustomAction* CurrentList() const { return FCurrent; }
    IsxSSHistoryBook* Book() const { return FBook; }
    TNotifyEvent OnChange;

protected:
    TsxCustomAction* CreateAction(const TActionFactory& Factory);

private:
    void Step(int N, bool IsUndo);

    TsxCustomAction* FCurrent;
    bool FClearing = false;
    int FUndoLimit = 15;
    IsxSSHistoryBook* FBook;
    TsxActionList FRedoList;
    TsxActionList FUndoList;
    int FUpdateCount = 0;
};

// The workbook's history: locks the book around undo and redo, and records what the cells ask for.
class TsxSpreadSheetHistory : public TsxCustomHistory, public IsxSSHistoryLink {
public:
    explicit TsxSpreadSheetHistory(IsxSSHistoryBook* Book) : TsxCustomHistory(Book) {}
    void BookLock(bool Unlock) override;

    bool ChangeData(TsxSSDataStorage& Sheet, const TRect& Cells) override;
    bool InsertCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode) override;
    bool DeleteCells(TsxSSDataStorage& Sheet, const TRect& Cells, int Mode) override;
    bool MergeCells(TsxSSDataStorage& Sheet, const TRect& Cells) override;
    bool SplitCells(TsxSSDataStorage& Sheet, const TRect& Cells) override;
    void BeginUpdate() override { TsxCustomHistory::BeginUpdate(); }
    void EndUpdate() override { TsxCustomHistory::EndUpdate(); }
    bool BeginComplexAction(const std::string& Caption) override;
    void EndComplexAction() override { TsxCustomHistory::EndComplexAction(); }
};

} // namespace pendrel
