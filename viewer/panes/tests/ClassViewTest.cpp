// The classification pane: project XML written and read back, loading under
// the roots, the package element tree, the selection exchange, hide and
// isolate marks, display modes with the geology tree.
#include "ClassTreeTestSupport.h"
#include "../../common/tests/ViewerDocumentTest.h"
#include "platform/os/tests/TestFolder.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/UiApplication.h"
#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatabaseReactor.h"
#include "database/resbuf.h"
#include "database/RkDbObject.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

using Names = std::vector<std::string>;

// GUID texts the tests put on boxes and name in documents, so that a loaded entity element finds
// its box. kGuid3 is also put on two boxes at once where a duplicate is wanted.
const std::wstring kGuid1 = L"11111111-1111-1111-1111-111111111111";
const std::wstring kGuid2 = L"22222222-2222-2222-2222-222222222222";
const std::wstring kGuid3 = L"33333333-3333-3333-3333-333333333333";

// The relayed sets and the command lines run before each of them.
struct RelayedSet {
    uint32_t flags;
    std::vector<std::wstring> commandsBefore;
    // Filled for ES_SELECT alone, in the order of the relayed array.
    std::vector<int32_t> ids;
    // The length of the list relayed with ES_CLASS_ITEMS; 0 for other sets.
    size_t records = 0;
};

// Gives each test a fresh pane on top of ViewerDocumentTest and a recorder in place of the frame
// that receives the pane's entity sets. Tests drive the pane with XML, clicks or commands, then
// read the tree through the helpers and the recorder through relayed. The GUID index and the
// geology file are shared between tests, so SetUp starts them empty.
class ClassViewTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        index().ClearGuidMap();
        index().ClearReplacedGuidMap();
        // Removed before the pane is made, so a geology file written by an earlier test cannot
        // show up in this one.
        std::filesystem::remove(CRkGeoTreeFile());
        pane = std::make_unique<CClassView>();
        // The previous handler is kept for TearDown. The new one captures this, so it must be gone
        // before the fixture is.
        m_previousFrame = SetEntitySetFrameHandler([this](const EntitySetMessage& message, const CFieldscopeBaseCtrl*) {
            // takeCommands empties the list of command lines, so a set holds just the commands run
            // since the set before it or since the test last called takeCommands.
            RelayedSet set{message.flags, takeCommands(), {}, 0};
            // The payload is untyped and the flags say what it points at: an id array for
            // ES_SELECT, a record list for ES_CLASS_ITEMS. With other flags it is left unread.
            if (message.flags == ES_SELECT) {
                const auto& ids = *static_cast<const HvDbObjectIdArray*>(message.payload);
                for (int32_t i = 0; i < ids.length(); ++i) set.ids.push_back(ids[i].asIntId());
            } else if (message.flags == ES_CLASS_ITEMS) {
                set.records = static_cast<const TreeItemRecordList*>(message.payload)->size();
            }
            relayed.push_back(set);
            return 0;
        });
    }
    void TearDown() override {
        // Restored before the pane goes, so a set relayed during its destruction does not reach
        // the recorder.
        SetEntitySetFrameHandler(std::move(m_previousFrame));
        pane.reset();
        index().ClearGuidMap();
        index().ClearReplacedGuidMap();
        ViewerDocumentTest::TearDown();
    }
    static std::filesystem::path CRkGeoTreeFile() { return CRkGeoTreeCtrl::GeoTreeFile(); }
    static EntityGuidIndex& index() { return EntityGuidIndex::Instance(); }
    static DbObjectId boxWithGuid(const std::wstring& guid, double x) {
        // The GUID goes into the entity's extended data, not into the index; tests that load
        // entity elements with LoadProjectXmlText therefore call index().Rebuild() in between.
        DbObjectId id = addTestBox(x);
        EXPECT_TRUE(SetEntityXDataText(id, kGuidApplication, guid));
        return id;
    }
    static std::wstring xdata(const DbObjectId& id, std::wstring_view application) {
        std::wstring text;
        // The result is not looked at, so a missing text and an empty one both read as empty here;
        // xdataValues tells them apart.
        GetEntityXDataText(id, std::wstring(application), text);
        return text;
    }
    static int reflectionOf(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        // The answer -1 keeps an entity that does not open apart from one with a reflection of 0.
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return -1;
        const int value = RkDbEntity::cast(object)->ReFlex();
        object->close();
        return value;
    }
    QTreeWidgetItem* item(const std::string& name) const {
        // Finds collapsed items too, and the upper one of two with the same text; null tells a
        // test that a class is gone.
        for (QTreeWidgetItemIterator it(&pane->ClassTree()); *it; ++it) {
            if (TextOf(*it) == name) return *it;
        }
        return nullptr;
    }
    // The texts of the children of `parent` (null: the top level).
    Names children(const QTreeWidgetItem* parent) const {
        Names names;
        const int count = parent ? parent->childCount() : pane->ClassTree().topLevelItemCount();
        for (int i = 0; i < count; ++i)
            names.push_back(TextOf(parent ? parent->child(i) : pane->ClassTree().topLevelItem(i)));
        return names;
    }
    static std::vector<DbObjectId> entitiesOf(const QTreeWidgetItem* item) {
        const TreeItemRecord* record = RecordOfItem(item);
        // A copy in the order of the set, ascending by identifier. Expected lists are therefore
        // written in the order the boxes were created, not in the order of the document.
        return record ? std::vector<DbObjectId>(record->entities.begin(), record->entities.end())
                      : std::vector<DbObjectId>{};
    }
    void select(std::initializer_list<const char*> names) {
        pane->ClassTree().ClearSelection();
        // Marks the items directly instead of clicking; the tests rely on this relaying nothing,
        // as some look at relayed right afterwards.
        for (const char* name : names) TreeCtrlExCore::SetSelected(item(name), true);
    }

    // Destroyed by TearDown before the base fixture's own TearDown runs.
    std::unique_ptr<CClassView> pane;
    std::vector<RelayedSet> relayed;

private:
    EntitySetFrameHandler m_previousFrame;
};

// Class A (two entities) holding class B, as the shell hands a drawing's
// classification to the pane.
std::wstring twoClassXml(const std::wstring& aId = L"A-ID") {
    // Several elements carry a special reading: IsHide 01 is a number with a leading zero, A's
    // ExAttribute is present but empty while B has none, the second entity has no Number or
    // TypeCode, and the third names a GUID that no box has. ParentID repeats the id of the class,
    // so aId goes into four places.
    return L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><Project>"
           L"<Item TypeCode=\"T1\" Type=\"Node\" ID=\"" + aId + L"\" Number=\"N1\" Name=\"A\" IsHide=\"01\" ExAttribute=\"\">"
           L"<Item ID=\"" + kGuid1 + L"\" Type=\"Entity\" Name=\"墙\" Number=\"Q-1\" TypeCode=\"E1\" ExAttribute=\"\" ParentID=\"" + aId + L"\"/>"
           L"<Item ID=\"" + kGuid2 + L"\" Type=\"Entity\" Name=\"柱\" ParentID=\"" + aId + L"\"/>"
           L"<Item ID=\"99999999-0000-0000-0000-000000000000\" Type=\"Entity\" Name=\"x\" ParentID=\"" + aId + L"\"/>"
           L"<Item Type=\"Node\" ID=\"B-ID\" Name=\"B\" IsCoerceShow=\"2\"/>"
           L"</Item></Project>";
}

std::vector<std::wstring> attributeNames(const platform::XmlElement& element) {
    std::vector<std::wstring> names;
    // Kept in document order, because the tests check the order in which attributes are written as
    // well as their presence.
    for (const platform::XmlAttribute& attribute : element.attributes()) names.push_back(attribute.name);
    return names;
}

TEST_F(ClassViewTest, EmptyTreeAndEmptyDocumentMatch) {
    std::wstring text;
    // BuildProjectXml fills its argument and also returns the text, so both are checked; loading
    // the empty document afterwards must leave an empty tree.
    EXPECT_EQ(pane->BuildProjectXml(text), kEmptyProjectXml);
    EXPECT_EQ(text, kEmptyProjectXml);
    pane->LoadProjectXmlText(kEmptyProjectXml);
    EXPECT_EQ(pane->ClassTree().topLevelItemCount(), 0);
}

// Takes a document once round: it is loaded, checked in the tree and in the entities' extended
// data, written, checked attribute by attribute, and loaded again after the entities were altered,
// so that what comes back can be told from what was still there.
TEST_F(ClassViewTest, ProjectXmlIsReadUnderTheModelRootAndWrittenBack) {
    const DbObjectId wall = boxWithGuid(kGuid1, 0);
    const DbObjectId column = boxWithGuid(kGuid2, 2);
    {
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, wall, KtDb::kForWrite, false), Vand::eOk);
        auto* entity = RkDbEntity::cast(object);
        // The low byte is 1, the next 2 and the third 3, so the Color text expected below is 1 +
        // 256 * 2 + 65536 * 3 = 197121; three different bytes would show a swapped order.
        SetEntityColor(entity, 0x00030201);
        SetEntityTransparency(entity, 40);
        SetEntityReflection(entity, 7);
        entity->close();
    }
    // The second argument tells the form of the first: 0 for project XML given as text, 1 for the
    // path of a package's JSON tree. The third chooses the root item, which is made when it does
    // not exist yet.
    pane->LoadClassificationUnderRoot(twoClassXml(), 0, kModelRoot);
    ASSERT_NE(pane->ModelRoot(), nullptr);
    EXPECT_EQ(children(nullptr), Names{"BIM模型"});
    EXPECT_EQ(children(pane->ModelRoot()), Names{"A"});
    const TreeItemRecord* a = RecordOfItem(item("A"));
    EXPECT_EQ(a->id, L"A-ID");
    EXPECT_EQ(a->hidden, 1);  // "01"
    EXPECT_EQ(a->typeCode, L"T1");
    EXPECT_EQ(a->number, L"N1");
    // A class keeps an ExAttribute that is present but empty as empty; B, which has none, gets the
    // default text instead.
    EXPECT_EQ(a->componentInfo, L"");
    EXPECT_EQ(RecordOfItem(item("B"))->forcedShow, 2);
    EXPECT_EQ(RecordOfItem(item("B"))->componentInfo, kNewNodeInfoText);
    // The unknown GUID adds nothing.
    EXPECT_EQ(entitiesOf(item("A")), (std::vector<DbObjectId>{wall, column}));
    EXPECT_EQ(xdata(wall, kXDataName), L"墙");
    EXPECT_EQ(xdata(wall, kXDataNumber), L"Q-1");
    EXPECT_EQ(xdata(wall, kXDataEntTypeCode), L"E1");
    // Unlike a class, an entity whose ExAttribute is empty gets the default text.
    EXPECT_EQ(xdata(wall, kXDataExAttribute), kNewNodeInfoText);
    EXPECT_EQ(xdata(column, kXDataNumber), L"");  // absent attributes write nothing

    std::wstring text;
    pane->BuildProjectXml(text);
    platform::XmlDocument written;
    ASSERT_TRUE(written.loadXml(text));
    const platform::XmlElement project = written.documentElement();
    EXPECT_EQ(project.name(), L"Project");
    // The Project element has the attributes of a class with an empty name. The root item BIM模型 is
    // not written as an element of its own: the first child is already class A.
    EXPECT_EQ(project.attributeText(L"Name"), L"");
    const std::vector<std::wstring> classOrder = {L"TypeCode", L"Type", L"ID", L"Number", L"Name", L"IsHide", L"ExAttribute"};
    EXPECT_EQ(attributeNames(project), classOrder);
    const platform::XmlElement classA = project.childElements().at(0);
    EXPECT_EQ(attributeNames(classA), classOrder);
    // Written from the number, so the 01 that was read comes out as 1.
    EXPECT_EQ(classA.attributeText(L"IsHide"), L"1");
    const std::vector<platform::XmlElement> inA = classA.childElements();
    ASSERT_EQ(inA.size(), 3u);  // two entities, then class B
    EXPECT_EQ(attributeNames(inA[0]), (std::vector<std::wstring>{L"ID", L"Type", L"Name", L"Number", L"TypeCode", L"Color",
                                                                  L"Transparency", L"Reflectance", L"ExAttribute", L"ParentID"}));
    EXPECT_EQ(inA[0].attributeText(L"Color"), std::to_wstring(1 + 256 * 2 + 65536 * 3));
    EXPECT_EQ(inA[0].attributeText(L"Transparency"), L"40");
    EXPECT_EQ(inA[0].attributeText(L"Reflectance"), L"7");
    EXPECT_EQ(inA[0].attributeText(L"ParentID"), L"A-ID");
    EXPECT_EQ(inA[2].attributeText(L"Name"), L"B");

    // Reopened: the entities' texts and reflection come back from the
    // document (an entity read from its file has none of its own).
    SetEntityXDataText(wall, std::wstring(kXDataName), L"changed");
    {
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, wall, KtDb::kForWrite, false), Vand::eOk);
        SetEntityReflection(RkDbEntity::cast(object), 0);
        object->close();
    }
    // Also drops the model root, so the second load has to make it again; without the clearing the
    // classes would stand there twice.
    pane->ClearTree();
    EXPECT_EQ(pane->ModelRoot(), nullptr);
    pane->LoadClassificationUnderRoot(text, 0, kModelRoot);
    EXPECT_EQ(children(pane->ModelRoot()), Names{"A"});
    EXPECT_EQ(children(item("A")), Names{"B"});
    EXPECT_EQ(entitiesOf(item("A")), (std::vector<DbObjectId>{wall, column}));
    EXPECT_EQ(xdata(wall, kXDataName), L"墙");
    EXPECT_EQ(reflectionOf(wall), 7);
    EXPECT_EQ(reflectionOf(column), 0);
}

// The text values an object keeps under `application`, oldest first.
std::vector<std::wstring> xdataValues(const DbObjectId& id, std::wstring_view application) {
    std::vector<std::wstring> values;
    RkDbObject* object = nullptr;
    // An object that does not open gives an empty list, like one without values.
    if (hvdbOpenRkDbObject(object, id, KtDb::kForRead, false) != Vand::eOk || !object) return values;
    // The chain is walked and its texts are copied while the object is open. Several values under
    // one application show up here, where GetEntityXDataText gives just one.
    for (const resbuf* value = object->xData(std::wstring(application).c_str()); value; value = value->rbnext)
        if (value->restype == 5005 && value->resval.rstring) values.emplace_back(value->resval.rstring);
    object->close();
    return values;
}

// The objects the database reports modified while it is attached.
class ModifiedObjects : public HvDbDatabaseReactor {
public:
    // Listens from construction to destruction, so the scope of the variable limits what is
    // counted. The database must outlive it, as the destructor calls it.
    explicit ModifiedObjects(HvDbDatabase* database) : m_database(database) { m_database->addReactor(this); }
    ~ModifiedObjects() override { m_database->removeReactor(this); }
    // An object reported twice is listed twice, so comparing with a single id also checks that
    // there was one report.
    void objectModified(const HvDbDatabase*, const RkDbObject* object) override { ids.push_back(object->objectId()); }
    std::vector<DbObjectId> ids;

private:
    HvDbDatabase* m_database;
};

// Loading sets an entity's text just where the document differs from it. The test reads the raw
// value lists, since a repeated value would not show in a single text, and listens to the database
// for entities touched without need.
TEST_F(ClassViewTest, ReadingBackWhatWasWrittenAddsNoSecondCopyOfAnEntitysTexts) {
    const DbObjectId wall = boxWithGuid(kGuid1, 0);
    const DbObjectId column = boxWithGuid(kGuid2, 2);
    index().Rebuild();
    pane->LoadClassificationUnderRoot(twoClassXml(), 0, kModelRoot);
    std::wstring text;
    pane->BuildProjectXml(text);
    // The column had no number, type code or component information: once read
    // back, it has the empty ones its element now carries.
    pane->ClearTree();
    // This load stores the last texts that were missing, so the loop below starts from a state in
    // which nothing is left to add.
    pane->LoadClassificationUnderRoot(text, 0, kModelRoot);
    pane->BuildProjectXml(text);
    // As each open of a saved project does: the document written from the
    // entities' texts is read back, again and again.
    // Nor is an entity that the document leaves as it is modified: each
    // would go to the scene to be built again at the next redraw.
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        pane->ClearTree();
        // Made after ClearTree, so the list covers the load alone.
        ModifiedObjects modified(dbHostApplicationServices()->workingDatabase());
        pane->LoadClassificationUnderRoot(text, 0, kModelRoot);
        EXPECT_TRUE(modified.ids.empty());
        EXPECT_EQ(entitiesOf(item("A")), (std::vector<DbObjectId>{wall, column}));
        EXPECT_EQ(xdataValues(wall, kXDataName), std::vector<std::wstring>{L"墙"});
        EXPECT_EQ(xdataValues(wall, kXDataNumber), std::vector<std::wstring>{L"Q-1"});
        EXPECT_EQ(xdataValues(wall, kXDataEntTypeCode), std::vector<std::wstring>{L"E1"});
        EXPECT_EQ(xdataValues(wall, kXDataExAttribute), std::vector<std::wstring>{std::wstring(kNewNodeInfoText)});
        // One empty value, which is different from no value; a further empty copy would give two.
        EXPECT_EQ(xdataValues(column, kXDataNumber), std::vector<std::wstring>{L""});
        EXPECT_EQ(xdataValues(column, kXDataExAttribute), std::vector<std::wstring>{std::wstring(kNewNodeInfoText)});
        std::wstring again;
        EXPECT_EQ(pane->BuildProjectXml(again).size(), text.size());
    }
    // A document that says something else still sets it: the new text is the last.
    std::wstring renamed = text;
    const size_t name = renamed.find(L"Name=\"墙\"");
    ASSERT_NE(name, std::wstring::npos);
    // 8 is the length of the text searched for: six characters up to the opening quote, the wall's
    // one-character name and the closing quote. The document is edited as text so that one
    // entity's name alone differs.
    renamed.replace(name, 8, L"Name=\"北墙\"");
    pane->ClearTree();
    {
        ModifiedObjects modified(dbHostApplicationServices()->workingDatabase());
        pane->LoadClassificationUnderRoot(renamed, 0, kModelRoot);
        // The wall is the one entity whose text differs, so the column must stay out of the list.
        EXPECT_EQ(modified.ids, std::vector<DbObjectId>{wall});
    }
    // A new value is added behind the old one instead of replacing it, and reading a single text
    // gives the last, 北墙.
    EXPECT_EQ(xdataValues(wall, kXDataName), (std::vector<std::wstring>{L"墙", L"北墙"}));
    EXPECT_EQ(xdata(wall, kXDataName), L"北墙");
    EXPECT_EQ(xdataValues(wall, kXDataNumber), std::vector<std::wstring>{L"Q-1"});
}

// Runs through the rules for telling classes from other elements, then how a parent id is
// compared, which reflections are accepted and what unusable text does. LoadProjectXmlText
// replaces the whole tree, so one case's classes do not appear in the next.
TEST_F(ClassViewTest, ReadingEdgeCases) {
    const DbObjectId quoted = boxWithGuid(kGuid1, 0);
    struct Case {
        const char* what;
        std::wstring xml;
        Names topLevel;
        // True where the document has no ID and two loads must give two different ones.
        bool freshIds;
    } cases[] = {
        {"a class without ID gets a new GUID on every load",
         L"<Project><Item Type=\"Node\" Name=\"N\"/></Project>", {"N"}, true},
        {"an entity element creates no item",
         L"<Project><Item Type=\"Entity\" ID=\"x\" Name=\"E\"/><Item Type=\"Node\" ID=\"k\" Name=\"K\"/></Project>", {"K"}, false},
        {"nameless classes lift their contents",
         L"<Project><Item Type=\"Node\" ID=\"z\" Name=\"\"><Item Type=\"Node\" ID=\"k\" Name=\"K\"/></Item></Project>", {"K"}, false},
        {"a Project with class attributes is a class", L"<Project Type=\"Node\" ID=\"p\" Name=\"P\"/>", {"P"}, false},
        {"other types are no classes", L"<Project Type=\"node\" ID=\"p\" Name=\"P\"/>", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane->LoadProjectXmlText(c.xml);
        EXPECT_EQ(children(nullptr), c.topLevel);
        if (!c.freshIds) continue;
        // The id is copied, not referenced, because the next load replaces the item it comes from.
        const std::wstring first = RecordOfItem(pane->ClassTree().topLevelItem(0))->id;
        pane->LoadProjectXmlText(c.xml);
        const std::wstring second = RecordOfItem(pane->ClassTree().topLevelItem(0))->id;
        EXPECT_TRUE(IsGuidText(first));
        EXPECT_NE(first, second);
    }

    // Parent ids are compared as values: quotes and apostrophes are plain text.
    const std::wstring parentId = L"a'b\"c";
    // The index was cleared before the box was made, so it is rebuilt to let the GUID find the
    // box.
    index().Rebuild();
    pane->LoadProjectXmlText(L"<Project Type=\"Node\" ID=\"a'b&quot;c\" Name=\"Q\"><Item Type=\"Entity\" ID=\"" + kGuid1 +
                             L"\" ParentID=\"a'b&quot;c\"/></Project>");
    EXPECT_EQ(RecordOfItem(item("Q"))->id, parentId);
    EXPECT_EQ(entitiesOf(item("Q")), std::vector<DbObjectId>{quoted});

    // A reflection the document carries is the entity's once read; one that is
    // no number or above the ribbon's 90 leaves the entity's as it was.
    const struct {
        // Put into the element as it stands, with its leading blank; the last row leaves the
        // attribute out altogether.
        const wchar_t* attribute;
        int reflection;
    } reflections[] = {{L" Reflectance=\"35\"", 35}, {L" Reflectance=\"0\"", 0},   {L" Reflectance=\"90\"", 90},
                       {L" Reflectance=\"91\"", 12},  {L" Reflectance=\"-5\"", 12}, {L" Reflectance=\"7x\"", 12},
                       {L" Reflectance=\"\"", 12},    {L"", 12}};
    for (const auto& [attribute, reflection] : reflections) {
        SCOPED_TRACE(testing::Message() << QString::fromWCharArray(attribute).toStdString());
        {
            RkDbObject* object = nullptr;
            ASSERT_EQ(hvdbOpenRkDbEntity(object, quoted, KtDb::kForWrite, false), Vand::eOk);
            // Set to 12 before each row, a value none of the accepted rows has, so a refused text
            // shows as 12 and nothing remains from the row before. Of 90 and 91, the first is
            // taken and the second leaves 12.
            SetEntityReflection(RkDbEntity::cast(object), 12);
            object->close();
        }
        index().Rebuild();
        pane->LoadProjectXmlText(L"<Project Type=\"Node\" ID=\"r\" Name=\"R\"><Item Type=\"Entity\" ID=\"" + kGuid1 +
                                 L"\"" + attribute + L" ParentID=\"r\"/></Project>");
        EXPECT_EQ(entitiesOf(item("R")), std::vector<DbObjectId>{quoted});
        EXPECT_EQ(reflectionOf(quoted), reflection);
    }
    // Leaves a tree of one class Q without children, against which the unusable texts are tried:
    // the first call must keep Q, the second must add nothing below it.
    pane->LoadProjectXmlText(L"<Project Type=\"Node\" ID=\"a'b&quot;c\" Name=\"Q\"/>");

    // Text that does not parse, or has no Project, changes nothing.
    for (const wchar_t* bad : {L"<Project", L"", L"<Other/>"}) {
        pane->LoadProjectXmlText(bad);
        EXPECT_EQ(children(nullptr), Names{"Q"});
        pane->LoadProjectXmlUnder(bad, item("Q"));
        EXPECT_TRUE(children(item("Q")).empty());
    }
}

// An erased entity stays in the class's record and still gets an element, but its texts can no
// longer be read, so the element has no attributes, not even an ID.
TEST_F(ClassViewTest, EntitiesThatDoNotOpenAreWrittenBare) {
    const DbObjectId wall = boxWithGuid(kGuid1, 0);
    index().Rebuild();
    pane->LoadProjectXmlText(L"<Project Type=\"Node\" ID=\"p\" Name=\"P\"><Item Type=\"Entity\" ID=\"" + kGuid1 +
                             L"\" ParentID=\"p\"/></Project>");
    ASSERT_EQ(entitiesOf(item("P")).size(), 1u);
    // Erased after the load, so that the record already holds its id; the count before makes sure
    // of that.
    EraseEntities(testIdArray({wall}));
    std::wstring text;
    platform::XmlDocument written;
    ASSERT_TRUE(written.loadXml(pane->BuildProjectXml(text)));
    const std::vector<platform::XmlElement> inP = written.documentElement().childElements();
    ASSERT_EQ(inP.size(), 1u);
    EXPECT_TRUE(inP[0].attributes().empty());
    EXPECT_EQ(inP[0].name(), L"Item");
}

TEST_F(ClassViewTest, ExportFormWritesLaterTopLevelItemsAsUnDefine) {
    pane->LoadClassificationUnderRoot(L"<Project Type=\"Node\" ID=\"a\" Name=\"A\"/>", 0, kModelRoot);
    // A second root item is needed here, since the two forms differ in how they write what follows
    // the first top-level item.
    pane->LoadClassificationUnderRoot(L"<Project Type=\"Node\" ID=\"g\" Name=\"G\"/>", 0, kGeologyRoot);
    EXPECT_EQ(children(nullptr), (Names{"BIM模型", "Tarnel地质BIM模型"}));
    std::wstring plain;
    std::wstring exported;
    pane->BuildProjectXml(plain);
    pane->BuildExportProjectXml(exported);
    EXPECT_EQ(plain.find(L"UnDefine"), std::wstring::npos);
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadXml(exported));
    // The first root is left out and its class A stands directly under Project, while the geology
    // root becomes an UnDefine element that keeps its name and has its class G inside. So A and
    // the geology root are neighbours: two elements.
    const std::vector<platform::XmlElement> top = document.documentElement().childElements();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].attributeText(L"Name"), L"A");
    EXPECT_EQ(top[1].name(), L"UnDefine");
    EXPECT_EQ(top[1].attributeText(L"Name"), L"Tarnel地质BIM模型");
    EXPECT_EQ(top[1].childElements().at(0).attributeText(L"Name"), L"G");
}

// Loading adds to the root and does not look for a class with the same ID, while the root itself
// is used again. A caller that wants to replace the classification has to clear the tree first.
TEST_F(ClassViewTest, LoadingTwiceUnderTheModelRootAddsTheClassesTwice) {
    const std::wstring xml = L"<Project Type=\"Node\" ID=\"a\" Name=\"A\"><Item Type=\"Node\" ID=\"b\" Name=\"B\"/></Project>";
    pane->LoadClassificationUnderRoot(xml, 0, kModelRoot);
    pane->LoadClassificationUnderRoot(xml, 0, kModelRoot);
    pane->LoadClassificationUnderRoot(xml, 0, 0);  // no root: nothing
    EXPECT_EQ(children(nullptr), Names{"BIM模型"});
    EXPECT_EQ(children(pane->ModelRoot()), (Names{"A", "A"}));
    EXPECT_TRUE(pane->ModelRoot()->font(0).bold());
}

// Builds a package tree from JSON and then checks where the entities it does not name end up. The
// four boxes cover the cases: one named by its GUID, one not named, and two sharing kGuid3, of
// which the tree names the one under its replacement GUID.
TEST_F(ClassViewTest, PackageElementTreeBuildsClassesAndPlacesTheRest) {
    TestFolder folder;
    const DbObjectId wall = boxWithGuid(kGuid1, 0);
    const DbObjectId loose = boxWithGuid(kGuid2, 2);
    boxWithGuid(kGuid3, 4);
    const DbObjectId twin = boxWithGuid(kGuid3, 6);  // registered under a replacement GUID
    // Rebuild meets kGuid3 twice. The first box keeps it and the second is registered under a new
    // GUID, which ResolveReplacedGuid then gives for the old text; the inequality below makes sure
    // that the replacement took place.
    index().Rebuild();
    const std::wstring replacement = index().ResolveReplacedGuid(kGuid3);
    ASSERT_NE(replacement, kGuid3);

    // IsE 1 marks an entity and 0 a class, and Cid holds the children. The texts are put in as GBK
    // bytes. Class 柱 has kGuid3 as its Id and must come out with the replacement, and the last
    // class has neither Id nor Txt, so its child 梁 moves up to 工程.
    const std::string json = "{\"Id\":\"R\",\"Txt\":\"" + platform::wideToGbk(L"工程") + "\",\"IsE\":0,\"Cid\":["
                             "{\"Id\":\"W\",\"Txt\":\"" + platform::wideToGbk(L"墙") + "\",\"IsE\":0,\"Cid\":["
                             "{\"Id\":\"" + platform::wideToGbk(kGuid1) + "\",\"Txt\":\"" + platform::wideToGbk(L"墙体1") + "\",\"IsE\":1}]},"
                             "{\"Id\":\"" + platform::wideToGbk(kGuid3) + "\",\"Txt\":\"" + platform::wideToGbk(L"柱") + "\",\"IsE\":0,\"Cid\":["
                             "{\"Id\":\"" + platform::wideToGbk(replacement) + "\",\"Txt\":\"T\",\"IsE\":1}]},"
                             "{\"Id\":\"\",\"Txt\":\"\",\"IsE\":0,\"Cid\":[{\"Id\":\"L\",\"Txt\":\"" + platform::wideToGbk(L"梁") + "\",\"IsE\":0}]}"
                             "]}";
    writeTestFile(folder / "ElementsTree.json", json);
    pane->LoadClassificationUnderRoot(TextOfPath(folder / "ElementsTree.json"), 1, kModelRoot);

    EXPECT_EQ(children(pane->ModelRoot()), (Names{"工程", "未定义"}));
    EXPECT_EQ(children(item("工程")), (Names{"墙", "柱", "梁"}));
    EXPECT_EQ(entitiesOf(item("墙")), std::vector<DbObjectId>{wall});
    // The Txt of an entity node is stored as a name on the entity.
    EXPECT_EQ(xdata(wall, kNameApplication), L"墙体1");
    EXPECT_EQ(RecordOfItem(item("柱"))->id, replacement);
    EXPECT_EQ(entitiesOf(item("柱")), std::vector<DbObjectId>{twin});

    const TreeItemRecord* catchAll = RecordOfItem(item("未定义"));
    EXPECT_EQ(catchAll->id, L"0");
    ASSERT_EQ(catchAll->entities.size(), 2u);  // the loose box and the first GUID-3 box
    EXPECT_TRUE(catchAll->entities.count(loose));
    EXPECT_EQ(xdata(loose, kNameApplication), L"未定义实体");
    EXPECT_TRUE(IsGuidText(xdata(loose, kGuidApplication)));
    // The loose box gets a new GUID when it is put into the catch-all class, so kGuid2 no longer
    // names it.
    EXPECT_NE(xdata(loose, kGuidApplication), kGuid2);

    // A second package finds the catch-all class by its text.
    writeTestFile(folder / "bad.json", "{\"Id\":");
    // Cut-off JSON and a missing file both leave the classes as they are, and neither adds a
    // second 未定义.
    pane->LoadClassificationUnderRoot(TextOfPath(folder / "bad.json"), 1, kModelRoot);
    pane->LoadClassificationUnderRoot(TextOfPath(folder / "missing.json"), 1, kModelRoot);
    EXPECT_EQ(children(pane->ModelRoot()), (Names{"工程", "未定义"}));
}

TEST_F(ClassViewTest, CatchAllClassOfAnEmptyTree) {
    const DbObjectId loose = boxWithGuid(kGuid1, 0);
    // The second id is null and is passed over. With no top-level item to hold the class, one is
    // made first, with the same text and an empty id; the class with id 0 goes under it.
    pane->PlaceUnclassifiedEntities({loose, DbObjectId()}, L"未定义", L"未定义实体");
    EXPECT_EQ(children(nullptr), Names{"未定义"});
    QTreeWidgetItem* top = pane->ClassTree().topLevelItem(0);
    EXPECT_EQ(RecordOfItem(top)->id, L"");
    ASSERT_EQ(children(top), Names{"未定义"});
    EXPECT_EQ(RecordOfItem(top->child(0))->id, L"0");
    EXPECT_EQ(entitiesOf(top->child(0)), std::vector<DbObjectId>{loose});
}

// Adds two trees over three boxes: under the model root, A holds e1 and its child A1 holds e3, and
// B holds e1 and e2; under the geology root, G has the child G1 and neither holds entities. As e1
// is in both A and B, the tests can tell the first class holding an id from a later one.
class ClassViewSelectionTest : public ClassViewTest {
protected:
    void SetUp() override {
        ClassViewTest::SetUp();
        e1 = boxWithGuid(kGuid1, 0);
        e2 = boxWithGuid(kGuid2, 2);
        e3 = boxWithGuid(kGuid3, 4);
        auto entity = [](const std::wstring& guid, const wchar_t* parent) {
            // Makes one entity element whose ParentID names the class around it.
            return L"<Item Type=\"Entity\" ID=\"" + guid + L"\" ParentID=\"" + parent + L"\"/>";
        };
        pane->LoadClassificationUnderRoot(
            L"<Project><Item Type=\"Node\" ID=\"a\" Name=\"A\">" + entity(kGuid1, L"a") +
                L"<Item Type=\"Node\" ID=\"a1\" Name=\"A1\">" + entity(kGuid3, L"a1") + L"</Item></Item>"
                L"<Item Type=\"Node\" ID=\"b\" Name=\"B\">" + entity(kGuid1, L"b") + entity(kGuid2, L"b") + L"</Item></Project>",
            0, kModelRoot);
        pane->LoadClassificationUnderRoot(L"<Project Type=\"Node\" ID=\"g\" Name=\"G\"><Item Type=\"Node\" ID=\"g1\" "
                                          L"Name=\"G1\"/></Project>",
                                          0, kGeologyRoot);
        // The pane ignores incoming sets while hidden, so it has to be shown. Sets and commands
        // left over from loading are dropped next, so that a test sees its own.
        pane->show();
        relayed.clear();
        takeCommands();
    }
    DbObjectId e1, e2, e3;
};

TEST_F(ClassViewSelectionTest, IncomingSelectionSelectsTheFirstClassHoldingEachId) {
    struct Case {
        const char* what;
        std::vector<DbObjectId> ids;
        Names selected;
    } cases[] = {
        {"each id selects the first class that holds it", {e1, e2}, {"A", "B"}},
        {"ids of a child class", {e3}, {"A1"}},
        {"ids no class holds clear the selection", {DbObjectId(987654)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // G starts selected, so a set that clears the selection can be told from one that is
        // ignored.
        select({"G"});
        HvDbObjectIdArray ids;
        for (const DbObjectId& id : c.ids) ids.append(id);
        // A null sender stands for someone other than the pane. ES_HIDE is set beside ES_SELECT
        // with the value 1; the selection must change and the hidden marks must not.
        pane->NotifyEntitySet(&ids, ES_SELECT | ES_HIDE, 1, nullptr);
        Names selected;
        for (QTreeWidgetItem* at = pane->ClassTree().GetFirstSelectedItem(); at; at = pane->ClassTree().GetNextSelectedItem(at))
            selected.push_back(TextOf(at));
        EXPECT_EQ(selected, c.selected);
        EXPECT_TRUE(relayed.empty());  // nothing goes back
        EXPECT_EQ(RecordOfItem(item("A"))->hidden, 0);  // a selection only
    }
    // Its own sets and sets arriving while hidden are ignored.
    HvDbObjectIdArray ids;
    ids.append(e2);
    // The last case above left nothing selected. Had the set been taken, e2 would have selected B,
    // so a count of 0 shows that it was ignored.
    pane->NotifyEntitySet(&ids, ES_SELECT, 1, pane.get());
    EXPECT_EQ(pane->ClassTree().GetSelectedCount(), 0u);
    pane->hide();
    pane->NotifyEntitySet(&ids, ES_SELECT, 1, nullptr);
    EXPECT_EQ(pane->ClassTree().GetSelectedCount(), 0u);
}

// An entity erased in the view stays in its class's record; selecting the
// class tells the others only of the entities still in the drawing.
TEST_F(ClassViewSelectionTest, SelectingAClassPassesOverItsErasedEntities) {
    HvDbObjectIdArray erased;
    erased.append(e1);
    cDeldDbGet(erased);
    // e1 was in A itself and e3 is in its child A1, so after the erasure the click on A relays e3
    // alone.
    pane->ClassTree().OnLButtonDown({item("A"), TreeHitArea::Label}, QPoint(30, 5), false, false);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(relayed[0].flags, ES_SELECT);
    EXPECT_EQ(relayed[0].ids, std::vector<int32_t>{e3.asIntId()});
    relayed.clear();
    pane->ClassTree().OnLButtonDown({item("B"), TreeHitArea::Label}, QPoint(30, 5), false, false);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(relayed[0].ids, std::vector<int32_t>{e2.asIntId()});
}

TEST_F(ClassViewSelectionTest, SelectingInTheTreeTellsTheOthers) {
    pane->ClassTree().OnLButtonDown({item("A"), TreeHitArea::Label}, QPoint(30, 5), false, false);
    // One click gives two sets, with a redraw between them: first the entities of the class and
    // its sub-classes, then the selected class records. The second counts one record, since A1 is
    // not selected itself although its entity e3 is in the first.
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[0].flags, ES_SELECT);
    EXPECT_TRUE(relayed[0].commandsBefore.empty());
    EXPECT_EQ(relayed[0].ids, (std::vector<int32_t>{e1.asIntId(), e3.asIntId()}));  // with the child class
    EXPECT_EQ(relayed[1].flags, ES_CLASS_ITEMS);
    EXPECT_EQ(relayed[1].commandsBefore, std::vector<std::wstring>{L"redrawall"});
    EXPECT_EQ(relayed[1].records, 1u);
}

TEST_F(ClassViewSelectionTest, HideAndIsolateMarkTheBranches) {
    select({"A"});
    // The payload is null: hiding works on the classes selected in the tree, and the value 1 sets
    // the mark where 0 takes it back. A1 is marked with A because the whole branch follows.
    pane->NotifyEntitySet(nullptr, ES_HIDE, 1, nullptr);
    EXPECT_EQ(RecordOfItem(item("A"))->hidden, 1);
    EXPECT_EQ(RecordOfItem(item("A1"))->hidden, 1);
    EXPECT_EQ(ItemImage(item("A1")), kHiddenClassImage);
    EXPECT_EQ(ItemSelectedImage(item("A")), kHiddenClassImage);
    EXPECT_EQ(RecordOfItem(item("B"))->hidden, 0);
    // A and B are asked for with the same arguments, so the text colour shows what the hidden mark
    // does: grey for A, white for B.
    const auto [background, text] = pane->ItemColours(item("A"), true, false);
    EXPECT_EQ(background, QColor(51, 153, 255));
    EXPECT_EQ(text, QColor(177, 177, 177));  // hidden wins over white
    EXPECT_EQ(pane->ItemColours(item("B"), true, false).second, QColor(Qt::white));
    EXPECT_FALSE(pane->ItemColours(item("B"), true, true).first.isValid());

    pane->NotifyEntitySet(nullptr, ES_HIDE, 0, nullptr);
    EXPECT_EQ(RecordOfItem(item("A1"))->hidden, 0);
    EXPECT_EQ(ItemImage(item("A")), kClassImage);
    EXPECT_EQ(ItemSelectedImage(item("A")), kSelectedClassImage);

    // Isolating a class under the second top-level item keeps its ancestors.
    select({"G1"});
    // Isolating hides the classes outside the selected one. The roots are checked to keep the
    // plain image: the geology root is an ancestor of G1, and the model root stays plain even
    // though the classes under it are marked.
    pane->NotifyEntitySet(nullptr, ES_ISOLATE, 1, nullptr);
    for (const char* hidden : {"A", "A1", "B"}) {
        EXPECT_EQ(RecordOfItem(item(hidden))->hidden, 1) << hidden;
        EXPECT_EQ(ItemImage(item(hidden)), kHiddenClassImage) << hidden;
    }
    EXPECT_EQ(ItemImage(pane->ModelRoot()), kClassImage);
    EXPECT_EQ(ItemImage(pane->GeologyRoot()), kClassImage);
    EXPECT_EQ(RecordOfItem(item("G1"))->hidden, 0);
    EXPECT_EQ(ItemImage(item("G1")), kClassImage);
}

// ---------------------------------------------------------------- editing

TEST_F(ClassViewSelectionTest, NewClassGoesUnderTheCaretWithAGuid) {
    // Without a caret there is no parent for the class, so NewClass answers null.
    pane->ClassTree().SetCaret(nullptr);
    EXPECT_EQ(pane->NewClass(), nullptr);
    const size_t recordsBefore = pane->Records().size();
    pane->ClassTree().SetCaret(item("B"));
    // The command is tried in display mode 1, the mode that allows editing the structure; the
    // records were counted before it, so exactly one may be added.
    pane->SetDisplayMode(1);
    ASSERT_TRUE(pane->OnCommand(ID_NEW_CLASS));
    EXPECT_EQ(children(item("B")), Names{"新建分类别"});
    QTreeWidgetItem* added = item("B")->child(0);
    EXPECT_EQ(pane->ClassTree().Caret(), added);
    ASSERT_EQ(pane->Records().size(), recordsBefore + 1);
    const TreeItemRecord* record = RecordOfItem(added);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(IsGuidText(record->id));
    EXPECT_EQ(record->name, L"新建分类别");
    EXPECT_TRUE(record->entities.empty());
    EXPECT_EQ(ItemImage(added), kClassImage);
    EXPECT_EQ(ItemSelectedImage(added), kSelectedClassImage);
}

// Each row loads A, B and C afresh, puts the caret on one and lists the order expected after the
// command. At the ends nothing moves: A up and C down leave A, B, C.
TEST_F(ClassViewTest, MoveCommandsReorderTheCaretClassAmongItsSiblings) {
    struct Case {
        int command;
        const char* caret;
        Names order;
    } cases[] = {
        {ID_CLASS_MOVE_FIRST, "C", {"C", "A", "B"}}, {ID_CLASS_MOVE_UP, "A", {"A", "B", "C"}},
        {ID_CLASS_MOVE_UP, "C", {"A", "C", "B"}},    {ID_CLASS_MOVE_DOWN, "A", {"B", "A", "C"}},
        {ID_CLASS_MOVE_DOWN, "C", {"A", "B", "C"}},  {ID_CLASS_MOVE_LAST, "A", {"B", "C", "A"}},
    };
    const DbObjectId wall = addTestBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " on " + c.caret);
        pane->LoadProjectXmlText(L"<Project><Item Type=\"Node\" ID=\"a\" Name=\"A\"><Item Type=\"Node\" ID=\"a1\" "
                                 L"Name=\"A1\"/></Item><Item Type=\"Node\" ID=\"b\" Name=\"B\"/>"
                                 L"<Item Type=\"Node\" ID=\"c\" Name=\"C\"/></Project>");
        ASSERT_NE(item("A"), nullptr);
        // Put into the record by hand, and again for each row, because the load has replaced the
        // classes and their records.
        RecordOfItem(item("A"))->entities.insert(wall);
        // Null, as the classes lie at the top level; children takes null as the top level, so the
        // check works all the same.
        QTreeWidgetItem* root = item("A")->parent();
        pane->ClassTree().SetCaret(item(c.caret));
        EXPECT_TRUE(pane->OnCommand(c.command));
        EXPECT_EQ(children(root), c.order);
        EXPECT_EQ(TextOf(pane->ClassTree().Caret()), c.caret);
        // The moved class keeps its entities and its sub-classes, and its record follows it.
        EXPECT_EQ(entitiesOf(item("A")), std::vector<DbObjectId>{wall});
        EXPECT_EQ(children(item("A")), Names{"A1"});
        // Had the move made a new item, the record could still point at the old one; this would
        // show it.
        EXPECT_EQ(RecordOfItem(item("A"))->item, item("A"));
    }
    pane->ClassTree().SetCaret(nullptr);
    pane->OnCommand(ID_CLASS_MOVE_FIRST);  // nothing to move
    // The order left by the last row, with A moved to the end, still stands.
    EXPECT_EQ(children(item("A")->parent()), (Names{"B", "C", "A"}));
}

TEST_F(ClassViewSelectionTest, OtherCommandsAndTheDeleteKeyGoToTheView) {
    std::vector<int> heard;
    pane->onViewCommand = [&](int id) { heard.push_back(id); };
    // False means the pane did not carry the command out itself; it is still handed to
    // onViewCommand, as the list of heard ids shows.
    EXPECT_FALSE(pane->OnCommand(32790));
    pane->ClassTree().setFocus();
    pane->ClassTree().OnKeyDown(Qt::Key_Delete, false, false, {});  // display mode 0: no structure editing
    pane->SetDisplayMode(1);
    pane->ClassTree().OnKeyDown(Qt::Key_Delete, false, false, {});
    pane->ClassTree().OnKeyDown(Qt::Key_A, false, false, {});
    // One delete out of two presses: the one in mode 0 is missing, and the A key gives nothing.
    EXPECT_EQ(heard, (std::vector<int>{32790, ID_VIEW_DELETE}));
}

// The keys as the keyboard sends them: Delete, and the keypad's decimal key
// with Num Lock on (a period, or a comma in some layouts, with the keypad
// modifier) delete; the main keyboard's period does not.
TEST_F(ClassViewSelectionTest, TheKeypadDecimalKeyWithNumLockOnDeletesAsDeleteDoes) {
    std::vector<int> heard;
    pane->onViewCommand = [&](int id) { heard.push_back(id); };
    pane->SetDisplayMode(1);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool deletes;
    };
    const Case cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_Period, Qt::KeypadModifier, true},
        {Qt::Key_Comma, Qt::KeypadModifier, true},
        {Qt::Key_Period, Qt::NoModifier, false},
        {Qt::Key_5, Qt::KeypadModifier, false},
    };
    for (const Case& c : cases) {
        heard.clear();
        // Goes in as a key event, not as a call of OnKeyDown, so that the keypad modifier takes
        // part. The period carries a text and the comma none, yet both must delete with that
        // modifier.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.key == Qt::Key_Period ? "." : QString());
        QApplication::sendEvent(&pane->ClassTree(), &press);
        EXPECT_EQ(heard, c.deletes ? std::vector<int>{ID_VIEW_DELETE} : std::vector<int>{}) << int(c.key);
    }
}

// A right click with the mouse, as the X server's window system brings it
// (the press, then the context-menu request, then the release): the tree's
// merge menu for several selected classes in structure editing is the only
// menu that click shows; with one class the pane's class menu shows.
TEST_F(ClassViewSelectionTest, ARightClickShowsOneMenu) {
    auto menus = std::make_shared<platform::ui::PopupMenuResponder>();
    // While scoped lives, menus are recorded and answered by the responder instead of waiting for
    // a user.
    platform::ui::ScopedPopupMenuResponder scoped(menus);
    pane->SetDisplayMode(1);
    // Set by hand in addition to the display mode, since the tree's merge menu belongs to
    // structure editing.
    pane->ClassTree().m_bStructureEditing = 1;
    CTreeCtrlEx& tree = pane->ClassTree();
    // Sends the events to the viewport, where a scroll area receives the mouse, at a point inside
    // the item's row. The position is worked out once, while the item exists, and used for all
    // three events, as a merge may have removed the item before the last of them.
    auto rightPress = [&tree](QTreeWidgetItem* on) {
        QWidget* rows = tree.viewport();
        const QPoint at = tree.visualItemRect(on).topLeft() + QPoint(30, 5);
        QTest::mousePress(rows, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
        QApplication::sendEvent(rows, &request);
        QTest::mouseRelease(rows, Qt::RightButton, {}, at);
    };

    select({"A1", "B"});
    // The answer must be queued before the click, for the menu is asked while the events are being
    // sent.
    menus->queuePick(ID_TREE_MERGE);
    rightPress(item("B"));
    ASSERT_EQ(menus->shown().size(), 1u);
    EXPECT_EQ(menus->shown()[0].items.front().commandId, ID_TREE_MERGE);
    EXPECT_EQ(item("B"), nullptr);  // merged into A1
    // A1 had e3 and takes over e1 and e2 from B.
    EXPECT_EQ(entitiesOf(item("A1")), (std::vector<DbObjectId>{e1, e2, e3}));

    // Forgets the first menu, so the size checked below counts the second click alone.
    menus->clear();
    select({"A"});
    tree.SetCaret(item("A"));
    rightPress(item("A"));
    ASSERT_EQ(menus->shown().size(), 1u);
    EXPECT_EQ(menus->shown()[0].items.front().commandId, 32790);  // "居中显示" of the class menu
}

// Detaching works through the selected classes. A class that loses its last entity is deleted with
// its sub-classes, even if those still hold entities, as A1 does; one that keeps entities stays,
// and its sub-classes are looked at next.
TEST_F(ClassViewSelectionTest, DetachEntitiesDeletesOnlyTheClassesItEmptied) {
    const size_t recordsBefore = pane->Records().size();
    // Taken before the deletion. The pane keeps the records of deleted items, so the pointers stay
    // usable and their item can be checked to be null.
    TreeItemRecord* a = RecordOfItem(item("A"));
    TreeItemRecord* a1 = RecordOfItem(item("A1"));
    select({"A", "B"});
    pane->DetachEntities(testIdArray({e1}));
    // A held only e1 and goes with its sub-class A1; B keeps e2.
    EXPECT_EQ(children(pane->ModelRoot()), Names{"B"});
    EXPECT_EQ(entitiesOf(item("B")), std::vector<DbObjectId>{e2});
    EXPECT_EQ(pane->Records().size(), recordsBefore);
    EXPECT_EQ(a->item, nullptr);
    EXPECT_EQ(a1->item, nullptr);
    EXPECT_TRUE(relayed.empty());  // the deletions relay no selection

    // A class that keeps entities passes the ids on to its sub-classes; a
    // selected class inside an emptied one is deleted once, with it.
    pane->LoadClassificationUnderRoot(L"<Project><Item Type=\"Node\" ID=\"p\" Name=\"P\"><Item Type=\"Entity\" ID=\"" +
                                          kGuid2 + L"\" ParentID=\"p\"/><Item Type=\"Node\" ID=\"q\" Name=\"Q\">"
                                          L"<Item Type=\"Entity\" ID=\"" + kGuid3 + L"\" ParentID=\"q\"/>"
                                          L"<Item Type=\"Node\" ID=\"r\" Name=\"R\"><Item Type=\"Entity\" ID=\"" +
                                          kGuid3 + L"\" ParentID=\"r\"/></Item></Item></Item></Project>",
                                      0, kModelRoot);
    // P holds e2, Q e3 and R e3, with R inside Q. Detaching e3 leaves P, goes on to Q, empties it
    // and deletes it with R; R is selected as well and must not be deleted a second time.
    select({"P", "R"});
    pane->DetachEntities(testIdArray({e3}));
    EXPECT_EQ(children(item("P")), Names{});
    EXPECT_EQ(entitiesOf(item("P")), std::vector<DbObjectId>{e2});

    // Without a selection nothing changes.
    pane->ClassTree().ClearSelection();
    pane->DetachEntities(testIdArray({e2}));
    EXPECT_EQ(entitiesOf(item("P")), std::vector<DbObjectId>{e2});
}

TEST_F(ClassViewTest, AddModelItemsGroupsByNodeName) {
    std::vector<DbObjectId> ids;
    // Three boxes get a node name and the last gets none. The number of ids so far serves as the x
    // position, so the boxes stand at 0, 1, 2 and 3.
    for (const wchar_t* node : {L"雨水", L"污水", L"雨水", L""}) {
        ids.push_back(addTestBox(double(ids.size())));
        if (*node) {
            EXPECT_TRUE(SetEntityXDataText(ids.back(), kNodeNameApplication, node));
        }
    }
    HvDbObjectIdArray array;
    for (const DbObjectId& id : ids) array.append(id);
    array.append(DbObjectId(987654));  // does not open: grouped under an empty name
    // The second argument names the model's item and the third the top-level item, which is made
    // because the tree is empty.
    QTreeWidgetItem* model = pane->AddModelItems(array, L"管线", L"工程");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(children(nullptr), Names{"工程"});
    EXPECT_EQ(children(item("工程")), Names{"管线"});
    EXPECT_TRUE(IsGuidText(RecordOfItem(model)->id));
    EXPECT_EQ(RecordOfItem(model)->name, L"管线");
    // Items in the order of first occurrence.
    EXPECT_EQ(children(model), (Names{"雨水", "污水", ""}));
    EXPECT_EQ(entitiesOf(model->child(0)), (std::vector<DbObjectId>{ids[0], ids[2]}));
    EXPECT_EQ(entitiesOf(model->child(1)), std::vector<DbObjectId>{ids[1]});
    // The box without a name and the id that does not open meet in the same group.
    EXPECT_EQ(entitiesOf(model->child(2)), (std::vector<DbObjectId>{ids[3], DbObjectId(987654)}));
    // Records in name order: the empty name, then by code unit ("污" U+6C61 before "雨" U+96E8).
    const auto& records = pane->Records();
    // The project, the model and three groups make five. The groups' records are the last three,
    // in sorted order, although their items stand in the order of first occurrence.
    ASSERT_GE(records.size(), 5u);
    EXPECT_EQ(records[records.size() - 3]->name, L"");
    EXPECT_EQ(records[records.size() - 2]->name, L"污水");
    EXPECT_EQ(records[records.size() - 1]->name, L"雨水");

    // A second import of the same model adds it again under the existing first item.
    pane->AddModelItems(testIdArray({ids[1]}), L"管线", L"ignored");
    EXPECT_EQ(children(item("工程")), (Names{"管线", "管线"}));
    EXPECT_EQ(children(nullptr), Names{"工程"});
}

TEST_F(ClassViewSelectionTest, AddEntityBesideJoinsTheFirstClassHoldingTheOriginal) {
    const DbObjectId copy = addTestBox(9);
    // No class holds this id, so the copy must not end up in a record.
    pane->AddEntityBeside(DbObjectId(987654), copy);
    for (const auto& record : pane->Records()) EXPECT_EQ(record->entities.count(copy), 0u);
    pane->AddEntityBeside(e1, copy);  // A and B hold e1; A comes first
    EXPECT_EQ(entitiesOf(item("A")), (std::vector<DbObjectId>{e1, copy}));
    EXPECT_EQ(entitiesOf(item("B")), (std::vector<DbObjectId>{e1, e2}));
    // No further item was made at the top level on the way; the two roots are still alone there.
    EXPECT_EQ(pane->ClassTree().topLevelItemCount(), 2);
}

TEST_F(ClassViewSelectionTest, RefreshSelectedLabelsFollowsTheRecords) {
    // Changes the records alone; the items keep their old texts until the refresh, which is why
    // they are still found as A and B here.
    RecordOfItem(item("A"))->name = L"甲";
    RecordOfItem(item("B"))->name = L"乙";
    select({"A"});
    pane->RefreshSelectedLabels();
    EXPECT_NE(item("甲"), nullptr);
    EXPECT_NE(item("B"), nullptr);  // not selected: unchanged
}

TEST_F(ClassViewSelectionTest, ShowAllItemsClearsTheMarksAndShowsEveryEntity) {
    for (const DbObjectId& id : {e1, e2, e3}) setTestEntityHidden(id, true);
    select({"A", "B"});
    pane->NotifyEntitySet(nullptr, ES_HIDE, 1, nullptr);
    // Set on A alone; 2 counts like another non-zero value. A1 has 0 itself and gets the forced
    // image because it lies in A's branch.
    RecordOfItem(item("A"))->forcedShow = 2;
    takeCommands();
    pane->ShowAllItems();
    for (const char* name : {"A", "A1", "B"}) EXPECT_EQ(RecordOfItem(item(name))->hidden, 0) << name;
    // The state is -1 when none of the three is hidden, after all of them were hidden above.
    EXPECT_EQ(GetEntitiesHiddenState(testIdArray({e1, e2, e3})), -1);
    // A and its sub-class show forced, B and the model root plainly.
    EXPECT_EQ(ItemImage(item("A")), kForcedShowClassImage);
    EXPECT_EQ(ItemSelectedImage(item("A1")), kForcedShowClassImage);
    EXPECT_EQ(ItemImage(item("B")), kClassImage);
    EXPECT_EQ(ItemSelectedImage(pane->ModelRoot()), kSelectedClassImage);
    // Once per class of the first top-level item's branch (root, A, A1, B), once more at the end.
    EXPECT_EQ(takeCommands(), std::vector<std::wstring>(5, L"redrawall"));

    pane->ClearTree();
    pane->ShowAllItems();
    EXPECT_TRUE(takeCommands().empty());
}

// ---------------------------------------------------------------- files

// The Item elements of an attribute document as (name, value) pairs.
std::vector<std::pair<std::wstring, std::wstring>> attribExItems(const std::filesystem::path& file) {
    platform::XmlDocument document;
    // An EXPECT, since gtest's ASSERT macros cannot stand in a function that returns a value;
    // after a failed load the checks below still run.
    EXPECT_TRUE(document.load(file)) << file;
    EXPECT_EQ(document.documentElement().name(), L"AttribEx");
    std::vector<std::pair<std::wstring, std::wstring>> items;
    for (const platform::XmlElement& item : document.selectNodes(L"/AttribEx/Item"))
        items.emplace_back(item.attributeText(L"AttName"), item.attributeText(L"AttValue"));
    return items;
}

// An entity's listing, named para_ and its GUID, is turned into a document named paraEx_ and the
// GUID. A line gives one item for each tag of the class's type code that occurs in it: the item's
// name is the word after the one with the tag, its value the rest of the line.
TEST_F(ClassViewTest, TypeAttributesPickTaggedLinesOfTheParameterListings) {
    TestFolder folder;
    const std::wstring guid4 = L"44444444-4444-4444-4444-444444444444";
    const DbObjectId withListing = boxWithGuid(kGuid1, 0);
    const DbObjectId withoutListing = boxWithGuid(kGuid2, 1);
    const DbObjectId badId = boxWithGuid(L"not-a-guid", 2);
    const DbObjectId noSection = boxWithGuid(guid4, 3);
    const DbObjectId noId = addTestBox(4);
    // Only the first top-level item's branch is visited: C is left alone.
    pane->LoadProjectXmlText(L"<Project><Item Type=\"Node\" ID=\"a\" Name=\"A\" TypeCode=\"T1\">"
                             L"<Item Type=\"Node\" ID=\"b\" Name=\"B\" TypeCode=\"T9\"/></Item>"
                             L"<Item Type=\"Node\" ID=\"c\" Name=\"C\" TypeCode=\"T1\"/></Project>");
    ASSERT_NE(item("A"), nullptr);
    // Four entities in A and one in B make the five steps of the progress bar; the one given to C
    // would make a sixth if its branch were visited.
    RecordOfItem(item("A"))->entities = {withListing, withoutListing, badId, noId};
    RecordOfItem(item("B"))->entities = {noSection};
    RecordOfItem(item("C"))->entities = {boxWithGuid(L"55555555-5555-5555-5555-555555555555", 5)};
    const std::filesystem::path ini = folder / "TypeAttribConfig.ini";
    // Count promises three tags but Tag2 is absent. It must match nothing, as the Depth line below
    // shows by giving no item.
    writeTestFile(ini, "[T1]\r\nCount=3\r\nTag0=Width\r\nTag1=Height\r\nName0=x\r\n");
    pane->SetSettingsFiles(L"", ini.wstring());
    // The same GBK text serves both listings. The blanks around the first line and the last line
    // without a line end are cases of their own.
    const std::string listing = platform::wideToGbk(L"  P: Width 宽度 300 mm  \r\n"
                                                    L"P: Height 高度\r\n"          // no value: no item
                                                    L"xWidth 名 值\r\n"            // no "P:": the first character goes
                                                    L"P: WidthHeight 宽高 1\r\n"   // two tags: two items
                                                    L"P: Depth 深度 5\r\n"         // no tag: no item
                                                    L"P: Height 高");
    writeTestFile(folder / ("para_" + platform::wideToUtf8(kGuid1) + ".txt"), listing);
    // This entity has a full listing, but its class B has the type code T9, for which the settings
    // have no section.
    writeTestFile(folder / ("para_" + platform::wideToUtf8(guid4) + ".txt"), listing);
    QProgressBar progress;
    progress.setRange(0, 100);
    progress.setValue(0);
    pane->ApplyTypeAttributes(folder.path().wstring(), &progress);

    using Items = std::vector<std::pair<std::wstring, std::wstring>>;
    // The first line gives 宽度 with the value 300 mm, the inner blank kept and the outer ones gone.
    // WidthHeight contains both Width and Height, hence the same item twice.
    EXPECT_EQ(attribExItems(folder / ("paraEx_" + platform::wideToUtf8(kGuid1) + ".txt")),
              (Items{{L"宽度", L"300 mm"}, {L"名", L"值"}, {L"宽高", L"1"}, {L"宽高", L"1"}}));
    // A missing listing and a type code without a section give empty documents.
    EXPECT_TRUE(attribExItems(folder / ("paraEx_" + platform::wideToUtf8(kGuid2) + ".txt")).empty());
    EXPECT_TRUE(attribExItems(folder / ("paraEx_" + platform::wideToUtf8(guid4) + ".txt")).empty());
    // Ids that are not GUID texts never reach a file name; every entity advanced the bar.
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        written += entry.path().filename().string().rfind("paraEx_", 0) == 0;
    // These are the files of kGuid1, kGuid2 and guid4; the entity marked not-a-guid and the one
    // without a GUID have none.
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(progress.value(), 5);
}

TEST_F(ClassViewSelectionTest, ClassificationExportAndImportGoThroughTheChosenFile) {
    TestFolder folder;
    const std::filesystem::path ini = folder / "Config.ini";
    pane->SetSettingsFiles(ini.wstring(), L"");
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    // While sink lives, file dialogs are answered from the responder's queue; an answer without a
    // name stands for a cancelled dialog.
    platform::ScopedPromptSink sink(responder);
    const std::wstring file = (folder / "sub" / "classes.xml").wstring();
    std::filesystem::create_directories(folder / "sub");

    responder->queueFileName(std::nullopt);
    // The command may answer that it was handled even when cancelled; what must not happen is that
    // the file appears.
    EXPECT_FALSE(pane->OnCommand(ID_CLASSIFY_EXPORT) && std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(ini));  // cancelled: nothing stored
    responder->queueFileName(file);
    ASSERT_TRUE(pane->ExportClassification());
    std::wstring expected;
    pane->BuildProjectXml(expected);
    platform::XmlDocument written;
    ASSERT_TRUE(written.load(file));
    platform::XmlDocument built;
    ASSERT_TRUE(built.loadXml(expected));
    // Compares the parsed root elements, so a difference outside them, such as in the declaration,
    // does not count.
    EXPECT_EQ(written.documentElement().xml(), built.documentElement().xml());
    // Two documents without classes would also be equal, so this makes sure that classes were
    // written.
    EXPECT_NE(written.selectSingleNode(L"/Project/Item"), platform::XmlElement());
    // The folder of the chosen file is remembered under EXPORT, with a slash at its end; the
    // import below keeps its own under IMPORT.
    EXPECT_EQ(platform::iniGetString(L"AppFilePath", L"EXPORT", L"", ini), (folder / "sub").wstring() + L"/");
    const auto dialogs = responder->fileDialogs();
    // The cancelled dialog counts too, so the export that went through is at index 1.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[1].save);
    EXPECT_EQ(dialogs[1].filter, L"HVP分类信息(*.xml)|*.xml||");
    EXPECT_EQ(dialogs[1].defaultExtension, L"txt");

    // With the tree empty, A1 has to come back from the file.
    pane->ClearTree();
    responder->queueFileName(file);
    pane->OnCommand(ID_CLASSIFY_IMPORT);
    EXPECT_EQ(platform::iniGetString(L"AppFilePath", L"IMPORT", L"", ini), (folder / "sub").wstring() + L"/");
    EXPECT_NE(item("A1"), nullptr);
    EXPECT_EQ(responder->fileDialogs().back().fileName, L"");  // IMPORT was not set before
    EXPECT_FALSE(responder->fileDialogs().back().save);
}

TEST(ClassViewMenus, MenusFollowTheDisplayMode) {
    auto commands = [](const platform::ui::PopupMenu& menu) {
        std::vector<int> ids;
        // Makes a menu comparable as a list of numbers: -1 for a separator, -2 for a submenu, else
        // the command. Separators are tested first.
        for (const platform::ui::MenuItem& entry : menu.items()) ids.push_back(entry.separator ? -1 : entry.submenu ? -2 : entry.commandId);
        return ids;
    };
    const std::vector<int> itemMenu{32790, 32794, 32962, -1, 40170, -1, -2, -2};
    std::vector<int> editingMenu = itemMenu;
    // Mode 1 adds a separator and four commands at the end; modes 0 and 3 give the plain item
    // menu.
    editingMenu.insert(editingMenu.end(), {-1, 33160, 33158, 33159, 33161});
    EXPECT_EQ(commands(*CClassView::ContextMenu(IDR_CLASS_ITEM_MENU, 1)), editingMenu);
    for (int mode : {0, 3}) EXPECT_EQ(commands(*CClassView::ContextMenu(IDR_CLASS_ITEM_MENU, mode)), itemMenu);
    const auto paneMenu = CClassView::ContextMenu(IDR_CLASS_PANE_MENU, 1);
    EXPECT_EQ(commands(*paneMenu), (std::vector<int>{-2, -2}));
    EXPECT_EQ(paneMenu->submenuAt(0)->itemCount(), 11);
    EXPECT_EQ(paneMenu->submenuAt(1)->items().back().commandId, 32828);
    const auto geology = CClassView::ContextMenu(IDR_GEOLOGY_MENU, 2);
    EXPECT_EQ(geology->itemCount(), 6);
    // The six entries are all disabled when the menu is made for mode 2.
    for (const platform::ui::MenuItem& entry : geology->items()) EXPECT_FALSE(entry.enabled);
    // An id that is no known menu gives null, so a caller has to test for it.
    EXPECT_EQ(CClassView::ContextMenu(999, 1), nullptr);
}

void writeGeologyFile(const std::string& xml) {
    // Writing needs the folder to exist, so it is made first; making one that exists is no error.
    std::filesystem::create_directories(CRkGeoTreeCtrl::GeoTreeFile().parent_path());
    writeTestFile(CRkGeoTreeCtrl::GeoTreeFile(), xml);
}

TEST_F(ClassViewTest, GeologyTreeLiftsNamelessElementsAndIsCopiedWhenLeavingModeTwo) {
    // The name attribute decides what becomes an item, not the element's own name: x has one and
    // counts, while Group and the last Item have none. Group's child moves up to 地层, and the loose
    // text is passed over.
    writeGeologyFile("<?xml version=\"1.0\" encoding=\"utf - 8\"?><Item name=\"地层\"><Item name=\"土层\"/>"
                     "<Group><Item name=\"岩层\"><x name=\"风化\"/></Item></Group>text<Item/></Item>");
    pane->ReloadGeologyTree();
    CRkGeoTreeCtrl& geology = pane->GeoTree();
    ASSERT_EQ(geology.topLevelItemCount(), 1);
    QTreeWidgetItem* strata = geology.topLevelItem(0);
    ASSERT_EQ(strata->childCount(), 2);
    EXPECT_EQ(TextOf(strata->child(1)), "岩层");  // lifted out of the nameless group
    EXPECT_EQ(TextOf(strata->child(1)->child(0)), "风化");
    EXPECT_EQ(strata->checkState(0), Qt::Checked);
    // The four records are those of 地层, 土层, 岩层 and 风化.
    EXPECT_EQ(geology.Records().size(), 4u);

    EXPECT_EQ(pane->ClassTree().editTriggers(), QAbstractItemView::NoEditTriggers);
    pane->SetDisplayMode(1);  // 0 -> 1 copies nothing and allows label editing
    EXPECT_EQ(pane->GeologyRoot(), nullptr);
    EXPECT_NE(pane->ClassTree().editTriggers(), QAbstractItemView::NoEditTriggers);
    // Leaving mode 2 is what copies the geology tree under the geology root. It is done twice, and
    // the single 地层 found below shows that the second time does not add to the first.
    pane->SetDisplayMode(2);
    pane->SetDisplayMode(0);
    ASSERT_NE(pane->GeologyRoot(), nullptr);
    EXPECT_EQ(pane->ClassTree().editTriggers(), QAbstractItemView::NoEditTriggers);
    pane->SetDisplayMode(2);
    pane->SetDisplayMode(0);
    EXPECT_EQ(children(nullptr), Names{"Tarnel地质BIM模型"});
    EXPECT_EQ(children(pane->GeologyRoot()), Names{"地层"});
    QTreeWidgetItem* copy = item("风化");
    ASSERT_NE(copy, nullptr);

    // Reloading the geology tree leaves the copies and their records intact.
    writeGeologyFile("<Item name=\"新\"/>");
    pane->ReloadGeologyTree();
    // The copy has a record of its own: the geology tree has been read anew and its old items are
    // gone, yet this record still holds its name and points at the pane's item.
    EXPECT_EQ(RecordOfItem(copy)->name, L"风化");
    EXPECT_EQ(RecordOfItem(copy)->item, copy);
    EXPECT_EQ(children(pane->GeologyRoot()), Names{"地层"});

    // A file that does not parse empties the geology tree instead of keeping the old one.
    writeGeologyFile("<Item name=");
    pane->ReloadGeologyTree();
    EXPECT_EQ(geology.topLevelItemCount(), 0);
}

TEST_F(ClassViewTest, ReloadTakesAProjectFileOrTheStoredClassification) {
    TestFolder folder;
    // The classification stored in the drawing is what a reload falls back on; a successful write
    // answers 1.
    ASSERT_EQ(WriteXrecordText(L"<Project Type=\"Node\" ID=\"s\" Name=\"Stored\"/>", kViewerDictionary, L"Construct"), 1);
    writeTestFile(folder / "project.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project Type=\"Node\" ID=\"f\" Name=\"File\"/>");
    writeTestFile(folder / "other.xml", "<Other/>");
    // Files as the Windows program wrote them: GBK texts under a GB2312 or
    // GBK declaration in any letter case, or UTF-8 after a byte order mark;
    // CR LF line ends, attributes in another order, empty elements written
    // out in full.
    for (const char* declared : {"GB2312", "gb2312", "GBK"}) {
        // The bytes are GBK in all three files, whichever of the names the declaration uses.
        writeTestFile(folder / (std::string(declared) + ".xml"),
                      "<?xml version=\"1.0\" encoding=\"" + std::string(declared) + "\"?>\r\n" +
                          platform::wideToGbk(L"<Project Name=\"基坑工程\" ID=\"g\" Type=\"Node\">\r\n"
                                              L"\t<Item Name=\"钻孔\" Type=\"Node\" ID=\"b\"></Item>\r\n</Project>\r\n"));
    }
    writeTestFile(folder / "bom.xml", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" +
                                          platform::wideToUtf8(L"<Project Name=\"基坑工程\" Type=\"Node\" ID=\"u\"></Project>\r\n"));
    // other.xml has no Project element and the empty name stands for no file; both end at the
    // stored classification.
    struct Case {
        std::string file;
        Names topLevel;
    } cases[] = {{"project.xml", {"File"}}, {"other.xml", {"Stored"}}, {"", {"Stored"}},
                 {"GB2312.xml", {"基坑工程"}}, {"gb2312.xml", {"基坑工程"}}, {"GBK.xml", {"基坑工程"}},
                 {"bom.xml", {"基坑工程"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The top level is compared as a whole afterwards, so whatever this or the row before left
        // in the tree must be gone.
        pane->LoadClassificationUnderRoot(kEmptyProjectXml, 0, kModelRoot);
        pane->ReloadProjectTree(c.file.empty() ? std::wstring() : TextOfPath(folder / c.file));
        EXPECT_EQ(children(nullptr), c.topLevel);
        // rfind with position 0 tests the start of the name, which picks the three files in GBK.
        if (c.file.rfind("G", 0) == 0 || c.file.rfind("g", 0) == 0)
            EXPECT_EQ(children(pane->ClassTree().topLevelItem(0)), Names{"钻孔"});
    }
    std::wstring stored;
    // Loading project files into the tree has not changed the text stored in the drawing.
    EXPECT_EQ(pane->ReadStoredProjectXml(stored), L"<Project Type=\"Node\" ID=\"s\" Name=\"Stored\"/>");
}

}  // namespace
