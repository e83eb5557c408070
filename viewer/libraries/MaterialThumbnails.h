#pragma once

// What the two material dialogs share: their list of picture thumbnails and
// the test whether a library names a picture.

#include <json/value.h>

#include <QListWidget>
#include <QPixmap>

#include <functional>
#include <string>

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

// True when a material of the library `root` has the picture (GBK bytes) as its "贴图".
bool LibraryNamesPicture(const Json::Value& root, const std::string& picture);
