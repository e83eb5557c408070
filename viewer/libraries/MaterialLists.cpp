/*
 * Shows library materials as thumbnails and carries edits and deletions back to the library data.
 * FillMaterialList stores each material's member name in its item; a press reports a row,
 * MaterialKeyAt turns the row into that key, and FindLibraryMaterial turns the key into the entry
 * that StoreMaterialChange edits. These edits touch only the JSON value in memory.
 * RemoveUnnamedPictures, by contrast, deletes files from disk.
 */
#include "viewer/libraries/MaterialLists.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/common/ShownPicture.h"
#include "viewer/common/StretchImage.h"
#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/ui/PropertyGrid.h"

#include <QMouseEvent>

namespace {

constexpr int kMaterialListKeyRole = Qt::UserRole + 1;

}  // namespace

MaterialThumbnailList::MaterialThumbnailList(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kMaterialThumbnailSize, kMaterialThumbnailSize));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // With this policy Qt delivers right clicks to mousePressEvent, so both buttons reach the
    // handler by the same path.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void MaterialThumbnailList::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so the list has already updated its own selection when the
    // handler runs.
    QListWidget::mousePressEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (m_onPress) m_onPress(hit.isValid() ? hit.row() : -1, event->button());
}

// A null pixmap means that there is no path or that the picture could not be scaled;
// FillMaterialList relies on this to tell a failed picture from a good one.
QPixmap MaterialThumbnail(const std::wstring& picturePath) {
    if (picturePath.empty()) return {};
    QImage scaled;
    if (!StretchImage(ReadShownPicture(picturePath), scaled, kMaterialThumbnailSize,
                      kMaterialThumbnailSize))
        return {};
    return QPixmap::fromImage(scaled);
}

QPixmap BlankMaterialThumbnail() {
    QPixmap blank(kMaterialThumbnailSize, kMaterialThumbnailSize);
    blank.fill(Qt::white);
    return blank;
}

// Returns false when a listed material names a picture that could not be shown; a material without
// a picture name gets the blank thumbnail and does not count. An empty filter matches every name.
// Otherwise the match is case-sensitive: "Oak 2" is listed for "Oak" but not for "oak". Pictures
// of filtered-out materials are not read.
bool FillMaterialList(QListWidget& list, const Json::Value& root, const std::wstring& pictureFolder,
                      const std::wstring& filter) {
    bool allShown = true;
    list.clear();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Only an object is a material; another value (a foreign or damaged
        // file's) is kept in the library as it is but not offered.
        if (!it->isObject()) continue;
        const std::wstring name = LibraryText(*it, LibraryNameMember());
        if (name.find(filter) == std::wstring::npos) continue;
        const std::wstring picture = LibraryText(*it, LibraryPictureMember());
        QPixmap thumbnail;
        if (!picture.empty()) {
            thumbnail = MaterialThumbnail(PicturePathIn(pictureFolder, picture));
            if (thumbnail.isNull()) allShown = false;
        }
        if (thumbnail.isNull()) thumbnail = BlankMaterialThumbnail();
        auto* item = new QListWidgetItem(QIcon(thumbnail), QString::fromStdWString(name), &list);
        const std::string key = it.name();
        // The key is stored as raw bytes, because it is GBK and must match the library's member
        // name exactly. Rows cannot stand in for it, since filtering leaves gaps.
        item->setData(kMaterialListKeyRole, QByteArray(key.data(), qsizetype(key.size())));
    }
    return allShown;
}

// A row of -1, as reported for a press on empty space, or one past the end gives an empty key, for
// which FindLibraryMaterial returns null.
std::string MaterialKeyAt(const QListWidget& list, int row) {
    const QListWidgetItem* item = row >= 0 ? list.item(row) : nullptr;
    return item ? item->data(kMaterialListKeyRole).toByteArray().toStdString() : std::string();
}

// Looks with find before using operator[], which would otherwise add a null member for an unknown
// key. The pointer leads into `root` and is good only while that member stays there.
Json::Value* FindLibraryMaterial(Json::Value& root, const std::string& key) {
    if (key.empty() || !root.isObject()) return nullptr;
    // The dialogs store their changes in members of what this finds, which
    // only an object can take.
    Json::Value* material = root.find(key.data(), key.data() + key.size()) ? &root[key] : nullptr;
    return material && material->isObject() ? material : nullptr;
}

// The property's name decides which member is written; true tells the caller that the material
// changed. A property named "贴图" must be a CrkChartlet, as the cast is unchecked. An empty picture
// name becomes the default picture in both the material and the property, while an empty "名称" is
// stored as it is.
bool StoreMaterialChange(Json::Value& material, platform::ui::PropertyGridProperty& property) {
    const QString name = property.name();
    if (name == QStringLiteral("名称")) {
        material[LibraryNameMember()] = WideToAnsiString(property.value().toString().toStdWString());
        return true;
    }
    if (name == QStringLiteral("贴图")) {
        std::wstring picture = property.value().toString().toStdWString();
        if (picture.empty()) picture = kDefaultPictureName;
        material[LibraryPictureMember()] = WideToAnsiString(picture);
        static_cast<CrkChartlet&>(property).setPictureName(picture);
        return true;
    }
    return false;
}

// Compares GBK bytes, so `picture` must already be converted. An entry that is no object or has no
// picture text reads as empty and matches only an empty `picture`.
bool LibraryNamesPicture(const Json::Value& root, const std::string& picture) {
    for (const Json::Value& material : root) {
        if (LibraryString(material, LibraryPictureMember()) == picture) return true;
    }
    return false;
}

// `root` must already lack the deleted materials, or their own entries would keep the pictures.
// With "a.jpg" and "b.jpg" given and "a.jpg" still named by another material in `root`, only
// "b.jpg" can go, and only if the other library does not name it. That library is loaded once for
// the whole set; a missing file counts as naming nothing.
void RemoveUnnamedPictures(const std::set<std::wstring>& pictures, const Json::Value& root,
                           const std::wstring& otherLibraryFile, const std::wstring& folder) {
    const LibraryJsonFile other(otherLibraryFile);
    for (const std::wstring& picture : pictures) {
        if (picture == kDefaultPictureName || !IsBarePictureName(picture)) continue;
        const std::string bytes = WideToAnsiString(picture);
        if (LibraryNamesPicture(root, bytes)) continue;
        // A library file that cannot be read may name it.
        if (other.state() == LibraryJsonFile::State::Invalid || LibraryNamesPicture(other.root(), bytes)) continue;
        DeleteFileNoConfirm(PicturePathIn(folder, picture));
    }
}
