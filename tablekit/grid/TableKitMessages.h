#pragma once

#include <cstdint>

// The table kit's own window messages. They travel through platform/ui's
// message path (sendWindowMessage), so a grid, its owner dialog and a test
// spy receive them as WindowMessageEvent with these numbers and parameters.
namespace tablekit::msg {

// Rule message of the management pages' second kind-5 table rule (to the owner; 0, 0).
inline constexpr uint32_t RuleAfterEdit = 0x1601;
// Editor to grid (0, 0): the text editor is done; commit its text and hide it.
inline constexpr uint32_t EditCommit = 0x1602;
// Editor to grid (0, 0): go to the next editable cell right, left, up or down.
inline constexpr uint32_t MoveRight = 0x1603;
inline constexpr uint32_t MoveLeft = 0x1604;
inline constexpr uint32_t MoveUp = 0x1605;
inline constexpr uint32_t MoveDown = 0x1606;
// Combo to grid (0, 0): commit the combo's choice and hide it.
inline constexpr uint32_t ComboCommit = 0x1607;
// Combo to grid (0, 0): the list selection changed (no window of the kit handles it).
inline constexpr uint32_t ComboSelChange = 0x1608;
// Grid to owner (row, column): an editor was placed on a cell.
inline constexpr uint32_t EditorPlaced = 0x1609;
// Rule message of the first kind-5 table rule (to the owner; 0, 0): a cell changed.
inline constexpr uint32_t RuleCellChanged = 0x1610;
// Grid to owner (current row, the grid): the current row was (re)set.
inline constexpr uint32_t CurrentRowSet = 0x1611;
// Editor to grid (0, 0): a double click in the text editor or in a combo.
inline constexpr uint32_t EditDoubleClick = 0x1612;
inline constexpr uint32_t ComboDoubleClick = 0x1613;
// Grid to owner (edit row, edit column): a double click on the grid or in an editor.
inline constexpr uint32_t CellDoubleClick = 0x1614;
// Editor to grid and grid to owner (0, 0): the user typed or pressed Esc.
inline constexpr uint32_t Typing = 0x1615;
// Combo to grid (0, 0): the drop-down list closed (also a commit).
inline constexpr uint32_t ComboCloseUp = 0x1616;
// Cell button to grid, grid to owner (column low word | row high word, button id).
inline constexpr uint32_t CellButton = 0x1617;
// Tip to grid (0, 0): the tip asks to be closed.
inline constexpr uint32_t CloseTip = 0x1618;
// Text editor to the grid's parent (0, 0): the editor's text changed.
inline constexpr uint32_t EditChanged = 0x1619;
// Toolbar to parent (toolbar, click kind) and (toolbar, click kind of the page bar).
inline constexpr uint32_t ToolbarClick = 0x6401;
inline constexpr uint32_t ToolbarPage = 0x6402;

}  // namespace tablekit::msg
