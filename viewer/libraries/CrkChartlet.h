#pragma once

#include "platform/ui/PropertyGrid.h"

#include <string>

class QPainter;
class QRect;

// Draws the picture at `picturePath` stretched into `rect` and framed with a
// black outline; false (nothing drawn) when the path is empty or the picture
// cannot be loaded or scaled.
bool DrawPictureValue(QPainter& painter, const QRect& rect, const std::wstring& picturePath);

// The property-grid item that shows a material's texture picture in place of
// its value text; its button copies a picture file chosen by the user into
// the picture folder and makes that file's name the item's picture name and
// value. The picture folder is the shared "Textures/1/Mats" folder when it
// exists at construction, else the program's "Mappicture" folder.
class CrkChartlet : public platform::ui::PropertyGridProperty {
public:
    CrkChartlet(const QString& name, const QString& valueText);

    // The file name (no folder) of the picture shown; empty shows the value text.
    const std::wstring& pictureName() const { return m_strPictureName; }
    void setPictureName(const std::wstring& name);
    const std::wstring& pictureFolder() const { return m_strPictureFolder; }

    bool onDrawValue(QPainter& painter, const QRect& rect) const override;
    // Asks for a picture file (open question, "图片 (*.jpg)" or all files);
    // on an answer the picture is written into the picture folder under its
    // own file name, the name becomes the picture name and the value, and the
    // owner hears of the change when the value changed. The item is redrawn
    // in every case.
    void onClickButton(const QPoint& point) override;

private:
    std::wstring m_strPictureName;
    std::wstring m_strPictureFolder;
};
