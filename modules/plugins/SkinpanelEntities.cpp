/*
 * Draws three test entities and registers their runtime classes. Two of them gather six image
 * paths, one from library texture ids and the other from records of the drawing's texture table,
 * and pass them through a shared helper to the six-image box; the third passes its four stored
 * corners on as a quad. Library textures reach the table through AddLibraryTexture, and that
 * entity's box appears once six records can be opened.
 */
#include "modules/plugins/SkinpanelEntities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbTextureTable.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkImage.h"
#include "modules/plugins/Skinpanel.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <memory>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(CSkinpanel_Test, HvShapeSymbol, 1)
HVRX_DEFINE_CONCRETE_CLASS(CModelTexCachePool_TEST, RkDbEntity, 1)
HVRX_DEFINE_CONCRETE_CLASS(RkDbMarterTexture_TEST, HvShapeSymbol, 1)

namespace {

// Six image paths for the six-image box, in the file system's encoding. The
// box is the graphics library's cube-mapped box (skyBox): its six faces show
// the six images (+x, -x, +y, -y, +z, -z). The slot the test entities were
// written against (boxTexture) only sets a cube map on what is already drawn,
// so it would show nothing of its own.
struct SkinpanelBoxImages {
    // Held as strings of their own, so the pointers that draw passes to skyBox stay valid for the
    // whole call.
    std::string paths[6];

    // A null path becomes an empty text in its own slot, so one missing image leaves the other
    // five on their faces.
    void set(int index, const wchar_t* path) { paths[index] = path ? platform::wideToUtf8(path) : std::string(); }
    int draw(RkGiWorldDraw* draw) const {
        return draw->worldGeometry()->skyBox(paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str(),
                                             paths[4].c_str(), paths[5].c_str());
    }
};

}  // namespace

int CSkinpanel_Test::subWorldDraw(RkGiWorldDraw* draw) {
    SkinpanelBoxImages images;
    HvTextureLibrary* library = skinpanel::systemLibrary();
    for (int i = 0; i < 6; ++i) {
        CPrimitiveTexture* texture = library ? library->Find(m_TextureIds[i]) : nullptr;
        RkImage* image = texture ? texture->LoadTextureImage() : nullptr;
        // The slot follows the id's index: a missing texture at m_TextureIds[2] leaves just path
        // 2, the +y face, empty. Without a library all six paths are empty and the box operation
        // is still called.
        images.set(i, image ? image->GetImagePath() : nullptr);
    }
    images.draw(draw);
    return 1;
}

Vand::ErrorStatus CSkinpanel_Test::fileOutFields(RkDbFiler* filer) const { return RkDbEntity::fileOutFields(filer); }

Vand::ErrorStatus CSkinpanel_Test::fileInFields(RkDbFiler* filer) { return RkDbEntity::fileInFields(filer); }

CModelTexCachePool_TEST::CModelTexCachePool_TEST() {
    DbHostApplicationServices* host = dbHostApplicationServices();
    HvDbDatabase* database = host ? host->workingDatabase() : nullptr;
    // A failed open clears the pointer, since AddLibraryTexture and subWorldDraw take a non-null
    // table as the sign that they can work.
    if (database && database->getSymbolTable(m_pTextureTable, KtDb::kForRead) != Vand::eOk) m_pTextureTable = nullptr;
}

int CModelTexCachePool_TEST::AddLibraryTexture(const DbObjectId& textureId) {
    HvTextureLibrary* library = skinpanel::systemLibrary();
    if (!m_pTextureTable || !library) return 0;
    CPrimitiveTexture* texture = library->Find(textureId);
    if (!texture) return 0;
    // The record keeps a copy of its own; the library's image goes with this scope.
    std::unique_ptr<RkImage> image(texture->GetCompleteImage());
    if (!image) return 0;
    auto* record = new HvDbTextureTableRecord();
    record->CopyImage(image.get());
    record->setName(std::to_wstring(textureId.asIntId()).c_str());
    // A successful add hands the record to the table; a refused one still belongs to this method
    // and must be deleted here.
    if (m_pTextureTable->add(record) != Vand::eOk) delete record;
    return 0;
}

int CModelTexCachePool_TEST::subWorldDraw(RkGiWorldDraw* draw) {
    if (!m_pTextureTable) return 1;
    HvDbTextureTableIterator* iterator = nullptr;
    if (m_pTextureTable->newIterator(iterator, true, true) != Vand::eOk || !iterator) return 1;
    std::unique_ptr<HvDbTextureTableIterator> owned(iterator);
    HvDbTextureTableRecord* records[6] = {};
    int count = 0;
    for (; !iterator->done(); iterator->step()) {
        HvDbTextureTableRecord* record = nullptr;
        // A record that cannot be opened is skipped without being counted, so the slots fill
        // without gaps: if the second of seven fails, records 1, 3, 4, 5, 6 and 7 take slots 0 to
        // 5.
        if (iterator->getRecord(record, KtDb::kForRead) != Vand::eOk || !record) continue;
        if (count < 6) records[count] = record;
        ++count;
    }
    // Six counted records mean that all six slots are filled, so they are used below without a
    // null test; five records draw nothing.
    if (count > 5) {
        SkinpanelBoxImages images;
        for (int i = 0; i < 6; ++i) {
            RkImage* image = records[i]->LoadTexResource();
            images.set(i, image ? image->GetImagePath() : nullptr);
        }
        images.draw(draw);
    }
    // Closing waits until the images have been read from the records. The second bound keeps the
    // loop off null slots: with four records it stops after index 3.
    for (int i = 0; i < 6 && i < count; ++i) records[i]->close();
    return 1;
}

Vand::ErrorStatus CModelTexCachePool_TEST::fileOutFields(RkDbFiler* filer) const {
    return RkDbEntity::fileOutFields(filer);
}

Vand::ErrorStatus CModelTexCachePool_TEST::fileInFields(RkDbFiler* filer) { return RkDbEntity::fileInFields(filer); }

RkDbMarterTexture_TEST::RkDbMarterTexture_TEST(const RkDbMarterTexture_TEST& other) : HvShapeSymbol() {
    for (int i = 0; i < 4; ++i) m_Corners[i] = other.m_Corners[i];
}

void RkDbMarterTexture_TEST::point(const RkGePoint (&corners)[4]) {
    for (int i = 0; i < 4; ++i) m_Corners[i] = corners[i];
}

void RkDbMarterTexture_TEST::point(int index, const RkGePoint& p) {
    if (index < 0 || index > 3) return;
    m_Corners[index].x = p.x;
    m_Corners[index].y = p.y;
    m_Corners[index].z = p.z;
}

int RkDbMarterTexture_TEST::subWorldDraw(RkGiWorldDraw* draw) {
    RkGiQuadCorners quad;
    for (int i = 0; i < 4; ++i) quad.corners[i] = m_Corners[i];
    draw->worldGeometry()->quad(quad, true);
    return 1;
}

Vand::ErrorStatus RkDbMarterTexture_TEST::fileOutFields(RkDbFiler* filer) const {
    return RkDbEntity::fileOutFields(filer);
}

Vand::ErrorStatus RkDbMarterTexture_TEST::fileInFields(RkDbFiler* filer) { return RkDbEntity::fileInFields(filer); }

namespace skinpanel {

// A class added here must also join the list in deleteEntityClasses, or its record would stay
// registered after the others are removed.
void initEntityClasses() {
    CSkinpanel_Test::rxInit();
    CModelTexCachePool_TEST::rxInit();
    RkDbMarterTexture_TEST::rxInit();
}

void deleteEntityClasses() {
    // Only the records this library registered go; they are forgotten, so
    // that desc() never answers a deleted record.
    for (HvRxClass** record : {&CSkinpanel_Test::gpDesc, &CModelTexCachePool_TEST::gpDesc,
                               &RkDbMarterTexture_TEST::gpDesc}) {
        deleteHvRxClass(*record);
        *record = nullptr;
    }
}

}  // namespace skinpanel
