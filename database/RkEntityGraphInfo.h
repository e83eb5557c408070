#pragma once

#include "database/MurovantexExport.h"
#include "database/RkGePoint2d.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "runtime/KtArray.h"

#include <cstdint>
#include <map>
#include <string>

// The drawing data of one entity as scene geometry: vertices, normals,
// texture coordinates and indices of its sub-geometries laid end to end, the
// transform and picture name of each, a flat triangle list and the outline
// parts. Sub-geometries and outline parts are numbered from 1; part n of an
// array cut by counts starts after the first n - 1 counts.
class MUROVANTEX_API RkEntityGraphInfo {
public:
    // The longest picture name, in characters.
    static constexpr int kMaxImageName = 259;

    // All empty.
    RkEntityGraphInfo() = default;
    // Copies the count, every array and the picture names.
    RkEntityGraphInfo(const RkEntityGraphInfo& other);
    // Copies the count and every array; adds the other's picture names (a number already held keeps its name).
    RkEntityGraphInfo& operator=(const RkEntityGraphInfo& other);
    ~RkEntityGraphInfo() = default;

    // Clears the count, the vertex data, normals, outlines and texture coordinates; the picture names stay.
    void init();
    // Sets / answers the sub-geometry count.
    void ResetGeoNum(int32_t count) { mGeoCount = count; }
    int32_t GetSubNumGeo() const { return mGeoCount; }
    // Empties vertices, vertex indices, index counts, the triangle list, vertex counts and transforms.
    void ClearVerts();
    void ClearNormals() { mNormals.removeAll(); }
    void ClearTextCoords() { mTexCoords.removeAll(); }
    // Empties outline points, counts and transforms.
    void ClearOutLine();
    // Forgets every picture name.
    void Release() { mImageNames.clear(); }

    // Part n of the vertices, normals or texture coordinates (cut by the
    // vertex counts) into `out`; `out` unchanged when n or the data are missing.
    void GetGeoPointsArrbyNum(int n, KtArray<RkGePoint>& out) const;
    void GetGeoNormalArraybyNum(int n, KtArray<RkGePoint>& out) const;
    void GetGeoTextureArraybyNum(int n, KtArray<RkGePoint2d>& out) const;
    // Part n of the vertex indices (cut by the index counts).
    void GetGeoVertexIndexListbyNum(int n, KtArray<int32_t>& out) const;
    // Transform n; `m` unchanged when n or the transforms are missing.
    void GetGeoMatrixArrbyNum(int n, RkGeMatrix& m) const;
    // A new copy (260 characters, freed by the caller with delete[]) of
    // picture name n; false (name unchanged) when there is none.
    bool GetGeoImageNamebyNum(int n, wchar_t*& name) const;
    // Stores picture name n (cut to 259 characters); a number already held keeps its name.
    void SetGeoImageNamebyNum(int n, const wchar_t* name);
    // A copy of the triangle list when it holds points; `out` unchanged otherwise.
    void GetMesh(KtArray<RkGePoint>& out) const;
    // Appends, for every sub-geometry, the vertex at each of its indices to the triangle list.
    void CreateMesh();
    // The number of outline parts.
    int32_t GetSubOutLineNumGeo() const { return mOutlineCounts.length(); }
    // Appends one outline part with its transform.
    void AddGeoOutlineData(const RkGeMatrix& m, const KtArray<RkGePoint>& points);
    // Outline part n (1 .. GetSubOutLineNumGeo()) and its transform; nothing outside that range.
    void GetGeoOutLineData(int n, KtArray<RkGePoint>& out, RkGeMatrix& m) const;
    // True when the numbers of outline parts, outline transforms and sub-geometry transforms agree.
    bool CheckDataValid() const;

    // The arrays that the graphics system fills, one sub-geometry after another.
    KtArray<RkGePoint> mTriangles{0, 8};
    KtArray<RkGePoint> mVertices{0, 8};
    KtArray<int32_t> mVertexCounts{0, 8};
    KtArray<RkGePoint2d> mTexCoords{0, 8};
    KtArray<RkGePoint> mNormals{0, 8};
    KtArray<int32_t> mIndices{0, 8};
    KtArray<int32_t> mIndexCounts{0, 8};
    KtArray<RkGeMatrix, KtArrayObjectCopyReallocator<RkGeMatrix>> mTransforms{0, 8};
    KtArray<RkGePoint> mOutlinePoints{0, 8};
    KtArray<int32_t> mOutlineCounts{0, 8};
    KtArray<RkGeMatrix, KtArrayObjectCopyReallocator<RkGeMatrix>> mOutlineTransforms{0, 8};

private:
    // Start of part n (1-based) of an array cut by `counts`, or -1 when n or the counts do not fit `available`.
    static int32_t partStart(const KtArray<int32_t>& counts, int n, int32_t available);
    template <typename T, typename R>
    void cutPart(const KtArray<T, R>& source, const KtArray<int32_t>& counts, int n, KtArray<T, R>& out) const;

    int32_t mGeoCount = 0;
    std::map<int32_t, std::wstring> mImageNames;
};
