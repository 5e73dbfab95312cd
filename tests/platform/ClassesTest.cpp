// Assignment, component ownership and notification, string lists and their events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Classes.h"

namespace pendrel {
namespace {

// ---- TPersistent -----------------------------------------------------------

class TPoint3 : public TPersistent {
public:
    std::string ClassName() const override { return "TPoint3"; }
    int X = 0;
    void Assign(const TPersistent* Source) override
    {
        // Assign copies only from another TPoint3. Any other source, null included, goes to the
        // base class, which throws EConvertError.
        if (auto* p = dynamic_cast<const TPoint3*>(Source)) {
            X = p->X;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// Has no Assign of its own and serves only as a source of the wrong class.
class TLabelText : public TPersistent {
public:
    std::string ClassName() const override { return "TLabelText"; }
};

TEST(ClassesPersistent, AssignErrorNamesBothClasses)
{
    TPoint3 a;
    TPoint3 b;
    b.X = 5;
    a.Assign(&b);
    EXPECT_EQ(a.X, 5);
    TLabelText t;
    try {
        a.Assign(&t);
        FAIL();
    } catch (const EConvertError& e) {
        // The message names the source class first and the target class second.
        EXPECT_EQ(e.Message(), "Cannot assign a TLabelText to a TPoint3");
    }
    try {
        a.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        // A null source is named "nil" in the message.
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TPoint3");
    }
}

// ---- TComponent ------------------------------------------------------------

// Records its own end and the notifications it hears.
class TProbe : public TComponent {
public:
    // Each probe uses its tag as its component name, so lookups and notifications can be checked
    // by name. The log is held by reference and must outlive every probe.
    TProbe(TComponent* Owner, std::string Tag, std::vector<std::string>& Log) : TComponent(Owner), FTag(std::move(Tag)), FLog(Log)
    {
        SetName(FTag);
    }
    // Logging in the destructor shows the order in which components are freed.
    ~TProbe() override { FLog.push_back("free " + FTag); }
    // Clearing Buddy on removal stops the probe from keeping a pointer to a freed component. Later
    // tests check that it became null.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        FLog.push_back(FTag + (Operation == TOperation::opRemove ? " heard remove " : " heard insert ") + AComponent->Name());
        if (Operation == TOperation::opRemove && AComponent == Buddy)
            Buddy = nullptr;
    }
    // A link to another component that the probe does not own. Only a remove notification for that
    // component clears it.
    TComponent* Buddy = nullptr;

private:
    std::string FTag;
    std::vector<std::string>& FLog;
};

TEST(ClassesComponent, OwnerFreesChildrenInReverseOrder)
{
    std::vector<std::string> log;
    {
        auto owner = std::make_unique<TProbe>(nullptr, "owner", log);
        // Own takes the unique_ptr and returns the raw pointer. The child was already built with
        // this owner passed to its constructor.
        TProbe* a = owner->Own(std::make_unique<TProbe>(owner.get(), "a", log));
        TProbe* b = owner->Own(std::make_unique<TProbe>(owner.get(), "b", log));
        a->Own(std::make_unique<TProbe>(a, "a1", log));
        EXPECT_EQ(owner->ComponentCount(), 2);
        EXPECT_EQ(a->Owner(), owner.get());
        EXPECT_EQ(b->Owner(), owner.get());
        // FindComponent ignores case, so "B" finds "b", and it looks only at direct children.
        EXPECT_EQ(owner->FindComponent("B"), b);
        EXPECT_EQ(owner->FindComponent("a1"), nullptr);  // only direct children
        EXPECT_EQ(owner->FindComponent(""), nullptr);
        // Clearing the log here leaves only the frees at the end of the scope to be compared.
        log.clear();
    }
    // Each probe's destructor logs before its base part frees its children. That is why "owner"
    // comes first and "a1" follows "a". Siblings go in reverse order of adding, so b goes before
    // a.
    const std::vector<std::string> expect = {"free owner", "free b", "free a", "free a1"};
    EXPECT_EQ(log, expect);
}

TEST(ClassesComponent, ChildFreedDirectlyLeavesItsOwner)
{
    std::vector<std::string> log;
    auto owner = std::make_unique<TProbe>(nullptr, "owner", log);
    TProbe* a = owner->Own(std::make_unique<TProbe>(owner.get(), "a", log));
    owner->Own(std::make_unique<TProbe>(owner.get(), "b", log));
    // A child freed while its owner lives: taken back from the owner, freed once.
    std::unique_ptr<TComponent> taken = owner->ReleaseComponent(a);
    ASSERT_EQ(taken.get(), a);
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(owner->ComponentCount(), 1);
    // Releasing a component that is no longer owned returns null.
    EXPECT_EQ(owner->ReleaseComponent(a), nullptr);
    // Freeing the released child leaves the owner's list unchanged, and that list still holds b.
    taken.reset();
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0)->Name(), "b");
}

TEST(ClassesComponent, ChildFreedWhileOwnerLivesIsRemovedOnce)
{
    // A child freed by someone other than its owner takes itself out of the
    // owner's list without the owner freeing it a second time.
    std::vector<std::string> log;
    auto owner = std::make_unique<TProbe>(nullptr, "owner", log);
    auto* a = owner->Own(std::make_unique<TProbe>(owner.get(), "a", log));
    owner->Own(std::make_unique<TProbe>(owner.get(), "b", log));
    log.clear();
    // A temporary unique_ptr frees a directly while its owner is still alive.
    std::unique_ptr<TComponent>(a).reset();
    // The child logs its own free, then the owner hears the removal. After that the owner holds
    // only b and frees it once when it goes.
    EXPECT_EQ(log, (std::vector<std::string>{"free a", "owner heard remove a"}));
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0)->Name(), "b");
    log.clear();
    owner.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free b"}));
}

TEST(ClassesComponent, FreeNotificationReachesPartnerEitherWay)
{
    std::vector<std::string> log;
    auto link = std::make_unique<TProbe>(nullptr, "link", log);
    auto target = std::make_unique<TProbe>(nullptr, "target", log);
    link->Buddy = target.get();
    // Asks target to tell link when target is freed. Neither probe owns the other.
    target->FreeNotification(link.get());
    target.reset();
    // link's Notification cleared Buddy when target was freed.
    EXPECT_EQ(link->Buddy, nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "link heard remove target"), log.end());

    // The reverse direction and removal of the link.
    auto other = std::make_unique<TProbe>(nullptr, "other", log);
    // The registration works in both directions: freeing link, the partner that was passed in,
    // tells other.
    other->FreeNotification(link.get());
    log.clear();
    link.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"free link", "other heard remove link"}));
    auto third = std::make_unique<TProbe>(nullptr, "third", log);
    third->FreeNotification(other.get());
    // Removing the registration stops the notification, so freeing third logs only its own free.
    third->RemoveFreeNotification(other.get());
    log.clear();
    third.reset();
    EXPECT_EQ(log, std::vector<std::string>{"free third"});
}

TEST(ClassesComponent, SiblingsFreedByOwnerNotifyEachOther)
{
    std::vector<std::string> log;
    auto owner = std::make_unique<TProbe>(nullptr, "owner", log);
    TProbe* a = owner->Own(std::make_unique<TProbe>(owner.get(), "a", log));
    TProbe* b = owner->Own(std::make_unique<TProbe>(owner.get(), "b", log));
    a->Buddy = b;
    // a and b are siblings, and b will notify a when it is freed.
    b->FreeNotification(a);
    log.clear();
    owner.reset();  // b goes first, a hears it, then a goes
    const std::vector<std::string> expect = {"free owner", "free b", "a heard remove b", "free a"};
    EXPECT_EQ(log, expect);
}

TEST(ClassesComponent, OwnerHearsInsertAndRelease)
{
    std::vector<std::string> log;
    TProbe owner(nullptr, "owner", log);
    TProbe* a = owner.Own(std::make_unique<TProbe>(&owner, "a", log));
    owner.ReleaseComponent(a).reset();
    // Own sends the owner an insert notification. ReleaseComponent sends a remove before the
    // caller frees the child.
    const std::vector<std::string> expect = {"owner heard insert a", "owner heard remove a", "free a"};
    EXPECT_EQ(log, expect);
}

// ---- TStringList -----------------------------------------------------------

// Counts its own frees.
class TCounted : public TObject {
public:
    // Adds one to a counter owned by the test each time an object is destroyed.
    explicit TCounted(int& Frees) : FFrees(Frees) {}
    ~TCounted() override { ++FFrees; }

private:
    int& FFrees;
};

TEST(ClassesStringList, SortedAddAndDuplicates)
{
    TStringList l;
    // A sorted list places each Add by comparison, and that comparison ignores case by default.
    l.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "apple", "Banana"})
        l.Add(s);
    // Case-insensitive by default: "apple" is a duplicate of "Apple" and ignored.
    EXPECT_EQ(l.GetCommaText(), "Apple,Banana,fig,pear");
    // IndexOf on a sorted list also ignores case.
    EXPECT_EQ(l.IndexOf("BANANA"), 1);
    EXPECT_EQ(l.IndexOf("kiwi"), -1);
    int at = -1;
    // Find returns false for a missing string and sets the index where it would go. "grape" falls
    // after "fig" at index 2, so the index is 3.
    EXPECT_FALSE(l.Find("grape", at));
    EXPECT_EQ(at, 3);

    // With dupError, a string equal to an existing one (ignoring case) throws instead of being
    // dropped.
    l.SetDuplicates(TDuplicates::dupError);
    try {
        l.Add("PEAR");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    l.SetDuplicates(TDuplicates::dupAccept);
    // With dupAccept, "FIG" goes in beside "fig" at index 2 and the count rises to 5.
    EXPECT_EQ(l.Add("FIG"), 2);
    EXPECT_EQ(l.Count(), 5);

    // Edits that pick a position are refused on a sorted list, because they could break the order:
    // Insert, Put and Move all throw.
    try {
        l.Insert(0, "x");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
    }
    EXPECT_THROW(l.Put(0, "x"), EStringListError);
    EXPECT_THROW(l.Move(0, 1), EStringListError);
}

TEST(ClassesStringList, CaseSensitiveResortsAndUsesCp1252)
{
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(TDuplicates::dupAccept);
    // With duplicates accepted, every case variant is kept, so all five strings stay.
    for (const char* s : {"b", "B", "a", "\xC9t\xE9", "\xE9T\xC9"})
        l.Add(s);
    EXPECT_EQ(l.IndexOf("\xC9T\xC9"), 3);  // É and é are one letter without case
    EXPECT_EQ(l.IndexOf("A"), 0);
    // Turning on case sensitivity re-sorts the existing items with the case-sensitive compare. The
    // count stays at 5.
    l.SetCaseSensitive(true);
    ASSERT_EQ(l.Count(), 5);
    for (int i = 1; i < l.Count(); ++i)
        EXPECT_LE(CompareStr(l[i - 1], l[i]), 0) << i;
    // Under the case-sensitive order "B" comes first, and "A" no longer matches "a".
    EXPECT_EQ(l[0], "B");
    EXPECT_EQ(l.IndexOf("A"), -1);
}

TEST(ClassesStringList, IndexOutOfBounds)
{
    TStringList l;
    l.Add("a");
    struct Row {
        std::function<void()> op;
        const char* message;
    };
    // Each row runs one operation with a bad index. The expected message carries the offending
    // index.
    const Row rows[] = {
        {[&] { (void)l.Get(1); }, "List index out of bounds (1)"},
        {[&] { (void)l.Get(-1); }, "List index out of bounds (-1)"},
        {[&] { l.Delete(5); }, "List index out of bounds (5)"},
        {[&] { l.Insert(2, "x"); }, "List index out of bounds (2)"},
        {[&] { l.Put(1, "x"); }, "List index out of bounds (1)"},
        {[&] { (void)l.GetObject(3); }, "List index out of bounds (3)"},
        {[&] { l.PutObject(-2, nullptr); }, "List index out of bounds (-2)"},
        {[&] { l.Exchange(0, 1); }, "List index out of bounds (1)"},
        {[&] { l.Move(0, 4); }, "List index out of bounds (4)"},
    };
    // Catching inside the loop lets every row run even when one of them fails to throw.
    for (const Row& r : rows) {
        try {
            r.op();
            ADD_FAILURE() << r.message;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), r.message);
        }
    }
    // None of the failed calls changed the list.
    EXPECT_EQ(l.Count(), 1);
    l.Insert(1, "b");  // at the end is allowed
    // GetText ends every line with CRLF, the last one included.
    EXPECT_EQ(l.GetText(), "a\r\nb\r\n");
}

TEST(ClassesStringList, OwnedObjectsAreFreed)
{
    int frees = 0;
    {
        // Passing true makes the list own the objects attached to its lines.
        TStringList l(true);
        l.AddObject("a", std::make_unique<TCounted>(frees).release());
        l.AddObject("b", std::make_unique<TCounted>(frees).release());
        l.AddObject("c", std::make_unique<TCounted>(frees).release());
        l.AddObject("d", std::make_unique<TCounted>(frees).release());
        // Deleting a line frees its object.
        l.Delete(0);
        EXPECT_EQ(frees, 1);
        l.PutObject(0, std::make_unique<TCounted>(frees).release());  // replaces b's
        EXPECT_EQ(frees, 2);
        TObject* same = l.GetObject(0);
        // Putting the object that is already there frees nothing.
        l.PutObject(0, same);
        EXPECT_EQ(frees, 2);
        l.Move(0, 2);  // the object moves with its line
        EXPECT_EQ(frees, 2);
        EXPECT_EQ(l.GetObject(2), same);
        // Moving b's line from index 0 to 2 leaves the order c, d, b.
        EXPECT_EQ(l.GetCommaText(), "c,d,b");
        // Exchange swaps two lines together with their objects and frees nothing.
        l.Exchange(0, 1);
        EXPECT_EQ(frees, 2);
        // Turning on sorting reorders the lines, so "B" now counts as a duplicate of "b".
        l.SetSorted(true);
        l.AddObject("B", std::make_unique<TCounted>(frees).release());  // ignored duplicate: freed, not leaked
        EXPECT_EQ(frees, 3);
        // Clear frees the three remaining objects, taking the count from 3 to 6.
        l.Clear();
        EXPECT_EQ(frees, 6);
        l.AddObject("e", std::make_unique<TCounted>(frees).release());
    }
    // The object added after Clear is freed when the owning list is destroyed.
    EXPECT_EQ(frees, 7);

    // A list that does not own leaves objects alone.
    TCounted kept(frees);
    {
        // A default list does not own its objects, so neither Delete nor the list's destruction
        // frees kept.
        TStringList l;
        l.AddObject("k", &kept);
        l.Delete(0);
        l.AddObject("k", &kept);
    }
    EXPECT_EQ(frees, 7);
}

TEST(ClassesStringList, EventsFireAroundChangesAndOncePerUpdate)
{
    TStringList l;
    std::vector<std::string> log;
    // Both handlers read Count. This shows that OnChanging fires before an edit and OnChange after
    // it.
    l.OnChanging = [&](TObject*) { log.push_back("changing " + std::to_string(l.Count())); };
    l.OnChange = [&](TObject*) { log.push_back("change " + std::to_string(l.Count())); };
    l.Add("a");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1"}));
    log.clear();
    {
        // During an update, OnChanging fires once at the first edit and OnChange waits for the
        // outermost update to end. A nested update only deepens the count.
        TStringsUpdate update(l);
        l.Add("b");
        l.Add("c");
        l.Delete(0);
        {
            TStringsUpdate nested(l);
            l.Add("d");
        }
        // The count is 1 when the first change begins. After adding b and c, deleting a and adding
        // d, it is 3.
        EXPECT_EQ(log, std::vector<std::string>{"changing 1"});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"changing 1", "change 3"}));
    log.clear();
    // SetText is a single change, so one pair of events fires. It splits at both "\n" and "\r\n",
    // giving 3 lines.
    l.SetText("x\ny\r\nz");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 3", "change 3"}));
    log.clear();
    l.EndUpdate();  // unbalanced: ignored
    EXPECT_TRUE(log.empty());
    // UpdateCount stays at zero instead of going below it.
    EXPECT_EQ(l.UpdateCount(), 0);
}

TEST(ClassesStringList, UpdateClosesWhenAnOperationThrows)
{
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    try {
        // The update guard is local to the try block, so its destructor ends the update while the
        // failed Delete unwinds.
        TStringsUpdate update(l);
        l.Add("a");
        l.Delete(7);
    } catch (const EStringListError&) {
    }
    EXPECT_EQ(l.UpdateCount(), 0);
    // The Add made before the throw still produces one OnChange when the update closes.
    EXPECT_EQ(changes, 1);
}

TEST(ClassesStringList, SortAndCustomSort)
{
    TStringList l;
    // Sort ignores case, so the two "alpha" spellings end up together at the front. Their order is
    // not fixed, which is why SameText is used.
    l.SetText("delta\nAlpha\ncharlie\nbravo\nalpha");
    l.Sort();
    // A line without a separator has an empty name.
    EXPECT_EQ(l.Names(0), "");
    EXPECT_TRUE(SameText(l[0], "alpha") && SameText(l[1], "alpha"));
    EXPECT_EQ(l[2], "bravo");
    EXPECT_EQ(l[4], "delta");
    // The comparator returns a negative number when A should come first. Here longer strings lead,
    // so "charlie", with 7 letters, is first.
    l.CustomSort([](const TStringList& L, int A, int B) {
        return static_cast<int>(L[B].size()) - static_cast<int>(L[A].size());
    });
    EXPECT_EQ(l[0], "charlie");

    // A large list with many equal keys sorts and stays whole.
    TStringList big;
    {
        // Adding inside an update defers the change events to a single one at the end.
        TStringsUpdate update(big);
        for (int i = 0; i < 5000; ++i)
            big.Add(std::to_string((i * 7919) % 101));
    }
    big.Sort();
    for (int i = 1; i < big.Count(); ++i)
        ASSERT_LE(CompareText(big[i - 1], big[i]), 0);
    EXPECT_EQ(big.Count(), 5000);

    // A comparison that is no order must not run off the list.
    int calls = 0;
    // The comparator returns -1, 0 and 1 in turn whatever the arguments, so it gives no consistent
    // order. The sort must still keep all 5000 items.
    big.CustomSort([&](const TStringList&, int, int) { return (++calls % 3) - 1; });
    EXPECT_EQ(big.Count(), 5000);
}

TEST(ClassesStrings, TextSplitsAtEveryBreak)
{
    struct Row {
        std::string text;
        std::vector<std::string> lines;
    };
    // A final break adds no empty line, while a lone "\n" gives one empty line. "\r\n" is one
    // break, but "\n\r" and "\r\r\n" each count as two. A null byte stays inside its line.
    const Row rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const Row& r : rows) {
        TStringList l;
        l.SetText(r.text);
        std::vector<std::string> got;
        for (int i = 0; i < l.Count(); ++i)
            got.push_back(l[i]);
        EXPECT_EQ(got, r.lines) << r.text;
    }
    TStringList l;
    l.SetText("a\nb");
    // GetText writes CRLF after every line, including the last.
    EXPECT_EQ(l.GetText(), "a\r\nb\r\n");
    l.Clear();
    EXPECT_EQ(l.GetText(), "");
}

TEST(ClassesStrings, CommaTextQuotesAndParses)
{
    struct Row {
        std::vector<std::string> items;
        std::string text;
    };
    // An item is quoted when it holds a blank, comma, quote or tab, and quotes inside it are
    // doubled. A lone empty item is quoted so it reads back as one item, while an empty item
    // between others is written as nothing.
    const Row rows[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xE9t\xE9"}, "\xE9t\xE9"},
    };
    for (const Row& r : rows) {
        TStringList l;
        for (const auto& s : r.items)
            l.Add(s);
        EXPECT_EQ(l.GetCommaText(), r.text);
        TStringList back;
        back.SetCommaText(r.text);
        // Each written form must read back into a list equal to the one that produced it.
        EXPECT_TRUE(back.Equals(l)) << r.text;
    }
    struct Parse {
        const char* text;
        const char* expect;  // the items joined by "|"
    };
    // Parsing trims blanks around items and splits at a blank outside quotes. It keeps empty items
    // at either end, reads an unclosed quote to the end of the text, and starts a new item right
    // after a closing quote.
    const Parse parses[] = {
        {"  a ,  b  ", "a|b"},
        {"a b", "a|b"},
        {"a,", "a|"},
        {",a", "|a"},
        {"\"open", "open"},
        {"\"a\"b", "a|b"},
        {"\"a\"\"\",c", "a\"|c"},
    };
    for (const Parse& p : parses) {
        TStringList l;
        l.SetCommaText(p.text);
        std::string joined;
        for (int i = 0; i < l.Count(); ++i)
            joined += (i ? "|" : "") + l[i];
        EXPECT_EQ(joined, p.expect) << p.text;
    }

    TStringList d;
    // Delimiter and QuoteChar take the place of the comma and the double quote. A blank still
    // splits "d e", which gives 4 items.
    d.Delimiter = ';';
    d.QuoteChar = '\'';
    d.SetDelimitedText("a;'b;c';d e");
    EXPECT_EQ(d.Count(), 4);
    EXPECT_EQ(d[1], "b;c");
    // On output "d" and "e" are separate items, and "b;c" is quoted because it contains the
    // delimiter.
    EXPECT_EQ(d.GetDelimitedText(), "a;'b;c';d;e");
}

TEST(ClassesStrings, NamesAndValues)
{
    TStringList l;
    // A name is the text before the first "=" and the value is everything after it. "plain" has no
    // separator, so both its name and value are empty. "=empty" has an empty name.
    l.SetText("Width=10\nname=x=y\nplain\n=empty");
    EXPECT_EQ(l.Names(0), "Width");
    EXPECT_EQ(l.ValueFromIndex(1), "x=y");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    // Values looks up the name without regard to case.
    EXPECT_EQ(l.Values("WIDTH"), "10");
    EXPECT_EQ(l.Values("plain"), "");
    EXPECT_EQ(l.IndexOfName(""), 3);
    // SetValue rewrites the whole matching line, so the stored name takes the new spelling
    // "width".
    l.SetValue("width", "20");
    EXPECT_EQ(l[0], "width=20");
    // A name that is not found adds a new line at the end.
    l.SetValue("Height", "5");
    EXPECT_EQ(l[4], "Height=5");
    // Setting an empty value deletes the line, so the count drops from 5 to 4.
    l.SetValue("name", "");
    EXPECT_EQ(l.IndexOfName("name"), -1);
    EXPECT_EQ(l.Count(), 4);
    // After changing the separator, lookups split at ':'.
    l.NameValueSeparator = ':';
    l.Add("k:v");
    EXPECT_EQ(l.Values("K"), "v");
}

TEST(ClassesStrings, AssignAddStringsMoveEquals)
{
    TStringList a;
    a.SetText("one\ntwo\nthree");
    TStringList b;
    b.Add("old");
    // Assign replaces all of b's earlier contents.
    b.Assign(&a);
    EXPECT_TRUE(b.Equals(a));
    // Move takes the line out and inserts it at the target index.
    b.Move(0, 2);
    EXPECT_EQ(b.GetCommaText(), "two,three,one");
    b.Move(2, 0);
    EXPECT_TRUE(b.Equals(a));
    b.AddStrings(a);
    EXPECT_EQ(b.Count(), 6);
    // Assigning a list to itself leaves it unchanged.
    b.Assign(&b);
    EXPECT_EQ(b.Count(), 6);
    TPoint3 p;
    // A source that is not a string list goes to the base class Assign, which throws.
    EXPECT_THROW(b.Assign(&p), EConvertError);
    // Lookups on an unsorted list also ignore case.
    EXPECT_EQ(b.IndexOf("TWO"), 1);
    int obj = 0;
    TCounted marker(obj);
    b.PutObject(4, &marker);
    EXPECT_EQ(b.IndexOfObject(&marker), 4);
    // Lines without objects hold null, so the first of them, index 0, matches nullptr.
    EXPECT_EQ(b.IndexOfObject(nullptr), 0);
}

} // namespace
} // namespace pendrel
