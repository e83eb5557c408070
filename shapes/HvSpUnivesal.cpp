/*
 * Holds a list of points and a contained HvSp3ds model side by side; the points are drawn when
 * there are some, otherwise the model. Both go into the record, whichever is drawn. Each
 * constructor makes a model, and reading swaps in a new one only after success, so the methods use
 * the pointer without a null test.
 */
#include "shapes/HvSpUnivesal.h"

#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "shapes/HvSp3ds.h"
#include "shapes/ShapeFiling.h"

HVRX_DEFINE_CONCRETE_CLASS(HvSpUnivesal, HvShapeSymbol, 1)

HvSpUnivesal::HvSpUnivesal() : mModel(new HvSp3ds()) {}

// The model must exist before the assignment, because operator= copies into the model already held
// instead of replacing it.
HvSpUnivesal::HvSpUnivesal(const HvSpUnivesal& other) : HvShapeSymbol(), mModel(new HvSp3ds()) { *this = other; }

HvSpUnivesal& HvSpUnivesal::operator=(const HvSpUnivesal& other) {
    if (this == &other) return *this;
    shapefiling::copyShapeBase(*this, other);
    mPoints = other.mPoints;
    *mModel = *other.mModel;
    return *this;
}

HvSpUnivesal::~HvSpUnivesal() { delete mModel; }

void HvSpUnivesal::PointArray(const KtArray<RkGePoint>& points) {
    assertWriteEnabled(1, 1);
    // Points() hands out a reference to this very list, so a caller can pass it back; the copy is
    // then skipped.
    if (&points != &mPoints) mPoints = points;
}

void HvSpUnivesal::Set3DSData(const wchar_t* path, RkGiWorldDraw* draw) {
    assertWriteEnabled(1, 1);
    mModel->SetModelInfo(path);
    mModel->setAttributes(draw);
}

int HvSpUnivesal::subWorldDraw(RkGiWorldDraw* draw) {
    assertWriteEnabled(1, 1);
    if (!mPoints.isEmpty()) {
        draw->worldGeometry()->universalMesh(mPoints);
    } else {
        mModel->worldDraw(draw);
    }
    return 1;
}

Vand::ErrorStatus HvSpUnivesal::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    // The count is filed in 64 bits, which the reader must match. The model's own record follows
    // the points.
    filer->writeUInt64(static_cast<uint64_t>(mPoints.length()));
    for (int32_t i = 0; i < mPoints.length(); ++i) filer->writePoint3d(mPoints[i]);
    status = mModel->fileOut(filer);
    if (status != Vand::eOk) return status;
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpUnivesal::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version != 1) return filer->filerStatus();
    uint64_t count = 0;
    filer->readUInt64(&count);
    // Checked before the count sizes the list: the first test keeps it within an int32_t length,
    // so 0x80000000 is refused there, and the second compares it with the bytes left.
    if (count > 0x7FFFFFFF || !shapefiling::countFits(filer, static_cast<int64_t>(count), shapefiling::kPointBytes)) {
        return shapefiling::refuse(filer);
    }
    KtArray<RkGePoint> points(0, 8);
    points.setLength(static_cast<int32_t>(count));
    for (int32_t i = 0; i < points.length(); ++i) filer->readPoint3d(&points[i]);
    // Points and model are read into locals and replace the held ones only once both reads have
    // succeeded; on failure the new model is deleted here.
    auto* model = new HvSp3ds();
    status = model->fileIn(filer);
    if (status == Vand::eOk) status = filer->filerStatus();
    if (status != Vand::eOk) {
        delete model;
        return status;
    }
    mPoints = points;
    // A pointer taken earlier from Model() dangles after this, whereas operator= keeps the model
    // object.
    delete mModel;
    mModel = model;
    return filer->filerStatus();
}
