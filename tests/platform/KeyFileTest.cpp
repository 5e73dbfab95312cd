// Key files: values read and set line by line, every other line and byte kept, lists split and joined.
#include <gtest/gtest.h>

#include "platform/KeyFile.h"

using namespace pendrel;

// Each case parses the same text into a fresh TKeyFile and applies one edit; every line the edit
// does not touch keeps its bytes, the CRLF line and the line with byte 0xFF included.
TEST(KeyFile, EditsKeepEveryOtherLine)
{
    const std::string text = "# mine\n[Default Applications]\ntext/html=other.desktop\r\n\n[Added Associations]\nx=y;\n"
                             "garbage line \xff\n";
    struct Case {
        const char* Name;
        std::function<void(TKeyFile&)> Edit;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {"replace", [](TKeyFile& k) { k.SetValue("Default Applications", "text/html", "ours.desktop"); },
         "# mine\n[Default Applications]\ntext/html=ours.desktop\n\n[Added Associations]\nx=y;\ngarbage line \xff\n"},
        {"insert after the last key",
         [](TKeyFile& k) { k.SetValue("Default Applications", "text/plain", "ours.desktop"); },
         "# mine\n[Default Applications]\ntext/html=other.desktop\r\ntext/plain=ours.desktop\n\n[Added Associations]\nx=y;\n"
         "garbage line \xff\n"},
        {"new group", [](TKeyFile& k) { k.SetValue("New", "a", "1"); }, text + "\n[New]\na=1\n"},
        {"remove", [](TKeyFile& k) { EXPECT_TRUE(k.RemoveKey("Added Associations", "x")); },
         "# mine\n[Default Applications]\ntext/html=other.desktop\r\n\n[Added Associations]\ngarbage line \xff\n"},
        {"remove group", [](TKeyFile& k) { EXPECT_TRUE(k.RemoveGroup("Added Associations")); },
         "# mine\n[Default Applications]\ntext/html=other.desktop\r\n\n"},
        {"absent", [](TKeyFile& k) { EXPECT_FALSE(k.RemoveKey("Nope", "x")); }, text},
    };
    for (const Case& c : cases) {
        TKeyFile k;
        k.Parse(text);
        EXPECT_EQ(k.Value("Default Applications", "text/html"), "other.desktop") << c.Name;
        c.Edit(k);
        EXPECT_EQ(k.Text(), c.Expected) << c.Name;
    }
    TKeyFile k;
    // A repeated group name: values come only from the first [A], its value is trimmed, and Groups
    // lists each name once.
    k.Parse("[A]\nk = v \n[B]\n[A]\nk=second\nz=1");
    EXPECT_EQ(k.Value("A", "k"), "v");
    EXPECT_EQ(k.Value("A", "z"), std::nullopt);  // only the first group of a name is read
    EXPECT_EQ(k.Groups(), (std::vector<std::string>{"A", "B"}));
    // B has no keys, so q goes right after its header; the text ended without a break and still
    // does.
    k.SetValue("B", "q", "2");
    EXPECT_EQ(k.Text(), "[A]\nk = v \n[B]\nq=2\n[A]\nk=second\nz=1");  // no final break stays none
}

TEST(KeyFile, SizeLimitAndLists)
{
    TKeyFile k;
    // MaxSize bytes are accepted and one more throws EKeyFileError.
    EXPECT_THROW(k.Parse(std::string(TKeyFile::MaxSize + 1, 'a')), EKeyFileError);
    EXPECT_NO_THROW(k.Parse(std::string(TKeyFile::MaxSize, '\n')));
    // Empty items, whether trailing or leading, are dropped from a split list.
    EXPECT_EQ(SplitKeyFileList("a.desktop;b.desktop;"), (std::vector<std::string>{"a.desktop", "b.desktop"}));
    EXPECT_EQ(SplitKeyFileList(";;x"), (std::vector<std::string>{"x"}));
    const std::vector<std::string> odd = {".a;b", "c\\d"};
    // Joining escapes the separator and the backslash, so a split of a join gives back the same
    // items.
    EXPECT_EQ(SplitKeyFileList(JoinKeyFileList(odd)), odd);
}
