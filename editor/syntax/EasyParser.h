// Syntax parser: scheme rules compiled into per-state tables, and the tokenizers built on them.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/syntax/EasyParserStyles.h"
#include "editor/syntax/EasyRegExpr.h"
#include "editor/base/EasyUtils.h"
#include "platform/Classes.h"

namespace pendrel {

// A scheme that does not compile: the message of the failure and the 0-based rule line.
class EEasyRuleError : public EEasyEditError {
public:
    EEasyRuleError(std::string Message, int RuleLine) : EEasyEditError(std::move(Message)), FRuleLine(RuleLine) {}
    int RuleLine() const { return FRuleLine; }

private:
    int FRuleLine;
};

inline constexpr const char* STooManyStatesOrTokens = "Scheme declares too many states or tokens";
// Token values and line states are 16-bit.
constexpr int EasyMaxTokens = 32758;
constexpr int EasyMaxStates = 65535;

struct TEasyRule {
    int NewState = 0;
    int Token = 0;
};

struct TEasyKeyword {
    std::string Key;   // the text compared (upper-cased in a state that ignores case)
    std::string Text;  // as written
    TEasyRule Rule;
};

// A pattern rule of a state.
struct TEasyParserRegExpr {
    std::unique_ptr<TEasyRegExpr> RegExpr;
    TEasyRule Rule;
};

// The rules that can start with one character.
struct TEasyParserRule {
    std::vector<TEasyKeyword> Keywords;  // sorted by Key
    bool HasBlanks = false;
    size_t MaxKeywordLength = 0;
    std::vector<TEasyParserRegExpr*> RegExprs;  // tried from the last to the first
};

// The compiled tables of one state.
class TEasyParserState {
public:
    explicit TEasyParserState(bool CaseSensitive) : CaseSensitive(CaseSensitive) {}
    TEasyParserRule* Bucket(uint8_t C) const
    {
        uint16_t i = FBucketIndex[C];
        return i ? FBuckets[i - 1].get() : nullptr;
    }
    TEasyParserRule& NeedBucket(uint8_t C);

    const bool CaseSensitive;
    std::vector<std::unique_ptr<TEasyParserRegExpr>> RegExprs;
    std::vector<TEasyRule> EndOfLineRules;

private:
    std::array<uint16_t, 256> FBucketIndex{};
    std::vector<std::unique_ptr<TEasyParserRule>> FBuckets;
};

// One line of the rebuild diagnostic: a rule that was dropped or can never fire.
struct TEasyRuleNote {
    int Line;
    std::string Text;
    std::string Reason;
};

class TEasyEditorParser;

// The base of every parser: listeners, the last state, delimiters and the virtual slots.
class TCustomEasyParser : public TComponent {
public:
    explicit TCustomEasyParser(TComponent* Owner = nullptr);
    ~TCustomEasyParser() override;
    std::string ClassName() const override { return "TCustomEasyParser"; }

    int LastState = 0;
    int InitialState = 0;
    const std::string& Delimiters() const { return FDelimiters; }
    // Editors listen here for rebuilds and style changes.
    TEasyNotifierList& Listeners() { return FListeners; }

    virtual void NotifyChanged();
    virtual void ExchangeEditorColors(TCustomEasyEditorColors& Colors, bool ToStyles) {}
    // Cuts the token at Pos (1-based) of Line, advancing Pos and carrying State.
    virtual int GetToken(int& State, std::string_view Line, int& Pos);
    virtual void GetTokenStyle(int Token, TColor& FontColor, TFontStyles& FontStyle);
    virtual TColor GetTokenBackColor(int Token) { return -1; }
    virtual TColor GetDefaultBackColor() { return -1; }
    virtual int GetTokenCount() { return 0; }
    virtual void SetDefaultBackColor(TColor Color) {}
    virtual int TokenIndex(std::string_view Name) { return -1; }

protected:
    std::string FDelimiters;

private:
    TEasyNotifierList FListeners;
};

// A parser driven by scheme rules.
class TEasyParser : public TCustomEasyParser {
public:
    explicit TEasyParser(TComponent* Owner = nullptr);
    ~TEasyParser() override;
    std::string ClassName() const override { return "TEasyParser"; }

    // Any change of the rules rebuilds the tables. A rule that does not compile leaves the
    // rules before it in force; its error is kept in RuleError().
    TStrings& Rules();
    void SetRules(const TStrings& Value);
    // Sets the rule text and rebuilds; raises EEasyRuleError for a rule that does not compile.
    void SetRulesText(std::string_view Text);
    // The failure of the last rebuild (null when it succeeded).
    std::exception_ptr RuleError() const { return FRuleError; }

    // Compiles Rules; raises EEasyRuleError, keeping the rules read before the failing one.
    virtual void Rebuild();

    int GetToken(int& State, std::string_view Line, int& Pos) override;
    int GetTokenCount() override { return static_cast<int>(FTokenNames.size()); }
    int TokenIndex(std::string_view Name) override;

    const std::vector<std::string>& StateNames() const { return FStateNames; }
    const std::vector<std::string>& TokenNames() const { return FTokenNames; }
    bool StateCaseSensitive(int State) const;
    int StateIndex(std::string_view Name) const;
    // Compiled tables by state number (null entries beyond those rules name).
    int CompiledStateCount() const { return static_cast<int>(FStates.size()); }
    const TEasyParserState* CompiledState(int State) const;
    // The rules the last rebuild dropped or found unable to fire.
    const std::vector<TEasyRuleNote>& Diagnostics() const { return FDiagnostics; }

protected:
    // Reads Rules into the tables (no notification).
    void BuildTables();

private:
    class TRulesList;
    void AddRuleLine(const std::string& Line, int LineIndex);
    TEasyParserState& NeedState(int State);
    void RulesChanged();

    std::unique_ptr<TRulesList> FRules;
    std::exception_ptr FRuleError;
    std::vector<std::string> FStateNames;
    std::vector<bool> FStateCase;
    std::vector<std::string> FTokenNames;
    std::unordered_map<std::string, int> FStateLookup;  // upper-cased name -> first index
    std::unordered_map<std::string, int> FTokenLookup;
    std::vector<std::unique_ptr<TEasyParserState>> FStates;
    std::vector<TEasyRuleNote> FDiagnostics;
};

// A saved reading position of a source parser.
struct TEasyParserSaveState {
    int State;
    int CurrentToken;
    int Pos;
    int TokenStart;
    int LineIndex;
};

// Tokenizes a string list line by line, carrying the state.
class TEasySourceParser : public TEasyParser {
public:
    explicit TEasySourceParser(TComponent* Owner = nullptr) : TEasyParser(Owner) {}
    std::string ClassName() const override { return "TEasySourceParser"; }

    // Raises "Strings can't be nil" when Strings is not set.
    void Reset();
    // The next token's index, or -1 at the end.
    int NextToken();
    virtual bool NextLine();
    std::string TokenString() const;
    bool EndOfSource() const;
    void SaveState();
    void RestoreState();
    // The next token and its text, without moving.
    int PeekToken(std::string& S);

    TStrings* Strings = nullptr;  // not owned
    int CurrentToken = 0;
    int Pos = 1;
    int TokenStart = 1;
    int State = 0;
    std::string Line;
    int LineIndex = 0;

private:
    void LoadLine();
    std::vector<TEasyParserSaveState> FSaved;
};

// The highlighter of the editors: token kinds painted with styles.
class TEasyEditorParser : public TEasySourceParser {
public:
    explicit TEasyEditorParser(TComponent* Owner = nullptr);
    ~TEasyEditorParser() override;
    std::string ClassName() const override { return "TEasyEditorParser"; }
    // Published: Rules, Styles, ColorMapping, UseGlobalSettings.
    const TPropertyTable* PropertyTable() const override;

    TEasyParserStyles& Styles() { return *FStyles; }
    void SetStyles(const TEasyParserStyles& Value) { FStyles->Assign(&Value); }
    TEasyColorMapping ColorMapping() const { return FColorMapping; }
    void SetColorMapping(TEasyColorMapping Value);
    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool Value);
    bool DefaultBackColorSet() const { return FDefaultBackSet; }

    void Rebuild() override;
    void ExchangeEditorColors(TCustomEasyEditorColors& Colors, bool ToStyles) override;
    void GetTokenStyle(int Token, TColor& FontColor, TFontStyles& FontStyle) override;
    TColor GetTokenBackColor(int Token) override;
    TColor GetDefaultBackColor() override;
    int GetTokenCount() override { return FStyles->Count(); }
    void SetDefaultBackColor(TColor Color) override;
    // Gives the styles the colours of ColorMapping.
    virtual void ApplyColorMapping();

    // Set by the global settings: applies them to a parser that switches UseGlobalSettings on.
    static inline std::function<void(TEasyEditorParser&)> ApplyGlobalSettings;

private:
    void DeriveStyles();
    std::unique_ptr<TEasyParserStyles> FStyles;
    TEasyColorMapping FColorMapping = cmDefault;
    bool FUseGlobalSettings = false;
    TColor FDefaultBackColor = clWindow;
    bool FDefaultBackSet = false;
};

} // namespace pendrel
