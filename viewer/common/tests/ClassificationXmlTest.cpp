// The classification text of an import and the component attribute text.
#include "platform/os/XmlDocument.h"
#include "viewer/common/ClassificationXml.h"

#include <gtest/gtest.h>

namespace {

// Checks the two texts of the classification code: the project text built for an import and the
// component attribute text that receives a GUID. The first two tests run a builder, load its
// answer with platform::XmlDocument and compare what comes back, so escaping and well-formedness
// are tested along with the values. The unreadable-input test compares plain strings, since such
// text cannot be loaded. The tests share no state.
std::vector<std::wstring> attributeNames(const platform::XmlElement& element) {
    std::vector<std::wstring> names;
    for (const platform::XmlAttribute& attribute : element.attributes()) names.push_back(attribute.name);
    return names;
}

TEST(ClassificationXml, ImportProjectHoldsTheNodeAndItsItem) {
    // The ampersand, less-than sign and quotes would break the XML or change the value if they
    // were written unescaped. The name must come back whole from both the project and its item.
    const std::wstring name = L"a&b<c \"模型\"";
    const std::wstring text = BuildImportProjectXml(L"ENTITY-GUID", name);
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadXml(text)) << std::string(text.begin(), text.end());

    platform::XmlElement project = document.documentElement();
    EXPECT_EQ(project.name(), L"Project");
    // Comparing the whole list fixes the order of the attributes as well as their names.
    EXPECT_EQ(attributeNames(project),
              (std::vector<std::wstring>{L"ID", L"Type", L"Number", L"Name", L"IsHide", L"ExAttribute"}));
    const std::wstring nodeId = project.attributeText(L"ID");
    // 36 characters are 32 hex digits and four hyphens, a GUID text without braces.
    EXPECT_EQ(nodeId.size(), 36u);
    EXPECT_EQ(project.attributeText(L"Type"), L"Node");
    EXPECT_EQ(project.attributeText(L"Name"), name);
    EXPECT_EQ(project.attributeText(L"IsHide"), L"0");

    std::vector<platform::XmlElement> items = project.childElements();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name(), L"Item");
    EXPECT_EQ(attributeNames(items[0]), (std::vector<std::wstring>{L"ID", L"Type", L"Name", L"Number", L"TypeCode",
                                                                   L"ExAttribute", L"ParentID"}));
    EXPECT_EQ(items[0].attributeText(L"ID"), L"ENTITY-GUID");
    EXPECT_EQ(items[0].attributeText(L"Type"), L"Entity");
    EXPECT_EQ(items[0].attributeText(L"Name"), name);
    // The node id is generated inside the call, so the item's parent link can only be checked
    // against the id read from the same document.
    EXPECT_EQ(items[0].attributeText(L"ParentID"), nodeId);

    // Each text gets a node id of its own.
    platform::XmlDocument other;
    ASSERT_TRUE(other.loadXml(BuildImportProjectXml(L"ENTITY-GUID", name)));
    EXPECT_NE(other.documentElement().attributeText(L"ID"), nodeId);
}

TEST(ClassificationXml, SetNodeInfoGuidTable) {
    struct Case {
        const char* name;
        std::wstring xml;
        std::wstring number;            // the root's Number afterwards
        std::vector<std::wstring> ids;  // the 构件ID values afterwards, in document order
    };
    // In the first row the Param without 构件ID is passed over, x becomes NEW and y stays, so one
    // value is set per text. The second row starts without a Number and must gain one, and its
    // Param is a deeper descendant of Attribute, not a child.
    const Case kCases[] = {
        {"both set",
         L"<NodeInfo Number=\"old\"><Attribute Name=\"g\"><Param Name=\"n\"/><Param 构件ID=\"x\"/>"
         L"<Param 构件ID=\"y\"/></Attribute></NodeInfo>",
         L"NEW",
         {L"NEW", L"y"}},
        {"deeper below Attribute",
         L"<NodeInfo><Group><Attribute><Set><Param 构件ID=\"x\"/></Set></Attribute></Group></NodeInfo>", L"NEW",
         {L"NEW"}},
        {"Param not below Attribute stays", L"<NodeInfo><Param 构件ID=\"x\"/></NodeInfo>", L"NEW", {L"x"}},
        {"another root", L"<Other Number=\"1\"><Attribute><Param 构件ID=\"x\"/></Attribute></Other>", L"1",
         {L"x"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::XmlDocument document;
        ASSERT_TRUE(document.loadXml(SetNodeInfoGuid(L"NEW", c.xml)));
        EXPECT_EQ(document.documentElement().attributeText(L"Number"), c.number);
        std::vector<std::wstring> ids;
        for (const platform::XmlElement& param : document.selectNodes(L"//Param")) {
            // Params without the attribute are left out, so the first row yields two ids from
            // three Params.
            if (param.hasAttribute(L"构件ID")) ids.push_back(param.attributeText(L"构件ID"));
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ClassificationXml, UnreadableTextIsAnsweredUnchanged) {
    for (const std::wstring& text : {std::wstring(L""), std::wstring(L"<NodeInfo>"), std::wstring(L"not xml")}) {
        EXPECT_EQ(SetNodeInfoGuid(L"NEW", text), text);
    }
}

}  // namespace
