#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "runtime/KtArray.h"
#include "shapes/ModelFilePath.h"
#include "shapes/SolidpartsExport.h"

#include <cstdint>

class RkGiWorldDraw;

// A 3DS model. Its first successful draw reads the model file and keeps its
// bytes and those of its texture images, so that the model travels inside the
// project's model file; later draws use the kept bytes.
class SOLIDPARTS_API HvSp3ds : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSp3ds)

public:
    static constexpr int16_t kVersion = 1;
    static constexpr int32_t kEndMark = 10;
    // The largest model file that is kept (and read back from a record).
    static constexpr int32_t kMaxModelBytes = 512 * 1024 * 1024;

    // Empty path, not loaded, colour index 29.
    HvSp3ds();
    HvSp3ds(const HvSp3ds& other);
    HvSp3ds& operator=(const HvSp3ds& other);
    // Frees the kept model and images.
    ~HvSp3ds() override;

    // Marks the object changed and stores the path; a loaded model stays loaded.
    void SetModelInfo(const wchar_t* path);
    // As above, with the placement (kept, not used for 3DS models).
    void SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& axis, double angle,
                      double scale);
    const wchar_t* ModelPath() const { return mModel.path; }
    // The byte count of the kept model; 0 while not loaded.
    int32_t ModelByteCount() const { return mModelByteCount; }
    const unsigned char* ModelBytes() const { return mModelBytes; }
    int32_t ImageCount() const { return mImages.blocks.length(); }
    RkGiWorldDraw* LastDraw() const { return mLastDraw; }

    // Loads the model without leaving it drawn: 1 when it was loaded now, 0
    // when it was loaded before or the file could not be taken.
    int setAttributes(RkGiWorldDraw* draw);
    // Forgets the loaded model and its images, so that the next draw reads the file again.
    void pointerRelease();

    // The kept model, or the file on the first draw; 0 when the file is
    // missing, empty, not a 3DS model, or its path is a URL or not a .3ds file.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // A damaged record (negative or oversized counts) fails the filer and keeps the entity.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // The standard entity tool tip; true.
    bool subgetToolTip(wchar_t* text) override;

private:
    // The texture images of the model: their blocks, byte counts, names and
    // name lengths, on the C heap as the graphics system hands them out.
    struct Images {
        KtArray<unsigned char*> blocks{0, 8};
        KtArray<int32_t> sizes{0, 8};
        KtArray<wchar_t*> names{0, 8};
        KtArray<int32_t> nameSizes{0, 8};

        // Frees the blocks and names and empties the four lists.
        void release();
    };

    int loadFromFile(RkGiWorldDraw* draw);
    void copyFields(const HvSp3ds& other);
    // Frees the model bytes and the images.
    void freeModel();
    // Frees what is kept, then keeps the given model bytes and images.
    void adoptModel(unsigned char* bytes, int32_t count, const Images& images);

    modelfile::Placement mModel;
    unsigned char* mModelBytes = nullptr;
    int32_t mModelByteCount = 0;
    Images mImages;
    RkGiWorldDraw* mLastDraw = nullptr;
};
