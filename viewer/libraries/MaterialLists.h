#pragma once

// What the two material dialogs (the material library and the physical
// material manager) share: their list of picture thumbnails, the lookup of
// a material by its member name, the grid changes they both store, and the
// removal of the pictures of deleted materials.

#include <json/value.h>

#include <QListWidget>
#include <QPixmap>

#include <functional>
#include <set>
#include <string>

namespace platform::ui {
class PropertyGridProperty;
}

// The side of a material thumbnail, in pixels.
inline constexpr int kMaterialThumbnailSize = 96;

// A list of thumbnails in icon mode: left and right presses go to
// m_onPress with the row hit (-1 for empty space).
class MaterialThumbnailList : public QListWidget {
public:
    explicit MaterialThumbnailList(QWidget* parent = nullptr);

    std::function<void(int row, Qt::MouseButton button)> m_onPress;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A thumbnail of the picture: stretched to 96 by 96; null when the path is
// empty or the picture cannot be loaded or scaled.
QPixmap MaterialThumbnail(const std::wstring& picturePath);
// The white thumbnail of a material without a usable picture.
QPixmap BlankMaterialThumbnail();

// Empties the list and adds, in member order, one item for each material of
// `root` whose "名称" holds `filter` (case-sensitive; empty matches all):
// the name as label, the thumbnail of its "贴图" in `pictureFolder` (blank
// without a picture), the member name as item data. False when a named
// picture could not be shown (missing, unusable, or no bare file name).
bool FillMaterialList(QListWidget& list, const Json::Value& root, const std::wstring& pictureFolder,
                      const std::wstring& filter = {});
// The member name kept by the list's item at `row`; empty for no item.
std::string MaterialKeyAt(const QListWidget& list, int row);
// The material of `root` with the member name `key`; null for an empty key,
// a name that is not there or a member that is no object (no material).
Json::Value* FindLibraryMaterial(Json::Value& root, const std::string& key);

// Stores a grid change of the item "名称" or "贴图" (an empty picture name
// stores the default picture, which the item then shows) into `material`;
// false for other items.
bool StoreMaterialChange(Json::Value& material, platform::ui::PropertyGridProperty& property);

// True when a material of the library `root` has the picture (GBK bytes) as its "贴图".
bool LibraryNamesPicture(const Json::Value& root, const std::string& picture);
// Removes from `folder` each of `pictures` (the pictures of deleted
// materials) that is a bare file name other than the default picture and
// that neither `root` nor the other library file `otherLibraryFile` names;
// nothing while the other file exists but cannot be read.
void RemoveUnnamedPictures(const std::set<std::wstring>& pictures, const Json::Value& root,
                           const std::wstring& otherLibraryFile, const std::wstring& folder);
