// The viewpoint pane: unique names, where new items go, the stored exchange
// XML and its reading, deleting with its question, the menu, and the
// camera taken from and given to the graphics view.
#include "PaneTestSupport.h"

#include "platform/os/XmlDocument.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CrkBimViewPointView.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using Names = std::vector<std::wstring>;

class ViewPointPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        pane = std::make_unique<CrkBimViewPointView>();
        pane->graphicsView = [this] { return view.get(); };
    }
    void TearDown() override {
        pane.reset();
        PaneTest::TearDown();
    }
    QTreeWidget& tree() { return pane->Tree(); }
    Names names(QTreeWidgetItem* parent = nullptr) {
        Names out;
        const int count = parent ? parent->childCount() : tree().topLevelItemCount();
        for (int i = 0; i < count; ++i)
            out.push_back((parent ? parent->child(i) : tree().topLevelItem(i))->text(0).toStdWString());
        return out;
    }
    QTreeWidgetItem* top(int index) { return tree().topLevelItem(index); }
    // Adds a viewpoint (kind 0) or folder (1) with `caret` as the caret item.
    QTreeWidgetItem* add(int kind, QTreeWidgetItem* caret) {
        tree().setCurrentItem(caret);
        if (!caret) tree().setCurrentItem(nullptr);
        if (kind == 0) pane->OnAddViewpoint();
        else pane->OnAddFolder();
        QTreeWidgetItem* parent = caret ? (CrkBimViewPointView::RecordOf(caret)->type == 1 ? caret : caret->parent()) : nullptr;
        return parent ? parent->child(parent->childCount() - 1) : top(tree().topLevelItemCount() - 1);
    }
    std::wstring stored() { return ReadXrecordText(kViewerDictionary, kViewpointXrecord); }

    std::unique_ptr<CrkBimViewPointView> pane;
};

TEST_F(ViewPointPaneTest, NewItemsTakeTheFirstFreeNameAmongTheirSiblings) {
    QTreeWidgetItem* first = add(0, nullptr);
    add(0, nullptr);
    add(0, nullptr);
    EXPECT_EQ(names(), (Names{L"视点", L"视点(1)", L"视点(2)"}));
    pane->OnEndLabelEdit(first, L"视点(5)");
    add(0, nullptr);
    EXPECT_EQ(names(), (Names{L"视点(5)", L"视点(1)", L"视点(2)", L"视点"}));

    // With siblings 视点(1) then 视点, the search starts again after each hit.
    QTreeWidgetItem* folder = add(1, nullptr);
    EXPECT_EQ(folder->text(0).toStdWString(), L"文件夹");
    QTreeWidgetItem* inner = add(0, folder);
    pane->OnEndLabelEdit(inner, L"视点(1)");
    add(0, folder);
    add(0, folder);
    EXPECT_EQ(names(folder), (Names{L"视点(1)", L"视点", L"视点(2)"}));
    EXPECT_EQ(add(1, nullptr)->text(0).toStdWString(), L"文件夹(1)");
}

TEST_F(ViewPointPaneTest, NewItemsGoIntoTheCaretFolderOrBesideTheCaretViewpoint) {
    QTreeWidgetItem* folder = add(1, nullptr);
    const std::wstring folderId = CrkBimViewPointView::RecordOf(folder)->GetId();
    QTreeWidgetItem* inside = add(0, folder);
    EXPECT_EQ(inside->parent(), folder);
    EXPECT_TRUE(folder->isExpanded());
    QTreeWidgetItem* beside = add(0, inside);
    EXPECT_EQ(beside->parent(), folder);
    EXPECT_EQ(CrkBimViewPointView::RecordOf(beside)->GetParentId(), folderId);
    EXPECT_EQ(CrkBimViewPointView::RecordOf(beside)->type, 0);
    QTreeWidgetItem* topLevel = add(0, nullptr);
    EXPECT_EQ(topLevel->parent(), nullptr);
    EXPECT_TRUE(CrkBimViewPointView::RecordOf(topLevel)->GetParentId().empty());
}

TEST_F(ViewPointPaneTest, NewViewpointsTakeTheViewsCamera) {
    view->eyePoint = RkGePoint(10, 20, 30);
    view->targetPoint = RkGePoint(10, 20, 0);
    view->up = RkGeVector(0, 1, 0);
    view->frustumSet = {-4, 4, -3, 3, 1, 500};
    QTreeWidgetItem* item = add(0, nullptr);
    const CRkViewPointData* record = CrkBimViewPointView::RecordOf(item);
    EXPECT_TRUE(record->Org.isEqualTo(RkGePoint(10, 20, 30)));
    EXPECT_TRUE(record->Vdir.isEqualTo(RkGePoint(0, 0, 30)));
    EXPECT_EQ(record->Hext, 8);
    EXPECT_EQ(record->Vext, 6);
    EXPECT_EQ(record->Pers, 1);

    // Without a graphics view the record keeps a new record's camera.
    pane->graphicsView = [] { return nullptr; };
    EXPECT_TRUE(CrkBimViewPointView::RecordOf(add(0, nullptr))->Org.isEqualTo(RkGePoint(0, 0, 0)));
}

// A perspective viewpoint at (1, 2, 3) looking down, 20 by 10 across, its
// near and far planes at 5 and 900.
void setPerspectiveLookingDown(CRkViewPointData& record) {
    record.Pers = 1;
    record.Org.set(1, 2, 3);
    record.Vdir.set(0, 0, 2);
    record.Udir.set(0, 1, 0);
    record.Hext = 20;
    record.Vext = 10;
    record.Nd = 5;
    record.Fd = 900;
}

TEST_F(ViewPointPaneTest, SelectingAViewpointSetsTheViewsCamera) {
    QTreeWidgetItem* folder = add(1, nullptr);
    QTreeWidgetItem* item = add(0, nullptr);
    CRkViewPointData* record = CrkBimViewPointView::RecordOf(item);
    setPerspectiveLookingDown(*record);
    // A view of the record's shape.
    view->value1 = 400;
    view->value2 = 200;
    tree().setCurrentItem(folder);
    view->calls.clear();
    takeCommands();

    tree().setCurrentItem(item);
    EXPECT_EQ(view->calls, (std::vector<std::wstring>{L"setFrustum", L"setView"}));
    EXPECT_EQ(view->frustumSet, (std::array<double, 6>{-10, 10, -5, 5, 5, 900}));
    EXPECT_TRUE(view->eyePoint.isEqualTo(RkGePoint(1, 2, 3)));
    EXPECT_TRUE(view->targetPoint.isEqualTo(RkGePoint(1, 2, 2)));
    EXPECT_EQ(takeCommands(), (std::vector<std::wstring>{L"redrawall"}));

    // A folder and a viewpoint without a direction are not applied.
    view->calls.clear();
    tree().setCurrentItem(folder);
    record->Vdir.set(0, 0, 0);
    pane->ApplyItem(item);
    EXPECT_TRUE(view->calls.empty());
    EXPECT_TRUE(takeCommands().empty());
}

// In a view of another shape the projection keeps the record's extents and
// grows across or up and down to the view's shape: nothing saved is cut off
// or drawn out of shape. A view without a size takes the record's projection.
TEST_F(ViewPointPaneTest, AViewpointTakesTheShapeOfTheViewItIsAppliedIn) {
    QTreeWidgetItem* item = add(0, nullptr);
    CRkViewPointData* record = CrkBimViewPointView::RecordOf(item);
    setPerspectiveLookingDown(*record);
    struct Case {
        const char* what;
        double width, height;
        std::array<double, 6> frustum;
    };
    const Case cases[] = {
        {"twice as wide", 800, 200, {-20, 20, -5, 5, 5, 900}},
        {"square", 300, 300, {-10, 10, -10, 10, 5, 900}},
        {"the record's shape", 1000, 500, {-10, 10, -5, 5, 5, 900}},
        {"no size yet", 0, 0, {-10, 10, -5, 5, 5, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->value1 = c.width;
        view->value2 = c.height;
        view->frustumSet = {};
        pane->ApplyItem(item);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(view->frustumSet[i], c.frustum[i], 1e-9) << i;
        EXPECT_TRUE(view->eyePoint.isEqualTo(RkGePoint(1, 2, 3)));
    }
}

TEST_F(ViewPointPaneTest, EveryChangeStoresTheExchangeXml) {
    QTreeWidgetItem* item = add(0, nullptr);
    EXPECT_EQ(stored(), pane->BuildExchangeXml());
    EXPECT_NE(stored().find(L"视点"), std::wstring::npos);
    pane->OnEndLabelEdit(item, L"入口");
    EXPECT_NE(stored().find(L"入口"), std::wstring::npos);
    // An empty edit keeps the name and stores nothing new.
    WriteXrecordText(L"marker", kViewerDictionary, kViewpointXrecord);
    pane->OnEndLabelEdit(item, L"");
    EXPECT_EQ(item->text(0).toStdWString(), L"入口");
    EXPECT_EQ(stored(), L"marker");
    tree().setCurrentItem(item);
    prompts->queueAnswer(platform::IDYES);
    pane->OnDeleteItem();
    EXPECT_EQ(stored(), pane->BuildExchangeXml());
    EXPECT_EQ(stored().find(L"入口"), std::wstring::npos);
}

TEST_F(ViewPointPaneTest, DeletingAsksFirstAndTakesTheFolderWithItsItems) {
    QTreeWidgetItem* folder = add(1, nullptr);
    add(0, folder);
    add(0, nullptr);
    tree().setCurrentItem(folder);
    prompts->queueAnswer(platform::IDNO);
    pane->OnDeleteItem();
    EXPECT_EQ(names(), (Names{L"文件夹", L"视点"}));
    ASSERT_EQ(prompts->messageBoxes().size(), 1u);
    EXPECT_EQ(prompts->messageBoxes()[0].caption, L"删除警告");
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"您确定要删除'文件夹'吗？子项同时被删除且不可恢复。");
    EXPECT_EQ(prompts->messageBoxes()[0].flags, platform::MB_YESNO | platform::MB_ICONWARNING);

    prompts->queueAnswer(platform::IDYES);
    pane->OnDeleteItem();
    EXPECT_EQ(names(), (Names{L"视点"}));
    tree().setCurrentItem(top(0));
    pane->OnDeleteItem();
    EXPECT_EQ(prompts->messageBoxes().back().text, L"您确定要删除'视点'吗？");
}

TEST_F(ViewPointPaneTest, FoldersNestTheirItemsAndTheXmlReadsBackToTheSameTree) {
    QTreeWidgetItem* folder = add(1, nullptr);
    pane->OnEndLabelEdit(folder, L"F");
    pane->OnEndLabelEdit(add(0, folder), L"A");
    QTreeWidgetItem* b = add(0, nullptr);
    pane->OnEndLabelEdit(b, L"B");
    CrkBimViewPointView::RecordOf(b)->Org.set(7, 8, 9);

    const std::wstring xml = pane->BuildExchangeXml();
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadXml(xml));
    const std::vector<platform::XmlElement> views = document.selectSingleNode(L"/exchange/viewpoints").childElements();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].attributeText(L"name"), L"F");
    EXPECT_EQ(views[1].attributeText(L"name"), L"B");
    const std::vector<platform::XmlElement> folderChildren = views[0].childElements();
    ASSERT_EQ(folderChildren.size(), 24u);
    EXPECT_EQ(folderChildren[23].name(), L"view");
    EXPECT_EQ(folderChildren[23].attributeText(L"name"), L"A");

    std::vector<std::wstring> before;
    for (QTreeWidgetItem* item : {top(0), top(0)->child(0), top(1)}) before.push_back(CrkBimViewPointView::RecordOf(item)->ToXml());
    pane->LoadFromXml(xml);
    ASSERT_EQ(names(), (Names{L"F", L"B"}));
    ASSERT_EQ(names(top(0)), (Names{L"A"}));
    EXPECT_FALSE(top(0)->isExpanded());
    std::vector<std::wstring> after;
    for (QTreeWidgetItem* item : {top(0), top(0)->child(0), top(1)}) after.push_back(CrkBimViewPointView::RecordOf(item)->ToXml());
    EXPECT_EQ(after, before);
    EXPECT_EQ(pane->BuildExchangeXml(), xml);
}

TEST_F(ViewPointPaneTest, TextsThatDoNotParseLeaveTheTreeEmpty) {
    add(0, nullptr);
    for (const wchar_t* text : {L"", L"<exchange><viewpoints>", L"<other/>"}) {
        pane->LoadFromXml(text);
        EXPECT_EQ(tree().topLevelItemCount(), 0) << text;
    }
    EXPECT_EQ(pane->BuildExchangeXml().find(L"<view "), std::wstring::npos);

    // Nesting deeper than any tree a user builds is cut, not followed to the end.
    std::wstring deep = L"<exchange><viewpoints>";
    for (int i = 0; i < 600; ++i) deep += L"<view id=\"f" + std::to_wstring(i) + L"\" name=\"f\" type=\"1\">";
    for (int i = 0; i < 600; ++i) deep += L"</view>";
    deep += L"</viewpoints></exchange>";
    pane->LoadFromXml(deep);
    int levels = 0;
    for (QTreeWidgetItem* item = top(0); item; item = item->childCount() ? item->child(0) : nullptr) ++levels;
    EXPECT_GT(levels, 100);
    EXPECT_LT(levels, 600);
}

TEST_F(ViewPointPaneTest, TheMenuOffersDeleteOnlyWithACaretItem) {
    auto commands = [](const platform::ui::ShownMenu& menu) {
        std::vector<int> ids;
        for (const auto& item : menu.items) ids.push_back(item.separator ? -1 : item.commandId);
        return ids;
    };
    pane->resize(300, 300);
    pane->show();
    const QPoint below = tree().viewport()->mapToGlobal(QPoint(5, tree().viewport()->height() - 5));
    pane->ShowContextMenu(below, true);
    QTreeWidgetItem* item = add(0, nullptr);
    tree().setCurrentItem(item);
    item->setSelected(true);
    pane->ShowContextMenu(below, true);
    ASSERT_EQ(menus->shown().size(), 2u);
    EXPECT_EQ(commands(menus->shown()[0]), (std::vector<int>{ID_VIEWPOINT_ADD, ID_VIEWPOINT_ADD_FOLDER}));
    EXPECT_EQ(commands(menus->shown()[1]),
              (std::vector<int>{ID_VIEWPOINT_ADD, ID_VIEWPOINT_ADD_FOLDER, -1, ID_VIEWPOINT_DELETE}));
    // A click below the items takes the highlight off but keeps the caret.
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(tree().currentItem(), item);

    // A picked command runs.
    menus->queuePick(ID_VIEWPOINT_ADD_FOLDER);
    pane->ShowContextMenu(below, true);
    EXPECT_EQ(names(), (Names{L"视点", L"文件夹"}));
}

TEST_F(ViewPointPaneTest, ANewItemsLabelIsEditedInPlace) {
    pane->resize(300, 300);
    pane->show();
    struct Case {
        const wchar_t* typed;
        const wchar_t* name;
    };
    for (const Case& c : {Case{L"大门", L"大门"}, Case{L"", L"视点"}}) {
        QTreeWidgetItem* item = add(0, nullptr);
        auto* editor = tree().viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromWCharArray(c.typed));
        // What Enter in the editor does.
        emit tree().itemDelegate()->commitData(editor);
        emit tree().itemDelegate()->closeEditor(editor);
        EXPECT_EQ(item->text(0).toStdWString(), c.name);
        EXPECT_EQ(CrkBimViewPointView::RecordOf(item)->GetName(), c.name);
    }
    EXPECT_NE(stored().find(L"大门"), std::wstring::npos);
}

// An item made earlier is renamed as a tree with label editing lets one:
// a click on the label of the item that is selected already starts its edit.
TEST_F(ViewPointPaneTest, AClickOnTheSelectedItemsLabelRenamesItInPlace) {
    QTreeWidgetItem* first = add(0, nullptr);
    QTreeWidgetItem* second = add(0, first);
    pane->resize(300, 300);
    pane->show();
    QWidget* rows = tree().viewport();
    auto onLabel = [this](QTreeWidgetItem* item) { return tree().visualItemRect(item).topLeft() + QPoint(30, 5); };
    auto openEditor = [rows] {
        for (QLineEdit* editor : rows->findChildren<QLineEdit*>())
            if (editor->isVisible()) return editor;
        return static_cast<QLineEdit*>(nullptr);
    };
    // A click that selects an item edits nothing.
    ASSERT_FALSE(second->isSelected());
    QTest::mouseClick(rows, Qt::LeftButton, {}, onLabel(second));
    QTest::qWait(2 * QApplication::doubleClickInterval());
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_EQ(tree().currentItem(), second);

    QTest::mouseClick(rows, Qt::LeftButton, {}, onLabel(second));
    // The edit starts once the click is known not to begin a double click.
    for (int waited = 0; !openEditor() && waited < 5000; waited += 50) QTest::qWait(50);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("入口"));
    // What Enter in the editor does.
    emit tree().itemDelegate()->commitData(editor);
    emit tree().itemDelegate()->closeEditor(editor);
    EXPECT_EQ(names(), (Names{L"视点", L"入口"}));
    EXPECT_EQ(CrkBimViewPointView::RecordOf(second)->GetName(), L"入口");
    EXPECT_EQ(CrkBimViewPointView::RecordOf(first)->GetName(), L"视点");
    EXPECT_NE(stored().find(L"入口"), std::wstring::npos);
}

TEST_F(ViewPointPaneTest, SetsOfOtherSendersAreAnsweredWithOne) {
    HvDbObjectIdArray ids;
    EXPECT_EQ(pane->NotifyEntitySet(&ids, ES_SELECT, 1, pane.get()), 0);
    EXPECT_EQ(pane->NotifyEntitySet(&ids, ES_SELECT, 1, nullptr), 1);
}

}  // namespace

namespace {

// Every item of the tree, depth first.
void collectItems(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& items) {
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i) collectItems(item->child(i), items);
}

bool finiteFrustum(const std::array<double, 6>& frustum) {
    return std::all_of(frustum.begin(), frustum.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// The stored viewpoints as the pane writes them, cut short, with characters
// replaced at seeded places, and with a digit turned into an exponent mark: the pane lists what still reads, changes nothing
// stored, and selecting any item sets only finite cameras on the view.
TEST_F(ViewPointPaneTest, DamagedStoredViewpointsSetOnlyFiniteCameras) {
    // Cameras whose values are written with many digits, as captured ones are:
    // a digit flipped to "e" there gives a number too large for a double.
    const auto capturedLike = [](CRkViewPointData& record, int pers) {
        setPerspectiveLookingDown(record);
        record.Pers = pers;
        record.Org.set(1.0 / 3, 2.0 / 3, 100.0 / 3);
        record.Vdir.set(1.0 / 7, 1.0 / 9, 100.0 / 7);
        record.Hext = 200.0 / 3;
        record.Vext = 100.0 / 3;
        record.Nd = 10.0 / 3;
        record.Fd = 10000.0 / 3;
    };
    capturedLike(*CrkBimViewPointView::RecordOf(add(0, nullptr)), 1);
    QTreeWidgetItem* folder = add(1, nullptr);
    capturedLike(*CrkBimViewPointView::RecordOf(add(0, folder)), 1);
    capturedLike(*CrkBimViewPointView::RecordOf(add(0, nullptr)), 0);
    const std::wstring written = pane->BuildExchangeXml();
    pane->StoreViewpoints();
    const std::wstring kept = stored();

    std::vector<std::wstring> copies;
    for (size_t cut = 1; cut < written.size(); cut += written.size() / 40) copies.push_back(written.substr(0, cut));
    std::mt19937 random(fuzzSeed(22));
    const int rounds = fuzzRounds(300);
    const wchar_t replacements[] = {L'<', L'>', L'"', L'&', L'/', L'-', L'e', L'9', L'.', L' ', L'x', 0xFFFD};
    for (int n = 0; n < rounds; ++n) {
        std::wstring copy = written;
        for (int flips = 1 + int(random() % 3); flips > 0; --flips)
            copy[random() % copy.size()] = replacements[random() % std::size(replacements)];
        copies.push_back(copy);
    }
    // A digit turned into an exponent mark: a number too large for a double.
    std::vector<size_t> digits;
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] >= L'1' && written[i] <= L'9' && i > 0 && written[i - 1] >= L'0' && written[i - 1] <= L'9')
            digits.push_back(i);
    for (int n = 0; n < rounds * 2 / 3; ++n) {
        std::wstring copy = written;
        copy[digits[random() % digits.size()]] = L'e';
        copies.push_back(copy);
    }
    int read = 0;
    for (const std::wstring& copy : copies) {
        pane->LoadFromXml(copy);
        std::vector<QTreeWidgetItem*> items;
        for (int i = 0; i < tree().topLevelItemCount(); ++i) collectItems(top(i), items);
        read += !items.empty();
        for (QTreeWidgetItem* item : items) {
            view->calls.clear();
            view->frustumSet = {1, 1, 1, 1, 1, 1};
            tree().setCurrentItem(item);
            if (view->calls.empty()) continue;
            ASSERT_TRUE(finiteFrustum(view->frustumSet)) << platform::wideToUtf8(copy);
            ASSERT_TRUE(std::isfinite(view->eyePoint.x) && std::isfinite(view->eyePoint.y) &&
                        std::isfinite(view->eyePoint.z) && std::isfinite(view->targetPoint.z))
                << platform::wideToUtf8(copy);
        }
    }
    EXPECT_GT(read, 0) << "no damaged copy kept a viewpoint: the damage is too coarse to test anything";
    EXPECT_EQ(stored(), kept) << "reading the copies wrote over the stored viewpoints";
}
