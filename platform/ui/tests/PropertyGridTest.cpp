/*
 * Checks a property grid whose rows stand in groups and are shown through a QTreeWidget. The
 * fixture builds two groups, hands their ownership to the grid and keeps plain pointers to the
 * rows, which hold only as long as the rows exist. Edits arrive through commitEdit or the in-place
 * editor, and clicks through clickButton or the mouse; the change handler collects the resulting
 * notices in changes. Values set by the program raise no notice. The colour test adds menu and
 * dialog responders, because the row's button opens a menu that can lead on to a colour dialog.
 */
#include "platform/ui/PropertyGrid.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/UiApplication.h"

#include <QColorDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform::ui;

namespace {

// A custom item as the viewer's picture items are: it paints its value
// itself (a solid colour) and counts its button clicks, notifying each one.
class SwatchProperty : public PropertyGridProperty {
public:
    SwatchProperty() : PropertyGridProperty(QStringLiteral("贴图"), QStringLiteral("a.jpg"), {}, 0, true) {}

    // True tells the grid that the value has been painted; false leaves it to the usual text
    // drawing. m_paint lets a test switch between the two.
    bool onDrawValue(QPainter& painter, const QRect& rect) const override {
        if (!m_paint) return false;
        painter.fillRect(rect, Qt::green);
        return true;
    }
    // Notifies on every click although the value stays "a.jpg", so a click by itself reaches the
    // change handler.
    void onClickButton(const QPoint& point) override {
        ++m_clicks;
        m_lastPoint = point;
        notifyChanged();
    }

    bool m_paint = true;
    int m_clicks = 0;
    // In the grid's coordinates: clickButton passes the centre of the row's buttonRect.
    QPoint m_lastPoint;
};

// The members are public because a test below forms pointers such as &PropertyGridTest::name. C++
// refuses that to a derived test class when the member is protected.
class PropertyGridTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(applicationReady);
        grid.resize(400, 300);
        grid.setNameColumnWidth(130);
        // Stores addresses alone, so an entry may be followed only while its row still exists.
        grid.setChangeHandler([this](PropertyGridProperty& p) { changes.push_back(&p); });
        auto node = std::make_unique<PropertyGridProperty>(QStringLiteral("节点属性"));
        // addSubItem takes ownership and returns a plain pointer to the stored row, which the
        // tests go on using.
        name = node->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("名称"), QStringLiteral("墙"),
                                                                       QStringLiteral("节点名称")));
        auto type = std::make_unique<PropertyGridProperty>(QStringLiteral("类型属性"));
        id = type->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("ID"), QStringLiteral("A-1"),
                                                                     QStringLiteral("节点ID"), 102));
        id->allowEdit(false);
        // The type of the first value decides how typed text is read later: 3 makes an int row and
        // 1.5 a double row.
        count = type->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("数量"), 3));
        scale = type->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("比例"), 1.5));
        auto ownSwatch = std::make_unique<SwatchProperty>();
        // Taken before the move, since addSubItem returns the base type and the tests need the
        // swatch's own members.
        swatch = ownSwatch.get();
        type->addSubItem(std::move(ownSwatch));
        grid.addProperty(std::move(node));
        grid.addProperty(std::move(type));
        grid.show();
        // Lets the event loop run once, so the grid is shown and laid out before a test asks for
        // rectangles or editors.
        QTest::qWait(1);
    }

    // Renders the whole grid into an image of its own size, so a point from valueRect can be used
    // unchanged and nothing is read from the screen.
    QColor pixelAt(const QPoint& point) {
        QImage image(grid.size(), QImage::Format_ARGB32);
        grid.render(&image);
        return image.pixelColor(point);
    }

    // A member initialiser and not a step in SetUp, because grid below is a widget and is built
    // with the fixture, before SetUp runs.
    bool applicationReady = ensureApplication();  // before any widget
    PropertyGrid grid;
    std::vector<PropertyGridProperty*> changes;
    PropertyGridProperty* name = nullptr;
    PropertyGridProperty* id = nullptr;
    PropertyGridProperty* count = nullptr;
    PropertyGridProperty* scale = nullptr;
    SwatchProperty* swatch = nullptr;
};

}  // namespace

TEST_F(PropertyGridTest, RowsKeepTheirGroupsOrderAndDataNumbers) {
    ASSERT_EQ(grid.propertyCount(), 2);
    EXPECT_TRUE(grid.property(0)->isGroup());
    EXPECT_EQ(grid.property(1)->subItemCount(), 4);
    EXPECT_EQ(grid.property(1)->subItem(0), id);
    EXPECT_EQ(id->parent(), grid.property(1));
    // Both searches look inside the groups. An unknown data number, or an index past the last
    // group, gives null.
    EXPECT_EQ(grid.findItemByData(102), id);
    EXPECT_EQ(grid.findItemByName(QStringLiteral("比例")), scale);
    EXPECT_EQ(grid.findItemByData(7), nullptr);
    EXPECT_EQ(grid.property(2), nullptr);

    QTreeWidget* tree = grid.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("ID"));
    // Leads from a tree item back to its property, the reverse of the lookups above.
    EXPECT_EQ(propertyOfRow(tree->topLevelItem(1)->child(0)), id);
    EXPECT_EQ(grid.nameColumnWidth(), 130);

    // A sub-item added to a shown group appears at once.
    auto* later = grid.property(0)->addSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("编号"), QString()));
    EXPECT_EQ(later->grid(), &grid);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
}

TEST_F(PropertyGridTest, AnEditNotifiesTheOwnerOnlyWhenTheValueChanges) {
    struct Case {
        const char* what;
        // A pointer to a fixture member, so the table names the row and the loop resolves it on
        // the running test object.
        PropertyGridProperty* PropertyGridTest::*row;
        QString text;
        QVariant expected;
        bool notified;
    };
    // The order matters, because each case starts from the value the one before it left. "same
    // text" is no change only because 柱 was just stored, and "twelve" must leave the 12 read from
    // " 12 " in place.
    const std::vector<Case> cases = {
        {"new text", &PropertyGridTest::name, QStringLiteral("柱"), QStringLiteral("柱"), true},
        {"same text", &PropertyGridTest::name, QStringLiteral("柱"), QStringLiteral("柱"), false},
        {"int read", &PropertyGridTest::count, QStringLiteral(" 12 "), 12, true},
        {"int refuses text", &PropertyGridTest::count, QStringLiteral("twelve"), 12, false},
        {"double in C form", &PropertyGridTest::scale, QStringLiteral("2.25"), 2.25, true},
        {"double refuses a comma", &PropertyGridTest::scale, QStringLiteral("2,5"), 2.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyGridProperty* row = this->*c.row;
        changes.clear();
        // True even when the text is refused or changes nothing; false is kept for rows that take
        // no edit at all.
        EXPECT_TRUE(grid.commitEdit(*row, c.text));
        EXPECT_EQ(row->value(), c.expected);
        // QVariant compares numbers across types, so the type is checked separately to show that
        // an int row still holds an int.
        EXPECT_EQ(row->value().typeId(), c.expected.typeId());
        EXPECT_EQ(changes.size(), c.notified ? 1u : 0u);
    }
    EXPECT_EQ(scale->formatValue(), QStringLiteral("2.25"));
}

TEST_F(PropertyGridTest, LockedDisabledAndGroupRowsTakeNoEditOrClick) {
    // id was locked with allowEdit(false) in SetUp, so the edit is refused and the old value
    // stays.
    EXPECT_FALSE(grid.commitEdit(*id, QStringLiteral("B-2")));
    EXPECT_EQ(id->value(), QStringLiteral("A-1"));
    EXPECT_FALSE(grid.commitEdit(*grid.property(0), QStringLiteral("x")));
    EXPECT_FALSE(grid.clickButton(*name)) << "no button";

    // A disabled row refuses both the click and the edit, and onClickButton is not reached, so
    // m_clicks stays 0.
    swatch->enable(false);
    EXPECT_FALSE(grid.clickButton(*swatch));
    EXPECT_FALSE(grid.commitEdit(*swatch, QStringLiteral("b.jpg")));
    EXPECT_EQ(swatch->m_clicks, 0);
    EXPECT_TRUE(changes.empty());

    // The program's own setValue changes the value without a notice.
    name->setValue(QStringLiteral("板"));
    EXPECT_EQ(name->value(), QStringLiteral("板"));
    EXPECT_TRUE(changes.empty());
}

TEST_F(PropertyGridTest, TheInPlaceEditorCommitsThroughTheRow) {
    QTreeWidget* tree = grid.tree();
    QTreeWidgetItem* row = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(row, 1);
    // Column 1 holds the value; column 0 is the name.
    tree->editItem(row, 1);
    // indexWidget returns the editor the view has open on that cell, or null when there is none.
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->indexFromItem(row, 1)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("墙"));
    editor->setText(QStringLiteral("梁"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(1);  // the view commits an edit ended with Enter from its event loop
    EXPECT_EQ(name->value(), QStringLiteral("梁"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], name);

    // endEdit drops the typed text.
    tree->editItem(row, 1);
    // The first editor ended with its commit, so the pointer is fetched again for the newly opened
    // one.
    editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->indexFromItem(row, 1)));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("dropped"));
    name->endEdit();
    QTest::qWait(1);
    EXPECT_EQ(name->value(), QStringLiteral("梁"));
    // Still the one notice from the first edit; the dropped text raised none.
    EXPECT_EQ(changes.size(), 1u);

    // No editor for a locked row.
    QTreeWidgetItem* idRow = tree->topLevelItem(1)->child(0);
    tree->editItem(idRow, 1);
    EXPECT_EQ(tree->indexWidget(tree->indexFromItem(idRow, 1)), nullptr);
}

TEST_F(PropertyGridTest, ACustomItemDrawsItsValueAndTakesItsButton) {
    const QRect value = grid.valueRect(*swatch);
    const QRect button = grid.buttonRect(*swatch);
    ASSERT_FALSE(value.isEmpty());
    ASSERT_FALSE(button.isEmpty());
    // The value area ends left of the button, so the item's own painting does not run under it.
    EXPECT_LT(value.right(), button.left());
    EXPECT_EQ(pixelAt(value.center()), QColor(Qt::green));
    swatch->m_paint = false;
    swatch->redraw();
    EXPECT_NE(pixelAt(value.center()), QColor(Qt::green)) << "the usual text drawing";

    // A click on the drawn button reaches the item.
    QWidget* viewport = grid.tree()->viewport();
    // buttonRect is in grid coordinates while the mouse event goes to the tree's viewport, so the
    // point is converted first.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(&grid, button.center()));
    EXPECT_EQ(swatch->m_clicks, 1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], swatch);
    EXPECT_TRUE(grid.clickButton(*swatch));
    // The mouse click and the direct call take the same path to onClickButton: one click each, two
    // in all.
    EXPECT_EQ(swatch->m_clicks, 2);
    EXPECT_EQ(swatch->m_lastPoint, button.center());
    EXPECT_EQ(grid.currentProperty(), swatch);
}

TEST_F(PropertyGridTest, TheOwnerMayEmptyTheGridWhileItHearsOfAChange) {
    grid.setChangeHandler([this](PropertyGridProperty& p) {
        changes.push_back(&p);
        // Empties the grid from inside its own notice. The row p refers to must outlast this call,
        // because its name is read on the next line.
        grid.removeAll();
        EXPECT_EQ(p.name(), QStringLiteral("贴图")) << "the row lives until the notice returns";
    });
    EXPECT_TRUE(grid.clickButton(*swatch));
    // Only the number is checked, as the stored pointer now belongs to a row that has been
    // removed.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(grid.propertyCount(), 0);
    EXPECT_EQ(grid.tree()->topLevelItemCount(), 0);
}

TEST_F(PropertyGridTest, ASingleRowCanBeDeleted) {
    EXPECT_TRUE(grid.deleteProperty(count));
    ASSERT_EQ(grid.property(1)->subItemCount(), 3);
    // With the row at index 1 gone, scale moves up from 2 to 1; the tree drops its item in step.
    EXPECT_EQ(grid.property(1)->subItem(1), scale);
    EXPECT_EQ(grid.tree()->topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(grid.findItemByName(QStringLiteral("数量")), nullptr);
    // A group goes with its items; rows of no grid, or gone, are refused.
    EXPECT_TRUE(grid.deleteProperty(grid.property(0)));
    EXPECT_EQ(grid.propertyCount(), 1);
    EXPECT_EQ(grid.tree()->topLevelItemCount(), 1);
    // Lives on the stack and was never added to a grid, so the grid has to refuse it and not
    // delete it.
    PropertyGridProperty loose(QStringLiteral("x"), 1);
    EXPECT_FALSE(grid.deleteProperty(&loose));
    EXPECT_FALSE(grid.deleteProperty(nullptr));
    // The row a notice is about lives until the notice returns.
    grid.setChangeHandler([this](PropertyGridProperty& p) {
        EXPECT_TRUE(grid.deleteProperty(&p));
        EXPECT_EQ(p.name(), QStringLiteral("贴图"));
    });
    EXPECT_TRUE(grid.clickButton(*swatch));
    // The first group was deleted above, so index 0 is now the former second one. Of its four rows
    // count and swatch are gone, which leaves id and scale.
    EXPECT_EQ(grid.property(0)->subItemCount(), 2);
}

TEST_F(PropertyGridTest, TheColourItemOffersTheAutomaticAndTheFullColourChoice) {
    // addSubItem returns the base type; the cast holds because the row was created as a colour
    // property in this same statement.
    auto* color = static_cast<PropertyGridColorProperty*>(grid.property(1)->addSubItem(
        std::make_unique<PropertyGridColorProperty>(QStringLiteral("颜色"), 0x0000FFu, QStringLiteral("材质的颜色"))));
    color->enableOtherButton(QStringLiteral("其他..."));
    color->enableAutomaticButton(QStringLiteral("默认"), 0xF0F0F0u);
    // Red sits in the low byte of the colour number, so 0x0000FF reads as 255,0,0.
    EXPECT_EQ(color->formatValue(), QStringLiteral("255,0,0"));
    EXPECT_FALSE(grid.commitEdit(*color, QStringLiteral("1,2,3"))) << "the colour is picked, not typed";

    auto menus = std::make_shared<PopupMenuResponder>();
    // Both responders are needed: the row's button opens a menu first, and the "other" command
    // then opens a dialog.
    ScopedPopupMenuResponder scopedMenus(menus);
    auto dialogs = std::make_shared<ModalResponder>();
    ScopedModalResponder scopedDialogs(dialogs);

    menus->queuePick(PropertyGridColorProperty::kAutomaticCommand);
    grid.clickButton(*color);
    EXPECT_EQ(color->color(), 0xF0F0F0u);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(menus->shown().size(), 1u);
    ASSERT_EQ(menus->shown()[0].items.size(), 2u);
    // The automatic entry comes first although it was enabled second, so the order of the enabling
    // calls does not set the order of the menu.
    EXPECT_EQ(menus->shown()[0].items[0].text, L"默认");
    EXPECT_EQ(menus->shown()[0].items[1].text, L"其他...");

    // The full dialog: OK with pure green stores it; Cancel changes nothing.
    menus->queuePick(PropertyGridColorProperty::kOtherCommand);
    dialogs->queueAction([](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0, 255, 0));
        dialog.accept();
    });
    grid.clickButton(*color);
    // Pure green is 0x00FF00; green is the middle byte, so it reads the same in either byte order.
    EXPECT_EQ(color->color(), 0x00FF00u);
    EXPECT_EQ(changes.size(), 2u);
    menus->queuePick(PropertyGridColorProperty::kOtherCommand);
    // The dialog is cancelled, so the colour stays green and the number of notices stays at 2.
    dialogs->queueAnswer(platform::IDCANCEL);
    grid.clickButton(*color);
    EXPECT_EQ(color->color(), 0x00FF00u);
    EXPECT_EQ(changes.size(), 2u);

    // Picking the colour it already has is no change.
    menus->queuePick(PropertyGridColorProperty::kAutomaticCommand);
    grid.clickButton(*color);
    menus->queuePick(PropertyGridColorProperty::kAutomaticCommand);
    grid.clickButton(*color);
    // The first of these picks turns green back into 0xF0F0F0 and is the third notice; the second
    // finds that colour already set and raises none.
    EXPECT_EQ(changes.size(), 3u);
    // The three bytes differ, so a mix-up of red (0x56) and blue (0x12) on the way there or back
    // would show.
    EXPECT_EQ(colorRefOf(qColorOf(0x123456u)), 0x123456u);
}

TEST_F(PropertyGridTest, TheDescriptionAreaShowsTheCurrentRow) {
    grid.setCurrentProperty(name);
    auto* label = grid.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("节点名称")));
    // Changing the description of the current row updates the label at once. The text is escaped,
    // as a bare < could be read as the start of a tag.
    name->setDescription(QStringLiteral("a<b"));
    EXPECT_TRUE(label->text().contains(QStringLiteral("a&lt;b")));
    // Removing the rows leaves no current one, so the label must be cleared; name may not be used
    // after this.
    grid.removeAll();
    EXPECT_TRUE(label->text().isEmpty());
}
