// Syntax parser: scheme rules compiled into per-state tables, and the tokenizers built on them.
#include "editor/syntax/EasyParser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// Upper-cases a to z only; bytes from 128 up are left as they are, so case-insensitive matching
// folds ASCII letters alone.
inline uint8_t FoldAscii(uint8_t C) { return (C >= 'a' && C <= 'z') ? static_cast<uint8_t>(C - 32) : C; }

std::string FoldText(std::string_view S)
{
    std::string r(S);
    for (char& c : r)
        c = static_cast<char>(FoldAscii(static_cast<uint8_t>(c)));
    return r;
}

// Every control byte from 1 to 31 counts as a blank along with the space; NUL does not.
inline bool IsBlank(char C) { return static_cast<uint8_t>(C) >= 1 && static_cast<uint8_t>(C) <= 32; }

std::string TrimBlanks(std::string_view S)
{
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b]))
        ++b;
    while (e > b && IsBlank(S[e - 1]))
        --e;
    return std::string(S.substr(b, e - b));
}

} // namespace

// ---- TEasyParserState -----------------------------------------------------------

TEasyParserRule& TEasyParserState::NeedBucket(uint8_t C)
{
    // FBucketIndex holds one plus the bucket's place in FBuckets, 0 meaning none yet, so a
    // character gets a bucket only when a rule needs it. At most 256 buckets exist, which fits
    // uint16_t. The returned reference stays valid as FBuckets grows, because each bucket lives in
    // its own allocation.
    uint16_t& i = FBucketIndex[C];
    if (!i) {
        FBuckets.push_back(std::make_unique<TEasyParserRule>());
        i = static_cast<uint16_t>(FBuckets.size());
    }
    return *FBuckets[i - 1];
}

// ---- TCustomEasyParser ----------------------------------------------------------

TCustomEasyParser::TCustomEasyParser(TComponent* Owner) : TComponent(Owner) { EasyParserList().Add(this); }

TCustomEasyParser::~TCustomEasyParser()
{
    // Listeners hear of the removal before the list is emptied and the parser leaves the global
    // parser list.
    FListeners.NotifyRemoval(this);
    FListeners.Clear();
    EasyParserList().Remove(this);
}

void TCustomEasyParser::NotifyChanged() { FListeners.Notify(this, 0); }

int TCustomEasyParser::GetToken(int& State, std::string_view Line, int& Pos)
{
    LastState = State;
    // The base tokenizer consumes the whole line in one step and returns -1; the cap keeps the
    // length plus one within int.
    Pos = static_cast<int>(std::min<size_t>(Line.size(), INT_MAX - 1)) + 1;
    return -1;
}

void TCustomEasyParser::GetTokenStyle(int Token, TColor& FontColor, TFontStyles& FontStyle)
{
    // No colour and no styles, as TEasyEditorParser gives for a token it has no style for.
    FontColor = -1;
    FontStyle = {};
}

// ---- TEasyParser ----------------------------------------------------------------

// The rule text: every change rebuilds the owner's tables. A failing rule can't be raised
// from here (the change may come from closing an update), so it is kept for the owner.
class TEasyParser::TRulesList : public TStringList {
public:
    explicit TRulesList(TEasyParser& Owner) : FOwner(Owner) {}
    bool Silent = false;

protected:
    // Rebuilds only while not Silent and with UpdateCount at zero, so edits made while an update
    // is open do not each rebuild the tables.
    void Changed() override
    {
        TStringList::Changed();
        if (UpdateCount() == 0 && !Silent)
            FOwner.RulesChanged();
    }

private:
    TEasyParser& FOwner;
};

TEasyParser::TEasyParser(TComponent* Owner) : TCustomEasyParser(Owner), FRules(std::make_unique<TRulesList>(*this)) {}

// From here on no change to the list rebuilds, since members and bases are torn down after this
// body.
TEasyParser::~TEasyParser() { FRules->Silent = true; }

TStrings& TEasyParser::Rules() { return *FRules; }

void TEasyParser::SetRules(const TStrings& Value) { FRules->Assign(&Value); }

void TEasyParser::SetRulesText(std::string_view Text)
{
    // Silent suppresses the list's own rebuild, whose errors would only be stored. Rebuild is then
    // called directly so a rule error reaches the caller; Silent is restored on both paths.
    FRules->Silent = true;
    try {
        FRules->SetText(Text);
    } catch (...) {
        FRules->Silent = false;
        throw;
    }
    FRules->Silent = false;
    Rebuild();
}

// BuildTables stores its own rule error before rethrowing, so the check below keeps that one; any
// other exception is stored here instead.
void TEasyParser::RulesChanged()
{
    try {
        Rebuild();
    } catch (...) {
        // Kept for the owner: a change may arrive from closing an update, where nothing may be thrown.
        if (!FRuleError)
            FRuleError = std::current_exception();
    }
}

void TEasyParser::Rebuild()
{
    // Listeners are told on failure too, since BuildTables has already cleared the tables and kept
    // only the lines before the failing one.
    try {
        BuildTables();
    } catch (...) {
        NotifyChanged();
        throw;
    }
    NotifyChanged();
}

bool TEasyParser::StateCaseSensitive(int State) const
{
    // Out-of-range states count as ignoring case.
    return State >= 0 && State < static_cast<int>(FStateCase.size()) && FStateCase[static_cast<size_t>(State)];
}

int TEasyParser::StateIndex(std::string_view Name) const
{
    // Names match with ASCII case folded. A duplicate declaration keeps the index of the first,
    // and unknown names give -1.
    auto it = FStateLookup.find(FoldText(Name));
    return it == FStateLookup.end() ? -1 : it->second;
}

int TEasyParser::TokenIndex(std::string_view Name)
{
    auto it = FTokenLookup.find(FoldText(Name));
    return it == FTokenLookup.end() ? -1 : it->second;
}

const TEasyParserState* TEasyParser::CompiledState(int State) const
{
    if (State < 0 || State >= static_cast<int>(FStates.size()))
        return nullptr;
    return FStates[static_cast<size_t>(State)].get();
}

TEasyParserState& TEasyParser::NeedState(int State)
{
    // States are created up to State, each taking its case flag from the declarations. A declared
    // state above every state with rules gets no table, and GetToken ends the line with -1 in it.
    while (static_cast<int>(FStates.size()) <= State) {
        size_t n = FStates.size();
        FStates.push_back(std::make_unique<TEasyParserState>(n < FStateCase.size() && FStateCase[n]));
    }
    return *FStates[static_cast<size_t>(State)];
}

void TEasyParser::BuildTables()
{
    // Everything is cleared first, so after a failing line the tables hold only what came before
    // it.
    FRuleError = nullptr;
    FStateNames.clear();
    FStateCase.clear();
    FTokenNames.clear();
    FStateLookup.clear();
    FTokenLookup.clear();
    FStates.clear();
    FDiagnostics.clear();
    FDelimiters.clear();
    const int count = FRules->Count();
    try {
        for (int li = 0; li < count; ++li) {
            const std::string line = FRules->Get(li);
            if (line.size() >= 2 && line[0] == '/' && line[1] == '/')
                continue;
            size_t eq = line.find('=');
            // Only State, Token and Delimiters are settings. Any other line with =, like the HTML
            // tag rule whose set contains \=, falls through to AddRuleLine.
            if (eq != std::string::npos) {
                std::string name = TrimBlanks(std::string_view(line).substr(0, eq));
                std::string value = TrimBlanks(std::string_view(line).substr(eq + 1));
                if (SameText(name, "State")) {
                    if (static_cast<int>(FStateNames.size()) >= EasyMaxStates)
                        throw EEasyRuleError(STooManyStatesOrTokens, li);
                    // A state declared as name, SCaseSensitive matches case exactly; state indices
                    // follow declaration order.
                    size_t comma = value.find(',');
                    std::string stateName = comma == std::string::npos ? value : TrimBlanks(value.substr(0, comma));
                    bool cs = comma != std::string::npos && SameText(TrimBlanks(value.substr(comma + 1)), SCaseSensitive);
                    FStateLookup.emplace(FoldText(stateName), static_cast<int>(FStateNames.size()));
                    FStateNames.push_back(stateName);
                    FStateCase.push_back(cs);
                    continue;
                }
                if (SameText(name, "Token")) {
                    if (static_cast<int>(FTokenNames.size()) >= EasyMaxTokens)
                        throw EEasyRuleError(STooManyStatesOrTokens, li);
                    // Token indices follow declaration order; GetToken's fallback token 0 is the
                    // first one declared.
                    FTokenLookup.emplace(FoldText(value), static_cast<int>(FTokenNames.size()));
                    FTokenNames.push_back(value);
                    continue;
                }
                if (SameText(name, "Delimiters")) {
                    FDelimiters = value;
                    continue;
                }
            }
            AddRuleLine(line, li);
        }
    } catch (const EEasyRuleError&) {
        FRuleError = std::current_exception();
        throw;
    }
}

// Parses state, expression, new state, token. A keyword in apostrophes ends at the first
// apostrophe followed by a blank, so it may hold blanks and apostrophes. Lines with unknown names,
// empty expressions or an unclosed keyword are only recorded in FDiagnostics. A pattern that fails
// to compile throws and stops BuildTables.
void TEasyParser::AddRuleLine(const std::string& Line, int LineIndex)
{
    const size_t n = Line.size();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(Line[i]))
            ++i;
    };
    auto word = [&] {
        size_t b = i;
        while (i < n && !IsBlank(Line[i]))
            ++i;
        return Line.substr(b, i - b);
    };
    auto drop = [&](const char* Reason) { FDiagnostics.push_back({LineIndex, Line, Reason}); };

    skipBlanks();
    std::string stateName = word();
    skipBlanks();
    std::string expr;
    bool keyword = false;
    if (i < n && Line[i] == '\'') {
        size_t j = i + 1;
        while (j < n && !(Line[j] == '\'' && j + 1 < n && IsBlank(Line[j + 1])))
            ++j;
        if (j >= n) {
            drop("keyword without closing apostrophe and blank");
            return;
        }
        expr = Line.substr(i + 1, j - i - 1);
        keyword = true;
        i = j + 1;
    } else {
        expr = word();
    }
    skipBlanks();
    std::string newStateName = word();
    skipBlanks();
    std::string tokenName = word();

    const int state = StateIndex(stateName);
    const int newState = StateIndex(newStateName);
    const int token = TokenIndex(tokenName);
    if (state < 0 || newState < 0 || token < 0) {
        drop("undeclared state or token");
        return;
    }
    if (expr.empty()) {
        drop("empty expression");
        return;
    }
    TEasyParserState& st = NeedState(state);
    const TEasyRule rule{newState, token};
    if (keyword) {
        uint8_t first = static_cast<uint8_t>(expr[0]);
        if (!st.CaseSensitive)
            first = FoldAscii(first);
        TEasyParserRule& bucket = st.NeedBucket(first);
        std::string key = st.CaseSensitive ? expr : FoldText(expr);
        // Keywords stay sorted by their folded key for binary search in GetToken; a repeated
        // keyword only replaces the rule.
        auto it = std::lower_bound(bucket.Keywords.begin(), bucket.Keywords.end(), key,
                                   [](const TEasyKeyword& k, const std::string& s) { return k.Key < s; });
        if (it != bucket.Keywords.end() && it->Key == key) {
            it->Rule = rule;
        } else {
            // MaxKeywordLength lets GetToken skip the search when the identifier is longer than
            // every keyword in the bucket.
            bucket.MaxKeywordLength = std::max(bucket.MaxKeywordLength, key.size());
            if (key.find(' ') != std::string::npos)
                bucket.HasBlanks = true;
            bucket.Keywords.insert(it, TEasyKeyword{key, expr, rule});
        }
        // The keyword is kept anyway, but GetToken searches keywords only when the current
        // character is an identifier character.
        if (!IdentChars.Contains(static_cast<uint8_t>(expr[0])))
            drop("keyword does not start with an identifier character");
        return;
    }
    // $ is an end-of-line rule; when a state has several, GetToken uses the last.
    if (expr == "$") {
        st.EndOfLineRules.push_back(rule);
        return;
    }
    std::unique_ptr<TEasyRegExpr> re;
    try {
        re = std::make_unique<TEasyRegExpr>(expr, st.CaseSensitive);
    } catch (const Exception& e) {
        // Compile errors carry the rule's line index.
        throw EEasyRuleError(e.Message(), LineIndex);
    }
    st.RegExprs.push_back(std::make_unique<TEasyParserRegExpr>(TEasyParserRegExpr{std::move(re), rule}));
    // Buckets hold raw pointers; st.RegExprs owns the pattern.
    TEasyParserRegExpr* r = st.RegExprs.back().get();
    const TEasyRegElement* first = r->RegExpr->FirstElement();
    if (!first) {
        drop("pattern consumes nothing first");
        return;
    }
    // In a state that ignores case only upper-case buckets are ever looked up.
    auto usable = [&](int C) { return st.CaseSensitive || !(C >= 'a' && C <= 'z'); };
    // GetToken tries bucket patterns from the back. A pattern starting with a negated element
    // therefore goes to the front of every usable bucket and is tried after the others there.
    if (first->Negated) {
        for (int c = 0; c < 256; ++c)
            if (usable(c)) {
                auto& list = st.NeedBucket(static_cast<uint8_t>(c)).RegExprs;
                list.insert(list.begin(), r);
            }
        return;
    }
    switch (first->Kind) {
    case rek::AnyChar:
        for (int c = 0; c < 256; ++c)
            if (usable(c))
                st.NeedBucket(static_cast<uint8_t>(c)).RegExprs.push_back(r);
        break;
    // Only characters the set accepts, with SetNegated flipping membership.
    case rek::CharSet:
        for (int c = 0; c < 256; ++c)
            if (usable(c) && first->InSet(static_cast<uint8_t>(c)) != (first->SetNegated != 0))
                st.NeedBucket(static_cast<uint8_t>(c)).RegExprs.push_back(r);
        break;
    // A literal first character goes only into its own bucket: <[a-z_A-Z]... lands under <.
    default:
        st.NeedBucket(first->Char).RegExprs.push_back(r);
        break;
    }
}

// Pos is 1-based; on return it points past the token and State holds the state after it. A state
// without a table, or a Pos outside 1 to the line length, ends the line with -1.
int TEasyParser::GetToken(int& State, std::string_view Line, int& Pos)
{
    LastState = State;
    const int len = static_cast<int>(std::min<size_t>(Line.size(), INT_MAX - 1));
    if (State < 0 || State >= static_cast<int>(FStates.size()) || Pos < 1 || Pos > len) {
        Pos = len + 1;
        return -1;
    }
    const TEasyParserState& st = *FStates[static_cast<size_t>(State)];
    const char* text = Line.data();
    const size_t start = static_cast<size_t>(Pos - 1);
    const uint8_t c = static_cast<uint8_t>(text[start]);
    int token = 0;
    int newState = State;
    size_t tokLen = 0;
    bool matched = false;
    if (const TEasyParserRule* bucket = st.Bucket(st.CaseSensitive ? c : FoldAscii(c))) {
        // Keywords are tried before patterns, and only when the character starts an identifier;
        // run is the length of the identifier starting here.
        if (!bucket->Keywords.empty() && IdentChars.Contains(c)) {
            size_t run = start;
            while (run < static_cast<size_t>(len) && IdentChars.Contains(static_cast<uint8_t>(text[run])))
                ++run;
            run -= start;
            const size_t rest = static_cast<size_t>(len) - start;
            auto equalAt = [&](const std::string& Key, size_t L) {
                if (Key.size() != L)
                    return false;
                for (size_t k = 0; k < L; ++k) {
                    uint8_t t = static_cast<uint8_t>(text[start + k]);
                    if (!st.CaseSensitive)
                        t = FoldAscii(t);
                    if (static_cast<uint8_t>(Key[k]) != t)
                        return false;
                }
                return true;
            };
            // Without blanks a keyword must equal the whole identifier: with keyword if, the text
            // ifx gives no keyword match. The folded copy uses the stack buffer up to 256
            // characters.
            if (!bucket->HasBlanks) {
                if (run <= bucket->MaxKeywordLength) {
                    char buf[256];
                    std::string_view probe;
                    std::string big;
                    if (run <= sizeof buf) {
                        for (size_t k = 0; k < run; ++k)
                            buf[k] = static_cast<char>(st.CaseSensitive ? static_cast<uint8_t>(text[start + k])
                                                                       : FoldAscii(static_cast<uint8_t>(text[start + k])));
                        probe = std::string_view(buf, run);
                    } else {
                        big = st.CaseSensitive ? std::string(text + start, run) : FoldText(std::string_view(text + start, run));
                        probe = big;
                    }
                    auto it = std::lower_bound(bucket->Keywords.begin(), bucket->Keywords.end(), probe,
                                               [](const TEasyKeyword& k, std::string_view s) { return k.Key < s; });
                    if (it != bucket->Keywords.end() && it->Key == probe) {
                        matched = true;
                        tokLen = run;
                        token = it->Rule.Token;
                        newState = it->Rule.NewState;
                    }
                }
            } else {
                // Keywords with blanks: the compared length covers the keyword, and a following
                // identifier character spoils the match; the longest matching keyword wins.
                for (const TEasyKeyword& k : bucket->Keywords) {
                    // Example: keyword end if, identifier run end (3) and 10 characters left give
                    // cmp = max(3, 6) = 6. If the seventh character is an identifier character,
                    // cmp becomes 7 and no longer equals the key length, so end ifx does not
                    // match.
                    size_t cmp = std::max(run, std::min(rest, k.Key.size()));
                    if (cmp < rest && IdentChars.Contains(static_cast<uint8_t>(text[start + cmp])))
                        ++cmp;
                    if (cmp > tokLen && equalAt(k.Key, cmp)) {
                        matched = true;
                        tokLen = cmp;
                        token = k.Rule.Token;
                        newState = k.Rule.NewState;
                    }
                }
            }
        }
        if (!matched) {
            // Patterns are tried from last added to first, and the first that matches wins;
            // MatchAt is also told whether Pos is 1.
            for (auto it = bucket->RegExprs.rbegin(); it != bucket->RegExprs.rend(); ++it) {
                int l = 0;
                if ((*it)->RegExpr->MatchAt(Line.substr(0, static_cast<size_t>(len)), start, Pos == 1, l)) {
                    matched = true;
                    tokLen = static_cast<size_t>(l);
                    token = (*it)->Rule.Token;
                    newState = (*it)->Rule.NewState;
                    break;
                }
            }
        }
    }
    // With no match the token is 0 and the state stays; consuming at least one character keeps the
    // caller's loop moving.
    if (!matched) {
        // The identifier run and the blanks after it, at least one character.
        size_t e = start;
        while (e < static_cast<size_t>(len) && IdentChars.Contains(static_cast<uint8_t>(text[e])))
            ++e;
        while (e < static_cast<size_t>(len) && IsBlank(text[e]))
            ++e;
        tokLen = std::max<size_t>(e - start, 1);
    }
    // The advance is capped at the line end.
    Pos += static_cast<int>(std::min(tokLen, static_cast<size_t>(len) - start));
    State = newState;
    // On reaching the line end, the new state's end-of-line rule replaces state and token. In
    // HTML, 'abc at the end of a line leaves sstring1 by its $ rule and returns to shtmltag as
    // tstring.
    if (Pos > len && State < static_cast<int>(FStates.size())) {
        const auto& eol = FStates[static_cast<size_t>(State)]->EndOfLineRules;
        if (!eol.empty()) {
            State = eol.back().NewState;
            token = eol.back().Token;
        }
    }
    return token;
}

// ---- TEasySourceParser --------------------------------------------------------------

void TEasySourceParser::LoadLine()
{
    // Any index outside Strings gives an empty line.
    Line = (Strings && LineIndex >= 0 && LineIndex < Strings->Count()) ? Strings->Get(LineIndex) : std::string();
}

void TEasySourceParser::Reset()
{
    // Strings must be set before Reset; it throws otherwise.
    if (!Strings)
        throw EEasyEditError(SStringsCantBeNil);
    LineIndex = 0;
    Pos = 1;
    TokenStart = 1;
    CurrentToken = 0;
    State = InitialState;
    FSaved.clear();
    LoadLine();
}

// Empty lines are skipped. Past the last line, LineIndex equals the count and CurrentToken becomes
// -1, which EndOfSource reports.
bool TEasySourceParser::NextLine()
{
    Pos = 1;
    TokenStart = 1;
    const int count = Strings ? Strings->Count() : 0;
    ++LineIndex;
    while (LineIndex < count && Strings->Get(LineIndex).empty())
        ++LineIndex;
    if (LineIndex >= count) {
        LineIndex = count;
        Line.clear();
        CurrentToken = -1;
        return false;
    }
    LoadLine();
    return true;
}

int TEasySourceParser::NextToken()
{
    // TokenStart is set first; if the line is used up, NextLine resets it to 1 on the next
    // non-empty line. State carries across lines, so a comment or string can span them.
    TokenStart = Pos;
    if (Line.empty() || Pos > static_cast<int>(Line.size())) {
        if (!NextLine())
            return -1;
    }
    CurrentToken = GetToken(State, Line, Pos);
    return CurrentToken;
}

std::string TEasySourceParser::TokenString() const
{
    const int len = static_cast<int>(Line.size());
    // Clamping makes a stale TokenStart or Pos give an empty or shorter string, never an
    // out-of-range substring.
    int b = std::clamp(TokenStart, 1, len + 1);
    int e = std::clamp(Pos, b, len + 1);
    return Line.substr(static_cast<size_t>(b - 1), static_cast<size_t>(e - b));
}

bool TEasySourceParser::EndOfSource() const
{
    return CurrentToken == -1 || !Strings || LineIndex >= Strings->Count();
}

// Saves form a stack, and each SaveState needs one RestoreState. Line itself is not saved but
// reloaded from Strings when the line index differs.
void TEasySourceParser::SaveState() { FSaved.push_back({State, CurrentToken, Pos, TokenStart, LineIndex}); }

void TEasySourceParser::RestoreState()
{
    // Restoring with nothing saved changes nothing.
    if (FSaved.empty())
        return;
    TEasyParserSaveState s = FSaved.back();
    FSaved.pop_back();
    State = s.State;
    CurrentToken = s.CurrentToken;
    Pos = s.Pos;
    TokenStart = s.TokenStart;
    if (s.LineIndex != LineIndex) {
        LineIndex = s.LineIndex;
        LoadLine();
    }
}

// Reads the next token and its text, then rewinds, so the following NextToken returns the same
// token.
int TEasySourceParser::PeekToken(std::string& S)
{
    SaveState();
    int token = NextToken();
    S = TokenString();
    RestoreState();
    return token;
}

// ---- TEasyEditorParser ----------------------------------------------------------------

TEasyEditorParser::TEasyEditorParser(TComponent* Owner)
    : TEasySourceParser(Owner), FStyles(std::make_unique<TEasyParserStyles>(this))
{
}

TEasyEditorParser::~TEasyEditorParser() = default;

const TPropertyTable* TEasyEditorParser::PropertyTable() const
{
    using C = TEasyEditorParser;
    // Built once and shared by every instance; it lists the published properties with their
    // defaults.
    static const TPropertyTable Table =
        TPropertyTable::Of<C>("TEasyEditorParser")
            .Strings("Rules", [](C& P) -> TStrings* { return &P.Rules(); })
            .Collection("Styles", [](C& P) -> TCollection* { return &P.Styles(); })
            .Enum("ColorMapping", &C::ColorMapping, &C::SetColorMapping, {"cmDefault", "cmClassic", "cmOcean", "cmTwilight"})
            .Default(cmDefault)
            .Boolean("UseGlobalSettings", &C::UseGlobalSettings, &C::SetUseGlobalSettings)
            .Default(false)
            .Build();
    return &Table;
}

// Unlike TEasyParser::Rebuild, styles are derived before listeners are told and a build error is
// rethrown. Styles thus follow whatever tokens were declared before the failing line.
void TEasyEditorParser::Rebuild()
{
    std::exception_ptr error;
    try {
        BuildTables();
    } catch (...) {
        error = std::current_exception();
    }
    DeriveStyles();
    NotifyChanged();
    if (error)
        std::rethrow_exception(error);
}

void TEasyEditorParser::DeriveStyles()
{
    // One style per token in token order, each from the scheme row of its name and then
    // from the old style of that name; the special styles follow.
    TEasyParserStyles old;
    // The copy keeps each old style reachable by name while FStyles is rebuilt.
    old.Assign(FStyles.get());
    FStyles->Updating = true;
    {
        // One collection update wraps removal and insertion; it ends before Updating is cleared.
        TCollectionUpdate update(*FStyles);
        RemoveNonSpecialStyles(*FStyles);
        // Each at the front, last token first: the tokens end up in order before the specials.
        const std::vector<std::string>& names = TokenNames();
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            AddTokenStyle(*FStyles, *it, FColorMapping, true, false, &old);
    }
    FStyles->Updating = false;
}

void TEasyEditorParser::SetColorMapping(TEasyColorMapping Value)
{
    // Setting the same mapping does nothing.
    if (Value == FColorMapping)
        return;
    FColorMapping = Value;
    // A new mapping drops any explicit default background; the scheme's first row supplies it.
    if (const TEasyStyleTable* table = ColorSchemeTable(Value))
        FDefaultBackColor = (*table)[0].Color;
    FDefaultBackSet = false;
    ApplyColorMapping();
}

void TEasyEditorParser::ApplyColorMapping() { ApplyColorScheme(*FStyles, FColorMapping); }

void TEasyEditorParser::SetUseGlobalSettings(bool Value)
{
    if (Value == FUseGlobalSettings)
        return;
    FUseGlobalSettings = Value;
    // Global settings apply only on switching on, and only when an ApplyGlobalSettings handler is
    // set.
    if (Value && ApplyGlobalSettings)
        ApplyGlobalSettings(*this);
}

void TEasyEditorParser::ExchangeEditorColors(TCustomEasyEditorColors& Colors, bool ToStyles)
{
    ExchangeStyleColors(*FStyles, Colors, ToStyles);
}

void TEasyEditorParser::GetTokenStyle(int Token, TColor& FontColor, TFontStyles& FontStyle)
{
    // Token numbers index styles directly, since DeriveStyles puts the token styles first in token
    // order. Outside that range: no colour and no styles.
    if (Token < 0 || Token >= FStyles->Count()) {
        FontColor = -1;
        FontStyle = {};
        return;
    }
    const TEasyParserStyle* s = FStyles->Items(Token);
    FontColor = s->FontColor();
    FontStyle = s->FontStyle();
}

TColor TEasyEditorParser::GetTokenBackColor(int Token)
{
    if (Token < 0 || Token >= FStyles->Count())
        return -1;
    return FStyles->Items(Token)->Color();
}

TColor TEasyEditorParser::GetDefaultBackColor()
{
    // Order: the first style when it belongs to a token, then an explicit colour from
    // SetDefaultBackColor, then the scheme's first row, then clWindow.
    if (FStyles->Count() > 0 && SpecialStyleIndex(FStyles->Items(0)->Name()) < 0)
        return FStyles->Items(0)->Color();
    if (FDefaultBackSet)
        return FDefaultBackColor;
    const TEasyStyleTable* table = ColorSchemeTable(FColorMapping);
    return table ? (*table)[0].Color : clWindow;
}

void TEasyEditorParser::SetDefaultBackColor(TColor Color)
{
    FDefaultBackColor = Color;
    FDefaultBackSet = true;
    // Every token style gets the colour within one TCollectionUpdate; special styles keep theirs.
    TCollectionUpdate update(*FStyles);
    for (int i = 0; i < FStyles->Count(); ++i) {
        TEasyParserStyle* s = FStyles->Items(i);
        if (SpecialStyleIndex(s->Name()) < 0)
            s->SetColor(Color);
    }
}

} // namespace pendrel
