// The properties pane: what the grid shows for entities and classification
// items, how the pane answers announced sets, edits written back (with the
// refill after an entity change), and the group and property commands.
#include "PaneTestSupport.h"
#include "platform/os/tests/TestFolder.h"

#include "database/HvDbCmColor.h"
#include "database/RkDbEntity.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PropertyGrid.h"
#include "viewer/common/TextRecords.h"
#include "viewer/libraries/CrkPropertyTypeGridProperty.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/CRkBimAcceptTextDlg.h"
#include "viewer/panes/ComponentInfo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

using platform::ui::PropertyGridProperty;

namespace {

using Texts = std::vector<std::wstring>;

// Two groups share the property 长度 with different values, 3 and 9, so a test can tell which of
// them an edit reached. The third group has no parameters, which makes it a case for what is not
// listed.
const std::wstring kSharedNameDocument =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo><Attribute CUN=\"几何\"><Param 长度=\"3\"/><Param 宽度=\"2\"/>"
    L"</Attribute><Attribute CUN=\"其他\"><Param 长度=\"9\"/></Attribute><Attribute CUN=\"空组\"/></NodeInfo>";

// One row as the grid shows it: name, value text and data number.
struct GridRow {
    std::wstring name;
    std::wstring value;
    // The number tells the fixed rows apart: 101 name, 102 number, 103 the type code of an item,
    // 104 colour, 105 transparency, 106 reflection. Groups, document properties, the material and
    // an entity's type code carry 0.
    uintptr_t data;
    bool operator==(const GridRow&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints rows as
// name=value#data and not as raw bytes.
void PrintTo(const GridRow& row, std::ostream* out) {
    *out << platform::wideToUtf8(row.name) << "=" << platform::wideToUtf8(row.value) << "#" << row.data;
}

class PropertiesPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The library folders are shared by the whole program, so the old ones are kept here and
        // put back in TearDown.
        m_previousFolders = GetLibraryFolders();
        SetLibraryFolders({platform::utf8ToWide((folder / "program").string()),
                           platform::utf8ToWide((folder / "materials").string())});
        const std::string name = "\"" + platform::wideToGbk(L"名称") + "\"";
        std::filesystem::create_directories(folder / "program" / "RkStandardPropertyJson");
        // The library nests codes by prefix: "01" holds "0101", which holds "010101", named 砖墙.
        // The texts are written in GBK.
        writeTestFile(folder / "program" / "RkStandardPropertyJson" / "RkStandardProperty.json",
                      "{ \"01\" : { " + name + " : \"" + platform::wideToGbk(L"建筑") + "\", \"0101\" : { " + name +
                          " : \"" + platform::wideToGbk(L"墙") + "\", \"010101\" : { \"ID\" : \"010101\", " + name +
                          " : \"" + platform::wideToGbk(L"砖墙") + "\" } } } }\n");
        // The three boxes cover different cases: walls has a name, a known type code and a
        // property document; beams has a name and the code 999, which is not in the library;
        // nameless has no texts at all.
        walls = addTestBox(0);
        SetEntityXDataText(walls, L"名称", L"乙");
        SetEntityXDataText(walls, L"编号", L"B-1");
        SetEntityXDataText(walls, L"类型代码", L"010101");
        SetEntityXDataText(walls, L"ExAttribute", kSharedNameDocument);
        beams = addTestBox(2);
        SetEntityXDataText(beams, L"名称", L"甲");
        SetEntityXDataText(beams, L"类型代码", L"999");
        nameless = addTestBox(4);
        pane = std::make_unique<CPropertiesWnd>();
        pane->resize(300, 400);
        pane->show();
    }
    void TearDown() override {
        // The pane goes first, while the document, the responders and the library folders it was
        // made with are still in place.
        pane.reset();
        SetLibraryFolders(m_previousFolders);
        PaneTest::TearDown();
    }
    // The rows of the grid, depth first.
    std::vector<GridRow> rows() {
        std::vector<GridRow> out;
        // A std::function, because the lambda calls itself for the sub-items and so needs a name
        // it can capture.
        const std::function<void(const PropertyGridProperty&)> visit = [&](const PropertyGridProperty& row) {
            out.push_back({row.name().toStdWString(), row.isGroup() ? L"" : row.value().toString().toStdWString(), row.data()});
            for (int i = 0; i < row.subItemCount(); ++i) visit(*row.subItem(i));
        };
        for (int i = 0; i < grid().propertyCount(); ++i) visit(*grid().property(i));
        return out;
    }
    Texts comboTexts() {
        Texts texts;
        for (int i = 0; i < pane->Combo().count(); ++i) texts.push_back(pane->Combo().itemText(i).toStdWString());
        return texts;
    }
    platform::ui::PropertyGrid& grid() { return pane->Grid(); }
    PropertyGridProperty* row(const wchar_t* name) { return grid().findItemByName(QString::fromWCharArray(name)); }
    // Ends an in-place edit of the row and lets the posted refill run.
    void edit(const wchar_t* name, const wchar_t* text) {
        PropertyGridProperty* item = row(name);
        // A fatal assertion leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(item, nullptr) << platform::wideToUtf8(name);
        grid().commitEdit(*item, QString::fromWCharArray(text));
        // The refill builds the rows anew, so a row pointer taken before this call must not be
        // used after it; the tests look the row up again.
        QApplication::processEvents();
    }
    static uint16_t transparencyOf(const DbObjectId& id, bool reflection = false) {
        RkDbObject* object = nullptr;
        // 0xFFFF marks an entity that could not be opened. It lies far above the limit of 90, so
        // it cannot pass for a stored value.
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return 0xFFFF;
        auto* entity = RkDbEntity::cast(object);
        const uint16_t value = reflection ? entity->ReFlex() : entity->transparency();
        entity->close();
        return value;
    }
    static std::wstring xdata(const DbObjectId& id, const wchar_t* application) {
        std::wstring text;
        // The result of the read is not looked at: without stored text the string simply stays
        // empty, and tests rely on that for "no document".
        GetEntityXDataText(id, application, text);
        return text;
    }
    // Answers the next text question with `text` and OK.
    void answerText(const wchar_t* text) {
        // The action runs later, when the dialog comes up, so it must be queued before the command
        // that asks. It keeps the pointer and not the characters, so the text has to live until
        // then; the string literals passed here do.
        dialogs->queueAction([text](QDialog& shown) {
            static_cast<QLineEdit*>(static_cast<CRkBimAcceptTextDlg&>(shown).item(CRkBimAcceptTextDlg::kTextId))
                ->setText(QString::fromWCharArray(text));
            platform::ui::clickItem(shown, platform::IDOK);
        });
    }
    std::vector<int> greyed(const platform::ui::PopupMenu& menu) {
        std::vector<int> ids;
        // The ids come out in menu order, so the expected lists must name the commands in that
        // order too.
        for (const auto& item : menu.items())
            if (!item.separator && !item.enabled) ids.push_back(item.commandId);
        return ids;
    }

    TestFolder folder;
    DbObjectId walls, beams, nameless;
    std::unique_ptr<CPropertiesWnd> pane;

private:
    LibraryFolders m_previousFolders;
};

TEST_F(PropertiesPaneTest, AnEntityShowsItsFixedValuesThenItsGroups) {
    pane->SetSelection(testIdArray({walls}));
    EXPECT_EQ(pane->Mode(), CPropertiesWnd::kEntityMode);
    // The type code row shows the library's name 砖墙 for the stored 010101. Its number is 0 and not
    // 103, the one the same row has for a classification item.
    const std::vector<GridRow> expected = {
        {L"常规", L"", 0},    {L"名称", L"乙", 101},   {L"编号", L"B-1", 102}, {L"类型代码", L"砖墙", 0},
        {L"透明度", L"0", 105}, {L"反光度", L"0", 106}, {L"材质", L"", 0},
    };
    const std::vector<GridRow> shown = rows();
    // Fatal, because the comparisons below take the first seven rows and then index the eighth.
    ASSERT_GE(shown.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<GridRow>(shown.begin(), shown.begin() + 7), expected);
    // The colour row is checked by name and number alone; its value text is left open.
    EXPECT_EQ(shown[7].name, L"颜色");
    EXPECT_EQ(shown[7].data, 104u);
    // The rows after the colour come from the document, in document order. The group 空组 has no
    // parameters and gets no row.
    EXPECT_EQ(std::vector<GridRow>(shown.begin() + 8, shown.end()),
              (std::vector<GridRow>{{L"几何", L"", 0}, {L"长度", L"3", 0}, {L"宽度", L"2", 0}, {L"其他", L"", 0},
                                    {L"长度", L"9", 0}}));
    EXPECT_EQ(grid().property(0)->subItem(0)->description(), QStringLiteral("指定实体的名称"));

    // A code the library does not know shows an empty type.
    pane->SetSelection(testIdArray({beams}));
    EXPECT_EQ(row(L"类型代码")->value().toString(), QString());
}

TEST_F(PropertiesPaneTest, TheComboListsEntitiesSortedAndShowsTheFirst) {
    pane->SetSelection(testIdArray({walls, beams, nameless}));
    // The entries are sorted by text and not by selection: the empty name comes first, then 乙
    // (U+4E59) before 甲 (U+7532). The first entry becomes current, hence the nameless box although
    // it was selected last.
    EXPECT_EQ(comboTexts(), (Texts{L"", L"乙", L"甲"}));
    EXPECT_EQ(pane->CurrentEntity(), nameless);
    EXPECT_EQ(row(L"名称")->value().toString(), QString());
    // Picking another entry fills the grid for it.
    pane->Combo().setCurrentIndex(1);
    pane->FillGrid();
    EXPECT_EQ(row(L"名称")->value().toString(), QStringLiteral("乙"));
}

// Entries of the same text keep the order of the selection (or of the item
// list), and each entry stands for its own entity or item; a new set
// replaces the list whole.
TEST_F(PropertiesPaneTest, TheComboKeepsTheOrderOfEqualTextsAndEachEntryItsEntity) {
    const DbObjectId secondWalls = addTestBox(6), thirdWalls = addTestBox(8), secondBeams = addTestBox(10);
    SetEntityXDataText(secondWalls, L"名称", L"乙");
    SetEntityXDataText(thirdWalls, L"名称", L"乙");
    SetEntityXDataText(secondBeams, L"名称", L"甲");
    struct Case {
        std::vector<DbObjectId> selection;
        Texts texts;
        std::vector<DbObjectId> entities;
    };
    // In the first case the three entities named 乙 keep their selection order, secondWalls, walls,
    // thirdWalls, even though others stand between them. The second case follows on the same pane
    // and must leave three entries, none of them from the six before.
    const Case cases[] = {
        {{secondWalls, beams, walls, nameless, thirdWalls, secondBeams},
         {L"", L"乙", L"乙", L"乙", L"甲", L"甲"},
         {nameless, secondWalls, walls, thirdWalls, beams, secondBeams}},
        {{thirdWalls, secondBeams, walls},
         {L"乙", L"乙", L"甲"},
         {thirdWalls, walls, secondBeams}},
    };
    for (const Case& c : cases) {
        HvDbObjectIdArray selection;
        for (const DbObjectId& id : c.selection) selection.append(id);
        pane->SetSelection(selection);
        EXPECT_EQ(comboTexts(), c.texts);
        ASSERT_EQ(pane->Combo().count(), int(c.entities.size()));
        for (int i = 0; i < pane->Combo().count(); ++i) {
            pane->Combo().setCurrentIndex(i);
            EXPECT_EQ(pane->CurrentEntity(), c.entities[size_t(i)]) << i;
        }
    }

    TreeItemRecord first, second, third;
    first.name = L"墙体";
    second.name = L"基础";
    third.name = L"墙体";
    // The null entry is skipped, so four pointers give three combo entries. The list holds plain
    // pointers to records on this test's stack, and CurrentRecord gives back those same addresses.
    const TreeItemRecordList items{&first, nullptr, &second, &third};
    pane->SetItems(&items);
    EXPECT_EQ(comboTexts(), (Texts{L"基础", L"墙体", L"墙体"}));
    EXPECT_EQ(pane->CurrentRecord(), &second);
    const TreeItemRecord* expected[] = {&second, &first, &third};
    for (int i = 0; i < 3; ++i) {
        pane->Combo().setCurrentIndex(i);
        EXPECT_EQ(pane->CurrentRecord(), expected[i]) << i;
    }
}

TEST_F(PropertiesPaneTest, EmptySetsAndItemListsAndRefresh) {
    pane->SetSelection(testIdArray({walls}));
    // An empty selection empties the combo and the grid alike, unlike the empty item list below.
    pane->SetSelection(HvDbObjectIdArray());
    EXPECT_TRUE(comboTexts().empty());
    EXPECT_EQ(grid().propertyCount(), 0);

    pane->SetSelection(testIdArray({walls}));
    // An empty item list and a null one differ: the empty list switches the mode and clears the
    // combo but leaves the rows standing, while null clears the grid as well.
    const TreeItemRecordList none;
    pane->SetItems(&none);
    EXPECT_EQ(pane->Mode(), CPropertiesWnd::kClassificationMode);
    EXPECT_TRUE(comboTexts().empty());
    EXPECT_GT(grid().propertyCount(), 0) << "an empty list keeps the grid";
    pane->SetItems(nullptr);
    EXPECT_EQ(grid().propertyCount(), 0);

    // ES_REFRESH clears even a hidden pane; other sets reach only a shown one.
    pane->SetSelection(testIdArray({walls}));
    pane->hide();
    const HvDbObjectIdArray ids = testIdArray({beams});
    // Had the hidden pane taken this set, the name row would show 甲, the name of beams, and not
    // the 乙 of walls.
    pane->NotifyEntitySet(&ids, ES_PROPERTIES, 1, nullptr);
    EXPECT_EQ(row(L"名称")->value().toString(), QStringLiteral("乙"));
    pane->NotifyEntitySet(nullptr, ES_REFRESH, 0, nullptr);
    EXPECT_EQ(grid().propertyCount(), 0);
}

TEST_F(PropertiesPaneTest, ClassificationItemsWinOverEntities) {
    TreeItemRecord wall;
    wall.name = L"墙体";
    wall.number = L"Q";
    wall.typeCode = L"T1";
    wall.componentInfo = kSharedNameDocument;
    const TreeItemRecordList items{&wall};
    // The flag decides how the untyped payload is read. With both bits set, ES_CLASS_ITEMS is
    // tested first and the pointer is taken as an item list; testing ES_PROPERTIES first would
    // read the same pointer as an id array.
    pane->NotifyEntitySet(&items, ES_CLASS_ITEMS | ES_PROPERTIES, 1, nullptr);
    EXPECT_EQ(pane->Mode(), CPropertiesWnd::kClassificationMode);
    EXPECT_EQ(comboTexts(), (Texts{L"墙体"}));
    const std::vector<GridRow> shown = rows();
    ASSERT_GE(shown.size(), 4u);
    // An item has fewer fixed rows than an entity: the document's groups follow directly after the
    // type code, with no transparency, reflection, material or colour between them.
    EXPECT_EQ(std::vector<GridRow>(shown.begin(), shown.begin() + 4),
              (std::vector<GridRow>{{L"常规", L"", 0}, {L"名称", L"墙体", 101}, {L"编号", L"Q", 102}, {L"类型代码", L"T1", 103}}));
    EXPECT_EQ(shown[4].name, L"几何");
    // The pane's own sets are ignored.
    const HvDbObjectIdArray ids = testIdArray({walls});
    // The pane itself is passed as the sender, so the mode must stay as it was although the pane
    // is shown and the flag is one it acts on.
    pane->NotifyEntitySet(&ids, ES_PROPERTIES, 1, pane.get());
    EXPECT_EQ(pane->Mode(), CPropertiesWnd::kClassificationMode);
}

TEST_F(PropertiesPaneTest, TransparencyAndReflectionAboveNinetyAreNotStored) {
    struct Case {
        const wchar_t* row;
        const wchar_t* text;
        bool reflection;
        uint16_t stored;
    };
    // The cases run in order on one entity, so a refused value leaves the last accepted one: 95
    // keeps the 40 stored before it, and 150 keeps the 30. The limit itself, 90, is still stored.
    const Case cases[] = {
        {L"透明度", L"40", false, 40}, {L"透明度", L"95", false, 40}, {L"透明度", L"90", false, 90},
        {L"反光度", L"30", true, 30},  {L"反光度", L"150", true, 30},
    };
    pane->SetSelection(testIdArray({walls}));
    int changes = 0;
    pane->onEntityChanged = [&changes] { ++changes; };
    for (const Case& c : cases) {
        edit(c.row, c.text);
        EXPECT_EQ(transparencyOf(walls, c.reflection), c.stored) << platform::wideToUtf8(c.text);
        EXPECT_EQ(row(c.row)->value().toInt(), c.stored) << "the refill shows the stored value";
    }
    // One call for each of the five edits: the two refused values announce a change as well.
    EXPECT_EQ(changes, 5);
}

TEST_F(PropertiesPaneTest, TextEditsGoIntoTheEntity) {
    pane->SetSelection(testIdArray({walls}));
    edit(L"名称", L"新墙");
    edit(L"编号", L"B-2");
    EXPECT_EQ(xdata(walls, L"名称"), L"新墙");
    EXPECT_EQ(xdata(walls, L"编号"), L"B-2");
    // A property two groups share changes in the first group only.
    PropertyGridProperty* other = grid().property(2)->subItem(0);
    ASSERT_EQ(other->name(), QStringLiteral("长度"));
    grid().commitEdit(*other, QStringLiteral("7"));
    QApplication::processEvents();
    EXPECT_EQ(ReadGroups(xdata(walls, L"ExAttribute"))[0].properties[0].value, L"7");
    EXPECT_EQ(ReadGroups(xdata(walls, L"ExAttribute"))[1].properties[0].value, L"9");
    EXPECT_EQ(grid().property(1)->subItem(0)->value().toString(), QStringLiteral("7"));
    EXPECT_EQ(grid().property(2)->subItem(0)->value().toString(), QStringLiteral("9"));
}

TEST_F(PropertiesPaneTest, DocumentPropertiesNamedLikeFixedRowsStayInTheDocument) {
    // These names also belong to the fixed colour and transparency rows. Going by the name alone
    // would send the edits into the entity's own values, so the last check makes sure that its
    // transparency is still 0.
    SetEntityXDataText(beams, L"ExAttribute",
                       L"<NodeInfo><Attribute CUN=\"外观\"><Param 颜色=\"红\"/><Param 透明度=\"半\"/></Attribute></NodeInfo>");
    pane->SetSelection(testIdArray({beams}));
    PropertyGridProperty* group = grid().property(1);
    ASSERT_EQ(group->subItemCount(), 2);
    grid().commitEdit(*group->subItem(0), QStringLiteral("蓝"));
    QApplication::processEvents();
    // Fetched again from the grid, since the refill after the first edit replaced the rows that
    // `group` pointed into.
    grid().commitEdit(*grid().property(1)->subItem(1), QStringLiteral("50"));
    QApplication::processEvents();
    EXPECT_EQ(ReadGroups(xdata(beams, L"ExAttribute"))[0].properties,
              (std::vector<NodeInfoProperty>{{L"颜色", L"蓝"}, {L"透明度", L"50"}}));
    EXPECT_EQ(transparencyOf(beams), 0);
}

TEST_F(PropertiesPaneTest, AChosenTypeAndColourGoIntoTheEntity) {
    pane->SetSelection(testIdArray({beams}));
    auto* type = dynamic_cast<CrkPropertyTypeGridProperty*>(row(L"类型代码"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->m_entity, beams);
    // The fields are set and the change is announced by hand, in place of a user's choice. The one
    // announcement writes two texts, the type code and the material.
    type->m_strTypeCode = L"010101";
    type->m_strMaterial = L"M7";
    grid().notifyPropertyChanged(*type);
    QApplication::processEvents();
    EXPECT_EQ(xdata(beams, L"类型代码"), L"010101");
    EXPECT_EQ(xdata(beams, L"材质"), L"M7");
    // The entity now stores the code, while the refilled row shows the name the library gives it.
    EXPECT_EQ(row(L"类型代码")->value().toString(), QStringLiteral("砖墙"));

    auto* colour = dynamic_cast<platform::ui::PropertyGridColorProperty*>(row(L"颜色"));
    ASSERT_NE(colour, nullptr);
    // The colour value holds red in its lowest byte: 0x102030 is red 0x30, green 0x20 and blue
    // 0x10, as the entity's colour confirms below.
    colour->setColor(0x102030);
    grid().notifyPropertyChanged(*colour);
    QApplication::processEvents();
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, beams, KtDb::kForRead, false), Vand::eOk);
    auto* entity = RkDbEntity::cast(object);
    EXPECT_EQ((std::array<int, 3>{entity->color().red(), entity->color().green(), entity->color().blue()}),
              (std::array<int, 3>{0x30, 0x20, 0x10}));
    entity->close();
    EXPECT_EQ(static_cast<platform::ui::PropertyGridColorProperty*>(row(L"颜色"))->color(), 0x102030u);
}

TEST_F(PropertiesPaneTest, ItemEditsGoIntoTheRecordAndRelabelTheTree) {
    // The middle item has an empty code and is left out of the options, so three items give the
    // two choices A1 and B2.
    WriteXrecordText(L"<ItemGroup><Item EntTypeCode=\"A1\"/><Item EntTypeCode=\"\"/><Item EntTypeCode=\"B2\"/></ItemGroup>",
                     kViewerDictionary, L"EntTypeCode");
    TreeItemRecord wall;
    wall.name = L"墙体";
    wall.componentInfo = kSharedNameDocument;
    const TreeItemRecordList items{&wall};
    int relabels = 0;
    // Counts the announcements that make the tree show an item's new text.
    pane->onItemChanged = [&relabels] { ++relabels; };
    pane->SetItems(&items);
    EXPECT_EQ(pane->TypeCodeOptions(), (Texts{L"A1", L"B2"}));
    edit(L"名称", L"挡墙");
    edit(L"编号", L"7");
    edit(L"宽度", L"4");
    EXPECT_EQ(wall.name, L"挡墙");
    EXPECT_EQ(wall.number, L"7");
    // An empty name is refused (no class is kept without one): the record,
    // the row and the tree keep the name.
    edit(L"名称", L"");
    EXPECT_EQ(wall.name, L"挡墙");
    EXPECT_EQ(row(L"名称")->value().toString().toStdWString(), L"挡墙");
    // 宽度 is the second property of the first group; its value went from 2 to 4 in the record's own
    // document text.
    EXPECT_EQ(ReadGroups(wall.componentInfo)[0].properties[1].value, L"4");
    // The type code is chosen from the options, never typed.
    PropertyGridProperty* type = row(L"类型代码");
    EXPECT_FALSE(grid().commitEdit(*type, QStringLiteral("X")));
    // The pick is queued first because the button opens the menu and needs its answer at once.
    // Picks count from 1 here, so 2 is the second option, B2.
    menus->queuePick(2);
    grid().clickButton(*type);
    EXPECT_EQ(wall.typeCode, L"B2");
    // The accepted changes are name, number, width and type code. The refused empty name and the
    // refused typed code add nothing.
    EXPECT_EQ(relabels, 4);
}

TEST_F(PropertiesPaneTest, TheSortButtonTogglesAlphabeticalOrder) {
    pane->SetSelection(testIdArray({walls}));
    QTreeWidget* tree = grid().tree();
    // The texts are read from the tree widget, because that is where the visible order can be
    // seen.
    auto topTexts = [tree] {
        Texts texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) texts.push_back(tree->topLevelItem(i)->text(0).toStdWString());
        return texts;
    };
    QAction* sort = nullptr;
    for (QAction* action : pane->ToolBar().actions())
        if (action->data().toInt() == ID_PROPERTIES_SORT) sort = action;
    ASSERT_NE(sort, nullptr);
    const Texts documentOrder = topTexts();
    EXPECT_EQ(documentOrder, (Texts{L"常规", L"几何", L"其他"}));
    pane->OnCommand(ID_PROPERTIES_SORT);
    EXPECT_TRUE(sort->isChecked());
    Texts sorted = documentOrder;
    // The expected order is worked out with QString's own comparison and not written down, so that
    // it follows the comparison Qt uses for these texts.
    std::sort(sorted.begin(), sorted.end(), [](const std::wstring& a, const std::wstring& b) {
        return QString::fromStdWString(a) < QString::fromStdWString(b);
    });
    EXPECT_EQ(topTexts(), sorted);
    // The second press has to bring back the document order, so sorting must not lose the order in
    // which the groups were filled in.
    pane->OnCommand(ID_PROPERTIES_SORT);
    EXPECT_FALSE(sort->isChecked());
    EXPECT_EQ(topTexts(), documentOrder);
}

TEST_F(PropertiesPaneTest, TheMenuGreysWhatTheSelectionCannotTake) {
    EXPECT_EQ(pane->ContextMenu(), nullptr) << "an empty grid shows no menu";
    TreeItemRecord plain;
    plain.name = L"无组";
    plain.componentInfo.clear();
    const TreeItemRecordList items{&plain};
    pane->SetItems(&items);
    // The item has no group that could take a property, and no row is selected that could be
    // deleted, so both commands are grey.
    EXPECT_EQ(greyed(*pane->ContextMenu()), (std::vector<int>{ID_PROPERTIES_ADD_PROPERTY, ID_PROPERTIES_DELETE}));
    pane->SetSelection(testIdArray({walls}));
    // Without a selected row a property can still be added, since it would go into the last group;
    // deleting does need a selected row.
    EXPECT_EQ(greyed(*pane->ContextMenu()), (std::vector<int>{ID_PROPERTIES_DELETE}));
    grid().setCurrentProperty(row(L"编号"));
    // A fixed row belongs to no document group, so nothing can be added beside it and it cannot be
    // deleted.
    EXPECT_EQ(greyed(*pane->ContextMenu()), (std::vector<int>{ID_PROPERTIES_ADD_PROPERTY, ID_PROPERTIES_DELETE}));
    grid().setCurrentProperty(grid().property(1));
    EXPECT_TRUE(greyed(*pane->ContextMenu()).empty());
}

TEST_F(PropertiesPaneTest, DeletingAGroupNeedsItEmpty) {
    pane->SetSelection(testIdArray({walls}));
    // Row 1 is 几何, which still holds two properties; the command must answer with the message and
    // leave the document alone.
    grid().setCurrentProperty(grid().property(1));
    pane->OnCommand(ID_PROPERTIES_DELETE);
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"请清空分组属性后再删除");
    // The count is 2 although the document text has three groups, as ReadGroups does not list the
    // empty one.
    EXPECT_EQ(ReadGroups(xdata(walls, L"ExAttribute")).size(), 2u);

    // A property goes from the grid and the document.
    grid().setCurrentProperty(grid().property(1)->subItem(1));
    pane->OnCommand(ID_PROPERTIES_DELETE);
    EXPECT_EQ(grid().property(1)->subItemCount(), 1);
    EXPECT_EQ(ReadGroups(xdata(walls, L"ExAttribute"))[0].properties.size(), 1u);
    // An empty group goes too ("空组" has no items and is not listed by ReadGroups).
    grid().addProperty(std::make_unique<PropertyGridProperty>(QStringLiteral("空组")));
    grid().setCurrentProperty(grid().property(3));
    pane->OnCommand(ID_PROPERTIES_DELETE);
    EXPECT_EQ(grid().propertyCount(), 3);
    // ReadGroups would not list the empty group either way, so the raw text is searched to prove
    // that it is gone.
    EXPECT_EQ(xdata(walls, L"ExAttribute").find(L"空组"), std::wstring::npos);
}

TEST_F(PropertiesPaneTest, AddingAsksForANameUntilOneIsGiven) {
    pane->SetSelection(testIdArray({walls}));
    // The answers are used in the order they are queued: the empty text makes the command ask
    // again, and the second dialog gets the name. That is why two dialogs are counted below.
    answerText(L"");
    answerText(L"新组");
    pane->OnCommand(ID_PROPERTIES_ADD_GROUP);
    ASSERT_EQ(dialogs->shown().size(), 2u);
    EXPECT_EQ(dialogs->shown()[0].caption, L"请输入新建组的组名!");
    EXPECT_EQ(dialogs->shown()[0].templateId, CRkBimAcceptTextDlg::kTemplateId);
    EXPECT_EQ(grid().property(grid().propertyCount() - 1)->name(), QStringLiteral("新组"));

    // Nothing selected: the property goes into the last group.
    answerText(L"高度");
    pane->OnCommand(ID_PROPERTIES_ADD_PROPERTY);
    EXPECT_EQ(grid().property(grid().propertyCount() - 1)->subItem(0)->name(), QStringLiteral("高度"));
    const std::vector<NodeInfoGroup> groups = ReadGroups(xdata(walls, L"ExAttribute"));
    ASSERT_EQ(groups.size(), 3u);
    // The new property starts with an empty value. It also makes the new group visible to
    // ReadGroups, which leaves out groups without properties.
    EXPECT_EQ(groups[2], (NodeInfoGroup{L"新组", {{L"高度", L""}}}));

    // Cancel changes nothing.
    dialogs->queueAnswer(platform::IDCANCEL);
    pane->OnCommand(ID_PROPERTIES_ADD_GROUP);
    EXPECT_EQ(ReadGroups(xdata(walls, L"ExAttribute")).size(), 3u);
}

TEST_F(PropertiesPaneTest, AGroupAddedToAnEntityWithoutDocumentIsShownUntilTheRefill) {
    // beams has no ExAttribute text, and adding a group does not create one. The group therefore
    // exists as a grid row alone, and the next fill, which reads the entity again, drops it.
    pane->SetSelection(testIdArray({beams}));
    answerText(L"临时");
    pane->OnCommand(ID_PROPERTIES_ADD_GROUP);
    EXPECT_NE(row(L"临时"), nullptr);
    EXPECT_TRUE(xdata(beams, L"ExAttribute").empty());
    pane->FillGrid();
    EXPECT_EQ(row(L"临时"), nullptr);
}

}  // namespace
