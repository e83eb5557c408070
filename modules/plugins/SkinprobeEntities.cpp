/*
 * Gives plugin shapes textures through a shared material helper, and lets two of the shapes carry
 * geometry of their own. An attach call first secures the shape's material record, then files a
 * copy of the image in the texture table, then appends a unit that refers to that texture. The
 * tables and the record are remembered in each shape's SkinprobeMaterial after first use, so later
 * units join the same record. The rectangle files its own corners, so its writer and reader must
 * agree on the layout. The mesh gathers survey points first and passes them to its base class at
 * the next drawing.
 */
#include "modules/plugins/SkinprobeEntities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/RkImage.h"
#include "database/filer/RkDbFiler.h"
#include "modules/plugins/SkinprobeFiles.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvRxClass.h"

#include <memory>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(CBoxTexture, HvSpBox, 1)
HVRX_DEFINE_CONCRETE_CLASS(CCircleTexture, HvSpCircle, 1)
HVRX_DEFINE_CONCRETE_CLASS(CCylinder, HvSpCylinder, 1)
HVRX_DEFINE_CONCRETE_CLASS(CTriangle, HvSpTriangle, 1)
HVRX_DEFINE_CONCRETE_CLASS(CRectTexture, RkDbEntity, 1)

namespace {

// Bytes of the corner block CRectTexture files after the entity fields.
constexpr int64_t kRectCornerBlockBytes = 2 + 4 * 3 * 8;

// An id that leads to no material record and one that leads to an erased record both give null, so
// materialRecord treats them alike and makes a new record.
HvDbMaterialTextureTableRecord* liveMaterialRecord(const DbObjectId& id) {
    auto* record = HvDbMaterialTextureTableRecord::cast(id.object());
    return record && !record->isErased() ? record : nullptr;
}

}  // namespace

// The members are set only after both lookups succeed, so a failed call leaves nothing half set
// and the next call tries again. Once they are set, the early return keeps the first database
// found in use.
bool SkinprobeMaterial::openTables(RkDbEntity& owner) {
    if (m_pTextureTable && m_pMaterialTable) return true;
    HvDbDatabase* database = owner.database();
    if (!database) {
        DbHostApplicationServices* host = dbHostApplicationServices();
        database = host ? host->workingDatabase() : nullptr;
    }
    if (!database) return false;
    HvDbTextureTable* textures = nullptr;
    HvDbMaterialTextureTable* materials = nullptr;
    // Both tables are opened for writing because addImage and materialRecord add records to them.
    if (database->getSymbolTable(textures, KtDb::kForWrite) != Vand::eOk || !textures) return false;
    if (database->getSymbolTable(materials, KtDb::kForWrite) != Vand::eOk || !materials) return false;
    m_pDatabase = database;
    m_pTextureTable = textures;
    m_pMaterialTable = materials;
    return true;
}

HvDbMaterialTextureTableRecord* SkinprobeMaterial::materialRecord(RkDbEntity& owner) {
    if (m_pMaterialRecord) return m_pMaterialRecord;
    if (!openTables(owner)) return nullptr;
    // This has to come before a new record is made, otherwise the units already on the shape's
    // record would be left behind when the shape's id is replaced.
    if (HvDbMaterialTextureTableRecord* existing = liveMaterialRecord(owner.MaterialTextureTableRecordId()))
        return m_pMaterialRecord = existing;
    // The unique_ptr deletes the record if the table refuses it. It is released only after the add
    // succeeds, and by then the shape already holds the new id. A count of 7 gives the name
    // "7_HvDbMaterialTextureTableRecord".
    auto record = std::make_unique<HvDbMaterialTextureTableRecord>();
    record->setName((std::to_wstring(m_pDatabase->incIdCount()) + L"_HvDbMaterialTextureTableRecord").c_str());
    DbObjectId id;
    if (m_pMaterialTable->add(id, record.get()) != Vand::eOk) return nullptr;
    owner.MaterialTextureTableRecordId(id);
    return m_pMaterialRecord = record.release();
}

bool SkinprobeMaterial::addImage(RkDbEntity& owner, const RkImage& image, DbObjectId& textureId) {
    if (!openTables(owner)) return false;
    // The table takes this copy over in every case; the caller keeps its image.
    RkImage* copy = new RkImage(image);
    const Vand::ErrorStatus status = m_pTextureTable->add(copy, textureId);
    // A duplicate counts as success because the unit only needs a valid texture id, so several
    // units can share one filed image.
    return status == Vand::eOk || status == Vand::eDuplicateImage;
}

void SkinprobeMaterial::appendUnit(RkDbEntity& owner, RkDbTextureUnit* unit) {
    // Ownership is taken before anything can fail, so callers must not touch or delete the unit
    // after this call, whatever the outcome.
    std::unique_ptr<RkDbTextureUnit> owned(unit);
    HvDbMaterialTextureTableRecord* record = materialRecord(owner);
    if (record && record->appendDbTextureUnit(owned.get()) == Vand::eOk) owned.release();
}

void skinprobeAttachImage(RkDbEntity& owner, SkinprobeMaterial& material, RkImage* image, std::optional<int> serial,
                          RkDbTextureUnit::TextureUseMode useMode, RkDbTextureUnit::TextureLocationXMode locationX,
                          RkDbTextureUnit::TextureLocationYMode locationY) {
    // The record is secured before the image is filed, so a shape that can get no record leaves no
    // unused texture in the table.
    if (!image || !material.materialRecord(owner)) return;
    DbObjectId textureId;
    if (!material.addImage(owner, *image, textureId)) return;
    auto* unit = new RkDbTextureUnit();
    unit->LoadTexture(textureId);
    if (serial) unit->SerialNumber(*serial);
    unit->USE_MODE(useMode);
    unit->LOCATION_X(locationX);
    unit->LOCATION_Y(locationY);
    material.appendUnit(owner, unit);
}

void CBoxTexture::AddTextureUnit(int serial, RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                                 RkDbTextureUnit::TextureLocationXMode locationX,
                                 RkDbTextureUnit::TextureLocationYMode locationY) {
    skinprobeAttachImage(*this, m_Material, image, serial, useMode, locationX, locationY);
}

void CCylinder::AddTextureUnit(int serial, RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                               RkDbTextureUnit::TextureLocationXMode locationX,
                               RkDbTextureUnit::TextureLocationYMode locationY) {
    skinprobeAttachImage(*this, m_Material, image, serial, useMode, locationX, locationY);
}

void CCircleTexture::AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                                    RkDbTextureUnit::TextureLocationXMode locationX,
                                    RkDbTextureUnit::TextureLocationYMode locationY) {
    // A circle passes no serial number, so SerialNumber is not called and the unit keeps its
    // default, as with the triangle and the rectangle below.
    skinprobeAttachImage(*this, m_Material, image, std::nullopt, useMode, locationX, locationY);
}

void CTriangle::AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                               RkDbTextureUnit::TextureLocationXMode locationX,
                               RkDbTextureUnit::TextureLocationYMode locationY) {
    skinprobeAttachImage(*this, m_Material, image, std::nullopt, useMode, locationX, locationY);
}

void CRectTexture::AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                                  RkDbTextureUnit::TextureLocationXMode locationX,
                                  RkDbTextureUnit::TextureLocationYMode locationY) {
    skinprobeAttachImage(*this, m_Material, image, std::nullopt, useMode, locationX, locationY);
}

// An index outside 0 to 3 changes no corner, though the entity is already marked as changed by
// then. The reader differs: corner(4) wraps round to corner 0.
void CRectTexture::SetCorner(int index, const RkGePoint& point) {
    assertWriteEnabled();
    if (index < 0 || index > 3) return;
    m_Corners[index].x = point.x;
    m_Corners[index].y = point.y;
    m_Corners[index].z = point.z;
}

void CRectTexture::SetCorners(const RkGePoint (&points)[4]) {
    assertWriteEnabled();
    for (int i = 0; i < 4; ++i) {
        m_Corners[i].x = points[i].x;
        m_Corners[i].y = points[i].y;
        m_Corners[i].z = points[i].z;
    }
}

int CRectTexture::subWorldDraw(RkGiWorldDraw* draw) {
    if (!draw) return 0;
    RkGiQuadCorners quad;
    // The corners go over in index order, which sets the outline; swapping two neighbours of a
    // convex shape would make its edges cross.
    for (int i = 0; i < 4; ++i) quad.corners[i] = m_Corners[i];
    draw->worldGeometry()->quad(quad, true);
    return 1;
}

// The base fields come first and the version precedes the points, the same order in which
// fileInFields reads them. Failures while writing the corners show up in the final filer status. A
// change of layout needs a new kCornerVersion and a matching kRectCornerBlockBytes.
Vand::ErrorStatus CRectTexture::fileOutFields(RkDbFiler* filer) const {
    const Vand::ErrorStatus status = RkDbEntity::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeInt16(kCornerVersion);
    for (const RkGePoint& corner : m_Corners) filer->writePoint3d(corner);
    return filer->filerStatus();
}

// The corner block takes 98 bytes: 2 for the version and 4 x 3 x 8 = 96 for the coordinates. With
// fewer bytes left, the corners keep their present values and reading still succeeds.
Vand::ErrorStatus CRectTexture::fileInFields(RkDbFiler* filer) {
    const Vand::ErrorStatus status = RkDbEntity::fileInFields(filer);
    if (status != Vand::eOk) return status;
    // Records written before the corners were filed end here.
    if (filer->remainingBytes() < kRectCornerBlockBytes) return Vand::eOk;
    int16_t version = 0;
    filer->readInt16(&version);
    // Another version is accepted without reading its points, so the corners stay as they were.
    if (version != kCornerVersion) return Vand::eOk;
    // The points are read into a local array first, so a read that fails partway leaves the
    // entity's corners untouched.
    RkGePoint corners[4];
    for (RkGePoint& corner : corners) filer->readPoint3d(&corner);
    if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
    for (int i = 0; i < 4; ++i) m_Corners[i] = corners[i];
    return Vand::eOk;
}

// Points are added to those already held, which lets ReadPointFolder gather several files. The
// record "1 20 10 5" becomes the point (10, 20, 5), since y stands before x in the file. Reading
// stops at the first malformed or incomplete record, and the points before it are kept.
bool CDrawTriMesh::ReadPointFile(const std::filesystem::path& file) {
    for (const RkGePoint& point : skinprobe::readSurveyPoints(file)) m_Points.append(point);
    return true;
}

// The old points go first because ReadPointFile only appends. Clearing the flag makes the next
// drawing pass the new list on, even when the pattern finds no file and the list is empty.
void CDrawTriMesh::ReadPointFolder(const std::filesystem::path& pattern) {
    assertWriteEnabled();
    m_Points.removeAll();
    for (const std::filesystem::path& file : skinprobe::listPatternFiles(pattern)) ReadPointFile(file);
    m_bPointsHandedOver = false;
}

void CDrawTriMesh::AddProjectionTexture(int stateIndex, RkImage* image, const RkGePoint& basePoint, double width,
                                        double height, bool enabled) {
    // This test precedes the write check, so a disabled or image-less call does not mark the mesh
    // as changed.
    if (!enabled || !image) return;
    assertWriteEnabled();
    if (!m_Material.materialRecord(*this)) return;
    DbObjectId textureId;
    if (!m_Material.addImage(*this, *image, textureId)) return;
    auto* unit = new RkDbTextureUnit();
    unit->State_nId(stateIndex);
    unit->ProjectionTexture(true);
    unit->LoadTexture(textureId);
    unit->ProjectionBasePoint(basePoint);
    unit->ProjectionRealTexWith(width);
    unit->ProjectionRealTexHeight(height);
    m_Material.appendUnit(*this, unit);
}

void CDrawTriMesh::AddProjectionImage(const std::filesystem::path& imagePath, int stateIndex) {
    assertWriteEnabled();
    RkImage image;
    image.SetImagePath(platform::utf8ToWide(imagePath.string()).c_str());
    image.InitData();
    RkGePoint corner(0, 0, 0);
    double width = 0.0;
    double height = 0.0;
    // The world file's position is turned into a lower corner by subtracting the height: a sixth
    // line of 200 with a computed height of 50 gives y = 150. Width and height are the absolute
    // pixel sizes times the fixed pixel counts.
    skinprobe::readWorldFile(imagePath, skinprobe::kProjectionPixelsWide, skinprobe::kProjectionPixelsHigh, corner,
                             width, height);
    // Passing the address of a local image is enough, because addImage files a copy of it.
    AddProjectionTexture(stateIndex, &image, corner, width, height, true);
}

// The file list is sorted by path, so names decide the state index: a.jpg gets 0 and b.jpg gets 1.
// The number advances for each file, whether or not a unit was attached, and starts at 0 again on
// the next call.
void CDrawTriMesh::AddProjectionFolder(const std::filesystem::path& pattern) {
    assertWriteEnabled();
    int counter = 0;
    for (const std::filesystem::path& file : skinprobe::listPatternFiles(pattern)) AddProjectionImage(file, counter++);
}

int CDrawTriMesh::subWorldDraw(RkGiWorldDraw* draw) {
    // The flag starts out true, so a mesh for which no folder was read keeps the base class's own
    // points instead of having them replaced by an empty list.
    if (!m_bPointsHandedOver) {
        PointArray(m_Points);
        m_bPointsHandedOver = true;
    }
    return HvSpTriMesh::subWorldDraw(draw);
}

namespace skinprobe {

// A class added to the definitions at the top also needs its line here and its entry in
// deleteEntityClasses.
void initEntityClasses() {
    CRectTexture::rxInit();
    CBoxTexture::rxInit();
    CCircleTexture::rxInit();
    CCylinder::rxInit();
    CTriangle::rxInit();
}

void deleteEntityClasses() {
    // Only the records this library registered go; they are forgotten, so
    // that desc() never answers a deleted record.
    for (HvRxClass** record :
         {&CRectTexture::gpDesc, &CBoxTexture::gpDesc, &CCircleTexture::gpDesc, &CCylinder::gpDesc, &CTriangle::gpDesc}) {
        // The loop goes over the addresses of the gpDesc members, so the reset clears each class's
        // own pointer and not a copy.
        deleteHvRxClass(*record);
        *record = nullptr;
    }
}

}  // namespace skinprobe
