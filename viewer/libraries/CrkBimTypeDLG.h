#pragma once

#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"

#include <json/value.h>

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace platform::ui {
class PropertyGrid;
class PropertyGridProperty;
}  // namespace platform::ui

// The type-code library dialog (template 310, "编码类型"): the catalogue of
// component types (categories, groups, type-code items) as a three-level
// tree in descending member order, the clicked entry in a property grid;
// entries made by the user ("IsOperator") can be added, renamed, given a
// material and deleted. OK writes the catalogue when something was clicked
// or changed and, in choose mode, hands a type-code item (an entry with
// "材质") to the caller. The properties pane constructs it only to find an
// item by its code (FindTypeEntry).
//
// Safe forms: a catalogue file that exists but does not parse is never
// written (the user is told, the dialog stays open); the file is replaced
// through a temporary file.
class CrkBimTypeDLG : public platform::ui::Dialog {
public:
    // Loads the catalogue. `chooseMode`: OK needs a type-code item.
    explicit CrkBimTypeDLG(bool chooseMode, QWidget* parent = nullptr);
    ~CrkBimTypeDLG() override;

    static constexpr int kTemplateId = 310;
    static constexpr int kTreeId = 1008;
    static constexpr int kGridId = 1003;
    static constexpr int kAddCommand = 10000;
    static constexpr int kDeleteCommand = 10001;

    // The entry copied by OK (null before); its "ID" and "材质" are what callers use.
    const Json::Value& GetChosenEntry() const { return m_chosen; }
    const LibraryJsonFile& GetCatalogue() const { return m_catalogue; }

    // Finds the type-code item (level 3 only) whose "ID" equals `code`,
    // walking every level from the last member to the first; copies it into
    // `entry`. False when none matches.
    bool FindTypeEntry(Json::Value& entry, const std::wstring& code) const;

    // What the tree's clicks do (`item` null: empty space).
    void OnTreeClick(QTreeWidgetItem* item);
    void OnTreeRightClick(QTreeWidgetItem* item);
    // The grid reported a change of `property`.
    void OnPropertyChanged(platform::ui::PropertyGridProperty& property);

    QTreeWidget* tree() const { return m_tree; }
    platform::ui::PropertyGrid* grid() const { return m_grid; }
    const platform::ui::PopupMenu& menu() const { return m_menu; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(int id, int notifyCode) override;

private:
    using EntryPath = std::vector<std::string>;

    Json::Value* entryAt(const EntryPath& path);
    Json::Value* selectedEntry() { return m_selectedPath.empty() ? nullptr : entryAt(m_selectedPath); }
    void FillTree();
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, const EntryPath& path, const std::wstring& label);
    void ShowEntry(const Json::Value& entry);
    void AddEntry();
    void DeleteSelectedEntry();

    bool m_chooseMode = false;
    bool m_modified = false;
    LibraryJsonFile m_catalogue;
    // The catalogue as it was read, to tell a real change from clicks.
    Json::Value m_readCatalogue;
    std::wstring m_selectedText;
    EntryPath m_selectedPath;
    QTreeWidgetItem* m_selectedItem = nullptr;
    Json::Value m_chosen;
    platform::ui::PopupMenu m_menu;
    QTreeWidget* m_tree = nullptr;
    platform::ui::PropertyGrid* m_grid = nullptr;
};
