#pragma once

#include "database/DbObjectId.h"
#include "database/HvDbEntity.h"
#include "database/RkDbEntity.h"
#include "geometry/RkGePoint.h"

class HvDbTextureTable;

// A test box textured with six textures of the system texture library,
// given by id; the ids are not filed.
class CSkinpanel_Test : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(CSkinpanel_Test)

public:
    CSkinpanel_Test() = default;
    ~CSkinpanel_Test() override = default;

    DbObjectId m_TextureIds[6];

    // Hands the image paths of the six library textures (empty for a texture
    // or an image that is missing) to the six-image box operation; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
};

// A test entity over the drawing's texture table: it copies library textures
// into the table and draws a box with the first six records' images.
class CModelTexCachePool_TEST : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(CModelTexCachePool_TEST)

public:
    // Takes the working database's texture table in read mode (none without one).
    CModelTexCachePool_TEST();
    ~CModelTexCachePool_TEST() override = default;

    // Copies the library texture's complete image into a new texture record
    // named "<id>" of the table; nothing without a table, a library, the
    // texture or its image. Always 0.
    int AddLibraryTexture(const DbObjectId& textureId);

    // With more than five records in the table, hands the image paths of the
    // first six to the six-image box operation; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    HvDbTextureTable* m_pTextureTable = nullptr;
};

// A test quad carrying a material texture; its corners are not filed.
class RkDbMarterTexture_TEST : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(RkDbMarterTexture_TEST)

public:
    RkDbMarterTexture_TEST() = default;
    RkDbMarterTexture_TEST(const RkDbMarterTexture_TEST& other);
    ~RkDbMarterTexture_TEST() override = default;

    // Sets all four corners.
    void point(const RkGePoint (&corners)[4]);
    // Sets corner `index` (0 to 3); other indices are ignored.
    void point(int index, const RkGePoint& p);
    const RkGePoint& corner(int index) const { return m_Corners[index & 3]; }

    // Draws the four corners as one textured quad; 1.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

private:
    RkGePoint m_Corners[4];
};

namespace skinpanel {
// Registers and removes the three test classes.
void initEntityClasses();
void deleteEntityClasses();
}  // namespace skinpanel
