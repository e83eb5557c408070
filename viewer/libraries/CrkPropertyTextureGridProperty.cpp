/*
 * Lets a property row carry a library material as a picture: the row keeps a picture name and
 * resolves it to a path whenever it paints. A choice made in the library dialog passes through
 * setValue to the owner and then goes on to the entity, while a lookup by identifier only repaints
 * the row. The choice counter is shared by all rows of this class.
 */
#include "viewer/libraries/CrkPropertyTextureGridProperty.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkChartlet.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/LibraryJsonFile.h"

#include "platform/os/Prompt.h"

namespace {

int32_t& textureChoiceCounter() {
    static int32_t counter = 0;
    return counter;
}

}  // namespace

CrkPropertyTextureGridProperty::CrkPropertyTextureGridProperty(const QString& name, const QString& valueText,
                                                               const QString& description)
    : PropertyGridProperty(name, valueText, description, 0, true) {}

int32_t CrkPropertyTextureGridProperty::ChoiceCounter() { return textureChoiceCounter(); }

// Reads the library file anew on each call. Clearing the name first makes an empty or unknown
// identifier show no picture.
void CrkPropertyTextureGridProperty::ChooseFromLibrary(const std::wstring& materialId) {
    m_strPictureName.clear();
    if (!materialId.empty()) {
        const LibraryJsonFile library(MaterialLibraryFilePath());
        const std::string key = WideToAnsiString(materialId);
        const Json::Value* material = library.root().find(key.data(), key.data() + key.size());
        if (material) m_strPictureName = LibraryText(*material, LibraryPictureMember());
    }
    redraw();
}

void CrkPropertyTextureGridProperty::setValue(const QVariant& value) {
    setValueNotifying(value);
}

bool CrkPropertyTextureGridProperty::onDrawValue(QPainter& painter, const QRect& rect) const {
    if (m_strPictureName.empty()) return false;
    return DrawPictureValue(painter, rect, TexturePicturePath(m_strPictureName));
}

void CrkPropertyTextureGridProperty::onClickButton(const QPoint& /*point*/) {
    CrkBimAttributeDLG dialog(1, grid());
    if (dialog.doModal() != platform::IDOK) return;
    if (dialog.IsMaterialChosen()) {
        // Both texts are in place before setValue, because the owner reads the identifier when
        // told of the change. The counter goes in as text, the type the row was created with,
        // since a value of another type is ignored.
        m_strMaterialId = LibraryText(dialog.GetChosenMaterial(), kLibraryIdMember);
        m_strPictureName = LibraryText(dialog.GetChosenMaterial(), LibraryPictureMember());
        setValue(QString::number(++textureChoiceCounter()));
    }
    // A picture name that names no picture file puts nothing on the entity.
    const std::wstring picture = TexturePicturePath(m_strPictureName);
    if (!picture.empty()) ApplyTextureImage(m_entity, picture);
}
