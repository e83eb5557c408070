// The ribbon made from description texts.
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

constexpr const char kTestRibbon[] = R"ribbon(# a test ribbon
application "文件"
button 57600 "新建(&N)"
separator
menu 0 "样式" tab
item 215 "蓝色"
category "常用"
panel "工程"
button 57601 "打开" image=3 large=4 largeonly
split 33109 "视图" data=32803
item 32803 "俯视"
separator
item 32813 "仰视"
slider 32800 "透明度" min=0 max=90
category "编辑"
panel "属性"
color 32799 "颜色"
checkbox 33162 "显示框线"
slider 32800 "透明度"
category "漫游" context=33008
panel "漫游录制"
button 33168 "开始"
)ribbon";

class RibbonBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ensureApplication());
        ribbon = std::make_unique<RibbonBar>();
        std::string error;
        ASSERT_TRUE(ribbon->loadDescription(kTestRibbon, &error)) << error;
        ribbon->setCommandHandler([this](int id) { commands.push_back(id); });
        ribbon->setCategoryChangedHandler([this] { ++categoryChanges; });
    }
    std::unique_ptr<RibbonBar> ribbon;
    std::vector<int> commands;
    int categoryChanges = 0;
};

TEST_F(RibbonBarTest, ADescriptionGivesCategoriesPanelsAndElements) {
    ASSERT_EQ(ribbon->categoryCount(), 4);  // the application category and three of the text
    EXPECT_EQ(ribbon->category(1)->title(), L"常用");
    EXPECT_EQ(ribbon->category(3)->contextId(), 33008);
    EXPECT_FALSE(ribbon->category(3)->isVisible());
    EXPECT_EQ(ribbon->activeCategory(), ribbon->category(1));
    // Elements of one id in every category, list items included, in text order.
    std::vector<RibbonElement*> sliders = ribbon->findElementsById(32800);
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_EQ(sliders[0]->category, ribbon->category(1));
    EXPECT_EQ(sliders[0]->rangeMax, 90);
    EXPECT_EQ(sliders[1]->category, ribbon->category(2));
    std::vector<RibbonElement*> item = ribbon->findElementsById(32813);
    ASSERT_EQ(item.size(), 1u);
    EXPECT_EQ(item[0]->parent->id, 33109);
    EXPECT_EQ(item[0]->category, ribbon->category(1));
    RibbonElement* open = ribbon->findElementsById(57601).front();
    EXPECT_TRUE(open->largeOnly);
    EXPECT_EQ(open->largeImage, 4);
    EXPECT_EQ(ribbon->findElementsById(33109).front()->data, 32803);
    // The application menu and the buttons beside the tabs belong to category 0.
    EXPECT_EQ(ribbon->findElementsById(57600).front()->category, ribbon->category(0));
    EXPECT_EQ(ribbon->findElementsById(215).front()->category, ribbon->category(0));
}

TEST_F(RibbonBarTest, ElementsRunTheirCommandsAndShowTheirFields) {
    auto* button = qobject_cast<QToolButton*>(ribbon->findElementsById(57601).front()->widget);
    ASSERT_NE(button, nullptr);
    button->click();
    RibbonElement* slider = ribbon->findElementsById(32800).front();
    static_cast<QSlider*>(slider->widget)->setValue(40);
    EXPECT_EQ(slider->position, 40);
    EXPECT_EQ(commands, (std::vector<int>{57601, 32800}));
    // A changed field shows after recalcLayout, without running the command.
    slider->position = 200;
    ribbon->findElementsById(57601).front()->text = L"打开文件";
    ribbon->recalcLayout();
    EXPECT_EQ(slider->position, 90);  // held to the slider's range
    EXPECT_EQ(button->text(), QStringLiteral("打开文件"));
    EXPECT_EQ(commands.size(), 2u);
}

// A ticked button shows held down; a click leaves the tick to what the
// command's update gives, never to the click itself.
TEST_F(RibbonBarTest, ATickedButtonShowsHeldDownAndAClickLeavesItsTickToTheCommand) {
    RibbonElement* open = ribbon->findElementsById(57601).front();
    auto* button = qobject_cast<QToolButton*>(open->widget);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked());
    open->checked = true;
    ribbon->recalcLayout();
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());
    // A command that leaves its tick as it was: still held down.
    button->click();
    EXPECT_EQ(commands, std::vector<int>{57601});
    EXPECT_TRUE(button->isChecked());
    // A command that clears its tick: the button comes up, and a click on it
    // then does not hold it down.
    ribbon->setCommandHandler([&](int id) {
        commands.push_back(id);
        open->checked = false;
    });
    button->click();
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(commands, (std::vector<int>{57601, 57601, 57601}));
}

TEST_F(RibbonBarTest, ContextCategoriesShowAndHideAndTheActiveOneFollows) {
    EXPECT_FALSE(ribbon->setActiveCategory(ribbon->category(3)));  // hidden
    EXPECT_FALSE(ribbon->setActiveCategory(ribbon->category(0)));  // the application category
    ribbon->showContext(33008, true);
    EXPECT_TRUE(ribbon->category(3)->isVisible());
    EXPECT_TRUE(ribbon->setActiveCategory(ribbon->category(3)));
    EXPECT_EQ(categoryChanges, 1);
    ribbon->hideAllContexts();
    EXPECT_FALSE(ribbon->category(3)->isVisible());
    // The active category went with its context: the first one is active again.
    EXPECT_EQ(ribbon->activeCategory(), ribbon->category(1));
    EXPECT_EQ(categoryChanges, 2);
}

TEST_F(RibbonBarTest, ATextThatIsNoDescriptionAddsNothing) {
    const std::pair<const char*, const char*> bad[] = {
        {"category \"a\"\nbutton 1 \"b\"", "an element outside a panel"},
        {"category \"a\"\npanel \"p\"\nitem 3 \"x\"", "an item outside a split or menu button"},
        {"category \"a\"\npanel \"p\"\nbutton \"no id\"", "an element needs one id"},
        {"category \"a\"\npanel \"p\"\nknob 4 \"k\"", "unknown element knob"},
        {"category \"a\" context=x", "bad option context"},
        {"panel \"p", "unterminated text"},
    };
    for (const auto& [text, why] : bad) {
        std::string error;
        EXPECT_FALSE(ribbon->loadDescription(text, &error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_EQ(ribbon->categoryCount(), 4) << text;
    }
}

}  // namespace

TEST_F(RibbonBarTest, RecentFilesFollowTheCommandsOfTheApplicationMenu) {
    ribbon->setRecentFiles(L"最近使用的文档", {L"/data/a&b.hvp", L"D:\\工程\\c.hvp"}, 57616);
    QList<QAction*> actions = ribbon->applicationMenu()->actions();
    ASSERT_EQ(actions.size(), 5);  // 新建, the separator, the section and the two files
    EXPECT_EQ(actions[0]->text(), QStringLiteral("新建(&N)"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("最近使用的文档"));
    // The number is the access key; an ampersand of a name stays text.
    EXPECT_EQ(actions[3]->text(), QStringLiteral("&1 a&&b.hvp"));
    EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("/data/a&b.hvp"));
    EXPECT_EQ(actions[4]->text(), QStringLiteral("&2 c.hvp"));
    actions[4]->trigger();
    EXPECT_EQ(commands, std::vector<int>{57617});
    // An empty list keeps the section; the files go.
    ribbon->setRecentFiles(L"最近使用的文档", {}, 57616);
    EXPECT_EQ(ribbon->applicationMenu()->actions().size(), 3);
}

TEST_F(RibbonBarTest, ARadioItemShowsTheMarkAndATickedItemItsTick) {
    RibbonElement* blue = ribbon->findElementsById(215).front();
    blue->radio = true;
    blue->checked = true;
    RibbonElement* down = ribbon->findElementsById(32813).front();
    down->checked = true;
    ribbon->recalcLayout();
    auto actionOf = [](RibbonElement* element) {
        auto* button = static_cast<QToolButton*>(element->parent->widget);
        for (QAction* action : button->menu()->actions())
            if (action->text() == QString::fromStdWString(element->text)) return action;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(actionOf(blue), nullptr);
    EXPECT_TRUE(actionOf(blue)->isChecked());
    ASSERT_NE(actionOf(blue)->actionGroup(), nullptr);
    EXPECT_TRUE(actionOf(blue)->actionGroup()->isExclusive());
    EXPECT_TRUE(actionOf(down)->isChecked());
    EXPECT_EQ(actionOf(down)->actionGroup(), nullptr);
    EXPECT_FALSE(actionOf(ribbon->findElementsById(32803).front())->isCheckable());
}
