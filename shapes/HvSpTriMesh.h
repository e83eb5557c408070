#pragma once

#include "database/HvDbEntity.h"
#include "database/RkGeTriMesh.h"
#include "geometry/RkGePoint.h"
#include "math/mesh/GeDataTriMesh.h"
#include "runtime/KtArray.h"
#include "shapes/SolidpartsExport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>

class RkGeMatrix;
class RkGePoint2d;

// A point record handed in by the mesh builders.
struct tagGePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The records of one list of a mesh that were made together: one allocation
// for a whole list instead of one per point or index record. A record of the
// list that lies outside its block was made on its own and is deleted on its
// own. The block is made as raw storage and each record is constructed in
// place as it is filled, so no record is written twice; a place left unfilled
// holds no record and no list entry points at it. The records are plain
// values (trivially destructible), so freeing the storage ends them.
template <typename T>
struct HvSpRecordBlock {
    struct Release {
        void operator()(T* records) const { ::operator delete[](static_cast<void*>(records)); }
    };
    // Raw storage for `size` records.
    static T* storage(int32_t size) { return static_cast<T*>(::operator new[](sizeof(T) * static_cast<size_t>(size))); }

    std::unique_ptr<T[], Release> items;
    int32_t count = 0;

    bool holds(const T* record) const {
        const std::less<const T*> before;
        return count > 0 && !before(record, items.get()) && before(record, items.get() + count);
    }
};

// An arbitrary triangulated surface: vertices with optional normals, faces as
// vertex triples, unique edges as vertex pairs, per-face edge triples,
// optional constraint polylines and one texture image. It owns every point,
// index record and polyline it holds.
class SOLIDPARTS_API HvSpTriMesh : public HvShapeSymbol {
    HVRX_DECLARE_MEMBERS(HvSpTriMesh)

public:
    static constexpr int16_t kVersion = 4;
    static constexpr size_t kPathSize = 253;

    // Empty mesh, line mode 0, no image, texture scale 0.
    HvSpTriMesh();
    // The points and triangles of the exchange mesh, as ResetData gives them.
    HvSpTriMesh(const CGeDataTriMesh& mesh, bool flag);
    HvSpTriMesh(const HvSpTriMesh& other);
    HvSpTriMesh& operator=(const HvSpTriMesh& other);
    // Deletes everything held.
    ~HvSpTriMesh() override;

    const KtArray<RkGePoint*>& PointArray() const { return mPoints; }
    // Marks the object changed and holds new copies of the given points.
    void PointArray(const KtArray<RkGePoint>& points);
    // As above; a null source entry gives a null entry.
    void PointArray(const KtArray<RkGePoint*>& points);
    const KtArray<RkGePoint*>& NormalIndexArray() const { return mNormals; }
    void NormalIndexArray(const KtArray<RkGePoint>& normals);
    void NormalIndexArray(const KtArray<RkGePoint*>& normals);
    // Marks the object changed and holds `count` points (normals) read from
    // consecutive x, y, z triples of floats, as mesh files and graphics
    // buffers keep them; the floats are not copied into a list first.
    void PointArray(const float* coordinates, int32_t count);
    void NormalIndexArray(const float* coordinates, int32_t count);

    const KtArray<tagGeIndex2*>& PointIndexArray() const { return mPairs; }
    const KtArray<tagGeIndex3*>& EdgeIndexArray() const { return mEdgeTriples; }
    const KtArray<tagGeIndex3*>& FaceIndexArray() const { return mFaces; }
    // Replace the array by copies of the given records, in order.
    void FaceIndexArray(const KtArray<tagGeIndex3*>& faces);
    void EdgeIndexArray(const KtArray<tagGeIndex3*>& triples);
    void PointIndexArray(const KtArray<tagGeIndex2*>& pairs);
    // Replace the array by one record per three (two) consecutive ints; a remainder is ignored.
    void FaceIndexArray(const KtArray<int>& indices);
    void EdgeIndexArray(const KtArray<int>& indices);
    void PointIndexArray(const KtArray<int>& indices);
    // Replace the faces by `count` records, each made of the next three
    // indices of `indices` (each index as an int).
    void FaceIndexArray(const uint32_t* indices, int32_t count);
    // The indices of the records in order, in a cache the mesh keeps.
    const KtArray<int>& GetFaceIndexArray();
    const KtArray<int>& GetPointIndexArray();
    const KtArray<int>& GetEdgeIndexArray();
    // The constraint polylines.
    const KtArray<KtArray<RkGePoint*>*>& ConstraintEdges() const { return mConstraints; }
    // Appends a copy of the polyline to the constraints; an empty polyline is ignored.
    void ConstraintEdge(const KtArray<RkGePoint*>& polyline);

    // The i-th point; null outside the point list.
    RkGePoint* PointByIndex(int index) const;
    const char* ImagePath() const { return mImagePath; }
    // Stores the path, cut to 252 bytes without splitting a character.
    void ImagePath(const char* path);
    int IsLineMode() const { return mLineMode; }
    void IsLineMode(int lineMode) { mLineMode = lineMode; }
    double TextureScale() const { return mTextureScale; }
    void TextureScale(double scale) { mTextureScale = scale; }

    // Marks the object changed and gives the mesh the image at `path` through
    // the working database: the entity's material-texture record (made and
    // named "<next id>_HvDbMaterialTextureTableRecord" when it has none) points
    // its texture unit 0 at the image's texture record. Sets the texture scale.
    // Nothing happens without a working database with its two tables.
    void ResetImagePath(const wchar_t* path, double scale);
    // Marks the object changed, empties the mesh and takes a new point for each
    // point record of `mesh` and a face for each of its triangles whose three
    // corners are different points of that list, in order; other triangles
    // (a repeated corner, a corner outside the point list or on a missing
    // point record) are left out. The flag has no effect.
    void ResetData(const CGeDataTriMesh& mesh, bool flag);
    // Marks the object changed and hands the texture coordinates to texture
    // unit 0 of the material-texture record, which keeps them. Answers false
    // in every case; nothing changes without a texture.
    bool SetCoords(const KtArray<RkGePoint2d>& coordinates);

    // Constraints: the constrained triangulation and its result; no points: 0;
    // faces: the indexed mesh; neither faces nor pairs: the triangulation of the
    // points; otherwise nothing. 1 unless stated.
    int subWorldDraw(RkGiWorldDraw* draw) override;
    // Reads versions 1 to 4; a damaged record fails the filer and keeps the mesh.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;
    // Writes version 4; eOutOfRange and nothing written when a 16-bit count cannot hold its list.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // True when every list fits the counts of the record.
    bool FitsRecord() const;
    // Marks the object changed and transforms every vertex; normals and constraints stay. eOk.
    Vand::ErrorStatus transformBy(const RkGeMatrix& matrix) override;

protected:
    // Marks the object changed and empties the mesh.
    void InitData();
    // Unique edges and per-face edge triples from the faces; points, pairs and
    // triples replace those held. The faces themselves are not stored.
    bool InitData(const KtArray<tagGePoint*>& points, const KtArray<tagGeIndex3*>& faces);
    bool InitData(const KtArray<tagGePoint*>& points, const KtArray<tagGeIndex2*>& pairs,
                  const KtArray<tagGeIndex3*>& triples);
    // Deletes the points of dst, then holds a new point per source record (a
    // null record gives a null entry). False, with dst empty, for an empty source.
    static bool KtGeDataPoint3dPtrArray2KtGePoint3dPtrArray(const CGeDataTriMesh::PointArray& src,
                                                            KtArray<RkGePoint*>& dst);
    // Deletes the records of dst, then appends a face for each source triangle
    // whose three indices are pairwise different; null records and triangles
    // with a repeated index are left out. False, with dst empty, for an empty source.
    static bool KtGeDataIndex3PtrArray2KtGeFacePointIndexArray(const CGeDataTriMesh::FaceArray& src,
                                                               KtArray<tagGeIndex3*>& dst);

private:
    void copyFields(const HvSpTriMesh& other);
    void pointerRelease();

    int32_t mLineMode = 0;
    KtArray<RkGePoint*> mPoints{0, 8};
    KtArray<RkGePoint*> mNormals{0, 8};
    KtArray<KtArray<RkGePoint*>*> mConstraints{0, 8};
    char mImagePath[kPathSize] = {};
    KtArray<tagGeIndex2*> mPairs{0, 8};
    KtArray<tagGeIndex3*> mEdgeTriples{0, 8};
    KtArray<tagGeIndex3*> mFaces{0, 8};
    double mTextureScale = 0.0;
    KtArray<int> mFlatFaces{0, 8};
    KtArray<int> mFlatPairs{0, 8};
    KtArray<int> mFlatEdges{0, 8};
    HvSpRecordBlock<RkGePoint> mPointBlock;
    HvSpRecordBlock<RkGePoint> mNormalBlock;
    HvSpRecordBlock<tagGeIndex2> mPairBlock;
    HvSpRecordBlock<tagGeIndex3> mTripleBlock;
    HvSpRecordBlock<tagGeIndex3> mFaceBlock;
};
