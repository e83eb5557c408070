/*
 * Loads triangles from 3DS files and saves them again. Loading takes the file into memory and
 * walks its nested chunks with a ChunkReader, gathers the vertices and faces of the mesh objects
 * in two shared lists, and turns them into triangles at the end if no damage was found. Saving
 * goes the other way: TrisTrans merges equal corners into an indexed list, MakeBodies splits that
 * into groups small enough for 16-bit counts, and Write3DS turns the groups into chunks in a
 * string before the file is replaced. Numbers are stored low byte first.
 */
#include "math/geology/DealFile3ds.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Chunk ids in the order they nest: main holds editor, editor holds objects, an object holds a
// mesh, and the mesh holds the vertex list, local system and face list.
constexpr int kChunkMain = 0x4D4D;
constexpr int kChunkEditor = 0x3D3D;
constexpr int kChunkObject = 0x4000;
constexpr int kChunkMesh = 0x4100;
constexpr int kChunkVertList = 0x4110;
constexpr int kChunkLocalSystem = 0x4160;
constexpr int kChunkFaceList = 0x4120;

// A chunk header is a 2-byte id and a 4-byte length. A vertex is three 4-byte floats, and a face
// is four 2-byte words: three indices and the flags.
constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kVertexBytes = 12;
constexpr std::uint64_t kFaceBytes = 8;
// The most vertices or faces one mesh object can count.
constexpr std::size_t kMaxPerObject = 0xFFFF;

// Body array layout: header, then 32 bytes per vertex and 20 per face.
constexpr std::size_t kBodyHeader = 17;
// In a vertex record the first 8 bytes stay zero and three doubles follow at 8, 16 and 24.
constexpr std::size_t kBodyVertex = 32;
// In a face record the first 8 bytes stay zero and three 4-byte indices follow at 8, 12 and 16.
constexpr std::size_t kBodyFace = 20;
// The object number and the two counts take 4 bytes each, at 5, 9 and 13, so the last ends at 17,
// where the vertices start.
constexpr std::size_t kBodyObjectAt = 5;
constexpr std::size_t kBodyFaceCountAt = 9;
constexpr std::size_t kBodyVertexCountAt = 13;

std::filesystem::path pathOf(std::wstring const& fileName) {
    return std::filesystem::path(platform::wideToUtf8(fileName));
}

// Reads the whole of a regular file; a file is never longer than a main chunk can say, so
// bytes past 4 GiB are not read. False when it cannot be opened or read.
bool readWholeFile(std::wstring const& fileName, std::string& bytes) {
    std::filesystem::path const path = pathOf(fileName);
    std::error_code ec;
    // The overload with an error code answers false for a missing path instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff const size = in.tellg();
    // tellg answers -1 when the seek failed.
    if (size < 0) {
        return false;
    }
    auto const wanted = static_cast<std::uint64_t>(size) > std::numeric_limits<std::uint32_t>::max()
                            ? std::numeric_limits<std::uint32_t>::max()
                            : static_cast<std::uint64_t>(size);
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(wanted));
    in.read(bytes.data(), static_cast<std::streamsize>(wanted));
    // A short read counts as a failure. An empty file passes, and later yields no main chunk.
    return static_cast<std::uint64_t>(in.gcount()) == wanted;
}

// Writes the low width bytes of value, lowest first, whatever the byte order of the machine:
// 0x1234 with width 2 becomes 34 12. Higher bits are dropped.
void putLe(std::uint8_t* at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint64_t getLe(std::uint8_t const* at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    }
    return value;
}

// Grid of cells larger than the equality tolerance: a point equal to
// another lies in the same or a neighbouring cell.
struct CellKey {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
    bool operator==(CellKey const&) const = default;
};

// Different cells may share a hash; the map then tells them apart with the key's operator==.
struct CellKeyHash {
    std::size_t operator()(CellKey const& k) const {
        std::size_t h = std::hash<std::int64_t>()(k.x);
        h = h * 1000003u ^ std::hash<std::int64_t>()(k.y);
        return h * 1000003u ^ std::hash<std::int64_t>()(k.z);
    }
};

// Must stay larger than the tolerance of the point comparison, or equal points could lie two cells
// apart, where indexOf does not look.
constexpr double kCellSize = 1e-3;
// At this bound a cell number is 1e15 / 1e-3 = 1e18, which still fits a signed 64-bit integer
// (about 9.2e18).
constexpr double kGridBound = 1e15;

bool cellOf(CRkPoint3d const& pt, CellKey& key) {
    for (double c : {pt.x, pt.y, pt.z}) {
        // Written as a negated <= so that a NaN, which fails each comparison, is refused too.
        if (!(std::fabs(c) <= kGridBound)) {
            return false;
        }
    }
    // floor keeps the cells equally wide across zero: -0.0005 falls in cell -1 and 0.0005 in cell
    // 0, where truncation would put both in 0.
    key = {static_cast<std::int64_t>(std::floor(pt.x / kCellSize)),
           static_cast<std::int64_t>(std::floor(pt.y / kCellSize)),
           static_cast<std::int64_t>(std::floor(pt.z / kCellSize))};
    return true;
}

bool isFinitePoint(CRkPoint3d const& pt) {
    return std::isfinite(pt.x) && std::isfinite(pt.y) && std::isfinite(pt.z);
}

}  // namespace

// The bytes of a file and a read position. Every read is checked against
// the end of the bytes; a read past it marks the file damaged and yields 0.
class CDealFile3ds::ChunkReader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit ChunkReader(std::string const& bytes) : m_bytes(bytes) {}

    std::uint64_t size() const { return m_bytes.size(); }

    std::uint64_t read(int width) {
        // Comparing the bytes left with the width avoids a sum that could wrap. On failure the
        // position moves to the end, so later reads fail as well, and the damage mark stays set.
        if (m_pos > size() || size() - m_pos < static_cast<std::uint64_t>(width)) {
            m_damaged = true;
            m_pos = size();
            return 0;
        }
        std::uint64_t const value =
            getLe(reinterpret_cast<std::uint8_t const*>(m_bytes.data()) + m_pos, width);
        m_pos += static_cast<std::uint64_t>(width);
        return value;
    }

    // Position of the first NUL in [pos, limit), or limit when there is none.
    std::uint64_t findNul(std::uint64_t limit) const {
        // The scan stops at the end of the bytes, yet a miss answers limit, which is the value
        // readString tests for.
        std::uint64_t const end = limit < size() ? limit : size();
        for (std::uint64_t i = m_pos; i < end; ++i) {
            if (m_bytes[i] == '\0') {
                return i;
            }
        }
        return limit;
    }

    // Open to CDealFile3ds, whose methods save, restore and jump the position while walking
    // chunks.
    std::uint64_t m_pos = 0;
    bool m_damaged = false;

private:
    std::string const& m_bytes;
};

CDealFile3ds::CDealFile3ds() = default;

// Appends the file's triangles to tris, which may already hold some. Once the file has been read
// into memory, the answer is whether tris holds anything at the end, so triangles from before the
// call also give 1. A damaged file adds none of its triangles, not even those of objects read
// before the damage.
int CDealFile3ds::LoadFrom3ds(std::wstring const& fileName, int digits, std::vector<CRkTri3d>& tris) {
    try {
        std::string bytes;
        if (!readWholeFile(fileName, bytes)) {
            return 0;
        }
        ChunkReader file(bytes);
        std::vector<CRkPoint3d> vertices;
        std::vector<RkWqdGeo::_sTri_ID> faces;
        std::uint64_t mainEnd = 0;
        std::uint64_t editEnd = 0;
        if (enterChunk(file, kChunkMain, file.size(), mainEnd) && enterChunk(file, kChunkEditor, mainEnd, editEnd)) {
            while (!file.m_damaged && file.m_pos < editEnd) {
                std::uint64_t objEnd = 0;
                // Chunks other than objects are passed over here. When just such chunks remain,
                // the search fails without damage and the loop ends normally.
                if (!enterChunk(file, kChunkObject, editEnd, objEnd) || !readString(file, objEnd)) {
                    break;
                }
                // Peeks at the id of the object's first chunk and goes back. An object that starts
                // with something else, such as a light or a camera, is skipped, and one with less
                // than a header left is not taken for damage.
                std::uint64_t const at = file.m_pos;
                std::uint64_t meshEnd = 0;
                bool const meshFirst = objEnd - at >= kHeaderSize && readShort(file) == kChunkMesh;
                file.m_pos = at;
                if (meshFirst && enterChunk(file, kChunkMesh, objEnd, meshEnd)) {
                    readMesh(file, meshEnd, digits, vertices, faces);
                }
                // Moves to the next object from the length in the header, wherever readMesh
                // stopped.
                file.m_pos = objEnd;
            }
        }
        if (file.m_damaged) {
            return tris.empty() ? 0 : 1;
        }
        std::vector<CRkTri3d> read;
        read.reserve(faces.size());
        auto const nV = static_cast<std::int64_t>(vertices.size());
        for (RkWqdGeo::_sTri_ID const& f : faces) {
            // Drops faces that point past the vertices read and faces that use a vertex twice,
            // such as (0, 1, 1). Indices cannot be negative, being 16-bit values plus an offset.
            if (f.nV1 < nV && f.nV2 < nV && f.nV3 < nV && f.nV1 != f.nV2 && f.nV2 != f.nV3 && f.nV1 != f.nV3) {
                read.emplace_back(vertices[f.nV1], vertices[f.nV2], vertices[f.nV3]);
            }
        }
        tris.insert(tris.end(), read.begin(), read.end());
    } catch (std::exception const&) {
        // Out of memory on a huge file: nothing is added.
    }
    return tris.empty() ? 0 : 1;
}

// Finds both lists before it adds to either vector, so a mesh that lacks one leaves vertices and
// faces as they were. A missing list answers false without marking the file damaged.
bool CDealFile3ds::readMesh(ChunkReader& file, std::uint64_t meshEnd, int digits, std::vector<CRkPoint3d>& vertices,
                            std::vector<RkWqdGeo::_sTri_ID>& faces) {
    std::uint64_t const meshData = file.m_pos;
    std::uint64_t vertEnd = 0;
    if (!enterChunk(file, kChunkVertList, meshEnd, vertEnd)) {
        return false;
    }
    std::uint32_t const nv = readShort(file);
    std::uint64_t const vertAt = file.m_pos;
    if (file.m_damaged || vertEnd - vertAt < nv * kVertexBytes) {
        file.m_damaged = true;
        return false;
    }
    // The search for the faces starts again at the first chunk of the mesh, so the two lists may
    // come in either order.
    file.m_pos = meshData;
    std::uint64_t faceEnd = 0;
    if (!enterChunk(file, kChunkFaceList, meshEnd, faceEnd)) {
        return false;
    }
    std::uint32_t const nf = readShort(file);
    std::uint64_t const faceAt = file.m_pos;
    if (file.m_damaged || faceEnd - faceAt < nf * kFaceBytes) {
        file.m_damaged = true;
        return false;
    }
    // Indices in the file count from 0 within each object, while the vertices of all objects share
    // one vector. If 8 vertices are there already, index 2 of this object becomes 10. The size
    // must be taken before readVertList adds to it.
    auto const offset = static_cast<int>(vertices.size());
    file.m_pos = vertAt;
    readVertList(file, static_cast<int>(nv), digits, vertices);
    file.m_pos = faceAt;
    readFaceList(file, static_cast<int>(nf), offset, faces);
    file.m_pos = meshEnd;
    return !file.m_damaged;
}

// Steps over sibling chunks from the position up to limit until one has the id. On success the
// position is just behind its header and chunkEnd is its end. When none matches, the position ends
// at limit with no damage marked; a malformed header marks the file damaged and stops there too.
bool CDealFile3ds::enterChunk(ChunkReader& file, int id, std::uint64_t limit, std::uint64_t& chunkEnd) {
    while (file.m_pos < limit) {
        std::uint64_t const start = file.m_pos;
        if (limit - start < kHeaderSize) {
            file.m_damaged = true;
            file.m_pos = limit;
            return false;
        }
        std::uint32_t const chunkId = readShort(file);
        std::uint64_t const length = readLong(file);
        // The length includes the header, so less than 6 is malformed and would also stall the
        // loop. The upper test keeps a child inside its parent. A chunk at 100 with length 50 puts
        // the next sibling at 150.
        if (file.m_damaged || length < kHeaderSize || length > limit - start) {
            file.m_damaged = true;
            file.m_pos = limit;
            return false;
        }
        if (chunkId == static_cast<std::uint32_t>(id)) {
            chunkEnd = start + length;
            return true;
        }
        file.m_pos = start + length;
    }
    return false;
}

std::uint32_t CDealFile3ds::readShort(ChunkReader& file) { return static_cast<std::uint32_t>(file.read(wordWidth)); }

std::uint32_t CDealFile3ds::readLong(ChunkReader& file) { return static_cast<std::uint32_t>(file.read(lengthWidth)); }

// Passes over the object's name, which is not kept. A name with no NUL before the object's end
// marks the file damaged.
bool CDealFile3ds::readString(ChunkReader& file, std::uint64_t limit) {
    std::uint64_t const nul = file.findNul(limit);
    if (nul >= limit) {
        file.m_damaged = true;
        file.m_pos = limit;
        return false;
    }
    file.m_pos = nul + 1;
    return true;
}

void CDealFile3ds::readVertList(ChunkReader& file, int count, int digits, std::vector<CRkPoint3d>& vertices) {
    vertices.reserve(vertices.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::array<double, 3> c{};
        for (double& v : c) {
            auto const bits = static_cast<std::uint32_t>(file.read(floatWidth));
            // Widening a float shows its error, and the rounding removes it: 0.1 arrives as about
            // 0.1000000015, and with 3 digits it is scaled to about 100.0000015, cut to 100 and
            // divided back to 0.1.
            v = UniformDouble(static_cast<double>(std::bit_cast<float>(bits)), digits);
        }
        vertices.emplace_back(c[0], c[1], c[2]);
    }
}

void CDealFile3ds::readFaceList(ChunkReader& file, int count, int indexOffset,
                                std::vector<RkWqdGeo::_sTri_ID>& faces) {
    faces.reserve(faces.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        RkWqdGeo::_sTri_ID face;
        face.nV1 = static_cast<std::int32_t>(readShort(file)) + indexOffset;
        face.nV2 = static_cast<std::int32_t>(readShort(file)) + indexOffset;
        face.nV3 = static_cast<std::int32_t>(readShort(file)) + indexOffset;
        // The flags are not used but must be read, or the next face would start 2 bytes early.
        readShort(file);  // flags
        faces.push_back(face);
    }
}

// Rounds to the given number of decimals, halves away from zero; negative digits leave the value
// alone. With 1 digit, 1.25 is scaled to 12.5, becomes 13 and yields 1.3, and -1.25 yields -1.3.
double CDealFile3ds::UniformDouble(double value, int digits) {
    if (digits < 0) {
        return value;
    }
    double const scale = std::pow(10.0, digits);
    double const scaled = value * scale;
    // Past 2^52 a double holds no fraction left to round (and non-finite
    // values have none at all).
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) {
        return value;
    }
    double const whole = value > 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
    return whole / scale;
}

// Appends one face per triangle, in order, and a vertex for each corner that equals none met in
// this call. The grid starts empty, so vertices already in the list are not matched. A triangle
// whose corners merge keeps its face, with a repeated index.
bool CDealFile3ds::TrisTrans(std::vector<CRkTri3d> const& tris, std::vector<CRkPoint3d>& vertices,
                             std::vector<RkWqdGeo::_sTri_ID>& faces) {
    std::unordered_map<CellKey, std::vector<std::int32_t>, CellKeyHash> grid;
    // Finite points too far out for the grid; searched one by one.
    std::vector<std::int32_t> farPoints;
    auto indexOf = [&](CRkPoint3d const& pt) -> std::int32_t {
        std::int32_t found = -1;
        CellKey key{};
        if (cellOf(pt, key)) {
            // Equal points may lie on two sides of a cell border, so the 26 neighbours are
            // searched along with the point's own cell.
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = grid.find({key.x + dx, key.y + dy, key.z + dz});
                        if (it == grid.end()) {
                            continue;
                        }
                        for (std::int32_t i : it->second) {
                            // Among several equal vertices the one added last wins. This matters
                            // because equality within a tolerance is not transitive, so one point
                            // can equal two vertices that differ from each other.
                            if (i > found && vertices[i] == pt) {
                                found = i;
                            }
                        }
                    }
                }
            }
        } else if (isFinitePoint(pt)) {
            // Going backwards, the first match is the highest index, the same choice as in the
            // grid.
            for (auto it = farPoints.rbegin(); it != farPoints.rend() && found < 0; ++it) {
                if (vertices[*it] == pt) {
                    found = *it;
                }
            }
        }
        if (found >= 0) {
            return found;
        }
        auto const index = static_cast<std::int32_t>(vertices.size());
        vertices.push_back(pt);
        // A point that is not finite goes into neither store, so each such corner gets a vertex of
        // its own; SaveTo3ds refuses the list afterwards.
        if (cellOf(pt, key)) {
            grid[key].push_back(index);
        } else if (isFinitePoint(pt)) {
            farPoints.push_back(index);
        }
        return index;
    };
    faces.reserve(faces.size() + tris.size());
    for (CRkTri3d const& tri : tris) {
        RkWqdGeo::_sTri_ID face;
        face.nV1 = indexOf(tri.pt[0]);
        face.nV2 = indexOf(tri.pt[1]);
        face.nV3 = indexOf(tri.pt[2]);
        faces.push_back(face);
    }
    return true;
}

// The indices in faces must lie within vertices, since they are used here unchecked. The counts of
// a group stay within 16 bits because that is the width they have in the file.
std::vector<CDealFile3ds::Body> CDealFile3ds::MakeBodies(std::vector<CRkPoint3d> const& vertices,
                                                         std::vector<RkWqdGeo::_sTri_ID> const& faces, int digits) {
    // Faces in order go into one group until the next face would pass either
    // count; each group keeps its own vertex list in first-use order.
    std::vector<Body> bodies;
    // Maps a vertex to its place in the current group, with -1 for one not yet in it.
    std::vector<std::int32_t> localIndex(vertices.size(), -1);
    std::vector<std::int32_t> groupVertices;
    std::vector<RkWqdGeo::_sTri_ID> groupFaces;
    bool const single = vertices.size() <= kMaxPerObject && faces.size() <= kMaxPerObject;

    // Packs the current group into one body and empties the group for the next.
    auto flush = [&]() {
        Body body(kBodyHeader + kBodyVertex * groupVertices.size() + kBodyFace * groupFaces.size(), 0);
        // The number of bodies made so far serves as the object number, so objects count 0, 1, 2;
        // WriteOneBody uses it as the name.
        putLe(body.data() + kBodyObjectAt, bodies.size(), 4);
        putLe(body.data() + kBodyFaceCountAt, groupFaces.size(), 4);
        putLe(body.data() + kBodyVertexCountAt, groupVertices.size(), 4);
        std::uint8_t* at = body.data() + kBodyHeader;
        for (std::int32_t g : groupVertices) {
            CRkPoint3d const& pt = vertices[g];
            for (double c : {pt.x, pt.y, pt.z}) {
                double const v = digits >= 0 ? UniformDouble(c, digits) : c;
                putLe(at + 8, std::bit_cast<std::uint64_t>(v), 8);
                at += 8;
            }
            // Three coordinates moved the pointer by 24; this completes the 32 bytes of the
            // record.
            at += 8;
        }
        for (RkWqdGeo::_sTri_ID const& f : groupFaces) {
            putLe(at + 8, static_cast<std::uint32_t>(f.nV1), 4);
            putLe(at + 12, static_cast<std::uint32_t>(f.nV2), 4);
            putLe(at + 16, static_cast<std::uint32_t>(f.nV3), 4);
            at += kBodyFace;
        }
        bodies.push_back(std::move(body));
        // Resets just the entries this group used, which is cheaper than clearing the whole map
        // for each group.
        for (std::int32_t g : groupVertices) {
            localIndex[g] = -1;
        }
        groupVertices.clear();
        groupFaces.clear();
    };

    // When everything fits one object, vertices keep their order and faces their indices, and a
    // vertex no face uses is kept as well.
    if (single) {
        groupVertices.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            groupVertices[i] = static_cast<std::int32_t>(i);
        }
        groupFaces = faces;
        flush();
        return bodies;
    }
    for (RkWqdGeo::_sTri_ID const& f : faces) {
        std::array<std::int32_t, 3> const corners{f.nV1, f.nV2, f.nV3};
        std::size_t fresh = 0;
        for (std::int32_t g : corners) {
            // A corner repeated within the face counts twice, so a group may close slightly early
            // but not late. With 65534 vertices in the group, a face with two new ones would make
            // 65536, and the group is closed first.
            fresh += localIndex[g] < 0 ? 1 : 0;
        }
        if (groupFaces.size() + 1 > kMaxPerObject || groupVertices.size() + fresh > kMaxPerObject) {
            flush();
        }
        RkWqdGeo::_sTri_ID local;
        std::array<std::int32_t*, 3> const slots{&local.nV1, &local.nV2, &local.nV3};
        for (std::size_t k = 0; k < 3; ++k) {
            std::int32_t const g = corners[k];
            // After a flush all corners count as new again, so a vertex on the border of two
            // groups is stored in both.
            if (localIndex[g] < 0) {
                localIndex[g] = static_cast<std::int32_t>(groupVertices.size());
                groupVertices.push_back(g);
            }
            *slots[k] = localIndex[g];
        }
        groupFaces.push_back(local);
    }
    if (!groupFaces.empty()) {
        flush();
    }
    return bodies;
}

// Answers 1 when the file was written and 0 otherwise. An empty list writes no file.
int CDealFile3ds::SaveTo3ds(std::wstring const& fileName, int digits, std::vector<CRkTri3d> const& tris) {
    if (tris.empty()) {
        return 0;
    }
    try {
        std::vector<CRkPoint3d> vertices;
        std::vector<RkWqdGeo::_sTri_ID> faces;
        std::vector<CRkTri3d> const copy(tris);
        TrisTrans(copy, vertices, faces);
        // The file holds single-precision coordinates: one that is not a finite number, or that lies
        // beyond the float range (where it would become an infinity), cannot be written, and the list
        // is refused as a whole rather than written as a file no reader can use.
        for (CRkPoint3d const& pt : vertices) {
            for (double c : {pt.x, pt.y, pt.z}) {
                // Tests the rounded value, the same one MakeBodies will store. The negated <=
                // catches NaN as well as values that are too large.
                double const v = digits >= 0 ? UniformDouble(c, digits) : c;
                if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) {
                    return 0;
                }
            }
        }
        return Write3DS(fileName, MakeBodies(vertices, faces, digits));
    } catch (std::exception const&) {
        // Out of memory for a huge list: no file is written.
        return 0;
    }
}

// Appends the low bytes of chunkWord, lowest first. Callers must set this member before each call,
// so one object cannot write two files at the same time.
void CDealFile3ds::putWord(std::string& out, int width) {
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(chunkWord >> (8 * i))));
    }
}

// The two outer lengths are written as zero and filled in once the total is known. Nothing reaches
// the disk before the last line, so a refused list leaves an existing file alone.
int CDealFile3ds::Write3DS(std::wstring const& fileName, std::vector<Body> const& bodies) {
    std::string out;
    chunkWord = kChunkMain;
    putWord(out, wordWidth);
    chunkWord = 0;
    putWord(out, lengthWidth);
    chunkWord = kChunkEditor;
    putWord(out, wordWidth);
    chunkWord = 0;
    putWord(out, lengthWidth);
    std::uint64_t total = 0;
    for (Body const& body : bodies) {
        total += WriteOneBody(body, out);
        // Chunk lengths are 32 bits: a list that does not fit is refused.
        if (total + 12 > std::numeric_limits<std::uint32_t>::max()) {
            return 0;
        }
    }
    // Main length sits at offset 2 and editor length at 8, each behind a 2-byte id. Main counts
    // both 6-byte headers and editor just its own: a single triangle, whose object takes 128
    // bytes, gives 140 and 134.
    putLe(reinterpret_cast<std::uint8_t*>(out.data()) + 2, total + 12, lengthWidth);
    putLe(reinterpret_cast<std::uint8_t*>(out.data()) + 8, total + 6, lengthWidth);
    return platform::writeFileReplacing(pathOf(fileName), out) ? 1 : 0;
}

// Writes one object chunk and returns its length, which Write3DS adds up. The lengths go out
// before the contents, so the sums below must match what is appended.
std::uint32_t CDealFile3ds::WriteOneBody(Body const& body, std::string& out) {
    std::uint8_t const* data = body.data();
    auto const objectNo = static_cast<std::int32_t>(getLe(data + kBodyObjectAt, 4));
    auto const nF = static_cast<std::uint32_t>(getLe(data + kBodyFaceCountAt, 4) & 0xFFFF);
    auto const nV = static_cast<std::uint32_t>(getLe(data + kBodyVertexCountAt, 4) & 0xFFFF);
    std::string const name = std::to_string(objectNo);

    // A list starts with a 6-byte header and a 2-byte count. For 3 vertices and 1 face the lists
    // take 44 and 16, the mesh 6 + 44 + 54 + 16 = 120, and the object named "0" takes 6 + 1 + 1 +
    // 120 = 128.
    std::uint32_t const vertListLen = 8 + 12 * nV;
    std::uint32_t const faceListLen = 8 + 8 * nF;
    // A header and twelve 4-byte floats: 6 + 48.
    std::uint32_t const localLen = 54;
    std::uint32_t const meshLen = 6 + vertListLen + localLen + faceListLen;
    auto const objectLen = static_cast<std::uint32_t>(6 + name.size() + 1 + meshLen);

    auto chunk = [&](std::uint32_t id, std::uint32_t length) {
        chunkWord = id;
        putWord(out, id == kChunkObject ? idWidth : wordWidth);
        chunkWord = length;
        putWord(out, lengthWidth);
    };
    auto word = [&](std::uint32_t value) {
        chunkWord = value;
        putWord(out, wordWidth);
    };
    auto single = [&](float value) {
        chunkWord = std::bit_cast<std::uint32_t>(value);
        putWord(out, floatWidth);
    };

    chunk(kChunkObject, objectLen);
    out.append(name);
    out.push_back('\0');
    chunk(kChunkMesh, meshLen);
    chunk(kChunkVertList, vertListLen);
    word(nV);
    std::uint8_t const* at = data + kBodyHeader;
    for (std::uint32_t i = 0; i < nV; ++i, at += kBodyVertex) {
        for (int k = 0; k < 3; ++k) {
            // Narrowing to float cannot overflow here, since SaveTo3ds refused larger values
            // before the bodies were made.
            single(static_cast<float>(std::bit_cast<double>(getLe(at + 8 + 8 * k, 8))));
        }
    }
    chunk(kChunkLocalSystem, localLen);
    // Three unit axes followed by an origin at zero, an identity placement: the vertices are
    // stored in world coordinates.
    for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) {
        single(v);
    }
    chunk(kChunkFaceList, faceListLen);
    word(nF);
    // The face records start right behind the last vertex record.
    at = data + kBodyHeader + kBodyVertex * nV;
    for (std::uint32_t i = 0; i < nF; ++i, at += kBodyFace) {
        for (int k = 0; k < 3; ++k) {
            word(static_cast<std::uint32_t>(getLe(at + 8 + 4 * k, 4)));
        }
        // The flags word, written as zero, completes the 8 bytes of a face.
        word(0);
    }
    return objectLen;
}
