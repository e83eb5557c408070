#pragma once

#include "database/HvDbEntity.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "modules/entities/ModelpartsExport.h"
#include "runtime/KtArray.h"

#include <cstdint>
#include <string>

// What the two imported-model entities share: the file they came from, a
// geometry number, a name, a placement that travels with them, and the mesh
// arrays they draw and file.
//
// The arrays hold grouped triangles (points as corners of consecutive
// triangles, one normal per point, group sizes counting consecutive points,
// optionally one matrix per group) or an indexed mesh (points as vertices,
// three 1-based face indices per triangle, one normal per vertex). They are
// filled from the model file on first drawing and are then what is filed.
class MODELPARTS_API HvSpModelMesh : public HvDbGouJian {
public:
    // The record version written.
    static constexpr int16_t kRecordVersion = 3;
    // Characters each text holds, terminator excluded.
    static constexpr size_t kPathChars = 511;
    static constexpr size_t kGeomNumChars = 23;
    static constexpr size_t kNameChars = 255;
    // UTF-16 units of each text that the record files.
    static constexpr size_t kFiledGeomNumUnits = 12;
    static constexpr size_t kFiledNameUnits = 128;

    ~HvSpModelMesh() override = default;

    // Copies the path (cut to 511 characters) into the model path.
    void SetModelInfo(const wchar_t* path);
    // Sets the placement flag to 1 and copies the path, the insertion point,
    // the direction and the two numbers.
    void SetModelInfo(const wchar_t* path, const RkGePoint& insertion, const RkGeVector& direction, double first,
                      double second);
    const std::wstring& ModelPath() const { return mModelPath; }
    bool IsPlaced() const { return mPlaced != 0; }
    const RkGePoint& InsertionPoint() const { return mInsertion; }
    const RkGeVector& Direction() const { return mDirection; }

    // Copies the text (cut to 23 characters) into the geometry number.
    void SetGeomNum(const wchar_t* text);
    // The geometry number as a decimal integer; 0 when the text is not a number.
    int32_t GeomNum() const;
    const std::wstring& GeomNumText() const { return mGeomNum; }
    // Copies the text (cut to 255 characters) into the entity name.
    void EntityName(const wchar_t* text);
    const wchar_t* EntityName() const { return mName.c_str(); }

    // Empties the points and appends every given point.
    void PointArray(const KtArray<RkGePoint>& points);
    const KtArray<RkGePoint>& PointArray() const { return mPoints; }
    KtArray<RkGePoint>& NormalArray() { return mNormals; }
    KtArray<int32_t>& GroupSizes() { return mGroupSizes; }
    KtArray<int32_t>& FaceIndices() { return mFaceIndices; }
    KtArray<RkGeMatrix>& Matrices() { return mMatrices; }

    // Gives the entity a material texture whose texture unit 0 uses the
    // image file; nothing without a working database. The scale is not kept.
    void ResetImagePath(const wchar_t* imagePath, double scale);

    // After the component fields: int16 3, the points, normals and group
    // sizes (each a uint64 count and the values), the first 24 bytes of the
    // geometry number and the first 256 of the name (UTF-16 units), the face
    // indices and the matrices (16 doubles each). Path and placement are not filed.
    Vand::ErrorStatus fileOutFields(RkDbFiler* filer) const override;
    // Reads what fileOutFields writes, and the older versions 1 (no face
    // indices or matrices) and 2 (no matrices); eNewerVersion above 3. A
    // count that the bytes behind it cannot hold fails the read and leaves
    // every array empty. The model path is cleared.
    Vand::ErrorStatus fileInFields(RkDbFiler* filer) override;

protected:
    // Empty texts and arrays, no placement, colour 204, 204, 204.
    HvSpModelMesh();
    HvSpModelMesh(const HvSpModelMesh& other);
    HvSpModelMesh& operator=(const HvSpModelMesh& other);

    // Empties the five arrays.
    void clearArrays();

    std::wstring mModelPath;
    std::wstring mGeomNum;
    std::wstring mName;
    RkGePoint mInsertion;
    RkGeVector mDirection;
    double mFirst = 0.0;
    double mSecond = 0.0;
    int32_t mPlaced = 0;
    KtArray<RkGePoint> mPoints{0, 8};
    KtArray<RkGePoint> mNormals{0, 8};
    KtArray<int32_t> mGroupSizes{0, 8};
    KtArray<int32_t> mFaceIndices{0, 8};
    KtArray<RkGeMatrix> mMatrices{0, 8};
};
