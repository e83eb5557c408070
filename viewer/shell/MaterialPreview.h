#pragma once

#include "database/DbObjectId.h"

#include <memory>
#include <string>

class HvApDocument;
class HvApImpDocument;
class HvDbDatabase;
class QWidget;

// The textured cube of the physical material manager's preview: a document
// of its own (its own database and graphics objects) that draws into a
// window filling `frame`, made current while the preview lives. The cube is
// a red box of edge 512 at the origin turned into a multi-mesh, so that a
// picture can be put on it. The user's model never sees it: the previously
// current document and working database are current again once the preview
// is destroyed. User-interface thread only.
class MaterialPreview {
public:
    explicit MaterialPreview(QWidget* frame);
    ~MaterialPreview();
    MaterialPreview(const MaterialPreview&) = delete;
    MaterialPreview& operator=(const MaterialPreview&) = delete;

    // Puts the picture on the cube and redraws; nothing for an empty path or without a cube.
    void ShowPicture(const std::wstring& picturePath);

    // The cube (a null id when it could not be made) and the preview's database.
    const DbObjectId& previewObject() const { return m_object; }
    HvDbDatabase* database() const;

private:
    void BuildPreviewObject();

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<HvApImpDocument> m_document;
    HvApDocument* m_previousDocument = nullptr;
    HvDbDatabase* m_previousDatabase = nullptr;
    DbObjectId m_object;
};
