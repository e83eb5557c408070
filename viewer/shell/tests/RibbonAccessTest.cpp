// Reading and changing ribbon elements by id, and the category tags.
#include "viewer/shell/RibbonAccess.h"

#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <memory>

using platform::ui::RibbonBar;
using platform::ui::RibbonElement;

namespace {

// Category 0 is the application category, so the four described here are category(1) to
// category(4) in the tests. Ids 33109 and 32803 stand in both 常用 and 编辑 with different images,
// which lets a test tell which category a value was read from.
constexpr const char kAccessRibbon[] = R"ribbon(
category "常用"
panel "导航"
split 33109 "视图" image=7
item 32803 "俯视" image=11
button 32813 "仰视" image=12 large=40 largeonly
color 32799 "颜色"
panel "属性"
slider 32800 "透明度" max=90
category "编辑"
panel "属性"
split 33109 "视图" image=7 large=30 largeonly
item 32803 "俯视" image=21 large=41 largeonly
slider 32854 "反射"
checkbox 33162 "显示框线"
category "地质专题"
panel "p"
button 33009 "数据"
category "漫游" context=33008
panel "p"
button 33168 "开始"
)ribbon";

class RibbonAccessTest : public ::testing::Test {
protected:
    // The application has to exist before the ribbon is built. Each test gets a newly loaded
    // ribbon, so data, positions and the active category set in one test do not reach the next.
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        ribbon = std::make_unique<RibbonBar>();
        ASSERT_TRUE(ribbon->loadDescription(kAccessRibbon));
    }
    // Takes the first match whatever category is active. The id must occur in the description,
    // since front() on an empty result is undefined.
    RibbonElement* first(int id) { return ribbon->findElementsById(id).front(); }
    std::unique_ptr<RibbonBar> ribbon;
};

TEST_F(RibbonAccessTest, GettersReadTheActiveCategoryOnly) {
    first(32800)->position = 45;
    first(32799)->color = 0x0000FF;
    EXPECT_EQ(GetSliderPos(ribbon.get(), 32800), 45);
    EXPECT_EQ(GetSliderPos(ribbon.get(), 32854), -1);  // only in an inactive category
    EXPECT_EQ(GetColorButtonColor(ribbon.get()), 0x0000FFu);
    EXPECT_EQ(GetButtonData(ribbon.get(), 33109), 0);
    EXPECT_EQ(GetButtonData(ribbon.get(), 4711), -1);
    EXPECT_EQ(GetButtonImageIndex(ribbon.get(), 32813), 40);  // large only: its large image
    // Naming the category reads 编辑 while 常用 is active: 32803 is large only there and gives 41,
    // where its entry in 常用 has image 11.
    EXPECT_EQ(GetButtonImageIndex(ribbon.get(), 32803, ribbon->category(2)), 41);
    // The check box is found in any category.
    EXPECT_FALSE(IsRibbonCheckBoxChecked(ribbon.get()));
    ribbon->findElementsById(33162).front()->checked = true;
    EXPECT_TRUE(IsRibbonCheckBoxChecked(ribbon.get()));
    // 地质专题 holds no slider, so 32800 reads -1 below although its position was set to 45 above.
    ribbon->setActiveCategory(ribbon->category(3));
    SetButtonData(ribbon.get(), 9);
    EXPECT_EQ(first(33009)->data, 9);
    EXPECT_EQ(GetSliderPos(ribbon.get(), 32800), -1);
    EXPECT_EQ(GetSliderPos(nullptr, 32800), -1);
}

TEST_F(RibbonAccessTest, AChoiceIsRecordedOnTheButtonInEveryCategoryWithItsOwnImage) {
    EXPECT_EQ(SetButtonChoice(ribbon.get(), 33109, L"俯视", L"俯视提示", L"从上方看", 32803), -1);
    std::vector<RibbonElement*> buttons = ribbon->findElementsById(33109);
    // Must hold before buttons[0] and buttons[1] are indexed below.
    ASSERT_EQ(buttons.size(), 2u);
    for (RibbonElement* button : buttons) {
        EXPECT_EQ(button->data, 32803);
        EXPECT_EQ(button->text, L"俯视");
        EXPECT_EQ(button->toolTip, L"俯视提示");
        EXPECT_EQ(button->description, L"从上方看");
    }
    // The image of the chosen command's button in the element's own category.
    EXPECT_EQ(buttons[0]->smallImage, 11);
    // 32803 is large only in 编辑, so its 41 is looked for in the large image, while 常用 gives the
    // small image 11.
    EXPECT_EQ(buttons[1]->largeImage, 41);
    EXPECT_EQ(GetButtonData(ribbon.get(), 33109), 32803);
}

TEST_F(RibbonAccessTest, CategoriesAreTaggedByTitleAndTheSecondBecomesActive) {
    // Starts away from category(1), so that finding it active at the end shows that the tagging
    // switched to it.
    ribbon->setActiveCategory(ribbon->category(3));
    RibbonBar* viewRibbon = nullptr;
    TagRibbonCategories(viewRibbon, ribbon.get());
    EXPECT_EQ(viewRibbon, ribbon.get());
    EXPECT_EQ(ribbon->category(1)->data(), 0);
    EXPECT_EQ(ribbon->category(2)->data(), kRibbonTagEdit);
    EXPECT_EQ(ribbon->category(3)->data(), kRibbonTagGeology);
    // The hidden roaming category is tagged too.
    EXPECT_FALSE(ribbon->category(4)->isVisible());
    EXPECT_EQ(ribbon->category(4)->data(), kRibbonTagRoam);
    EXPECT_EQ(ribbon->activeCategory(), ribbon->category(1));

    // A ribbon with only the application category: nothing happens.
    RibbonBar bare;
    RibbonBar* bareRibbon = nullptr;
    TagRibbonCategories(bareRibbon, &bare);
    EXPECT_EQ(bareRibbon, &bare);
    EXPECT_EQ(bare.activeCategory(), nullptr);
}

}  // namespace
