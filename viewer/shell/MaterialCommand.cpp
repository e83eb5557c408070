// The document's material command (33030): the physical material manager,
// then the chosen picture on the selected meshes and the material's
// identifier in the extended data of every selected entity.
#include "viewer/shell/CStrataviewDoc.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/libraries/CrkMaterialManagerDlg.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/MaterialPreview.h"

#include "database/HvApInterface.h"
#include "database/RkDbEntity.h"
#include "platform/ui/ModalRun.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"

namespace {

// True for a triangle mesh or a multi-mesh.
bool isMeshEntity(const DbObjectId& id) {
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return false;
    RkDbEntity* entity = RkDbEntity::cast(object);
    const bool mesh = entity && (HvSpTriMesh::cast(entity) || HvMulSpTriMesh::cast(entity));
    if (entity) entity->close();
    return mesh;
}

}  // namespace

void CStrataviewDoc::OnMaterialManager() {
    const CStrataviewApp* app = CStrataviewApp::Instance();
    CrkMaterialManagerDlg dialog(app ? app->mainFrame() : nullptr);
    int answer = platform::IDCANCEL;
    {
        // The preview lives as long as the dialog shows; the user's document
        // is current again before the chosen picture is applied.
        MaterialPreview preview(dialog.previewFrame());
        dialog.SetPictureHandler([&preview](const std::wstring& path) { preview.ShowPicture(path); });
        answer = platform::ui::runModal(dialog);
        dialog.SetPictureHandler(nullptr);
    }
    if (answer != platform::IDOK || !dialog.IsMaterialChosen()) return;
    const Json::Value material = dialog.GetChosenMaterial();
    const std::wstring picture = LibraryText(material, LibraryPictureMember());
    const std::wstring id = LibraryText(material, kLibraryIdMember);
    // A picture name that is no bare file name names no picture.
    const std::wstring picturePath = PicturePathIn(SharedPictureFolder(), picture);
    HvDbObjectIdArray selection;
    hvedSSGet(selection);
    for (int32_t i = 0; i < selection.length(); ++i) {
        if (!picturePath.empty() && isMeshEntity(selection[i])) ApplyTextureImage(selection[i], picturePath);
        if (!id.empty()) SetEntityXDataText(selection[i], L"材质", id);
    }
}
