// The properties pane's commands that add and delete property groups and
// properties of the component information document.
#include "viewer/panes/CPropertiesWnd.h"

#include "viewer/panes/CRkBimAcceptTextDlg.h"
#include "viewer/panes/ComponentInfo.h"

#include "platform/os/Prompt.h"
#include "platform/ui/PropertyGrid.h"

#include <QTreeWidget>

using platform::ui::PropertyGridProperty;

namespace {

// The caption of the name question of both add commands.
constexpr const wchar_t* kNewGroupNameCaption = L"请输入新建组的组名!";

// True for the fixed group and its items, which no command changes.
bool isGeneralGroupRow(const PropertyGridProperty* row) {
    while (row && row->parent()) row = row->parent();
    // The climb ends at the top-level row, so a value nested in the fixed group gives the same
    // answer as the group's own row. A null row gives false.
    return row && row->name().toStdWString() == kGeneralGroupName;
}

// Shows the group's items again after a change of them.
void refreshGroupRows(PropertyGridProperty& group) {
    // A group that has not been put into a grid has no rows to refresh.
    if (!group.grid()) return;
    for (int i = 0; i < group.grid()->tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = group.grid()->tree()->topLevelItem(i);
        if (platform::ui::propertyOfRow(row) != &group) continue;
        // Closing and reopening always leaves the group open, even if the user had collapsed it.
        row->setExpanded(false);
        row->setExpanded(true);
    }
    group.grid()->tree()->viewport()->update();
}

}  // namespace

// The new row goes into the grid first, then the same name into the document through
// ChangeDocument. Cancelling the question leaves both untouched.
void CPropertiesWnd::OnAddGroup() {
    const std::optional<std::wstring> name = AskForNonEmptyText(kNewGroupNameCaption, this);
    if (!name) return;
    Grid().addProperty(std::make_unique<PropertyGridProperty>(QString::fromStdWString(*name)));
    ChangeDocument([&name](const std::wstring& text) { return AddGroup(text, *name); });
}

// The property goes into the group that GroupOfSelection finds and starts with an empty value. The
// document is addressed by names, so the group's name goes along with the new one.
void CPropertiesWnd::OnAddProperty() {
    PropertyGridProperty* group = GroupOfSelection();
    if (!group || isGeneralGroupRow(group)) return;
    const std::optional<std::wstring> name = AskForNonEmptyText(kNewGroupNameCaption, this);
    if (!name) return;
    group->addSubItem(std::make_unique<PropertyGridProperty>(QString::fromStdWString(*name), QString()));
    refreshGroupRows(*group);
    const std::wstring groupName = group->name().toStdWString();
    ChangeDocument([&](const std::wstring& text) { return AddProperty(text, groupName, *name); });
}

void CPropertiesWnd::OnDeleteProperty() {
    PropertyGridProperty* selected = Grid().currentProperty();
    if (!selected || isGeneralGroupRow(selected)) return;
    // A top-level group may go only when it has no items left; otherwise the user is told to empty
    // it first and nothing changes.
    if (selected->isGroup() && !selected->parent()) {
        if (selected->subItemCount() > 0) {
            platform::messageBox(L"请清空分组属性后再删除", L"", platform::MB_OK);
            return;
        }
        // The name is copied before the row is deleted, because RemoveGroup still needs it
        // afterwards.
        const std::wstring groupName = selected->name().toStdWString();
        Grid().deleteProperty(selected);
        ChangeDocument([&](const std::wstring& text) { return RemoveGroup(text, groupName); });
        return;
    }
    PropertyGridProperty* group = selected->parent();
    // Both names are read while the row still exists; the group itself stays and is refreshed
    // after the deletion.
    const std::wstring groupName = group->name().toStdWString();
    const std::wstring name = selected->name().toStdWString();
    Grid().deleteProperty(selected);
    refreshGroupRows(*group);
    ChangeDocument([&](const std::wstring& text) { return RemoveProperty(text, groupName, name); });
}
