/*
 * Turns a picture file into a list icon of fixed size, reports presses on the list by row, and
 * scans a library for a picture name that is still in use.
 */
#include "viewer/libraries/MaterialThumbnails.h"

#include "viewer/common/StretchImage.h"
#include "viewer/libraries/LibraryJsonFile.h"

#include <QMouseEvent>

MaterialThumbnailList::MaterialThumbnailList(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kMaterialThumbnailSize, kMaterialThumbnailSize));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // With this policy Qt delivers right presses to mousePressEvent and raises no context menu
    // event, here or in the parent.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void MaterialThumbnailList::mousePressEvent(QMouseEvent* event) {
    // Qt handles the press first, so its own selection change comes before the callback.
    QListWidget::mousePressEvent(event);
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (m_onPress) m_onPress(hit.isValid() ? hit.row() : -1, event->button());
}

QPixmap MaterialThumbnail(const std::wstring& picturePath) {
    if (picturePath.empty()) return {};
    QImage scaled;
    if (!StretchImage(QImage(QString::fromStdWString(picturePath)), scaled, kMaterialThumbnailSize,
                      kMaterialThumbnailSize))
        return {};
    return QPixmap::fromImage(scaled);
}

QPixmap BlankMaterialThumbnail() {
    QPixmap blank(kMaterialThumbnailSize, kMaterialThumbnailSize);
    blank.fill(Qt::white);
    return blank;
}

bool LibraryNamesPicture(const Json::Value& root, const std::string& picture) {
    for (const Json::Value& material : root) {
        // The bytes must match exactly, so a name in other letter case does not count.
        if (LibraryString(material, LibraryPictureMember()) == picture) return true;
    }
    return false;
}
