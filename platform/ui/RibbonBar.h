#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QStackedWidget;
class QTabBar;
class QToolButton;
class QHBoxLayout;
class QMenu;

namespace platform::ui {

class RibbonCategory;

// The kinds of element a ribbon holds.
enum class RibbonElementKind {
    Button,       // a command button
    SplitButton,  // a button with a list of commands; the button repeats its data's command
    MenuButton,   // a button that only opens its list
    Slider,       // a horizontal slider with a range and a position
    CheckBox,     // a check box
    ColorButton,  // a button that carries a colour (red in the low byte)
    Separator,    // a separator in a list
};

// One element of a ribbon: a command id, its texts, a data value and image
// indices, and what its kind adds (list items, range and position, check
// state, colour). Items of a split or menu button are elements too; they
// belong to their button's category. Change fields, then call the bar's
// recalcLayout() to show them.
struct PLATFORM_UI_API RibbonElement {
    RibbonElementKind kind = RibbonElementKind::Button;
    int id = 0;
    std::wstring text;
    std::wstring toolTip;
    std::wstring description;
    intptr_t data = 0;
    int smallImage = -1;
    int largeImage = -1;
    // Shown with its large image only (no small form).
    bool largeOnly = false;
    bool enabled = true;
    bool checked = false;
    // A list item whose check shows as a radio mark (one of a choice).
    bool radio = false;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    uint32_t color = 0;
    RibbonCategory* category = nullptr;
    RibbonElement* parent = nullptr;
    std::vector<std::unique_ptr<RibbonElement>> items;
    // The widget that shows the element (null for list items and separators).
    QWidget* widget = nullptr;
};

// A group of elements under a caption.
struct PLATFORM_UI_API RibbonPanel {
    std::wstring title;
    std::vector<std::unique_ptr<RibbonElement>> elements;
};

// A page of the ribbon: its title, panels, an optional context (a context
// category is hidden until its context is shown) and a data value of the
// program's own.
class PLATFORM_UI_API RibbonCategory {
public:
    const std::wstring& title() const { return m_title; }
    // The context id; 0 for an ordinary category.
    int contextId() const { return m_contextId; }
    bool isVisible() const { return m_visible; }
    intptr_t data() const { return m_data; }
    void setData(intptr_t data) { m_data = data; }
    const std::vector<std::unique_ptr<RibbonPanel>>& panels() const { return m_panels; }

private:
    friend class RibbonBar;
    std::wstring m_title;
    int m_contextId = 0;
    bool m_visible = true;
    intptr_t m_data = 0;
    std::vector<std::unique_ptr<RibbonPanel>> m_panels;
    QWidget* m_page = nullptr;
};

// A ribbon bar built from description texts. Category 0 is the application
// category: the application button's menu and the buttons beside the tabs.
// A panel shows its elements as a ribbon does: an element with a large image
// as a tall button of its own, the others stacked three to a column, so that
// a panel shows whole in little width.
// A description is UTF-8, one element a line, "#" starts a comment:
//
//   application "文件"           the application button's caption
//   category "常用"               a new category; `context=ID` makes it a
//                                 context category (hidden at first)
//   panel "工程"                  a new panel of the last category
//   button 57601 "打开"           an element of the last panel (or of the
//   split 33109 "视图"            application menu before any category);
//   menu 0 "样式"                 `tab` puts a button beside the tabs;
//   slider 32800 "透明度"         options: image=N large=N largeonly
//   checkbox 33162 "显示框线"     min=N max=N (sliders) data=N
//   color 32799 "颜色"
//   item 32803 "俯视"             a list item of the last split or menu button
//   separator                     a separator in that list (or the menu)
//
// Commands picked by the user go to the command handler; a change of the
// active category to the category handler. User-interface thread only.
class PLATFORM_UI_API RibbonBar : public QWidget {
public:
    explicit RibbonBar(QWidget* parent = nullptr);
    ~RibbonBar() override;

    // Adds the categories of a description to the bar; false, with `error`
    // naming the line, when the text is not a description (nothing is
    // added then).
    bool loadDescription(std::string_view text, std::string* error = nullptr);

    // Category 0 is the application category; it always exists.
    int categoryCount() const { return int(m_categories.size()); }
    RibbonCategory* category(int index) const;
    // The active category, or null when none is shown.
    RibbonCategory* activeCategory() const { return m_active; }
    // Makes a visible category active; false for a hidden or unknown one or
    // for the application category.
    bool setActiveCategory(RibbonCategory* category);
    // Shows or hides every category of a context.
    void showContext(int contextId, bool show);
    // Hides every context category.
    void hideAllContexts();
    // Every element (list items included) with the id, in every category,
    // in description order.
    std::vector<RibbonElement*> findElementsById(int id) const;
    // Brings every element's widget in line with its fields.
    void recalcLayout();

    // Where picked commands go (the element's id; for a list item its own id).
    void setCommandHandler(std::function<void(int)> handler) { m_onCommand = std::move(handler); }
    // Called after the active category changed.
    void setCategoryChangedHandler(std::function<void()> handler) { m_onCategoryChanged = std::move(handler); }
    // Runs a command as if the user had picked it.
    void runCommand(int id);

    // The application menu's list of recently used files under `title`,
    // newest first: each shows as "<n> <file name>" with its path as tool
    // tip, and picking the n-th (from 0) runs the command `firstCommand` + n.
    void setRecentFiles(const std::wstring& title, const std::vector<std::wstring>& files, int firstCommand);
    const std::vector<std::wstring>& recentFiles() const { return m_recentFiles; }
    // The application button's menu as it shows (for tests and key handling).
    QMenu* applicationMenu() const;
    // The page that shows a category (null for the application category).
    QWidget* categoryPage(const RibbonCategory* category) const;

private:
    void buildCategoryPage(RibbonCategory& category);
    QWidget* makeElementWidget(RibbonElement& element);
    void syncElementWidget(RibbonElement& element);
    void rebuildTabs();
    void onTabChanged(int tab);

    std::vector<std::unique_ptr<RibbonCategory>> m_categories;
    RibbonCategory* m_active = nullptr;
    QToolButton* m_applicationButton = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QHBoxLayout* m_tabButtons = nullptr;
    // The categories behind the tabs shown, in tab order.
    std::vector<RibbonCategory*> m_tabCategories;
    bool m_rebuilding = false;
    std::wstring m_recentTitle;
    std::vector<std::wstring> m_recentFiles;
    int m_firstRecentCommand = 0;
    std::function<void(int)> m_onCommand;
    std::function<void()> m_onCategoryChanged;
};

}  // namespace platform::ui
