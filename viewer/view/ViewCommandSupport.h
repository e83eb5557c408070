#pragma once

// What the 3-D view's command families share: the commands as tables, one
// per family (the split button a command records itself on, with the texts
// the button then shows, and what the command does), which
// CStrataviewView::OnCommand runs, and the scoped opening of an entity.

#include "database/DbObjectId.h"
#include "database/RkDbEntity.h"

#include <array>
#include <span>

class CStrataviewView;

// The entity of an id, opened in a mode for the life of the object and
// closed afterwards; null for a null id and an entity that does not open
// (no entity, erased, on a locked layer).
class OpenedViewEntity {
public:
    OpenedViewEntity(const DbObjectId& id, KtDb::OpenMode mode);
    ~OpenedViewEntity();
    OpenedViewEntity(const OpenedViewEntity&) = delete;
    OpenedViewEntity& operator=(const OpenedViewEntity&) = delete;

    RkDbEntity* get() const { return m_entity; }
    RkDbEntity* operator->() const { return m_entity; }
    explicit operator bool() const { return m_entity != nullptr; }

private:
    RkDbEntity* m_entity = nullptr;
};

// The split button a command records itself on and the texts it then shows;
// splitId 0 for a command on no split button.
struct ViewSplitChoice {
    int splitId = 0;
    const wchar_t* text = nullptr;
    const wchar_t* toolTip = nullptr;
    const wchar_t* description = nullptr;
};

enum class ViewCommandKind {
    TextCommands,       // sends its text commands in order
    SelectionTexts,     // sends its text commands, then announces the selection they left
    UnderConstruction,  // only says that it is not built yet
    Handler,            // runs its handler
};

struct ViewCommand {
    int id = 0;
    ViewSplitChoice choice;
    ViewCommandKind kind = ViewCommandKind::TextCommands;
    std::array<const wchar_t*, 2> lines{};  // TextCommands; the second may be null
    void (*handler)(CStrataviewView&) = nullptr;
};

// A split button: it runs the command of its data value when that is one of
// `members`, else its default command.
struct ViewSplitButton {
    int id = 0;
    int defaultId = 0;
    std::array<int, 10> members{};
};

// The tables of the families (NavigationCommands.cpp, SelectionCommands.cpp,
// VisibilityCommands.cpp, EditingCommands.cpp, SceneCommands.cpp,
// RoamingCommands.cpp).
std::span<const ViewCommand> NavigationCommandTable();
std::span<const ViewSplitButton> NavigationSplitButtons();
std::span<const ViewCommand> SelectionCommandTable();
std::span<const ViewSplitButton> SelectionSplitButtons();
std::span<const ViewCommand> VisibilityCommandTable();
std::span<const ViewSplitButton> VisibilitySplitButtons();
std::span<const ViewCommand> EditingCommandTable();
std::span<const ViewSplitButton> EditingSplitButtons();
std::span<const ViewCommand> SceneCommandTable();
std::span<const ViewSplitButton> SceneSplitButtons();
std::span<const ViewCommand> RoamingCommandTable();
std::span<const ViewSplitButton> RoamingSplitButtons();
// The commands of SceneCommands.cpp and RoamingCommands.cpp that have an
// update handler (CStrataviewView::OnUpdateSceneCommand).
std::span<const int> SceneUpdatedCommands();
