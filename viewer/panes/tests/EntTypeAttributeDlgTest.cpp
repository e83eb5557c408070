// The type-attribute dialog: entity types from the drawing, classes of a
// folder of exports, captions of export lines, the ini section written by
// "应用", and the attribute files made through the classification pane.
#include "../../common/tests/ViewerDocumentTest.h"
#include "platform/os/tests/TestFolder.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/UiApplication.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CEntTypeAttributeDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using Texts = std::vector<std::wstring>;

// Builds the text of one export in GBK with CRLF line ends. The second line carries the
// nwOaGeometry mark that IsUsableExport looks for and the fourth the class name, which ends at the
// colon, so the line order must be kept. The body starts at the sixth line; passing false for
// usable leaves out just the mark.
std::string exportFile(const std::wstring& className, const Texts& body, bool usable = true) {
    std::wstring text = L"NodeInfo  Name=Wall  Id=1  Type=5\r\n";
    text += usable ? L"  Geometry nwOaGeometry\r\n" : L"  Geometry\r\n";
    text += L"x\r\nP: ClassUserName   用户分类名称 " + className + L":A1\r\nskip\r\n";
    for (const std::wstring& line : body) text += line + L"\r\n";
    return platform::wideToGbk(text);
}

// An Attribute line opens a group and the P lines after it belong to it: the tree shows Element
// with 宽度 and 高度, then 组二 with 桩号. In a P line the word after the colon is the tag written to the
// ini file, the next one the caption.
const Texts kWallBody = {L"Attribute CN=LcOaNode CUN=元素 UN=Element", L"  P: Width 宽度 300", L"  P: Height 高度 2",
                         L"Attribute CN=x -a:b[c]d CUN=组二 UN=", L"  P: Mark 桩号 K1"};

Texts texts(const QTreeWidget& tree, int column) {
    Texts result;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) result.push_back(tree.topLevelItem(i)->text(column).toStdWString());
    return result;
}

// Searches all levels and gives null when nothing matches, so callers that use the result at once
// must name a caption of the selected class.
QTreeWidgetItem* findEntry(QTreeWidget& tree, const QString& caption) {
    const auto found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

class EntTypeAttributeDlgTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        // The type list comes from this record in the drawing, so it is written before the dialog
        // is created. 柱 has no code and is listed with an empty one.
        ASSERT_EQ(WriteXrecordText(L"<ItemGroup><Item EntTypeName=\"墙\" EntTypeCode=\"Q1\"/><Item EntTypeName=\"柱\"/>"
                                   L"<Item EntTypeName=\"梁\" EntTypeCode=\"L1\"/></ItemGroup>",
                                   kViewerDictionary, L"EntTypeCode"),
                  1);
        ini = folder / "TypeAttribConfig.ini";
        responder = std::make_shared<platform::ScriptedPromptResponder>();
        // In place before the pane and the dialog, so that message boxes they raise go to the
        // responder instead of waiting for a user.
        sink = std::make_unique<platform::ScopedPromptSink>(responder);
        pane = std::make_unique<CClassView>();
        // Pane and dialog get the same ini file: the dialog writes the type sections, and the pane
        // uses them when attribute files are generated.
        pane->SetSettingsFiles(L"", ini.wstring());
        dialog = std::make_unique<CEntTypeAttributeDlg>(pane.get(), ini.wstring());
        ASSERT_FALSE(dialog->initialize().has_value());
    }
    void TearDown() override {
        // The dialog was given a raw pointer to the pane, so it goes first. The guid index is a
        // single instance that outlives the test; without clearing it, entries of this drawing
        // could reach the next test.
        dialog.reset();
        pane.reset();
        sink.reset();
        EntityGuidIndex::Instance().ClearGuidMap();
        ViewerDocumentTest::TearDown();
    }
    void selectType(int row) { dialog->TypeList().setCurrentItem(dialog->TypeList().topLevelItem(row)); }
    // Column 1 holds the class name, column 0 its number. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void selectClass(const QString& name) {
        const auto found = dialog->ClassList().findItems(name, Qt::MatchExactly, 1);
        ASSERT_FALSE(found.isEmpty());
        dialog->ClassList().setCurrentItem(found.front());
    }
    Texts typeNames() const {
        Texts names;
        for (int i = 0; i < dialog->TypeNames().count(); ++i) names.push_back(dialog->TypeNames().item(i)->text().toStdWString());
        return names;
    }

    TestFolder folder;
    std::filesystem::path ini;
    std::shared_ptr<platform::ScriptedPromptResponder> responder;
    std::unique_ptr<platform::ScopedPromptSink> sink;
    std::unique_ptr<CClassView> pane;
    std::unique_ptr<CEntTypeAttributeDlg> dialog;
};

TEST(EntTypeAttributeDlgText, CaptionsAndClassNames) {
    const std::pair<const wchar_t*, const wchar_t*> captions[] = {
        {L"  P: Width 宽度 300", L"宽度"},
        {L"P: Short 显示", L""},  // the display name needs a blank after it
        {L"Attribute CN=LcOaNode CUN=元素 UN=Element", L"Element"},
        {L"Attribute CN=x -a:b[c]d CUN=组二 UN=", L"组二"},  // nothing after "UN=": the text before it
        {L" Attribute CN=LcOaNode Name=plain ", L"Attribute CN=LcOaNode Name=plain"},  // no "CUN=" nor "UN="
    };
    for (const auto& [line, caption] : captions) EXPECT_EQ(CEntTypeAttributeDlg::GetLineCaption(line), caption) << platform::wideToUtf8(line);
    // The name is taken from the fourth line, between the label and the colon, with blanks
    // trimmed. With the colon at the very start there is no name before it, and the line comes
    // back whole.
    EXPECT_EQ(CEntTypeAttributeDlg::ExportClassName({L"", L"", L"", L"P: ClassUserName   用户分类名称  墙体 :A"}), L"墙体");
    EXPECT_EQ(CEntTypeAttributeDlg::ExportClassName({L"", L"", L"", L":前导冒号"}), L":前导冒号");
    // The mark in the second line is not enough: three lines are too few, since the class name is
    // read from the fourth.
    EXPECT_FALSE(CEntTypeAttributeDlg::IsUsableExport({L"a", L"nwOaGeometry", L"c"}));
    EXPECT_TRUE(CEntTypeAttributeDlg::IsUsableExport({L"a", L"x nwOaGeometry", L"c", L"d"}));
}

TEST_F(EntTypeAttributeDlgTest, FoldersAddTheClassesOfTheirFirstFiles) {
    EXPECT_EQ(texts(dialog->TypeList(), 1), (Texts{L"墙", L"柱", L"梁"}));
    EXPECT_EQ(texts(dialog->TypeList(), 2), (Texts{L"Q1", L"", L"L1"}));
    const std::filesystem::path first = folder / "first";
    std::filesystem::create_directories(first);
    writeTestFile(first / "b.txt", exportFile(L"墙体", {L"  P: Other 其他 1"}));
    writeTestFile(first / "a.txt", exportFile(L"墙体", kWallBody));  // first in name order: kept
    writeTestFile(first / "c.txt", exportFile(L"柱体", {}));
    // Not usable, so no class 坏 appears, but the file still counts in the progress maximum. e.dat
    // is passed over for its extension.
    writeTestFile(first / "d.txt", exportFile(L"坏", {}, false));
    writeTestFile(first / "e.dat", exportFile(L"其他", {}));
    // Setting the text is enough to have the folder read; no button is pressed.
    dialog->DataFolder().setText(QString::fromStdWString(first.wstring()));
    EXPECT_EQ(texts(dialog->ClassList(), 1), (Texts{L"墙体", L"柱体"}));
    EXPECT_EQ(texts(dialog->ClassList(), 0), (Texts{L"1", L"2"}));
    EXPECT_EQ(dialog->Progress().maximum(), 4);  // the four .txt files
    EXPECT_EQ(dialog->Progress().value(), 0);

    const std::filesystem::path second = folder / "second";
    std::filesystem::create_directories(second);
    writeTestFile(second / "a.txt", exportFile(L"梁体", {}));
    writeTestFile(second / "b.txt", exportFile(L"墙体", {L"  P: Else 另外 1"}));
    dialog->DataFolder().setText(QString::fromStdWString(second.wstring()));
    EXPECT_EQ(texts(dialog->ClassList(), 1), (Texts{L"墙体", L"柱体", L"梁体"}));

    // 墙体 occurs in three files. The tree has the groups of a.txt in the first folder, so neither
    // b.txt replaced them.
    selectClass(QStringLiteral("墙体"));
    QTreeWidget& tree = dialog->PropertyTree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Element"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), QStringLiteral("高度"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("组二"));

    // A folder that does not exist keeps the classes.
    dialog->DataFolder().setText(QString::fromStdWString((folder / "none").wstring()));
    EXPECT_EQ(dialog->ClassList().topLevelItemCount(), 3);
}

TEST_F(EntTypeAttributeDlgTest, ApplyReplacesTheTypeSectionWithTheTickedProperties) {
    // Tag4 lies past Count and is not among the keys written later, so it disappears only if the
    // whole section is replaced. L1 shows that other sections are left alone.
    writeTestFile(ini, platform::wideToGbk(L"[Q1]\r\nCount=2\r\nTag0=Old\r\nName0=旧\r\nTag4=gone\r\n[L1]\r\nCount=1\r\n"));
    writeTestFile(folder / "a.txt", exportFile(L"墙体", kWallBody));
    dialog->DataFolder().setText(QString::fromStdWString(folder.path().wstring()));
    dialog->OnApply();  // no type selected yet: nothing
    EXPECT_EQ(platform::iniGetString(L"Q1", L"Tag4", L"", ini), L"gone");

    selectType(0);
    EXPECT_EQ(dialog->SelectedTypeCode(), L"Q1");
    // Count=2 asks for two names; Name1 is missing, so the second is empty.
    EXPECT_EQ(typeNames(), (Texts{L"旧", L""}));
    selectClass(QStringLiteral("墙体"));
    findEntry(dialog->PropertyTree(), QStringLiteral("高度"))->setCheckState(0, Qt::Checked);  // group not ticked
    findEntry(dialog->PropertyTree(), QStringLiteral("组二"))->setCheckState(0, Qt::Checked);  // group alone: nothing
    findEntry(dialog->PropertyTree(), QStringLiteral("桩号"))->setCheckState(0, Qt::Checked);
    static_cast<QPushButton*>(dialog->item(CEntTypeAttributeDlg::IDC_APPLY))->click();
    // Only ticked properties get an index, in tree order: Width is skipped, Height becomes 0 and
    // Mark 1. Count comes last and gives the number of properties, not of ticked entries, as the
    // ticked 组二 adds nothing to it.
    EXPECT_EQ(platform::iniGetSection("Q1", ini),
              (std::vector<std::string>{"Tag0=Height", "Name0=" + platform::wideToGbk(L"高度"), "Tag1=Mark",
                                        "Name1=" + platform::wideToGbk(L"桩号"), "Count=2"}));
    EXPECT_EQ(platform::iniGetSection("L1", ini), std::vector<std::string>{"Count=1"});
    EXPECT_EQ(typeNames(), (Texts{L"旧", L""}));  // shown until the type is selected again
    // Going to another row first is needed, as setting the row that is already current raises no
    // change signal in Qt.
    selectType(2);
    selectType(0);
    EXPECT_EQ(typeNames(), (Texts{L"高度", L"桩号"}));

    for (QTreeWidgetItem* entry : dialog->PropertyTree().findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
        entry->setCheckState(0, Qt::Unchecked);
    // With nothing ticked the section is kept and holds just its count.
    dialog->OnApply();
    EXPECT_EQ(platform::iniGetSection("Q1", ini), std::vector<std::string>{"Count=0"});
}

TEST_F(EntTypeAttributeDlgTest, ButtonsOfTheDialog) {
    for (int id : {CEntTypeAttributeDlg::IDC_IMPORT, CEntTypeAttributeDlg::IDC_EXPORT})
        static_cast<QPushButton*>(dialog->item(id))->click();
    const auto boxes = responder->messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"功能暂未开通");

    // "生成属性文件" runs the classification pane's attribute application over the folder.
    const std::wstring guid = L"12345678-1234-1234-1234-123456789ABC";
    const DbObjectId wall = addTestBox();
    // The guid ties the pieces together: it is stored on the entity and names both the para_ input
    // and the paraEx_ output. The item's TypeCode Q1 matches the ini section, whose Tag0=Height
    // picks the input line with the value 2.5.
    ASSERT_TRUE(SetEntityXDataText(wall, kGuidApplication, guid));
    pane->LoadProjectXmlText(L"<Project><Item Type=\"Node\" ID=\"a\" Name=\"A\" TypeCode=\"Q1\"/></Project>");
    ASSERT_NE(pane->ClassTree().topLevelItem(0), nullptr);
    // The entity is put into the item's record directly, since the project text lists none.
    RecordOfItem(pane->ClassTree().topLevelItem(0))->entities = {wall};
    writeTestFile(ini, "[Q1]\r\nCount=1\r\nTag0=Height\r\n");
    writeTestFile(folder / ("para_" + platform::wideToUtf8(guid) + ".txt"), "P: Height H 2.5\r\n");
    dialog->DataFolder().setText(QString::fromStdWString(folder.path().wstring()));
    static_cast<QPushButton*>(dialog->item(CEntTypeAttributeDlg::IDC_GENERATE))->click();
    platform::XmlDocument made;
    ASSERT_TRUE(made.load(folder / ("paraEx_" + platform::wideToUtf8(guid) + ".txt")));
    const auto items = made.selectNodes(L"/AttribEx/Item");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].attributeText(L"AttValue"), L"2.5");
    EXPECT_EQ(dialog->Progress().value(), 0);
}

}  // namespace
