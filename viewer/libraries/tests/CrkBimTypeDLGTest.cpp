/*
 * Acts on the tree and the grid of the type catalogue dialog, then reads back the catalogue file,
 * the recorded menus and the message boxes. SetUp writes the same three-level catalogue before
 * each test, and a test that needs a damaged file writes over it. Steps, menu picks and prompt
 * answers are queued before the action that uses them. Tree items are found by the labels shown at
 * that moment, so a renamed entry has to be looked up under its new name.
 */
#include "viewer/libraries/CrkBimTypeDLG.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkPropertyTextureGridProperty.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/ui/PropertyGrid.h"

#include <QTreeWidget>

#include <cwchar>
#include <functional>
#include <set>

using namespace platform;
using namespace platform::ui;

namespace {

// Shipped entries (no "IsOperator") under "01" and "02"; user entries "U1"
// (a category with the group "U2", which holds the item "U4") and "U3" (a
// category without children).
std::string typeCatalogueText() {
    // Wraps members in braces, so that the nesting of the calls follows the nesting of the
    // catalogue. The entries "02", "0201", "020101" and "010102" are left without a name on
    // purpose: they show what the tree does when there is no label to take.
    const auto entry = [](const std::string& body) { return "{ " + body + " }"; };
    const std::string name = "\"" + gbk(L"名称") + "\"";
    const std::string material = "\"" + gbk(L"材质") + "\"";
    return "{\n"
           "\"01\" : " + entry(name + " : \"" + gbk(L"建筑") + "\", \"0101\" : " +
                               entry(name + " : \"" + gbk(L"墙") + "\", \"010101\" : " +
                                     entry("\"ID\" : \"010101\", " + name + " : \"" + gbk(L"砖墙") + "\", " + material +
                                           " : \"M1\"") +
                                     ", \"010102\" : " + entry("\"ID\" : \"010102\", " + material + " : \"\""))) +
           ",\n\"02\" : " + entry("\"0201\" : " + entry("\"020101\" : " + entry("\"ID\" : \"020101\""))) +
           ",\n\"U1\" : " + entry("\"ID\" : \"U1\", " + name + " : \"" + gbk(L"我的") + "\", \"IsOperator\" : true, \"U2\" : " +
                                 entry("\"ID\" : \"U2\", " + name + " : \"" + gbk(L"组") + "\", \"IsOperator\" : true, \"U4\" : " +
                                       entry("\"ID\" : \"U4\", " + name + " : \"" + gbk(L"项") + "\", \"IsOperator\" : true, " +
                                             material + " : \"\""))) +
           ",\n\"U3\" : " + entry("\"ID\" : \"U3\", " + name + " : \"" + gbk(L"空") + "\", \"IsOperator\" : true") + "\n}\n";
}

// Gives each test a fresh catalogue, a way to run the dialog and two helpers that read the tree by
// its labels.
class CrkBimTypeDLGTest : public LibraryTest {
protected:
    void SetUp() override { writeTestFile(typeFile(), typeCatalogueText()); }

    int run(bool chooseMode, const std::function<void(CrkBimTypeDLG&)>& steps,
            std::unique_ptr<CrkBimTypeDLG>* keep = nullptr) {
        auto dialog = std::make_unique<CrkBimTypeDLG>(chooseMode);
        // The queued action refers to steps, so it has to run before this method returns, which
        // doModal ensures. The dialog it receives is taken to be the one made above.
        dialogs->queueAction([&steps](QDialog& shown) { steps(static_cast<CrkBimTypeDLG&>(shown)); });
        const int result = dialog->doModal();
        // Kept so that a test can ask for the chosen entry once the dialog has closed.
        if (keep) *keep = std::move(dialog);
        return result;
    }

    // The tree item at a path of labels from the top.
    static QTreeWidgetItem* at(const CrkBimTypeDLG& dialog, std::vector<QString> labels) {
        QTreeWidgetItem* found = nullptr;
        for (const QString& label : labels) {
            // While found is null the search is at the top of the tree; after that it goes through
            // the children of the last match. For the path 我的, 组 the first label is sought among
            // the top-level items and the second below 我的.
            const int count = found ? found->childCount() : dialog.tree()->topLevelItemCount();
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* item = found ? found->child(i) : dialog.tree()->topLevelItem(i);
                // The loop ends at the first match, so of several siblings with one label the
                // topmost is returned.
                if (item->text(0) == label) next = item;
            }
            EXPECT_NE(next, nullptr) << label.toStdString();
            // The failed expectation above does not stop the test, so the search ends here with
            // null instead of going on from a missing item.
            if (!next) return nullptr;
            found = next;
        }
        return found;
    }

    static std::vector<QString> children(const QTreeWidgetItem* item) {
        std::vector<QString> labels;
        for (int i = 0; i < item->childCount(); ++i) labels.push_back(item->child(i)->text(0));
        return labels;
    }
};

}  // namespace

TEST_F(CrkBimTypeDLGTest, TheTreeListsMembersInDescendingOrderWithTheirLabels) {
    run(false, [](CrkBimTypeDLG& dialog) {
        std::vector<QString> top;
        for (int i = 0; i < dialog.tree()->topLevelItemCount(); ++i) top.push_back(dialog.tree()->topLevelItem(i)->text(0));
        // Descending member names give U3, U1, 02, 01. The entry "02" has no name and shows its
        // member name instead.
        EXPECT_EQ(top, (std::vector<QString>{"空", "我的", "02", "建筑"}));
        // The entry 010101 does have a name, 砖墙, yet as a shipped item of the third level it is
        // listed by its code.
        EXPECT_EQ(children(at(dialog, {"建筑", "墙"})), (std::vector<QString>{"010102", "010101"}))
            << "shipped items show their member names";
        EXPECT_EQ(children(at(dialog, {"我的", "组"})), (std::vector<QString>{"项"})) << "user items show their names";
    });
}

TEST_F(CrkBimTypeDLGTest, TheContextMenuFollowsTheRulesForShippedAndUserEntries) {
    struct Case {
        const char* what;
        std::vector<QString> path;  // empty: empty space
        bool add, remove;
    };
    // Adding is offered on empty space and on user entries of the first two levels, as an item of
    // the third level takes no children. Deleting needs a user entry without children: 空 and 项
    // qualify, while 我的 still holds 组 and 组 still holds 项. Shipped entries allow neither.
    const std::vector<Case> cases = {
        {"empty space", {}, true, false},
        {"shipped category", {"建筑"}, false, false},
        {"shipped item", {"建筑", "墙", "010101"}, false, false},
        {"user category with children", {"我的"}, true, false},
        {"user category without children", {"空"}, true, true},
        {"user group with children", {"我的", "组"}, true, false},
        {"user item", {"我的", "组", "项"}, false, true},
    };
    run(false, [&cases](CrkBimTypeDLG& dialog) {
        // No pick is queued, so the menus are only recorded and the tree stays the same from case
        // to case. One menu per case also lets the loop below pair them by index.
        for (const Case& c : cases) dialog.OnTreeRightClick(c.path.empty() ? nullptr : at(dialog, c.path));
    });
    const std::vector<ShownMenu> shown = menus->shown();
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(shown.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ShownMenu& menu = shown[i];
        EXPECT_EQ(menu.items[0].text, L"添加节点");
        EXPECT_EQ(menu.items[0].enabled, cases[i].add);
        EXPECT_EQ(menu.items[1].enabled, cases[i].remove);
    }
}

TEST_F(CrkBimTypeDLGTest, AddedEntriesBecomeCategoriesGroupsOrItemsByTheirPlace) {
    ASSERT_EQ(run(false, [this](CrkBimTypeDLG& dialog) {
                  // The three places give one new entry on each level: empty space a category, the
                  // category 空 a group, and the group 组 an item.
                  for (const std::vector<QString>& path :
                       {std::vector<QString>{}, std::vector<QString>{"空"}, std::vector<QString>{"我的", "组"}}) {
                      menus->queuePick(CrkBimTypeDLG::kAddCommand);
                      dialog.OnTreeRightClick(path.empty() ? nullptr : at(dialog, path));
                      // The new entry becomes the current one, which is how it is found here
                      // without knowing its identifier.
                      EXPECT_EQ(dialog.tree()->currentItem()->text(0), QStringLiteral("默认名称"));
                  }
                  EXPECT_EQ(children(at(dialog, {"我的", "组"})).size(), 2u);
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    const LibraryJsonFile written(typeFile().wstring());
    ASSERT_EQ(written.state(), LibraryJsonFile::State::Loaded);
    const Json::Value& root = written.root();
    // Finds the new entry by elimination, because its member name is not known beforehand. Members
    // that are no objects, such as the name and the identifier, are passed over. Without a new
    // entry the result is a null value, which fails the checks below.
    const auto added = [](const Json::Value& parent, const std::set<std::string>& known) -> Json::Value {
        for (const std::string& name : parent.getMemberNames()) {
            if (parent[name].isObject() && !known.count(name)) return parent[name];
        }
        return Json::Value();
    };
    const Json::Value category = added(root, {"01", "02", "U1", "U3"});
    // The category U3 had no children, so any object in it is the new group.
    const Json::Value group = added(root["U3"], {});
    const Json::Value item = added(root["U1"]["U2"], {"U4"});
    for (const Json::Value* entry : {&category, &group, &item}) {
        EXPECT_TRUE((*entry)[kLibraryIsOperatorMember].asBool());
        EXPECT_EQ(LibraryText(*entry, LibraryNameMember()), L"默认名称");
        EXPECT_TRUE(IsGuidText(LibraryText(*entry, kLibraryIdMember)));
    }
    // Only an entry on the third level carries a material; categories and groups must not even
    // have the member.
    EXPECT_FALSE(LibraryHas(category, LibraryMaterialMember()));
    EXPECT_FALSE(LibraryHas(group, LibraryMaterialMember()));
    EXPECT_EQ(LibraryString(item, LibraryMaterialMember()), "");
    // An empty text alone might not tell an empty material from a missing one, so the presence of
    // the member is checked as well.
    EXPECT_TRUE(LibraryHas(item, LibraryMaterialMember()));
}

TEST_F(CrkBimTypeDLGTest, OnlyUserEntriesCanBeRenamedOrDeleted) {
    ASSERT_EQ(run(false, [this](CrkBimTypeDLG& dialog) {
                  dialog.OnTreeClick(at(dialog, {"建筑"}));
                  PropertyGridProperty* name = dialog.grid()->findItemByName(QStringLiteral("名称"));
                  ASSERT_NE(name, nullptr);
                  // The grid must refuse the edit itself. A refusal only at saving would leave a
                  // wrong name on show.
                  EXPECT_FALSE(dialog.grid()->commitEdit(*name, QStringLiteral("x")));
                  EXPECT_FALSE(dialog.grid()->findItemByName(QStringLiteral("材质"))->isEnabled());

                  dialog.OnTreeClick(at(dialog, {"我的", "组", "项"}));
                  // The row is fetched again because the click has put another entry into the
                  // grid.
                  name = dialog.grid()->findItemByName(QStringLiteral("名称"));
                  EXPECT_TRUE(dialog.grid()->commitEdit(*name, QStringLiteral("新项")));
                  // The lookup uses the new label, so it succeeds only if the tree was updated by
                  // the edit and not by a reload.
                  EXPECT_NE(at(dialog, {"我的", "组", "新项"}), nullptr) << "the label follows at once";
                  // The row with the data 102 shows the identifier, which a rename must leave
                  // alone.
                  EXPECT_EQ(dialog.grid()->findItemByData(102)->value(), QStringLiteral("U4"));

                  menus->queuePick(CrkBimTypeDLG::kDeleteCommand);
                  dialog.OnTreeRightClick(at(dialog, {"空"}));
                  // There were four top-level entries, and 空 could go because it has no children.
                  EXPECT_EQ(dialog.tree()->topLevelItemCount(), 3);
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    const LibraryJsonFile written(typeFile().wstring());
    EXPECT_EQ(LibraryText(written.root()["U1"]["U2"]["U4"], LibraryNameMember()), L"新项");
    EXPECT_FALSE(written.root().isMember("U3"));
    EXPECT_EQ(LibraryText(written.root()["01"], LibraryNameMember()), L"建筑");
}

TEST_F(CrkBimTypeDLGTest, ChooseModeReturnsOnlyAnItemWithAMaterial) {
    std::unique_ptr<CrkBimTypeDLG> kept;
    ASSERT_EQ(run(true,
                  [](CrkBimTypeDLG& dialog) {
                      // The first OK has no selection and the second has a group, so each brings a
                      // message and leaves the dialog open. Only the third, on the item 010101
                      // with the material M1, closes it.
                      clickItem(dialog, IDOK);
                      dialog.OnTreeClick(at(dialog, {"建筑", "墙"}));
                      clickItem(dialog, IDOK);
                      EXPECT_TRUE(dialog.isVisible());
                      dialog.OnTreeClick(at(dialog, {"建筑", "墙", "010101"}));
                      clickItem(dialog, IDOK);
                  },
                  &kept),
              IDOK);
    // One message for each of the two refused attempts, none for the accepted one.
    ASSERT_EQ(prompts->messageBoxes().size(), 2u);
    for (const MessageBoxRequest& box : prompts->messageBoxes()) {
        EXPECT_EQ(box.text, L"请选择一个有效类型代码项");
        EXPECT_EQ(box.caption, L"BIM类型窗口");
        EXPECT_EQ(box.flags, MB_OK);
    }
    EXPECT_EQ(LibraryString(kept->GetChosenEntry(), kLibraryIdMember), "010101");
    EXPECT_EQ(LibraryString(kept->GetChosenEntry(), LibraryMaterialMember()), "M1");
}

// A catalogue whose file cannot be written (the program folder of an
// installed program): choosing an item, which marks the catalogue modified
// only by the click, returns it; a catalogue the user changed stays open
// with the message and its file as it was.
TEST_F(CrkBimTypeDLGTest, AnItemIsChosenFromACatalogueThatCannotBeWrittenAndAChangeToItIsRefused) {
    const std::string before = readTestFile(typeFile());
    // The write permission is taken away, but reading must still work so that the catalogue can be
    // loaded. On POSIX systems a superuser may write all the same, so the test needs an ordinary
    // account.
    std::filesystem::permissions(typeFile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    std::unique_ptr<CrkBimTypeDLG> kept;
    EXPECT_EQ(run(true,
                  [](CrkBimTypeDLG& dialog) {
                      dialog.OnTreeClick(at(dialog, {"建筑", "墙", "010101"}));
                      clickItem(dialog, IDOK);
                  },
                  &kept),
              IDOK);
    // Nothing was edited, so the failed or omitted write must not trouble the user.
    EXPECT_TRUE(prompts->messageBoxes().empty());
    EXPECT_EQ(LibraryString(kept->GetChosenEntry(), kLibraryIdMember), "010101");

    // The first answer is for the message about the file that cannot be written, the second for
    // the question that Cancel asks.
    prompts->queueAnswer(IDOK);
    prompts->queueAnswer(IDYES);
    EXPECT_EQ(run(true,
                  [this](CrkBimTypeDLG& dialog) {
                      menus->queuePick(CrkBimTypeDLG::kDeleteCommand);
                      dialog.OnTreeRightClick(at(dialog, {"空"}));
                      // With a valid item selected, OK gets past the check of the selection, and
                      // what keeps the dialog open is the refused write of the deletion.
                      dialog.OnTreeClick(at(dialog, {"建筑", "墙", "010101"}));
                      clickItem(dialog, IDOK);
                      EXPECT_TRUE(dialog.isVisible());
                      clickItem(dialog, IDCANCEL);
                  }),
              IDCANCEL);
    ASSERT_FALSE(prompts->messageBoxes().empty());
    EXPECT_NE(prompts->messageBoxes().front().text.find(L"库文件无法写入"), std::wstring::npos);
    EXPECT_EQ(readTestFile(typeFile()), before);
}

TEST_F(CrkBimTypeDLGTest, FindTypeEntryFindsLevelThreeCodesOnly) {
    // The dialog is never shown here: constructing it is enough for the lookup to have its
    // catalogue.
    CrkBimTypeDLG dialog(false);
    Json::Value entry;
    EXPECT_TRUE(dialog.FindTypeEntry(entry, L"010101"));
    EXPECT_EQ(LibraryText(entry, LibraryNameMember()), L"砖墙");
    EXPECT_TRUE(dialog.FindTypeEntry(entry, L"U4"));
    // Codes of the first and second level, shipped and user-made, then the empty code and one that
    // does not exist.
    for (const wchar_t* code : {L"01", L"0101", L"U1", L"U2", L"", L"999"}) {
        EXPECT_FALSE(dialog.FindTypeEntry(entry, code)) << std::string(code, code + std::wcslen(code));
    }
}

TEST_F(CrkBimTypeDLGTest, CancelAfterAClickAsksAndKeepsTheFile) {
    const std::string before = readTestFile(typeFile());
    prompts->queueAnswer(IDNO);
    prompts->queueAnswer(IDYES);
    // Nothing is edited, but the click alone marks the catalogue as modified, so Cancel asks. The
    // answer No keeps the dialog open and Yes closes it on the second attempt.
    EXPECT_EQ(run(false, [](CrkBimTypeDLG& dialog) {
                  dialog.OnTreeClick(at(dialog, {"建筑"}));
                  clickItem(dialog, IDCANCEL);
                  EXPECT_TRUE(dialog.isVisible());
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    ASSERT_EQ(prompts->messageBoxes().size(), 2u);
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"类型数据将不被保存,确定吗");
    EXPECT_EQ(prompts->messageBoxes()[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(readTestFile(typeFile()), before);
}

TEST_F(CrkBimTypeDLGTest, AnInvalidCatalogueIsNeverOverwritten) {
    // The text ends before the value of "01", so it cannot be parsed and the tree stays empty.
    const std::string broken = "{ \"01\" : ";
    writeTestFile(typeFile(), broken);
    prompts->queueAnswer(IDOK);
    prompts->queueAnswer(IDYES);
    EXPECT_EQ(run(false, [this](CrkBimTypeDLG& dialog) {
                  EXPECT_EQ(dialog.tree()->topLevelItemCount(), 0);
                  // An entry is added so that there is something to save; OK must then still
                  // refuse to replace the damaged file.
                  menus->queuePick(CrkBimTypeDLG::kAddCommand);
                  dialog.OnTreeRightClick(nullptr);
                  clickItem(dialog, IDOK);
                  EXPECT_TRUE(dialog.isVisible());
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(readTestFile(typeFile()), broken);
    EXPECT_NE(prompts->messageBoxes().at(0).text.find(L"未被改写"), std::wstring::npos);
}

TEST_F(CrkBimTypeDLGTest, AUserItemTakesAMaterialChosenFromTheMaterialLibrary) {
    // The material has no name, so it is picked by its row in the list and recognised by its
    // identifier and its picture.
    writeTestFile(materialFile(), "{ \"M7\" : { \"ID\" : \"M7\", \"" + gbk(L"贴图") + "\" : \"m7.jpg\" } }");
    ASSERT_EQ(run(false, [this](CrkBimTypeDLG& dialog) {
                  dialog.OnTreeClick(at(dialog, {"我的", "组", "项"}));
                  auto* material = static_cast<CrkPropertyTextureGridProperty*>(
                      dialog.grid()->findItemByName(QStringLiteral("材质")));
                  ASSERT_TRUE(material->isEnabled());
                  // This must be queued before the button is clicked, because the click opens the
                  // material library and comes back only after that dialog has closed.
                  dialogs->queueAction([](QDialog& library) {
                      auto& materials = static_cast<CrkBimAttributeDLG&>(library);
                      materials.OnListClick(0);
                      clickItem(materials, IDOK);
                  });
                  dialog.grid()->clickButton(*material);
                  // The grid shows the picture of the chosen material, while the catalogue stores
                  // only its identifier, M7, as the last check confirms.
                  EXPECT_EQ(material->pictureName(), L"m7.jpg");
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    const LibraryJsonFile written(typeFile().wstring());
    EXPECT_EQ(LibraryString(written.root()["U1"]["U2"]["U4"], LibraryMaterialMember()), "M7");
}
