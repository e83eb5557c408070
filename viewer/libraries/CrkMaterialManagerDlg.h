#pragma once

#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"

#include <json/value.h>

#include <functional>
#include <set>
#include <string>

class CRkEditSearchCtrl;
class MaterialThumbnailList;
class QFrame;

namespace platform::ui {
class PropertyGrid;
class PropertyGridProperty;
}  // namespace platform::ui

// The physical material manager (template 325, "材质浏览器"): the materials
// of the physical material file, one per imported picture, as a list of
// thumbnails that the search box filters by name; the clicked material's
// identifier, name and picture in a property grid; pictures imported with
// "新增材质图片" (button or context menu) are copied into the shared picture
// folder; "删除材质图片" deletes the selected material. OK needs a selected
// material, writes the file when something changed and hands a copy of the
// material to the caller; Cancel writes nothing and asks nothing.
//
// Safe forms: a file that exists but does not parse is never written over
// (the user is told, the dialog stays open); the file is replaced through a
// temporary file; the pictures of deleted materials are removed only once
// the file is written, only from the shared picture folder, and only when
// neither this file nor the material library names them (never the
// default picture); picture names that are not bare file names are
// missing pictures.
class CrkMaterialManagerDlg : public platform::ui::Dialog {
public:
    // Loads the physical material file.
    explicit CrkMaterialManagerDlg(QWidget* parent = nullptr);
    ~CrkMaterialManagerDlg() override;

    // Control and command ids.
    static constexpr int kTemplateId = 325;
    static constexpr int kListId = 1055;
    static constexpr int kSearchId = 1028;
    static constexpr int kClassButtonId = 1068;
    static constexpr int kGridId = 1069;
    static constexpr int kImportButtonId = 1071;
    static constexpr int kPreviewFrameId = 1072;
    static constexpr int kImportCommand = 10000;
    static constexpr int kDeleteCommand = 10001;

    // After OK: whether a material was chosen, and a copy of it.
    bool IsMaterialChosen() const { return m_chosen.isObject(); }
    const Json::Value& GetChosenMaterial() const { return m_chosen; }
    const LibraryJsonFile& GetLibrary() const { return m_library; }
    // The identifier (member name, GBK) of the selected material; empty for none.
    const std::string& SelectedKey() const { return m_selectedKey; }

    // What the list's clicks do: a left click on item `index` (-1: empty
    // space) selects its material; a right click selects the hit material
    // (or none) and shows the context menu.
    void OnListClick(int index);
    void OnListRightClick(int index);
    // The grid reported a change of `property`.
    void OnPropertyChanged(platform::ui::PropertyGridProperty& property);
    // Rebuilds the list with the materials whose name holds `filter`.
    void BuildList(const std::wstring& filter);

    // Where a clicked material's picture goes (the preview), with the
    // picture's path: shared picture folder first, then the program's.
    void SetPictureHandler(std::function<void(const std::wstring& picturePath)> handler) {
        m_onPicture = std::move(handler);
    }

    MaterialThumbnailList* list() const { return m_list; }
    CRkEditSearchCtrl* searchBox() const { return m_search; }
    platform::ui::PropertyGrid* grid() const { return m_grid; }
    // The frame the preview is shown in.
    QFrame* previewFrame() const { return m_previewFrame; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    bool onCommand(int id, int notifyCode) override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;

private:
    Json::Value* selectedMaterial();
    void EmptyGrid();
    void FillGrid(const Json::Value& material);
    void ImportPictures();
    void DeleteSelectedMaterial();
    void RemoveUnusedPictures();
    // After a change: no selection, an empty grid, the whole list.
    void ShowWholeList();

    bool m_modified = false;
    LibraryJsonFile m_library;
    std::string m_selectedKey;
    Json::Value m_chosen;
    std::set<std::wstring> m_deletedPictures;
    platform::ui::PopupMenu m_menu;
    std::function<void(const std::wstring&)> m_onPicture;
    MaterialThumbnailList* m_list = nullptr;
    CRkEditSearchCtrl* m_search = nullptr;
    platform::ui::PropertyGrid* m_grid = nullptr;
    QFrame* m_previewFrame = nullptr;
};
