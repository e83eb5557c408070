/*
 * Draws a four-cornered face whose image is prepared in steps: the face image is set with its
 * size, the window image is pasted in at the held positions, and the quad comes last with a flag
 * telling whether there is a face image. The window positions are separately allocated and owned
 * here, while corners and paths are plain members. Filing writes and reads one sequence, positions
 * first and the two paths last.
 */
#include "shapes/HvSpRectFace.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "shapes/ShapeFiling.h"

#include <cstring>

HVRX_DEFINE_CONCRETE_CLASS(HvSpRectFace, HvShapeSymbol, 1)

HvSpRectFace::HvSpRectFace() = default;

HvSpRectFace::HvSpRectFace(const HvSpRectFace& other) : HvShapeSymbol() { copyFields(other); }

HvSpRectFace& HvSpRectFace::operator=(const HvSpRectFace& other) {
    if (this != &other) copyFields(other);
    return *this;
}

HvSpRectFace::~HvSpRectFace() { releaseWindows(); }

// The copy constructor and assignment both rely on this, so a new member must be added here or
// copies will lose it. The caller keeps self-assignment out, where the window list would be both
// source and target.
void HvSpRectFace::copyFields(const HvSpRectFace& other) {
    shapefiling::copyShapeBase(*this, other);
    for (int i = 0; i < 4; ++i) mCorners[i] = other.mCorners[i];
    shapefiling::copyRecordsKeepingNulls(mWindows, other.mWindows);
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mVector = other.mVector;
    std::memcpy(mFaceImage, other.mFaceImage, kPathSize);
    std::memcpy(mWindowImage, other.mWindowImage, kPathSize);
}

void HvSpRectFace::releaseWindows() { shapefiling::releaseRecords(mWindows); }

RkGePoint HvSpRectFace::points(int index) const {
    if (index < 0 || index > 3) return RkGePoint();
    return mCorners[index];
}

void HvSpRectFace::points(int index, RkGePoint point) {
    if (index < 0 || index > 3) return;
    mCorners[index] = point;
}

// The caller must supply at least four points, as the loop reads corners[0] to corners[3]. Null
// leaves the corners as they are.
void HvSpRectFace::points(const RkGePoint* corners) {
    if (!corners) return;
    for (int i = 0; i < 4; ++i) mCorners[i] = corners[i];
}

void HvSpRectFace::PointArray(const KtArray<RkGePoint*>& positions) {
    // PointArray() hands out the address of this list, so a caller can pass it back. It is then
    // already in place, and the object is not marked changed.
    if (&positions == &mWindows) return;
    assertWriteEnabled(1, 1);
    shapefiling::copyRecordsKeepingNulls(mWindows, positions);
}

void HvSpRectFace::Image_RectFace(const char* path) { shapefiling::setNarrowField(mFaceImage, kPathSize, path); }

void HvSpRectFace::Image_Window(const char* path) { shapefiling::setNarrowField(mWindowImage, kPathSize, path); }

int HvSpRectFace::subWorldDraw(RkGiWorldDraw* draw) {
    bool hasFaceImage = mFaceImage[0] != '\0';
    if (hasFaceImage) draw->worldGeometry()->faceImageSized(mFaceImage, mWidth, mHeight);
    // Windows are pasted into the face image, so without one the positions are ignored.
    if (hasFaceImage && mWindowImage[0] != '\0') {
        for (int32_t i = 0; i < mWindows.length(); ++i) {
            const RkGePoint* position = mWindows[i];
            if (!position) continue;
            // The cast drops the fraction toward zero: a position of (12.9, 7.2) pastes at pixel
            // (12, 7).
            draw->worldGeometry()->faceImagePaste(mWindowImage, static_cast<int>(position->x),
                                                  static_cast<int>(position->y), false);
        }
    }
    RkGiQuadCorners corners;
    for (int i = 0; i < 4; ++i) corners.corners[i] = mCorners[i];
    draw->worldGeometry()->quad(corners, hasFaceImage);
    return 1;
}

Vand::ErrorStatus HvSpRectFace::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    if (mWindows.length() > shapefiling::kMaxFiledCount) return Vand::eOutOfRange;
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    shapefiling::writePoints(filer, mWindows);
    for (const RkGePoint& corner : mCorners) filer->writePoint3d(corner);
    filer->writePoint3d(mVector);
    filer->writeUInt16(static_cast<uint16_t>(mWidth));
    // The signed write keeps the same 16 bits that fileInFields reads as unsigned: a height of
    // 40000 goes out as -25536 and comes back as 40000.
    filer->writeInt16(static_cast<int16_t>(static_cast<uint16_t>(mHeight)));
    shapefiling::writeNarrowField(filer, mFaceImage);
    shapefiling::writeNarrowField(filer, mWindowImage);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpRectFace::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version == 1) {
        // The positions come first, so a refusal leaves corners, vector, size and paths as they
        // were.
        if (!shapefiling::readPoints(filer, mWindows)) return shapefiling::refuse(filer);
        for (RkGePoint& corner : mCorners) filer->readPoint3d(&corner);
        filer->readPoint3d(&mVector);
        uint16_t width = 0;
        uint16_t height = 0;
        filer->readUInt16(&width);
        filer->readUInt16(&height);
        mWidth = width;
        mHeight = height;
        shapefiling::readNarrowField(filer, mFaceImage, kPathSize, kPathSize - 1);
        shapefiling::readNarrowField(filer, mWindowImage, kPathSize, kPathSize - 1);
    }
    return filer->filerStatus();
}
