/*
 * Looks ribbon elements up by command id and reads or changes them in place. One id can stand in
 * several categories and as several kinds, so a match also needs the right kind and, for most
 * reads, the right category. The reads share firstRibbonElement, while the setters walk the
 * matches themselves because they change more than one. Nothing is cached here: each call searches
 * the ribbon again.
 */
#include "viewer/shell/RibbonAccess.h"

#include "platform/ui/RibbonBar.h"

using platform::ui::RibbonBar;
using platform::ui::RibbonCategory;
using platform::ui::RibbonElement;
using platform::ui::RibbonElementKind;

namespace {

// These ids must agree with the ribbon description text, which declares 32799 as a color and 33162
// as a checkbox; an element of another kind would not be found.
constexpr int kColorButtonId = 32799;
constexpr int kDataButtonId = 33009;
constexpr int kFrameLineCheckBoxId = 33162;

// Colour buttons count as buttons here, so GetButtonData can read the data of 32799 as well as
// GetColorButtonColor its colour.
bool isButtonKind(RibbonElementKind kind) {
    return kind == RibbonElementKind::Button || kind == RibbonElementKind::SplitButton ||
           kind == RibbonElementKind::MenuButton || kind == RibbonElementKind::ColorButton;
}

// The first element of the id and kind test in `category` (any when null).
template <typename KindTest>
RibbonElement* firstRibbonElement(const RibbonBar* ribbon, int id, const RibbonCategory* category, KindTest test) {
    if (!ribbon) return nullptr;
    for (RibbonElement* element : ribbon->findElementsById(id)) {
        if (category && element->category != category) continue;
        if (test(element->kind)) return element;
    }
    return nullptr;
}

}  // namespace

uint32_t GetColorButtonColor(const RibbonBar* ribbon) {
    // The active category has to be tested here: passed on as null, it would make
    // firstRibbonElement search all categories instead of none.
    if (!ribbon || !ribbon->activeCategory()) return 0;
    RibbonElement* element = firstRibbonElement(ribbon, kColorButtonId, ribbon->activeCategory(),
                                                [](RibbonElementKind kind) { return kind == RibbonElementKind::ColorButton; });
    return element ? element->color : 0;
}

int GetSliderPos(const RibbonBar* ribbon, int id) {
    if (!ribbon || !ribbon->activeCategory()) return -1;
    RibbonElement* element = firstRibbonElement(ribbon, id, ribbon->activeCategory(),
                                                [](RibbonElementKind kind) { return kind == RibbonElementKind::Slider; });
    return element ? element->position : -1;
}

int32_t GetButtonData(const RibbonBar* ribbon, int id) {
    if (!ribbon || !ribbon->activeCategory()) return -1;
    RibbonElement* element = firstRibbonElement(ribbon, id, ribbon->activeCategory(), isButtonKind);
    return element ? int32_t(element->data) : -1;
}

void SetButtonData(RibbonBar* ribbon, int32_t value) {
    if (!ribbon || !ribbon->activeCategory()) return;
    for (RibbonElement* element : ribbon->findElementsById(kDataButtonId))
        if (element->category == ribbon->activeCategory() && isButtonKind(element->kind)) element->data = value;
}

int GetButtonImageIndex(const RibbonBar* ribbon, int id, const RibbonCategory* category) {
    if (!ribbon) return -1;
    if (!category) category = ribbon->activeCategory();
    // Still null when the ribbon has no active category; going on would widen the search to the
    // whole ribbon.
    if (!category) return -1;
    RibbonElement* element = firstRibbonElement(ribbon, id, category, isButtonKind);
    if (!element) return -1;
    return element->largeOnly ? element->largeImage : element->smallImage;
}

bool IsRibbonCheckBoxChecked(const RibbonBar* ribbon) {
    // The null category is deliberate: the box counts even while another category is active.
    RibbonElement* element = firstRibbonElement(ribbon, kFrameLineCheckBoxId, nullptr,
                                                [](RibbonElementKind kind) { return kind == RibbonElementKind::CheckBox; });
    return element && element->checked;
}

int SetButtonChoice(RibbonBar* ribbon, int id, const std::wstring& text, const std::wstring& toolTip,
                    const std::wstring& description, int chosenId) {
    if (!ribbon) return -1;
    for (RibbonElement* element : ribbon->findElementsById(id)) {
        if (!isButtonKind(element->kind)) continue;
        element->data = chosenId;
        element->text = text;
        element->toolTip = toolTip;
        element->description = description;
        // Searched in the element's own category, so copies of one button may get different
        // images. Where that category has no button for chosenId, -1 is stored.
        const int image = GetButtonImageIndex(ribbon, chosenId, element->category);
        if (element->largeOnly) element->largeImage = image;
        else element->smallImage = image;
    }
    // Once, after the loop, because the new texts can change the widths.
    ribbon->recalcLayout();
    return -1;
}

void TagRibbonCategories(RibbonBar*& viewRibbon, RibbonBar* ribbon) {
    // Stored before the null test, so a null ribbon also clears the caller's pointer.
    viewRibbon = ribbon;
    if (!ribbon) return;
    static const std::pair<const wchar_t*, intptr_t> tags[] = {
        {L"编辑", kRibbonTagEdit}, {L"地质专题", kRibbonTagGeology}, {L"漫游", kRibbonTagRoam}};
    for (int index = 1; index < ribbon->categoryCount(); ++index) {
        RibbonCategory* category = ribbon->category(index);
        if (!category) continue;
        // Activated before its tag is set, so code reacting to this change does not yet see the
        // new tag; the last activation below comes after all tags are in place.
        if (category->isVisible()) ribbon->setActiveCategory(category);
        for (const auto& [title, tag] : tags)
            if (category->title() == title) category->setData(tag);
    }
    if (ribbon->categoryCount() > 1) ribbon->setActiveCategory(ribbon->category(1));
}
