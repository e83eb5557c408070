/*
 * Exercises XmlDocument and XmlElement through parsing, path queries, edits, serialising and file
 * access. A test loads a short literal text, acts on elements taken from the document and often
 * compares xml() with an exact string, so a change in spacing, quoting or attribute order shows up
 * as a failure. Where escaping matters, the written text is loaded into a second document and
 * compared there. The file tests work in a TestFolder and cover both the saved bytes and the text
 * read back.
 */
#include "platform/os/XmlDocument.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include "TestFolder.h"

#include <gtest/gtest.h>


using namespace platform;

namespace {

// Lets a list of elements be compared by name in one expectation, in the order given.
std::vector<std::wstring> namesOf(const std::vector<XmlElement>& elements) {
    std::vector<std::wstring> names;
    for (const XmlElement& element : elements) names.push_back(element.name());
    return names;
}

}  // namespace

// The answer of loadXml and the presence of a root element must agree for each text, so both are
// checked against one flag. Comments and white space may surround the single root, and the
// encoding name "utf - 8" is no obstacle, but a second root is refused.
TEST(XmlDocument, LoadsWellFormedTextsAndRefusesTheRest) {
    struct Case {
        std::wstring text;
        bool loads;
    } cases[] = {
        {L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo/>", true},
        {L"<?xml version='1.0' encoding='UTF-8'?><exchange><viewpoints/></exchange>", true},
        {L"<Project Name=\"\"/>", true},
        {L"<!-- note --><a/>", true},
        {L"  <a/>\r\n", true},
        {L"", false},
        {L"text only", false},
        {L"<a><b></a>", false},
        {L"<a", false},
        {L"<a/><b/>", false},
        {L"<a x=\"1/>", false},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps a root from an earlier text from satisfying the
        // check.
        XmlDocument document;
        EXPECT_EQ(document.loadXml(c.text), c.loads) << wideToUtf8(c.text);
        EXPECT_EQ(static_cast<bool>(document.documentElement()), c.loads) << wideToUtf8(c.text);
    }
}

TEST(XmlDocument, FailedLoadEmptiesTheDocument) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(L"<a><b/></a>"));
    // The document holds a tree here, so a failed load that kept the old content would show in the
    // checks below.
    EXPECT_FALSE(document.loadXml(L"<a>"));
    EXPECT_TRUE(document.documentElement().isNull());
    EXPECT_TRUE(document.selectSingleNode(L"/a").isNull());
    EXPECT_EQ(document.xml(), L"");
}

TEST(XmlDocument, SerialisesWithTheDeclarationAsWrittenAndNoAddedBreaks) {
    // The blanks inside the encoding name must come back from xml() unchanged; save() differs, as
    // it writes its own declaration.
    const std::wstring stored = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo/>";
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(stored));
    EXPECT_EQ(document.xml(), stored);

    // White space between tags is dropped, the two blanks before y become one and single quotes
    // become double. The attributes stay in the order y, x, and no declaration is added to a text
    // that had none.
    ASSERT_TRUE(document.loadXml(L"<a>\n  <b  y=\"2\" x='1'>t</b>\n  <!--c-->\n</a>"));
    EXPECT_EQ(document.xml(), L"<a><b y=\"2\" x=\"1\">t</b><!--c--></a>");
}

TEST(XmlDocument, SelectsBySimplePathsInDocumentOrder) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(
        L"<ItemGroup><Item EntTypeCode=\"1\"/><Other/><Item EntTypeCode=\"2\"><Item EntTypeCode=\"3\"/></Item></ItemGroup>"));
    // A single slash steps to direct children, so codes 1 and 2 match. The nested element with
    // code 3 is reached by the double slash below, which brings the count to 3.
    std::vector<XmlElement> items = document.selectNodes(L"/ItemGroup/Item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].attributeText(L"EntTypeCode"), L"1");
    EXPECT_EQ(items[1].attributeText(L"EntTypeCode"), L"2");
    EXPECT_EQ(document.selectNodes(L"//Item").size(), 3u);
    EXPECT_EQ(document.selectSingleNode(L"/ItemGroup").name(), L"ItemGroup");
    // An absolute path starts above the root element, so /Item would match only a root of that
    // name.
    EXPECT_TRUE(document.selectSingleNode(L"/Item").isNull());
    // From an element: a relative path starts there, an absolute one at the document.
    EXPECT_EQ(items[1].selectNodes(L"Item").size(), 1u);
    EXPECT_EQ(items[1].selectNodes(L"/ItemGroup/Item").size(), 2u);
    // Only elements are answered; a path that does not parse selects nothing.
    EXPECT_TRUE(document.selectNodes(L"/ItemGroup/Item/@EntTypeCode").empty());
    EXPECT_TRUE(document.selectNodes(L"/ItemGroup[").empty());
    // A null element has no document, so even an absolute path selects nothing from it.
    EXPECT_TRUE(XmlElement().selectNodes(L"/ItemGroup").empty());
}

TEST(XmlDocument, SelectsByNonAsciiNamesAndAttributePresence) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(
        L"<NodeInfo><Attribute CUN=\"a\"><Param 长度=\"1\"/></Attribute>"
        L"<Attribute><Group><Param 构件ID=\"x\"/></Group></Attribute></NodeInfo>"));
    // Without a leading slash the path starts at the document when asked of the document, and the
    // double slash passes through Group. The predicate tests that the attribute is present,
    // whatever its value, which leaves out the first Param.
    XmlElement param = document.selectSingleNode(L"NodeInfo//Attribute//Param[@构件ID]");
    ASSERT_FALSE(param.isNull());
    EXPECT_EQ(param.attributeText(L"构件ID"), L"x");
    EXPECT_EQ(document.selectNodes(L"/NodeInfo//Attribute//Param").size(), 2u);
}

TEST(XmlDocument, AttributesKeepDocumentOrderAndTheirPlaceWhenSet) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(L"<view name=\"default\" id=\"1\" type=\"0\"/>"));
    XmlElement view = document.documentElement();
    // Setting an existing attribute changes its value in place, so id stays second, while the new
    // parentid goes to the end.
    EXPECT_TRUE(view.setAttribute(L"id", L"2"));
    EXPECT_TRUE(view.setAttribute(L"parentid", L""));
    EXPECT_EQ(view.attributes(), (std::vector<XmlAttribute>{
                                     {L"name", L"default"}, {L"id", L"2"}, {L"type", L"0"}, {L"parentid", L""}}));
    // attribute() tells an empty value from a missing attribute; attributeText() answers an empty
    // string for both.
    EXPECT_EQ(view.attribute(L"parentid"), std::optional<std::wstring>(L""));
    EXPECT_EQ(view.attribute(L"missing"), std::nullopt);
    EXPECT_EQ(view.attributeText(L"missing"), L"");
    EXPECT_FALSE(view.hasAttribute(L"Name"));  // names compare with case
    EXPECT_TRUE(view.removeAttribute(L"type"));
    EXPECT_FALSE(view.removeAttribute(L"type"));
    EXPECT_EQ(document.xml(), L"<view name=\"default\" id=\"2\" parentid=\"\"/>");
}

// One naming rule is checked through three calls: isXmlName, setAttribute and appendElement must
// agree on each name. The colon is refused as well, so prefixed names cannot be made this way.
TEST(XmlDocument, RefusesNamesThatXmlCannotHold) {
    struct Case {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"构件ID", true}, {L"_x", true},   {L"a-b.c1", true}, {L"Param", true},
        {L"", false},      {L"1a", false},  {L"a b", false},   {L"a:b", false},
        {L"a=b", false},   {L"(x)", false}, {L"-a", false},    {L"a\"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isXmlName(c.name), c.valid) << wideToUtf8(c.name);
        XmlDocument document;
        ASSERT_TRUE(document.loadXml(L"<Attribute/>"));
        XmlElement root = document.documentElement();
        EXPECT_EQ(root.setAttribute(c.name, L"v"), c.valid) << wideToUtf8(c.name);
        EXPECT_EQ(root.appendElement(c.name).isNull(), !c.valid) << wideToUtf8(c.name);
        XmlDocument reread;
        // A refused name must leave nothing behind and an accepted one must be written correctly;
        // in both cases the text has to parse again.
        EXPECT_TRUE(reread.loadXml(document.xml())) << wideToUtf8(document.xml());
    }
}

TEST(XmlDocument, ValuesSurviveSerialisationAsTheyAre) {
    // Under the XML standard a literal line break or tab in an attribute value is read as a blank,
    // so such values survive only when written as character references. The last value is a whole
    // XML text stored inside one attribute.
    const std::wstring values[] = {
        L"a & b < c > d",
        L"quote \" and apostrophe '",
        L"line\nbreak\ttab\rreturn",
        L"  padded  ",
        L"中文名称",
        L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><NodeInfo><Attribute CUN=\"x\"/></NodeInfo>",
    };
    for (const std::wstring& value : values) {
        XmlDocument document;
        ASSERT_TRUE(document.loadXml(L"<Item/>"));
        ASSERT_TRUE(document.documentElement().setAttribute(L"ExAttribute", value));
        XmlDocument reread;
        ASSERT_TRUE(reread.loadXml(document.xml())) << wideToUtf8(document.xml());
        EXPECT_EQ(reread.documentElement().attributeText(L"ExAttribute"), value) << wideToUtf8(value);
    }
}

TEST(XmlDocument, ChildrenAreWalkedAppendedCopiedAndRemoved) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(L"<exchange><Roams>text<roam name=\"a\"/><!--c--><roam name=\"b\"/></Roams></exchange>"));
    XmlElement roams = document.selectSingleNode(L"/exchange/Roams");
    // Roams has four child nodes, but the text and the comment are passed over, so index 1 is the
    // second roam.
    std::vector<XmlElement> children = roams.childElements();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].attributeText(L"name"), L"b");
    EXPECT_EQ(children[0].parent(), roams);
    // The root element answers a null parent, not an element standing for the document.
    EXPECT_TRUE(document.documentElement().parent().isNull());
    EXPECT_EQ(children[0].xml(), L"<roam name=\"a\"/>");

    XmlDocument other;
    ASSERT_TRUE(other.loadXml(L"<?xml version=\"1.0\"?><roam name=\"c\" id=\"9\"><x/></roam>"));
    // The source belongs to another document, and its attributes and children must come along.
    XmlElement copy = roams.appendCopy(other.selectSingleNode(L"/roam"));
    ASSERT_FALSE(copy.isNull());
    other.loadXml(L"<gone/>");  // the copy does not depend on its source
    EXPECT_EQ(copy.xml(), L"<roam name=\"c\" id=\"9\"><x/></roam>");

    EXPECT_TRUE(roams.appendCopy(document.documentElement()).isNull());  // never into itself
    EXPECT_FALSE(document.documentElement().removeChild(children[0]));  // not its child
    EXPECT_TRUE(roams.removeChild(children[0]));
    XmlElement added = roams.appendElement(L"roam");
    added.setAttribute(L"name", L"d");
    // The three names are alike, so this proves just the count. The text below shows which
    // elements they are: a is gone, and c and d follow b in the order they were appended.
    EXPECT_EQ(namesOf(roams.childElements()), (std::vector<std::wstring>{L"roam", L"roam", L"roam"}));
    EXPECT_EQ(document.xml(),
              L"<exchange><Roams>text<!--c--><roam name=\"b\"/><roam name=\"c\" id=\"9\"><x/></roam>"
              L"<roam name=\"d\"/></Roams></exchange>");
}

TEST(XmlDocument, TextAndCommentsCountAsChildNodes) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(L"<r><a/><b>x</b><c><!--n--></c><d>\n  </d></r>"));
    std::vector<XmlElement> children = document.documentElement().childElements();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_FALSE(children[0].hasChildNodes());
    EXPECT_TRUE(children[1].hasChildNodes());
    EXPECT_TRUE(children[2].hasChildNodes());
    EXPECT_FALSE(children[3].hasChildNodes());  // white space alone is not kept
    // The text makes hasChildNodes true for b, yet childElements stays empty, so neither call can
    // stand in for the other.
    EXPECT_TRUE(children[1].childElements().empty());
}

// Calls on a null element need no check beforehand: reads answer empty values and edits report
// failure.
TEST(XmlDocument, NullElementAnswersEmptyResults) {
    XmlElement none;
    EXPECT_EQ(none.name(), L"");
    EXPECT_FALSE(none.setAttribute(L"a", L"b"));
    EXPECT_TRUE(none.appendElement(L"a").isNull());
    EXPECT_TRUE(none.childElements().empty());
    EXPECT_EQ(none.xml(), L"");
    XmlDocument empty;
    EXPECT_TRUE(empty.documentElement().isNull());
    EXPECT_EQ(empty.xml(), L"");
}

// A parser or writer that called itself once per level could run out of stack at this depth.
TEST(XmlDocument, DeepNestingLoadsAndSerialises) {
    const int depth = 20000;
    std::wstring text;
    for (int i = 0; i < depth; ++i) text += L"<a>";
    for (int i = 0; i < depth; ++i) text += L"</a>";
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(text));
    std::wstring expected;
    // Counting from 1 leaves out the innermost element, which is empty and written as one tag:
    // 19999 opening tags, one <a/> and 19999 closing tags.
    for (int i = 1; i < depth; ++i) expected += L"<a>";
    expected += L"<a/>";
    for (int i = 1; i < depth; ++i) expected += L"</a>";
    EXPECT_EQ(document.xml(), expected);
    EXPECT_EQ(document.selectNodes(L"//a").size(), static_cast<std::size_t>(depth));
}

TEST(XmlDocument, SavesUtf8WithADeclarationAndReplacesTheTarget) {
    TestFolder folder;
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><Project Name=\"分类\"/>"));
    const auto file = folder / "project.xml";
    // The old content is there to show that save replaces an existing file and does not append to
    // it.
    writeTestFile(file, "old");
    ASSERT_TRUE(document.save(file));
    // The declaration now says utf-8, matching the bytes written, although the loaded text said
    // "utf - 8".
    EXPECT_EQ(readTestFile(file), "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project Name=\"分类\"/>");

    XmlDocument reread;
    ASSERT_TRUE(reread.load(file));
    EXPECT_EQ(reread.documentElement().attributeText(L"Name"), L"分类");

    // save does not create missing folders, and an empty document fails without leaving a file
    // behind.
    EXPECT_FALSE(document.save(folder / "missing" / "project.xml"));
    EXPECT_FALSE(XmlDocument().save(folder / "empty.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.xml"));
}

TEST(XmlDocument, LoadsFilesInTheirEncoding) {
    TestFolder folder;
    // Each file must yield the same name, whether its encoding is told by a byte order mark, by
    // the declaration or, with neither, taken as UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8.xml", "<Item name=\"\xE5\x9C\xB0\xE5\xB1\x82\"/>"},
        {"bom.xml", "\xEF\xBB\xBF<Item name=\"\xE5\x9C\xB0\xE5\xB1\x82\"/>"},
        {"gbk.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?><Item name=\"\xB5\xD8\xB2\xE3\"/>"},
        {"utf16le.xml", "\xFF\xFE" + wideToUtf16leBytes(L"<Item name=\"地层\"/>")},
        {"utf16be.xml", [] {
             // Big-endian bytes are made by swapping each pair: 0 with 1, then 2 with 3, and so
             // on.
             std::string le = wideToUtf16leBytes(L"<Item name=\"地层\"/>");
             for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
             return "\xFE\xFF" + le;
         }()},
    };
    for (const Case& c : cases) {
        writeTestFile(folder / c.name, c.bytes);
        XmlDocument document;
        ASSERT_TRUE(document.load(folder / c.name)) << c.name;
        EXPECT_EQ(document.documentElement().attributeText(L"name"), L"地层") << c.name;
    }
    XmlDocument document;
    EXPECT_FALSE(document.load(folder / "absent.xml"));
    EXPECT_FALSE(document.load(folder.path()));  // a folder is not a file
}
