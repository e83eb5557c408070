#pragma once

#include "database/DbObjectId.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCircle.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpTriMesh.h"
#include "shapes/HvSpTriangle.h"

#include <filesystem>
#include <optional>

class HvDbDatabase;
class HvDbMaterialTextureTable;
class HvDbMaterialTextureTableRecord;
class HvDbTextureTable;
class RkImage;

// The material record a textured test shape carries. It is made when the
// first texture unit is attached, in the shape's own database (the working
// database while the shape is not yet added), so that a shape read from a
// model adds no empty record; a shape that already names a live record
// (one read from a model) keeps using it. Without a database nothing is made.
class SkinprobeMaterial {
public:
    // The shape's record, made and set on the shape when it has none; null
    // without a database or its tables.
    HvDbMaterialTextureTableRecord* materialRecord(RkDbEntity& owner);
    // Files a copy of the image in the texture table (the table owns the
    // copy; an equal image already held gives that record's id); false when
    // there is no table or the image is refused.
    bool addImage(RkDbEntity& owner, const RkImage& image, DbObjectId& textureId);
    // Appends the unit to the record (the record owns it then); the unit is
    // deleted when no record takes it.
    void appendUnit(RkDbEntity& owner, RkDbTextureUnit* unit);

    HvDbDatabase* m_pDatabase = nullptr;
    HvDbTextureTable* m_pTextureTable = nullptr;
    HvDbMaterialTextureTable* m_pMaterialTable = nullptr;
    HvDbMaterialTextureTableRecord* m_pMaterialRecord = nullptr;

private:
    bool openTables(RkDbEntity& owner);
};

// A unit over a copy of the image with the modes; without a serial number the
// unit keeps its default one. Nothing for a null image or without a database.
void skinprobeAttachImage(RkDbEntity& owner, SkinprobeMaterial& material, RkImage* image, std::optional<int> serial,
                          RkDbTextureUnit::TextureUseMode useMode, RkDbTextureUnit::TextureLocationXMode locationX,
                          RkDbTextureUnit::TextureLocationYMode locationY);

// A box textured per part of its drawing by serial number.
class CBoxTexture : public HvSpBox {
    HVRX_DECLARE_MEMBERS(CBoxTexture)

public:
    CBoxTexture() = default;
    ~CBoxTexture() override = default;
    // Attaches one unit over a copy of the image; nothing for a null image.
    void AddTextureUnit(int serial, RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                        RkDbTextureUnit::TextureLocationXMode locationX, RkDbTextureUnit::TextureLocationYMode locationY);

    SkinprobeMaterial m_Material;
};

// A cylinder textured per part of its drawing by serial number.
class CCylinder : public HvSpCylinder {
    HVRX_DECLARE_MEMBERS(CCylinder)

public:
    CCylinder() = default;
    ~CCylinder() override = default;
    void AddTextureUnit(int serial, RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                        RkDbTextureUnit::TextureLocationXMode locationX, RkDbTextureUnit::TextureLocationYMode locationY);

    SkinprobeMaterial m_Material;
};

// A textured circle.
class CCircleTexture : public HvSpCircle {
    HVRX_DECLARE_MEMBERS(CCircleTexture)

public:
    CCircleTexture() = default;
    ~CCircleTexture() override = default;
    void AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                        RkDbTextureUnit::TextureLocationXMode locationX, RkDbTextureUnit::TextureLocationYMode locationY);

    SkinprobeMaterial m_Material;
};

// A textured triangle.
class CTriangle : public HvSpTriangle {
    HVRX_DECLARE_MEMBERS(CTriangle)

public:
    CTriangle() = default;
    ~CTriangle() override = default;
    void AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                        RkDbTextureUnit::TextureLocationXMode locationX, RkDbTextureUnit::TextureLocationYMode locationY);

    SkinprobeMaterial m_Material;
};

// A textured quadrilateral of four free corners, drawn in index order
// (callers give upper left, lower left, lower right, upper right).
class CRectTexture : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(CRectTexture)

public:
    // Version of the corner block filed after the entity fields.
    static constexpr int16_t kCornerVersion = 1;

    CRectTexture() = default;
    ~CRectTexture() override = default;
    void AddTextureUnit(RkImage* image, RkDbTextureUnit::TextureUseMode useMode,
                        RkDbTextureUnit::TextureLocationXMode locationX, RkDbTextureUnit::TextureLocationYMode locationY);
    // Marks the entity changed; sets corner `index` (0-3; others are ignored).
    void SetCorner(int index, const RkGePoint& point);
    // Marks the entity changed; sets the four corners in order.
    void SetCorners(const RkGePoint (&points)[4]);
    const RkGePoint& corner(int index) const { return m_Corners[index & 3]; }

    // False for a null draw; otherwise the four corners as one textured quad; true.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // The entity fields, then a 16-bit version and the four corners.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // The entity fields; the corners only when the record holds them (older
    // records end after the entity fields and leave the corners at the origin).
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

    SkinprobeMaterial m_Material;

private:
    RkGePoint m_Corners[4];
};

// A point mesh from survey point files (".dat": number, y, x, z per record),
// triangulated when drawn, with projection textures. It has no class record
// of its own: it files and is recreated as an HvSpTriMesh.
class CDrawTriMesh : public HvSpTriMesh {
public:
    CDrawTriMesh() = default;
    ~CDrawTriMesh() override = default;

    // Appends one point (x, y, z) per record of the file, opened read-only;
    // a file that cannot be opened adds nothing. True.
    bool ReadPointFile(const std::filesystem::path& file);
    // Marks the mesh changed and replaces its points by those of the files
    // the pattern ("<folder>/*.dat") finds, in name order.
    void ReadPointFolder(const std::filesystem::path& pattern);
    // Attaches one projection unit over a copy of the image; nothing when not
    // enabled, for a null image or without a database.
    void AddProjectionTexture(int stateIndex, RkImage* image, const RkGePoint& basePoint, double width, double height,
                              bool enabled);
    // Loads the image, places it by its world file (fixed projection size)
    // and attaches it as projection unit `stateIndex`.
    void AddProjectionImage(const std::filesystem::path& image, int stateIndex);
    // AddProjectionImage for every file the pattern finds, numbered from 0.
    void AddProjectionFolder(const std::filesystem::path& pattern);

    const KtArray<RkGePoint>& points() const { return m_Points; }

    // Hands the points read last to the mesh once (not on every drawing),
    // then draws as HvSpTriMesh does.
    int subWorldDraw(RkGiWorldDraw* draw) override;

    SkinprobeMaterial m_Material;

private:
    KtArray<RkGePoint> m_Points{0, 8};
    bool m_bPointsHandedOver = true;
};

namespace skinprobe {
// Registers and removes the five textured classes.
void initEntityClasses();
void deleteEntityClasses();
}  // namespace skinprobe
