/*
 * Holds an entity's geometry in flat arrays and hands it out one numbered part at a time.
 * partStart turns the counts into a start position with a bounds check; cutPart builds on it for
 * vertices, normals, texture coordinates and indices, and outlines use it directly. CreateMesh has
 * to run after the vertices, indices, their counts and mGeoCount are set, since it goes through
 * the same getters. The arrays are public and their lengths can disagree, so the getters leave
 * their output alone when a part does not fit.
 */
#include "database/RkEntityGraphInfo.h"

#include <cwchar>

// The members are listed here and again in operator=, so a new field has to be added in both or
// copies will lose it.
RkEntityGraphInfo::RkEntityGraphInfo(const RkEntityGraphInfo& other)
    : mTriangles(other.mTriangles),
      mVertices(other.mVertices),
      mVertexCounts(other.mVertexCounts),
      mTexCoords(other.mTexCoords),
      mNormals(other.mNormals),
      mIndices(other.mIndices),
      mIndexCounts(other.mIndexCounts),
      mTransforms(other.mTransforms),
      mOutlinePoints(other.mOutlinePoints),
      mOutlineCounts(other.mOutlineCounts),
      mOutlineTransforms(other.mOutlineTransforms),
      mGeoCount(other.mGeoCount),
      mImageNames(other.mImageNames) {}

RkEntityGraphInfo& RkEntityGraphInfo::operator=(const RkEntityGraphInfo& other) {
    if (this == &other) return *this;
    mGeoCount = other.mGeoCount;
    mTriangles = other.mTriangles;
    mVertices = other.mVertices;
    mVertexCounts = other.mVertexCounts;
    mTexCoords = other.mTexCoords;
    mNormals = other.mNormals;
    mIndices = other.mIndices;
    mIndexCounts = other.mIndexCounts;
    mTransforms = other.mTransforms;
    mOutlinePoints = other.mOutlinePoints;
    mOutlineCounts = other.mOutlineCounts;
    mOutlineTransforms = other.mOutlineTransforms;
    for (const auto& entry : other.mImageNames) mImageNames.emplace(entry.first, entry.second);
    return *this;
}

void RkEntityGraphInfo::init() {
    ResetGeoNum(0);
    ClearVerts();
    ClearNormals();
    ClearOutLine();
    ClearTextCoords();
}

void RkEntityGraphInfo::ClearVerts() {
    mVertices.removeAll();
    mIndices.removeAll();
    mIndexCounts.removeAll();
    mTriangles.removeAll();
    mVertexCounts.removeAll();
    mTransforms.removeAll();
}

void RkEntityGraphInfo::ClearOutLine() {
    mOutlinePoints.removeAll();
    mOutlineCounts.removeAll();
    mOutlineTransforms.removeAll();
}

// Adds up the counts ahead of part n in 64 bits, so large counts do not overflow an int32. With
// counts 3, 4 and 5, part 3 starts at 7 and needs 12 elements; if 10 are available the answer is
// -1.
int32_t RkEntityGraphInfo::partStart(const KtArray<int32_t>& counts, int n, int32_t available) {
    if (n < 1 || n > counts.length()) return -1;
    int64_t start = 0;
    for (int i = 0; i < n - 1; ++i) start += counts[i];
    int64_t count = counts[n - 1];
    if (start < 0 || count < 0 || start + count > available) return -1;
    return static_cast<int32_t>(start);
}

template <typename T, typename R>
void RkEntityGraphInfo::cutPart(const KtArray<T, R>& source, const KtArray<int32_t>& counts, int n,
                                KtArray<T, R>& out) const {
    if (n < 1 || n > mGeoCount || counts.isEmpty() || source.isEmpty()) return;
    int32_t start = partStart(counts, n, source.length());
    if (start < 0) return;
    // Emptied only once the part is known to fit. A part with count 0 therefore gives an empty
    // array, not an unchanged one.
    out.removeAll();
    for (int32_t i = 0; i < counts[n - 1]; ++i) out.append(source[start + i]);
}

void RkEntityGraphInfo::GetGeoPointsArrbyNum(int n, KtArray<RkGePoint>& out) const {
    cutPart(mVertices, mVertexCounts, n, out);
}

void RkEntityGraphInfo::GetGeoNormalArraybyNum(int n, KtArray<RkGePoint>& out) const {
    // Normals are cut by the vertex counts, so there must be one for each vertex up to the end of
    // part n.
    cutPart(mNormals, mVertexCounts, n, out);
}

void RkEntityGraphInfo::GetGeoTextureArraybyNum(int n, KtArray<RkGePoint2d>& out) const {
    cutPart(mTexCoords, mVertexCounts, n, out);
}

void RkEntityGraphInfo::GetGeoVertexIndexListbyNum(int n, KtArray<int32_t>& out) const {
    cutPart(mIndices, mIndexCounts, n, out);
}

void RkEntityGraphInfo::GetGeoMatrixArrbyNum(int n, RkGeMatrix& m) const {
    if (n < 1 || n > mGeoCount || n > mTransforms.length()) return;
    m = mTransforms[n - 1];
}

bool RkEntityGraphInfo::GetGeoImageNamebyNum(int n, wchar_t*& name) const {
    auto found = mImageNames.find(n);
    if (found == mImageNames.end()) return false;
    // The trailing () fills the buffer with zeros. wcsncpy adds no terminator when the name has
    // all 259 characters, so the last zero is what ends it.
    wchar_t* copy = new wchar_t[kMaxImageName + 1]();
    std::wcsncpy(copy, found->second.c_str(), kMaxImageName);
    name = copy;
    return true;
}

void RkEntityGraphInfo::SetGeoImageNamebyNum(int n, const wchar_t* name) {
    // A null name is stored as an empty one and still takes the number, so a later name for n is
    // ignored until Release() is called.
    std::wstring text = name ? name : L"";
    if (text.size() > kMaxImageName) text.resize(kMaxImageName);
    mImageNames.emplace(n, text);
}

void RkEntityGraphInfo::GetMesh(KtArray<RkGePoint>& out) const {
    if (!mTriangles.isEmpty()) out = mTriangles;
}

void RkEntityGraphInfo::CreateMesh() {
    if (mVertexCounts.isEmpty() || mVertices.isEmpty() || mGeoCount <= 0) return;
    // Indices count from the start of their own sub-geometry: with vertex counts 3 and 4, index 0
    // of part 2 is vertex 3 of the whole array. The triangle list is not emptied first, so a
    // second call appends the same points again.
    for (int n = 1; n <= mGeoCount; ++n) {
        // Both arrays start empty for each part because the getters leave them unchanged on
        // failure; reused ones would repeat the previous part.
        KtArray<RkGePoint> vertices;
        KtArray<int32_t> indices;
        GetGeoPointsArrbyNum(n, vertices);
        GetGeoVertexIndexListbyNum(n, indices);
        for (int32_t i = 0; i < indices.length(); ++i) {
            // An index outside its sub-geometry adds nothing.
            if (indices[i] >= 0 && indices[i] < vertices.length()) mTriangles.append(vertices[indices[i]]);
        }
    }
}

void RkEntityGraphInfo::AddGeoOutlineData(const RkGeMatrix& m, const KtArray<RkGePoint>& points) {
    // All three arrays grow together, even for an empty outline, so that part n finds its count
    // and transform at index n - 1.
    mOutlinePoints.append(points);
    mOutlineCounts.append(points.length());
    mOutlineTransforms.append(m);
}

void RkEntityGraphInfo::GetGeoOutLineData(int n, KtArray<RkGePoint>& out, RkGeMatrix& m) const {
    // Outline parts have their own numbering, so n is not held against mGeoCount as it is in
    // cutPart.
    int32_t start = partStart(mOutlineCounts, n, mOutlinePoints.length());
    if (start < 0) return;
    out.removeAll();
    for (int32_t i = 0; i < mOutlineCounts[n - 1]; ++i) out.append(mOutlinePoints[start + i]);
    if (n <= mOutlineTransforms.length()) m = mOutlineTransforms[n - 1];
}

bool RkEntityGraphInfo::CheckDataValid() const {
    return mOutlineCounts.length() == mOutlineTransforms.length() &&
           mOutlineTransforms.length() == mTransforms.length();
}
