#pragma once

#include <cstdint>
#include <string>

namespace platform::ui {
class RibbonBar;
class RibbonCategory;
}  // namespace platform::ui

// The viewer's reads and changes of ribbon elements by command id. The
// getters look only at elements of the ribbon's active category; each
// answers its "none" value when the bar is null or has no such element.

// The colour of the first colour button 32799 (0 when none).
uint32_t GetColorButtonColor(const platform::ui::RibbonBar* ribbon);
// The position of the first slider with the id (-1 when none).
int GetSliderPos(const platform::ui::RibbonBar* ribbon, int id);
// The data value of the first button with the id (-1 when none).
int32_t GetButtonData(const platform::ui::RibbonBar* ribbon, int id);
// Sets the data value of every button 33009 of the active category.
void SetButtonData(platform::ui::RibbonBar* ribbon, int32_t value);
// The image index of the first button with the id in `category` (the active
// one for null): the large image when it is shown large only, else the small
// one; -1 when none.
int GetButtonImageIndex(const platform::ui::RibbonBar* ribbon, int id,
                        const platform::ui::RibbonCategory* category = nullptr);
// The checked state of the first check box 33162 in any category (false when none).
bool IsRibbonCheckBoxChecked(const platform::ui::RibbonBar* ribbon);
// Records `chosenId` on every button `id` of every category: its data value
// becomes the chosen id, its texts the three texts, its image the image of
// the chosen command's button in the element's own category. Lays the
// ribbon out again. Answers -1.
int SetButtonChoice(platform::ui::RibbonBar* ribbon, int id, const std::wstring& text, const std::wstring& toolTip,
                    const std::wstring& description, int chosenId);

// The category tags that the main frame reads when the active category
// changes: "编辑" 1, "地质专题" 2, "漫游" 3.
inline constexpr intptr_t kRibbonTagEdit = 1;
inline constexpr intptr_t kRibbonTagGeology = 2;
inline constexpr intptr_t kRibbonTagRoam = 3;

// Stores the ribbon in `viewRibbon`, tags the categories after index 0 by
// title, activating each visible one on the way, and ends with the category
// at index 1 active.
void TagRibbonCategories(platform::ui::RibbonBar*& viewRibbon, platform::ui::RibbonBar* ribbon);
