/*
 * Holds a triangle mesh as lists of pointers to points, normals, faces, pairs and edge triples,
 * plus boundary polylines, and copies, draws and files them. A record lies either in its list's
 * block or in an allocation of its own: array setters and copies build blocks, while fileInFields
 * and ResetData allocate singly, and freeing tells the two apart. Reading fills temporary lists
 * and swaps them in once the whole record is read. The flat index arrays are caches refilled on
 * request.
 */
#include "shapes/HvSpTriMesh.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkGePoint2d.h"
#include "database/RkImage.h"
#include "database/RkTextureValues.h"
#include "database/RkGiGeometry.h"
#include "database/RkGiWorldDraw.h"
#include "database/filer/RkDbFiler.h"
#include "geometry/RkGeMatrix.h"
#include "shapes/ShapeFiling.h"

#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

HVRX_DEFINE_CONCRETE_CLASS(HvSpTriMesh, HvShapeSymbol, 1)

namespace {

using shapefiling::releaseRecords;
// The mesh lists keep null entries in place: faces and edges refer to positions.
using shapefiling::copyRecordsKeepingNulls;

void releasePolylines(KtArray<KtArray<RkGePoint*>*>& polylines) {
    for (int32_t i = 0; i < polylines.length(); ++i) {
        if (!polylines[i]) continue;
        shapefiling::releaseRecords(*polylines[i]);
        delete polylines[i];
    }
    polylines.setLength(0);
}

// Deletes the records of the list that were made on their own, frees the
// list's block and empties the list (its storage kept).
template <typename T>
void releaseMeshRecords(KtArray<T*>& records, HvSpRecordBlock<T>& block) {
    // A record inside the block is not an allocation of its own, so deleting it singly would
    // corrupt the heap. The test needs the block still in place, which is why the block is
    // released only after this loop.
    for (int32_t i = 0; i < records.length(); ++i) {
        if (records[i] && !block.holds(records[i])) delete records[i];
    }
    records.setLength(0);
    block.items.reset();
    block.count = 0;
}

// Replaces the list by `count` records made in one new block; `fill(i, slot)`
// constructs entry i's record in the raw slot, or answers false and leaves
// the slot unmade for an entry that stays null. The new records are filled
// before the old ones are freed, so a source that refers to the old records
// reads them intact.
template <typename T, typename Fill>
void replaceMeshRecords(KtArray<T*>& target, HvSpRecordBlock<T>& block, int32_t count, Fill fill) {
    static_assert(std::is_trivially_destructible_v<T>);
    HvSpRecordBlock<T> fresh;
    if (count > 0) {
        fresh.items.reset(HvSpRecordBlock<T>::storage(count));
        fresh.count = count;
    }
    std::vector<T*> loose;
    for (int32_t i = 0; i < target.length(); ++i) {
        if (target[i] && !block.holds(target[i])) loose.push_back(target[i]);
    }
    // Keeps the old block alive to the end of the function. Filling may read from it, for instance
    // when the source is another list of pointers to this mesh's own records; the loose ones are
    // deleted last for the same reason.
    const HvSpRecordBlock<T> old = std::exchange(block, std::move(fresh));
    // A count of zero or less leaves the list empty. With count 3 and a refusal for entry 1, the
    // list becomes slot 0, null, slot 2, so later positions stay as in the source.
    target.setLength(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i) target[i] = fill(i, block.items[i]) ? &block.items[i] : nullptr;
    for (T* record : loose) delete record;
}

// Replaces the list by copies of the given records; a null entry stays null in
// its place (faces and edges refer to positions).
template <typename T>
void copyMeshRecords(KtArray<T*>& target, HvSpRecordBlock<T>& block, const KtArray<T*>& source) {
    if (&target == &source) return;
    replaceMeshRecords(target, block, source.length(), [&source](int32_t i, T& slot) {
        if (!source[i]) return false;
        ::new (static_cast<void*>(&slot)) T(*source[i]);
        return true;
    });
}

// Replaces the list by records holding the given values.
template <typename T>
void copyMeshValues(KtArray<T*>& target, HvSpRecordBlock<T>& block, const KtArray<T>& source) {
    replaceMeshRecords(target, block, source.length(), [&source](int32_t i, T& slot) {
        ::new (static_cast<void*>(&slot)) T(source[i]);
        return true;
    });
}

// Replaces the list by `count` points read from x, y, z triples of floats.
void copyMeshFloatTriples(KtArray<RkGePoint*>& target, HvSpRecordBlock<RkGePoint>& block, const float* coordinates,
                          int32_t count) {
    // A null pointer counts as no points, so the target is emptied. Otherwise the array must hold
    // 3 * count floats: entry 2 reads floats 6, 7 and 8.
    if (!coordinates) count = 0;
    replaceMeshRecords(target, block, count, [coordinates](int32_t i, RkGePoint& slot) {
        const float* xyz = coordinates + 3 * static_cast<size_t>(i);
        ::new (static_cast<void*>(&slot)) RkGePoint(xyz[0], xyz[1], xyz[2]);
        return true;
    });
}

KtArray<RkGePoint*>* copyPolyline(const KtArray<RkGePoint*>& source) {
    auto* polyline = new KtArray<RkGePoint*>(0, 8);
    copyRecordsKeepingNulls(*polyline, source);
    return polyline;
}

// A null entry is written as a default point, because the count filed before the list is its full
// length and faces refer to positions. Once read back, that entry is a real point and no longer
// null.
void writePointList(RkDbFiler* filer, const KtArray<RkGePoint*>& points) {
    for (int32_t i = 0; i < points.length(); ++i) filer->writePoint3d(points[i] ? *points[i] : RkGePoint());
}

// The lists of one record while it is read; what is left in them when the
// read is abandoned is deleted.
struct MeshLists {
    KtArray<RkGePoint*> points{0, 8};
    KtArray<RkGePoint*> normals{0, 8};
    KtArray<tagGeIndex3*> faces{0, 8};
    KtArray<tagGeIndex2*> pairs{0, 8};
    KtArray<tagGeIndex3*> triples{0, 8};
    KtArray<KtArray<RkGePoint*>*> constraints{0, 8};
    char imagePath[HvSpTriMesh::kPathSize] = {};
    int32_t lineMode = 0;
    double textureScale = 0.0;

    ~MeshLists() {
        releaseRecords(points);
        releaseRecords(normals);
        releaseRecords(faces);
        releaseRecords(pairs);
        releaseRecords(triples);
        releasePolylines(constraints);
    }
};

// Reads the counts and indices of one record version: versions 1 and 2 hold
// 16-bit counts and indices, versions 3 and 4 32-bit ones except the counts
// of pairs, triples and polylines.
class MeshReader {
public:
    MeshReader(RkDbFiler* filer, int16_t version) : mFiler(filer), mVersion(version), mWide(version >= 3) {}

    // The order of the calls is the layout of the record and has to match fileOutFields. Version 1
    // has no normals, and the two closing words are read from version 4 on. False means a count
    // did not fit or the filer failed; the caller then abandons the lists.
    bool read(MeshLists& lists) {
        if (!readPoints(lists.points, mWide)) return false;
        if (mVersion >= 2 && !readPoints(lists.normals, mWide)) return false;
        if (!readTriples(lists.faces, mWide)) return false;
        uint16_t lineMode = 0;
        mFiler->readUInt16(&lineMode);
        lists.lineMode = lineMode;
        if (!readPairs(lists.pairs)) return false;
        if (!readTriples(lists.triples, false)) return false;
        if (!readPolylines(lists.constraints)) return false;
        shapefiling::readNarrowField(mFiler, lists.imagePath, HvSpTriMesh::kPathSize, HvSpTriMesh::kPathSize - 1);
        mFiler->readDouble(&lists.textureScale);
        if (mVersion >= 4) {
            uint16_t reserved = 0;
            mFiler->readUInt16(&reserved);
            mFiler->readUInt16(&reserved);
        }
        return mFiler->filerStatus() == Vand::eOk;
    }

private:
    int64_t indexBytes() const { return mWide ? 4 : 2; }

    uint32_t readCount(bool wide) {
        if (wide) {
            uint32_t count = 0;
            mFiler->readUInt32(&count);
            return count;
        }
        uint16_t count = 0;
        mFiler->readUInt16(&count);
        return count;
    }

    int32_t readIndex() {
        if (mWide) {
            uint32_t index = 0;
            mFiler->readUInt32(&index);
            return static_cast<int32_t>(index);
        }
        uint16_t index = 0;
        mFiler->readUInt16(&index);
        return index;
    }

    bool readPoints(KtArray<RkGePoint*>& points, bool wideCount) {
        uint32_t count = readCount(wideCount);
        if (!shapefiling::countFits(mFiler, count, shapefiling::kPointBytes)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto* point = new RkGePoint();
            mFiler->readPoint3d(point);
            points.append(point);
        }
        return true;
    }

    bool readTriples(KtArray<tagGeIndex3*>& triples, bool wideCount) {
        uint32_t count = readCount(wideCount);
        // Asks for the bytes the entries will take: 100 triples need 1200 bytes with 32-bit
        // indices and 600 with 16-bit ones. The index width follows the version, not `wideCount`,
        // so the edge triples of version 4 have a 16-bit count but 32-bit indices.
        if (!shapefiling::countFits(mFiler, count, 3 * indexBytes())) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto* triple = new tagGeIndex3();
            for (int32_t& index : triple->v) index = readIndex();
            triples.append(triple);
        }
        return true;
    }

    bool readPairs(KtArray<tagGeIndex2*>& pairs) {
        uint32_t count = readCount(false);
        if (!shapefiling::countFits(mFiler, count, 2 * indexBytes())) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto* pair = new tagGeIndex2();
            for (int32_t& index : pair->v) index = readIndex();
            pairs.append(pair);
        }
        return true;
    }

    bool readPolylines(KtArray<KtArray<RkGePoint*>*>& polylines) {
        uint32_t count = readCount(false);
        if (!shapefiling::countFits(mFiler, count, 2)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto* polyline = new KtArray<RkGePoint*>(0, 8);
            // Appended before its points are read, so a polyline that fails halfway already
            // belongs to the list and is freed with it.
            polylines.append(polyline);
            if (!readPoints(*polyline, false)) return false;
        }
        return true;
    }

    RkDbFiler* mFiler;
    int16_t mVersion;
    bool mWide;
};

}  // namespace

HvSpTriMesh::HvSpTriMesh() { InitData(); }

HvSpTriMesh::HvSpTriMesh(const CGeDataTriMesh& mesh, bool flag) { ResetData(mesh, flag); }

HvSpTriMesh::HvSpTriMesh(const HvSpTriMesh& other) : HvShapeSymbol() { copyFields(other); }

HvSpTriMesh& HvSpTriMesh::operator=(const HvSpTriMesh& other) {
    // The self test is needed: copyFields releases this mesh's polylines before it copies the
    // other's.
    if (this != &other) copyFields(other);
    return *this;
}

HvSpTriMesh::~HvSpTriMesh() {
    pointerRelease();
    releasePolylines(mConstraints);
}

void HvSpTriMesh::copyFields(const HvSpTriMesh& other) {
    shapefiling::copyShapeBase(*this, other);
    mLineMode = other.mLineMode;
    copyMeshRecords(mPoints, mPointBlock, other.mPoints);
    copyMeshRecords(mNormals, mNormalBlock, other.mNormals);
    releasePolylines(mConstraints);
    // Null polylines are dropped here, so this list can come out shorter than the source, unlike
    // the point and index lists, whose null entries keep their places.
    for (int32_t i = 0; i < other.mConstraints.length(); ++i) {
        if (other.mConstraints[i]) mConstraints.append(copyPolyline(*other.mConstraints[i]));
    }
    std::memcpy(mImagePath, other.mImagePath, kPathSize);
    copyMeshRecords(mPairs, mPairBlock, other.mPairs);
    copyMeshRecords(mEdgeTriples, mTripleBlock, other.mEdgeTriples);
    copyMeshRecords(mFaces, mFaceBlock, other.mFaces);
    mTextureScale = other.mTextureScale;
    mFlatFaces.setLength(0);
    mFlatPairs.setLength(0);
    mFlatEdges.setLength(0);
}

// Frees the points, normals, index records and flat arrays and empties the polylines, but leaves
// the polyline lists themselves in mConstraints. Callers that want no boundary must follow with
// releasePolylines, as the destructor, InitData and fileInFields do; otherwise subWorldDraw still
// takes the boundary path.
void HvSpTriMesh::pointerRelease() {
    releaseMeshRecords(mPoints, mPointBlock);
    releaseMeshRecords(mNormals, mNormalBlock);
    releaseMeshRecords(mPairs, mPairBlock);
    releaseMeshRecords(mEdgeTriples, mTripleBlock);
    releaseMeshRecords(mFaces, mFaceBlock);
    mFlatFaces.setLength(0);
    mFlatPairs.setLength(0);
    mFlatEdges.setLength(0);
    for (int32_t i = 0; i < mConstraints.length(); ++i) {
        if (mConstraints[i]) shapefiling::releaseRecords(*mConstraints[i]);
    }
}

// Empties the mesh but leaves the shape-base fields alone. ResetData relies on it, because its
// converters delete entries singly and so must not find block records in the lists.
void HvSpTriMesh::InitData() {
    assertWriteEnabled(1, 1);
    pointerRelease();
    releasePolylines(mConstraints);
    mLineMode = 0;
    mImagePath[0] = '\0';
    mTextureScale = 0.0;
}

void HvSpTriMesh::PointArray(const KtArray<RkGePoint>& points) {
    assertWriteEnabled(1, 1);
    copyMeshValues(mPoints, mPointBlock, points);
}

void HvSpTriMesh::PointArray(const KtArray<RkGePoint*>& points) {
    assertWriteEnabled(1, 1);
    copyMeshRecords(mPoints, mPointBlock, points);
}

void HvSpTriMesh::NormalIndexArray(const KtArray<RkGePoint>& normals) {
    assertWriteEnabled(1, 1);
    copyMeshValues(mNormals, mNormalBlock, normals);
}

void HvSpTriMesh::NormalIndexArray(const KtArray<RkGePoint*>& normals) {
    assertWriteEnabled(1, 1);
    copyMeshRecords(mNormals, mNormalBlock, normals);
}

void HvSpTriMesh::PointArray(const float* coordinates, int32_t count) {
    assertWriteEnabled(1, 1);
    copyMeshFloatTriples(mPoints, mPointBlock, coordinates, count);
}

void HvSpTriMesh::NormalIndexArray(const float* coordinates, int32_t count) {
    assertWriteEnabled(1, 1);
    copyMeshFloatTriples(mNormals, mNormalBlock, coordinates, count);
}

void HvSpTriMesh::FaceIndexArray(const KtArray<tagGeIndex3*>& faces) { copyMeshRecords(mFaces, mFaceBlock, faces); }

void HvSpTriMesh::EdgeIndexArray(const KtArray<tagGeIndex3*>& triples) {
    copyMeshRecords(mEdgeTriples, mTripleBlock, triples);
}

void HvSpTriMesh::PointIndexArray(const KtArray<tagGeIndex2*>& pairs) { copyMeshRecords(mPairs, mPairBlock, pairs); }

namespace {

// Replaces the records by ones made of each N indices in turn; a short tail is left out.
template <typename T, int N>
void recordsFromInts(KtArray<T*>& target, HvSpRecordBlock<T>& block, const KtArray<int>& indices) {
    replaceMeshRecords(target, block, indices.length() / N, [&indices](int32_t i, T& slot) {
        T* record = ::new (static_cast<void*>(&slot)) T();
        for (int k = 0; k < N; ++k) record->v[k] = indices[N * i + k];
        return true;
    });
}

// Fills the cache afresh and hands back a reference to it, so the next call for the same list
// changes what an earlier caller holds. A null record gives N zeros, keeping record i at N * i:
// (4, 5, 6) followed by null becomes 4, 5, 6, 0, 0, 0.
template <typename T, int N>
const KtArray<int>& flatten(KtArray<int>& cache, const KtArray<T*>& records) {
    cache.setLength(0);
    for (int32_t i = 0; i < records.length(); ++i) {
        for (int k = 0; k < N; ++k) cache.append(records[i] ? records[i]->v[k] : 0);
    }
    return cache;
}

}  // namespace

void HvSpTriMesh::FaceIndexArray(const KtArray<int>& indices) { recordsFromInts<tagGeIndex3, 3>(mFaces, mFaceBlock, indices); }

void HvSpTriMesh::FaceIndexArray(const uint32_t* indices, int32_t count) {
    // `count` is the number of triangles, so the array must hold 3 * count values. The offset is
    // computed in size_t because 3 * i can leave the int range: 3 * 715827883 = 2147483649.
    replaceMeshRecords(mFaces, mFaceBlock, indices ? count : 0, [indices](int32_t i, tagGeIndex3& slot) {
        tagGeIndex3* record = ::new (static_cast<void*>(&slot)) tagGeIndex3();
        for (int k = 0; k < 3; ++k) record->v[k] = static_cast<int>(indices[3 * static_cast<size_t>(i) + k]);
        return true;
    });
}

void HvSpTriMesh::EdgeIndexArray(const KtArray<int>& indices) {
    recordsFromInts<tagGeIndex3, 3>(mEdgeTriples, mTripleBlock, indices);
}

void HvSpTriMesh::PointIndexArray(const KtArray<int>& indices) { recordsFromInts<tagGeIndex2, 2>(mPairs, mPairBlock, indices); }

const KtArray<int>& HvSpTriMesh::GetFaceIndexArray() { return flatten<tagGeIndex3, 3>(mFlatFaces, mFaces); }

const KtArray<int>& HvSpTriMesh::GetPointIndexArray() { return flatten<tagGeIndex2, 2>(mFlatPairs, mPairs); }

const KtArray<int>& HvSpTriMesh::GetEdgeIndexArray() { return flatten<tagGeIndex3, 3>(mFlatEdges, mEdgeTriples); }

// Adds to the boundary instead of replacing it, and takes a deep copy, so the caller keeps its own
// points. An empty polyline is ignored; the first accepted one makes subWorldDraw switch to the
// mesh with boundary.
void HvSpTriMesh::ConstraintEdge(const KtArray<RkGePoint*>& polyline) {
    if (polyline.isEmpty()) return;
    mConstraints.append(copyPolyline(polyline));
}

// The pointer still belongs to the mesh and dies with the next call that replaces or releases the
// points. Null means either an index outside 0 to length - 1 or an entry that holds no point.
RkGePoint* HvSpTriMesh::PointByIndex(int index) const {
    if (index < 0 || index >= mPoints.length()) return nullptr;
    return mPoints[index];
}

void HvSpTriMesh::ImagePath(const char* path) { shapefiling::setNarrowField(mImagePath, kPathSize, path); }

Vand::ErrorStatus HvSpTriMesh::transformBy(const RkGeMatrix& matrix) {
    assertWriteEnabled(1, 1);
    for (int32_t i = 0; i < mPoints.length(); ++i) {
        if (mPoints[i]) mPoints[i]->transformBy(matrix);
    }
    return Vand::eOk;
}

namespace {

// The texture scale as the int of the drawing slot, cut toward zero; a scale
// that is no number or lies beyond the range (a damaged record's) gives
// INT32_MIN, the int the Windows conversion gives it (converting it is
// undefined in C++).
int textureScaleSlot(double scale) {
    // Written as a negated test so that NaN, for which both comparisons are false, is caught too.
    // The lower bound lets -2147483648.5 through, since cutting it gives -2147483648, which still
    // fits; 2.9 becomes 2 and -2.9 becomes -2.
    if (!(scale > -2147483649.0 && scale < 2147483648.0)) return INT32_MIN;
    return static_cast<int>(scale);
}

}  // namespace

// Boundary polylines win over the rest, even over an empty point list, and the geometry's result
// is returned. Without them, no points gives 0, faces go to the indexed mesh, and points without
// faces or pairs are drawn as a plain triangulated mesh. Points with pairs but no faces reach no
// drawing call and still return 1.
int HvSpTriMesh::subWorldDraw(RkGiWorldDraw* draw) {
    RkGiWorldGeometry* geometry = draw->worldGeometry();
    if (!mConstraints.isEmpty()) return geometry->triangulatedMeshWithBoundary(mPoints, mConstraints, mLineMode);
    if (mPoints.isEmpty()) return 0;
    if (!mFaces.isEmpty()) {
        // The graphics system takes no texture scale from the mesh; the slot carries it as an int.
        geometry->indexedMesh(mPoints, mNormals, mFaces, textureScaleSlot(mTextureScale), mLineMode);
    } else if (mPairs.isEmpty()) {
        geometry->triangulatedMesh(mPoints, mLineMode);
    }
    return 1;
}

namespace {

bool polylinesFit(const KtArray<KtArray<RkGePoint*>*>& polylines) {
    if (polylines.length() > shapefiling::kMaxFiledCount) return false;
    for (int32_t i = 0; i < polylines.length(); ++i) {
        if (polylines[i] && polylines[i]->length() > shapefiling::kMaxFiledCount) return false;
    }
    return true;
}

template <int N, typename T>
void writeIndexRecords(RkDbFiler* filer, const KtArray<T*>& records) {
    for (int32_t i = 0; i < records.length(); ++i) {
        for (int k = 0; k < N; ++k) filer->writeUInt32(static_cast<uint32_t>(records[i] ? records[i]->v[k] : 0));
    }
}

}  // namespace

// Checks the lists whose counts are filed in 16 bits: pairs, edge triples, polylines and the
// points of each polyline. Points, normals and faces have 32-bit counts.
bool HvSpTriMesh::FitsRecord() const {
    return mPairs.length() <= shapefiling::kMaxFiledCount && mEdgeTriples.length() <= shapefiling::kMaxFiledCount &&
           polylinesFit(mConstraints);
}

Vand::ErrorStatus HvSpTriMesh::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // Tested before the header goes out, so a mesh that does not fit writes nothing to the filer.
    if (!FitsRecord()) return Vand::eOutOfRange;
    Vand::ErrorStatus status = shapefiling::writeShapeHeader(*this, filer, kVersion);
    if (status != Vand::eOk) return status;
    filer->writeUInt32(static_cast<uint32_t>(mPoints.length()));
    writePointList(filer, mPoints);
    filer->writeUInt32(static_cast<uint32_t>(mNormals.length()));
    writePointList(filer, mNormals);
    filer->writeUInt32(static_cast<uint32_t>(mFaces.length()));
    writeIndexRecords<3>(filer, mFaces);
    filer->writeUInt16(static_cast<uint16_t>(mLineMode));
    filer->writeUInt16(static_cast<uint16_t>(mPairs.length()));
    writeIndexRecords<2>(filer, mPairs);
    filer->writeUInt16(static_cast<uint16_t>(mEdgeTriples.length()));
    writeIndexRecords<3>(filer, mEdgeTriples);
    // Null polylines are not written, so they must not be counted either; a count taken from the
    // list length would make the reader take the image path for further polylines.
    int32_t polylineCount = 0;
    for (int32_t i = 0; i < mConstraints.length(); ++i) polylineCount += mConstraints[i] ? 1 : 0;
    filer->writeUInt16(static_cast<uint16_t>(polylineCount));
    for (int32_t i = 0; i < mConstraints.length(); ++i) {
        if (!mConstraints[i]) continue;
        filer->writeUInt16(static_cast<uint16_t>(mConstraints[i]->length()));
        writePointList(filer, *mConstraints[i]);
    }
    shapefiling::writeNarrowField(filer, mImagePath);
    filer->writeDouble(mTextureScale);
    filer->writeUInt16(0);
    filer->writeUInt16(0);
    return filer->filerStatus();
}

Vand::ErrorStatus HvSpTriMesh::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled(1, 1);
    int16_t version = 0;
    Vand::ErrorStatus status = shapefiling::readShapeHeader(*this, filer, kVersion, version);
    if (status != Vand::eOk) return status;
    if (version < 1) return filer->filerStatus();
    // The record is read into lists of its own, so a failed or refused read leaves the mesh's
    // points, indices and boundary as they were.
    MeshLists lists;
    if (!MeshReader(filer, version).read(lists)) {
        if (filer->filerStatus() != Vand::eOk) return filer->filerStatus();
        return shapefiling::refuse(filer);
    }
    // Must come before the swaps. It frees the blocks, so the singly allocated records swapped in
    // are later recognised as loose, and it empties the old lists, because block records that
    // ended up in `lists` would be deleted one by one by its destructor.
    pointerRelease();
    releasePolylines(mConstraints);
    std::swap(mPoints, lists.points);
    std::swap(mNormals, lists.normals);
    std::swap(mFaces, lists.faces);
    std::swap(mPairs, lists.pairs);
    std::swap(mEdgeTriples, lists.triples);
    std::swap(mConstraints, lists.constraints);
    std::memcpy(mImagePath, lists.imagePath, kPathSize);
    mLineMode = lists.lineMode;
    mTextureScale = lists.textureScale;
    return filer->filerStatus();
}

// Unique edges from faces. Each face gives three half-edges (a, b), (b, c),
// (c, a) for slots 0, 1, 2 of its edge triple; the half-edges are sorted by
// key (larger index first, then smaller) with a selection sort, equal keys
// share the representative of their first sorted entry, and each
// representative becomes one pair whose number fills the slots.
bool HvSpTriMesh::InitData(const KtArray<tagGePoint*>& points, const KtArray<tagGeIndex3*>& faces) {
    struct HalfEdge {
        int32_t first, second;
        int32_t keyLow, keyHigh;
        int32_t face, slot;
        int32_t edgeNumber = 0;
        size_t representative = 0;
    };
    std::vector<HalfEdge> halfEdges;
    KtArray<tagGeIndex3*> triples(0, 8);
    for (int32_t i = 0; i < faces.length(); ++i) {
        // Made before the null test, so triple i belongs to face i even when that face is null.
        triples.append(new tagGeIndex3());
        if (!faces[i]) continue;
        const int32_t* v = faces[i]->v;
        for (int slot = 0; slot < 3; ++slot) {
            int32_t a = v[slot];
            int32_t b = v[(slot + 1) % 3];
            halfEdges.push_back({a, b, std::min(a, b), std::max(a, b), i, slot});
        }
    }
    auto less = [](const HalfEdge& x, const HalfEdge& y) {
        return x.keyHigh != y.keyHigh ? x.keyHigh < y.keyHigh : x.keyLow < y.keyLow;
    };
    // The exact order matters: swaps can reorder equal keys, and the first entry of a run gives
    // the pair its direction, so another sort could turn pairs round. The work grows with the
    // square of the half-edges: 1000 faces make 3000 of them and 4498500 comparisons.
    for (size_t i = 0; i + 1 < halfEdges.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < halfEdges.size(); ++j) {
            if (less(halfEdges[j], halfEdges[smallest])) smallest = j;
        }
        if (smallest != i) std::swap(halfEdges[i], halfEdges[smallest]);
    }
    for (size_t i = 0; i < halfEdges.size(); ++i) halfEdges[i].representative = i;
    // Going upward lets a run of any length share its first entry, because the previous entry is
    // already settled: equal keys at 4, 5 and 6 all get 4.
    for (size_t i = 1; i < halfEdges.size(); ++i) {
        const HalfEdge& previous = halfEdges[i - 1];
        if (halfEdges[i].keyLow == previous.keyLow && halfEdges[i].keyHigh == previous.keyHigh) {
            halfEdges[i].representative = previous.representative;
        }
    }
    KtArray<tagGeIndex2*> pairs(0, 8);
    for (size_t i = 0; i < halfEdges.size(); ++i) {
        if (halfEdges[i].representative != i) continue;
        auto* pair = new tagGeIndex2();
        pair->v[0] = halfEdges[i].first;
        pair->v[1] = halfEdges[i].second;
        halfEdges[i].edgeNumber = pairs.append(pair);
    }
    // Only representatives carry an edge number, so a half-edge looks it up there; its own face
    // and slot say where the number goes, whatever the sort did to the order.
    for (const HalfEdge& edge : halfEdges) {
        triples[edge.face]->v[edge.slot] = halfEdges[edge.representative].edgeNumber;
    }
    bool result = InitData(points, pairs, triples);
    releaseRecords(pairs);
    releaseRecords(triples);
    return result;
}

// Replaces points, pairs and triples only; normals, faces, boundary, image path and scale stay as
// they were. A null point stays null in its place, so positions still match.
bool HvSpTriMesh::InitData(const KtArray<tagGePoint*>& points, const KtArray<tagGeIndex2*>& pairs,
                           const KtArray<tagGeIndex3*>& triples) {
    replaceMeshRecords(mPoints, mPointBlock, points.length(), [&points](int32_t i, RkGePoint& slot) {
        if (!points[i]) return false;
        ::new (static_cast<void*>(&slot)) RkGePoint(points[i]->x, points[i]->y, points[i]->z);
        return true;
    });
    copyMeshRecords(mPairs, mPairBlock, pairs);
    copyMeshRecords(mEdgeTriples, mTripleBlock, triples);
    return true;
}

// Deletes whatever `dst` holds one by one, so it must not be given a list whose records lie in a
// block. Null points are kept, so the corner numbers of the faces still match. An empty source
// gives false with `dst` emptied.
bool HvSpTriMesh::KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(const CGeDataTriMesh::PointArray& src,
                                                              KtArray<RkGePoint*>& dst) {
    releaseRecords(dst);
    if (src.isEmpty()) return false;
    for (int32_t i = 0; i < src.length(); ++i) {
        const CGeDataPoint3D* point = src[i];
        dst.append(point ? new RkGePoint(point->x, point->y, point->z) : nullptr);
    }
    return true;
}

// Unlike the points, null and degenerate triangles are dropped and later ones move up, so a face's
// position can differ from the source. Corners (4, 4, 7) name one point twice and are skipped; the
// result is true even when nothing is left.
bool HvSpTriMesh::KtGeDataIndex3PtrArray2KtGeFacePointIndexArray(const CGeDataTriMesh::FaceArray& src,
                                                                 KtArray<tagGeIndex3*>& dst) {
    releaseRecords(dst);
    if (src.isEmpty()) return false;
    for (int32_t i = 0; i < src.length(); ++i) {
        const CGeDataIndex3* triangle = src[i];
        if (!triangle) continue;
        if (triangle->nV1 == triangle->nV2 || triangle->nV2 == triangle->nV3 || triangle->nV1 == triangle->nV3) {
            continue;
        }
        auto* face = new tagGeIndex3();
        face->v[0] = triangle->nV1;
        face->v[1] = triangle->nV2;
        face->v[2] = triangle->nV3;
        dst.append(face);
    }
    return true;
}

namespace {

// True when every corner of the face is a position in the point list that holds a point.
bool cornersArePoints(const tagGeIndex3& face, const KtArray<RkGePoint*>& points) {
    for (int32_t index : face.v) {
        if (index < 0 || index >= points.length() || !points[index]) return false;
    }
    return true;
}

}  // namespace

void HvSpTriMesh::ResetData(const CGeDataTriMesh& mesh, bool /*flag*/) {
    InitData();
    KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(mesh.aPoints, mPoints);
    KtGeDataIndex3PtrArray2KtGeFacePointIndexArray(mesh.aFaces, mFaces);
    // A triangle that names a corner the mesh does not hold would make the
    // drawing read outside the point list: it is left out like a degenerate one.
    int32_t kept = 0;
    // Compacts in place: `kept` never passes i, so no entry is overwritten before it has been
    // looked at. With 4 points, faces (0, 1, 2), (1, 2, 7), (0, 2, 3) leave `kept` at 2: the
    // middle one is deleted, the third moves to place 1 and setLength cuts off its old place.
    for (int32_t i = 0; i < mFaces.length(); ++i) {
        if (cornersArePoints(*mFaces[i], mPoints)) {
            mFaces[kept++] = mFaces[i];
        } else {
            delete mFaces[i];
        }
    }
    mFaces.setLength(kept);
}

namespace {

// The entity's material-texture record when the id names one that is not erased.
HvDbMaterialTextureTableRecord* openMaterial(const DbObjectId& id) {
    auto* record = HvDbMaterialTextureTableRecord::cast(id.object());
    if (!record || record->isErased()) return nullptr;
    return record;
}

}  // namespace

void HvSpTriMesh::ResetImagePath(const wchar_t* path, double scale) {
    assertWriteEnabled(1, 1);
    // The scale changes only when the texture call succeeds, so a refused path leaves the earlier
    // scale in force.
    if (hvSetEntityImageTexture(this, path)) mTextureScale = scale;
}

bool HvSpTriMesh::SetCoords(const KtArray<RkGePoint2d>& coordinates) {
    assertWriteEnabled(1, 1);
    HvDbMaterialTextureTableRecord* record = openMaterial(MaterialTextureTableRecordId());
    RkDbTextureUnit* unit = record ? record->getTextureUnit(0) : nullptr;
    // Without a live material record whose texture unit 0 has a texture id, nothing is built and
    // the unit stays untouched.
    if (!unit || unit->GetTextureTdId().isNull()) return false;
    KtArray<vec2d*> pairs(0, 8);
    for (int32_t i = 0; i < coordinates.length(); ++i) {
        auto* pair = new vec2d();
        pair->x = coordinates[i].x;
        pair->y = coordinates[i].y;
        pairs.append(pair);
    }
    unit->IsSaveTextureCoordArray(true);
    unit->TextureCoordArray(pairs);
    unit->updateTexCoords(false);
    releaseRecords(pairs);
    return false;
}
