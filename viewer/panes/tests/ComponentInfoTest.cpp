/*
 * Checks the functions that read and edit component text, an XML document held in one wide string.
 * The editing calls take the text and return a new one, so the tests chain them by feeding each
 * result into the next and need no fixture. Results are compared either as raw text, which also
 * pins element order and nesting, or through ReadGroups, which leaves out childless groups and
 * does not list properties nested deeper inside a group.
 */
#include "viewer/panes/ComponentInfo.h"

#include <gtest/gtest.h>

namespace {

using Groups = std::vector<NodeInfoGroup>;

// Two groups that share the property "长度", the second one nested deeper.
const std::wstring kShared =
    L"<NodeInfo><Attribute CUN=\"尺寸\"><Param 长度=\"1\"/><Param 宽度=\"2\"/></Attribute>"
    L"<Attribute CUN=\"其他\"><Group><Param 长度=\"3\"/></Group></Attribute></NodeInfo>";

}  // namespace

// A nameless group is numbered by its place among the nameless ones. In the fourth case the
// childless first Attribute is left out but still uses up number 1, so the next shows as 未定义2; in
// the fifth the named A is not counted, so Other becomes 未定义2. A group that holds nothing but text
// is shown, with no properties.
TEST(ComponentInfo, ReadGroupsShowsGroupsByPositionAndNumbersTheNamelessOnes) {
    struct Case {
        std::wstring text;
        Groups groups;
    } cases[] = {
        {std::wstring(kNewNodeInfoText), {}},
        {L"", {}},
        {L"<NodeInfo><Attribute CUN=\"a\">", {}},
        {L"<NodeInfo><Attribute/><Attribute><Param 长度=\"5\"/></Attribute></NodeInfo>",
         {{L"未定义2", {{L"长度", L"5"}}}}},
        {L"<NodeInfo><Attribute CUN=\"\">x</Attribute><Attribute CUN=\"A\"><Param a=\"1\"/></Attribute>"
         L"<Other><Param b=\"2\"/></Other></NodeInfo>",
         {{L"未定义1", {}}, {L"A", {{L"a", L"1"}}}, {L"未定义2", {{L"b", L"2"}}}}},
        {L"<NodeInfo><Attribute CUN=\"g\"><Param b=\"2\" a=\"1\"/>text<!--c--><Param/><Param c=\"\"/></Attribute>"
         L"text</NodeInfo>",
         {{L"g", {{L"b", L"2"}, {L"a", L"1"}, {L"c", L""}}}}},
        {L"<?xml version=\"1.0\" encoding=\"utf-8\"?><Other><Attribute CUN=\"r\"><Param x=\"y\"/></Attribute></Other>",
         {{L"r", {{L"x", L"y"}}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadGroups(c.text), c.groups) << std::string(c.text.begin(), c.text.end());
}

TEST(ComponentInfo, SetPropertyValueChangesTheFirstPropertyOfThatNameOnly) {
    EXPECT_EQ(ReadGroups(SetPropertyValue(kShared, L"长度", L"9")),
              (Groups{{L"尺寸", {{L"长度", L"9"}, {L"宽度", L"2"}}}, {L"其他", {}}}));
    // The deeper one is found too when it is the first.
    std::wstring changed = SetPropertyValue(kShared, L"宽度", L"0");
    // Removing the shallow 长度 leaves the nested one as the first match. The result is compared as
    // text because ReadGroups would not show that one.
    changed = SetPropertyValue(RemoveProperty(changed, L"尺寸", L"长度"), L"长度", L"7");
    EXPECT_EQ(changed,
              L"<NodeInfo><Attribute CUN=\"尺寸\"><Param 宽度=\"0\"/></Attribute>"
              L"<Attribute CUN=\"其他\"><Group><Param 长度=\"7\"/></Group></Attribute></NodeInfo>");
}

TEST(ComponentInfo, LookupsThatFindNothingGiveTheTextBackUnchanged) {
    const std::wstring unparsable = L"<NodeInfo><Attribute>";
    const std::wstring otherRoot = L"<Project><Attribute CUN=\"尺寸\"><Param 长度=\"1\"/></Attribute></Project>";
    const std::wstring spaced = L"<NodeInfo>\n  <Attribute CUN=\"尺寸\"/>\n</NodeInfo>";
    // The line breaks in spaced matter: a text parsed and written out again without them would
    // fail here. otherRoot does hold 长度, so SetPropertyValue must look under NodeInfo only as
    // well.
    for (const std::wstring& text : {unparsable, otherRoot, spaced, std::wstring()}) {
        EXPECT_EQ(SetPropertyValue(text, L"长度", L"2"), text);
        EXPECT_EQ(AddProperty(text, L"缺少", L"a"), text);
        EXPECT_EQ(RemoveGroup(text, L"缺少"), text);
        EXPECT_EQ(RemoveProperty(text, L"尺寸", L"缺少"), text);
    }
    EXPECT_EQ(AddGroup(unparsable, L"a"), unparsable);
    EXPECT_EQ(AddProperty(otherRoot, L"尺寸", L"a"), otherRoot);  // groups are looked for under NodeInfo only
    EXPECT_EQ(AddProperty(spaced, L"尺寸", L"1a"), spaced);      // not a name XML can hold
}

TEST(ComponentInfo, GroupNamesWithQuotesMatchLiterally) {
    // An XPath 1.0 string literal cannot hold both kinds of quotes, so a lookup that pasted this
    // name into a query would break on it.
    const std::wstring name = L"it's \"quoted\"";
    std::wstring text = AddGroup(AddGroup(std::wstring(kNewNodeInfoText), L"it's"), name);
    text = AddProperty(text, name, L"深度");
    text = SetPropertyValue(text, L"深度", L"a'b\"c");
    // The group "it's" exists too, but has no children yet, so it does not appear.
    EXPECT_EQ(ReadGroups(text), (Groups{{name, {{L"深度", L"a'b\"c"}}}}));
    EXPECT_EQ(ReadGroups(RemoveProperty(text, name, L"深度")), Groups{});
    EXPECT_EQ(ReadGroups(AddProperty(RemoveGroup(text, name), L"it's", L"x")), (Groups{{L"it's", {{L"x", L""}}}}));
}

TEST(ComponentInfo, AddingAndRemovingWorkOnTheFirstGroupOfThatName) {
    std::wstring text = L"<NodeInfo><Attribute><Param n=\"0\"/></Attribute><Attribute CUN=\"A\"><Param a=\"1\"/>"
                        L"<Param b=\"2\"/><Param a=\"3\"/></Attribute><Attribute CUN=\"A\"/></NodeInfo>";
    EXPECT_EQ(AddProperty(text, L"", L"x"), text);  // a group without CUN has no name to match
    text = AddProperty(text, L"A", L"c");
    // Only a="1" goes; the later a="3" stays, and the c added before it sits at the end of the
    // group.
    text = RemoveProperty(text, L"A", L"a");
    EXPECT_EQ(text, L"<NodeInfo><Attribute><Param n=\"0\"/></Attribute><Attribute CUN=\"A\"><Param b=\"2\"/>"
                    L"<Param a=\"3\"/><Param c=\"\"/></Attribute><Attribute CUN=\"A\"/></NodeInfo>");
    text = RemoveGroup(text, L"A");
    EXPECT_EQ(text, L"<NodeInfo><Attribute><Param n=\"0\"/></Attribute><Attribute CUN=\"A\"/></NodeInfo>");
    EXPECT_EQ(AddGroup(text, L"B"),
              L"<NodeInfo><Attribute><Param n=\"0\"/></Attribute><Attribute CUN=\"A\"/><Attribute CUN=\"B\"/></NodeInfo>");
}

TEST(ComponentInfo, RemoveGroupOnlyRemovesAChildOfTheRoot) {
    const std::wstring nested = L"<NodeInfo><Holder><Attribute CUN=\"A\"/></Holder></NodeInfo>";
    // RemoveGroup stops at the root's own children, while AddProperty finds the same group one
    // level deeper.
    EXPECT_EQ(RemoveGroup(nested, L"A"), nested);
    EXPECT_EQ(AddProperty(nested, L"A", L"p"),
              L"<NodeInfo><Holder><Attribute CUN=\"A\"><Param p=\"\"/></Attribute></Holder></NodeInfo>");
}

TEST(ComponentInfo, NewItemTextKeepsItsDeclarationThroughChanges) {
    EXPECT_EQ(AddGroup(std::wstring(kNewNodeInfoText), L"g"),
              L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo><Attribute CUN=\"g\"/></NodeInfo>");
}
