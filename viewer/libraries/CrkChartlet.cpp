/*
 * Shows a picture in a property-grid row and lets the user replace it from a file. The picture
 * name decides what is drawn, while the row's value decides whether the owner is notified; a
 * chosen file sets both. The folder is settled once at construction and used for drawing and
 * copying alike.
 */
#include "viewer/libraries/CrkChartlet.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/common/ShownPicture.h"
#include "viewer/common/StretchImage.h"
#include "viewer/libraries/LibraryFolders.h"

#include "platform/os/Prompt.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <filesystem>
#include <system_error>

bool DrawPictureValue(QPainter& painter, const QRect& rect, const std::wstring& picturePath) {
    if (picturePath.empty()) return false;
    const QImage picture = ReadShownPicture(picturePath);
    QImage scaled;
    // StretchImage takes the height before the width.
    if (!StretchImage(picture, scaled, rect.height(), rect.width())) return false;
    painter.drawImage(rect.topLeft(), scaled);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel past the rectangle's size, so a 100 x 20 area needs
    // 99 x 19 to keep its right and bottom edges inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    return true;
}

CrkChartlet::CrkChartlet(const QString& name, const QString& valueText)
    : PropertyGridProperty(name, valueText, {}, 0, true) {
    std::error_code ec;
    const std::wstring shared = SharedPictureFolder();
    // With an error code, is_directory does not throw; a folder that cannot be examined counts as
    // absent.
    m_strPictureFolder = std::filesystem::is_directory(PathOfText(shared), ec) ? shared : ProgramPictureFolder();
}

// Changes the picture alone: the value stays and the owner is not notified.
void CrkChartlet::setPictureName(const std::wstring& name) {
    m_strPictureName = name;
    redraw();
}

bool CrkChartlet::onDrawValue(QPainter& painter, const QRect& rect) const {
    if (m_strPictureName.empty()) return false;
    return DrawPictureValue(painter, rect, PicturePathIn(m_strPictureFolder, m_strPictureName));
}

void CrkChartlet::onClickButton(const QPoint& /*point*/) {
    platform::FileDialogRequest request;
    request.filter = L"图片 (*.jpg)|*.jpg|所有文件(*.*)|*.*||";
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (chosen) {
        const std::wstring fileName = GetFileNamePart(*chosen);
        const std::wstring copy = PicturePathIn(m_strPictureFolder, fileName);
        // As on the system the item comes from, a picture that cannot be
        // written into the folder is not reported: the item takes the name.
        // The copy keeps the file's bytes when they are of the kind its
        // extension names.
        if (!copy.empty()) CopyPictureFile(*chosen, copy);
        m_strPictureName = fileName;
        const QString value = QString::fromStdWString(fileName);
        // Choosing a file of the same name may still replace the picture in the folder, but the
        // owner is not notified, as the value stays equal.
        if (value != this->value().toString()) {
            storeValue(value);
            notifyChanged();
        }
    }
    redraw();
}
