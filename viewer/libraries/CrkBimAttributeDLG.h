#pragma once

#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"

#include <json/value.h>

#include <set>
#include <string>

class QListWidget;

namespace platform::ui {
class PropertyGrid;
class PropertyGridProperty;
}  // namespace platform::ui

// The material library dialog (template 367, "材质"): the materials of the
// library file as a list of picture thumbnails in identifier byte order,
// the clicked material's name, identifier, colour and picture in a property
// grid, "添加节点" and "删除节点" on the list's context menu. OK writes the
// library when something changed and hands the selected material to the
// caller; Cancel asks before changes are dropped; Esc does nothing.
//
// Safe forms: a library file that exists but does not parse is never
// written (the user is told, the dialog stays open); the file is replaced
// through a temporary file; pictures of deleted materials are removed only
// once the library is written, only from the program's picture folder, only
// when no material of this library or of the physical material file names
// them, and never the default picture.
class CrkBimAttributeDLG : public platform::ui::Dialog {
public:
    // `mode` 1 is choose mode (OK needs a selected material), 0 browse mode.
    // Loads the library file.
    explicit CrkBimAttributeDLG(int mode, QWidget* parent = nullptr);
    ~CrkBimAttributeDLG() override;

    // Control and command ids.
    static constexpr int kTemplateId = 367;
    static constexpr int kListId = 1059;
    static constexpr int kGridId = 1003;
    static constexpr int kAddCommand = 10000;
    static constexpr int kDeleteCommand = 10001;

    // After OK: whether a material was selected, and a copy of it.
    bool IsMaterialChosen() const { return m_chosen.isObject(); }
    const Json::Value& GetChosenMaterial() const { return m_chosen; }
    // The library as loaded and edited.
    const LibraryJsonFile& GetLibrary() const { return m_library; }
    // The identifier (member name, GBK) of the selected material; empty for none.
    const std::string& SelectedKey() const { return m_selectedKey; }

    // What the list's clicks do: a left click on item `index` (-1: empty
    // space) selects its material and shows it in the grid; a right click
    // selects the hit material (or none) and shows the context menu.
    void OnListClick(int index);
    void OnListRightClick(int index);
    // The grid reported a change of `property`.
    void OnPropertyChanged(platform::ui::PropertyGridProperty& property);

    QListWidget* list() const { return m_list; }
    platform::ui::PropertyGrid* grid() const { return m_grid; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(int id, int notifyCode) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Json::Value* selectedMaterial();
    void BuildList();
    void EmptyGrid();
    void FillGrid(const Json::Value& material);
    void AddMaterial();
    void DeleteSelectedMaterial();
    void RemoveUnusedPictures();

    int m_mode = 0;
    bool m_modified = false;
    LibraryJsonFile m_library;
    std::string m_selectedKey;
    Json::Value m_chosen;
    std::set<std::wstring> m_deletedPictures;
    platform::ui::PopupMenu m_menu;
    QListWidget* m_list = nullptr;
    platform::ui::PropertyGrid* m_grid = nullptr;
};

// The colour of a library colour text "r,g,b": the parts split at commas
// (empty parts skipped, blanks trimmed), the first three read as decimal
// integers whose low bytes give red, green and blue (a missing part 0); an
// empty text is white. Red is in the low byte of the answer.
uint32_t ParseLibraryColor(const std::wstring& text);
