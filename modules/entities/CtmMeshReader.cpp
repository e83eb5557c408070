/*
 * Turns OpenCTM bytes into plain vertex, index and normal arrays in two passes. The scan moves one
 * CtmCursor through the header and then through the body layout of the mesh's method, unpacking
 * nothing, and the cursor's final offset is the length of the mesh. LoadCtmMesh gives OpenCTM
 * exactly that many bytes through a read callback. CopyCtmMesh then checks the decoded values,
 * which the scan cannot see in packed arrays, before copying them out of the context. ReadCtmFile
 * chains these steps for a file on disk.
 */
#include "modules/entities/CtmMeshReader.h"

#include "platform/os/IniFile.h"

#include <openctm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace modelparts {

namespace {

constexpr uint32_t kCtmFormatVersion = 5;
// LZMA packs even the most repetitive data (a run of one byte) no tighter
// than about 8400 to 1; an array that claims more bytes than this bound on
// its packed size allows is damaged. The slack covers tiny arrays.
constexpr uint64_t kMaxLzmaRatio = 32768;
constexpr uint64_t kLzmaSlack = 4096;
constexpr uint32_t kCtmHasNormals = 1;

constexpr uint32_t fourCc(const char (&tag)[5]) {
    // Puts the first character in the lowest byte, as readUint does, so tags compare as plain
    // numbers: "OCTM" is 0x4D54434F.
    return static_cast<uint32_t>(static_cast<unsigned char>(tag[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[3])) << 24;
}

enum class CtmMethod { Raw, Mg1, Mg2 };

// Reads the structure of a mesh field by field; every read fails once a
// field runs past the end.
class CtmCursor {
public:
    // Keeps a view, not a copy, so the bytes must outlive the cursor.
    explicit CtmCursor(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t offset() const { return m_offset; }

    bool readUint(uint32_t& value) {
        // The offset never passes the end, so this subtraction cannot wrap around.
        if (m_bytes.size() - m_offset < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_offset);
        // Assembled byte by byte, so neither the host's byte order nor the alignment of the data
        // matters.
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
        m_offset += 4;
        return true;
    }

    bool readFloat(float& value) {
        uint32_t bits = 0;
        if (!readUint(bits)) return false;
        // The bits may form NaN or infinity; callers check for that themselves.
        value = std::bit_cast<float>(bits);
        return true;
    }

    bool expectTag(uint32_t tag) {
        uint32_t value = 0;
        // The four bytes are consumed even when the tag differs, so this cannot be used to try one
        // tag after another.
        return readUint(value) && value == tag;
    }

    bool skip(uint64_t count) {
        // Compared in 64 bits before the cast, so a huge count is refused rather than cut down to
        // a small one.
        if (count > m_bytes.size() - m_offset) return false;
        m_offset += static_cast<std::size_t>(count);
        return true;
    }

    // A length-prefixed string.
    bool skipString() {
        uint32_t length = 0;
        return readUint(length) && length <= kMaxCtmStringBytes && skip(length);
    }

    // An LZMA-packed array of `unpackedBytes`: its packed size, five
    // property bytes and the packed bytes.
    bool skipPacked(uint64_t unpackedBytes) {
        uint32_t packedSize = 0;
        // A packed size of 10 allows up to 10 * 32768 + 4096 = 331776 unpacked bytes. The product
        // is formed in 64 bits and cannot overflow. The five property bytes are not part of the
        // packed size, hence the two skips.
        return readUint(packedSize) && unpackedBytes <= packedSize * kMaxLzmaRatio + kLzmaSlack && skip(5) &&
               skip(packedSize);
    }

    // A positive, finite precision.
    bool readPrecision() {
        float precision = 0.0f;
        return readFloat(precision) && std::isfinite(precision) && precision > 0.0f;
    }

private:
    std::string_view m_bytes;
    // Grows only after a length check, which keeps it at or below the size of m_bytes.
    std::size_t m_offset = 0;
};

// What the body scans need to know: the counts that fix each array's size and which optional
// sections follow.
struct CtmHeader {
    CtmMethod method = CtmMethod::Raw;
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    uint32_t uvMaps = 0;
    uint32_t attributeMaps = 0;
    bool normals = false;
};

bool scanCtmHeader(CtmCursor& cursor, CtmHeader& header) {
    uint32_t version = 0;
    uint32_t method = 0;
    uint32_t flags = 0;
    // The chained tests rely on left-to-right evaluation that stops at the first failure: each
    // read moves the cursor, so their order is the order of the fields in the file.
    if (!cursor.expectTag(fourCc("OCTM")) || !cursor.readUint(version) || version != kCtmFormatVersion ||
        !cursor.readUint(method))
        return false;
    if (method == fourCc("RAW\0")) header.method = CtmMethod::Raw;
    else if (method == fourCc("MG1\0")) header.method = CtmMethod::Mg1;
    else if (method == fourCc("MG2\0")) header.method = CtmMethod::Mg2;
    else return false;
    if (!cursor.readUint(header.vertices) || !cursor.readUint(header.triangles) || !cursor.readUint(header.uvMaps) ||
        !cursor.readUint(header.attributeMaps) || !cursor.readUint(flags) || !cursor.skipString())
        return false;
    // Other flag bits are ignored.
    header.normals = (flags & kCtmHasNormals) != 0;
    // An empty mesh is refused as well as an oversized one. The caps also keep the array sizes
    // computed later small: 2^24 vertices at 16 bytes are 2^28 bytes.
    return header.vertices >= 1 && header.vertices <= kMaxCtmVertices && header.triangles >= 1 &&
           header.triangles <= kMaxCtmTriangles && header.uvMaps <= kMaxCtmMaps &&
           header.attributeMaps <= kMaxCtmMaps;
}

bool scanRawBody(CtmCursor& cursor, const CtmHeader& header) {
    // Widened first so that the products below are formed in 64 bits.
    const uint64_t v = header.vertices;
    // Three 4-byte indices per triangle and three floats per vertex, 12 bytes each. With 4
    // vertices, 2 triangles and nothing optional the body takes 4 + 24 + 4 + 48 = 80 bytes.
    if (!cursor.expectTag(fourCc("INDX")) || !cursor.skip(uint64_t{header.triangles} * 12) ||
        !cursor.expectTag(fourCc("VERT")) || !cursor.skip(v * 12))
        return false;
    if (header.normals && (!cursor.expectTag(fourCc("NORM")) || !cursor.skip(v * 12))) return false;
    for (uint32_t i = 0; i < header.uvMaps; ++i) {
        // Each UV map has two strings and two floats per vertex; an attribute map below has one
        // string and four floats per vertex.
        if (!cursor.expectTag(fourCc("TEXC")) || !cursor.skipString() || !cursor.skipString() || !cursor.skip(v * 8))
            return false;
    }
    for (uint32_t i = 0; i < header.attributeMaps; ++i) {
        if (!cursor.expectTag(fourCc("ATTR")) || !cursor.skipString() || !cursor.skip(v * 16)) return false;
    }
    return true;
}

bool scanMg1Body(CtmCursor& cursor, const CtmHeader& header) {
    const uint64_t v = header.vertices;
    // The sections come in the same order as in a raw body, but each array is packed. The sizes
    // given here are the unpacked ones, used only to judge whether the claim is plausible; the
    // cursor moves by the stored packed size.
    if (!cursor.expectTag(fourCc("INDX")) || !cursor.skipPacked(uint64_t{header.triangles} * 12) ||
        !cursor.expectTag(fourCc("VERT")) || !cursor.skipPacked(v * 12))
        return false;
    if (header.normals && (!cursor.expectTag(fourCc("NORM")) || !cursor.skipPacked(v * 12))) return false;
    for (uint32_t i = 0; i < header.uvMaps; ++i) {
        if (!cursor.expectTag(fourCc("TEXC")) || !cursor.skipString() || !cursor.skipString() ||
            !cursor.skipPacked(v * 8))
            return false;
    }
    for (uint32_t i = 0; i < header.attributeMaps; ++i) {
        if (!cursor.expectTag(fourCc("ATTR")) || !cursor.skipString() || !cursor.skipPacked(v * 16)) return false;
    }
    return true;
}

// The MG2 grid: finite bounds in order and divisions whose products OpenCTM
// forms in 32 bits without wrapping to zero.
bool scanMg2Grid(CtmCursor& cursor) {
    if (!cursor.expectTag(fourCc("MG2H")) || !cursor.readPrecision() || !cursor.readPrecision()) return false;
    float bounds[6] = {};  // the grid's minimum x, y, z and maximum x, y, z
    for (float& bound : bounds) {
        if (!cursor.readFloat(bound) || !std::isfinite(bound)) return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Equal bounds pass, so a mesh that is flat along an axis is accepted. NaN was refused
        // above, which makes this comparison reliable.
        if (bounds[axis + 3] < bounds[axis]) return false;
    }
    uint64_t product = 1;
    for (int axis = 0; axis < 3; ++axis) {
        uint32_t division = 0;
        if (!cursor.readUint(division) || division < 1) return false;
        product *= division;
        // Tested after every factor, so the 64-bit product cannot overflow itself. Divisions of
        // 65536 and 65536 give 2^32, which would be 0 in 32 bits, and are refused at the second
        // axis.
        if (product > UINT32_MAX) return false;
    }
    return true;
}

bool scanMg2Body(CtmCursor& cursor, const CtmHeader& header) {
    const uint64_t v = header.vertices;
    // Unlike the other two methods, the vertices come before the triangle indices, with one 4-byte
    // grid index per vertex between them.
    if (!scanMg2Grid(cursor) || !cursor.expectTag(fourCc("VERT")) || !cursor.skipPacked(v * 12) ||
        !cursor.expectTag(fourCc("GIDX")) || !cursor.skipPacked(v * 4) || !cursor.expectTag(fourCc("INDX")) ||
        !cursor.skipPacked(uint64_t{header.triangles} * 12))
        return false;
    if (header.normals && (!cursor.expectTag(fourCc("NORM")) || !cursor.skipPacked(v * 12))) return false;
    for (uint32_t i = 0; i < header.uvMaps; ++i) {
        // Each map stores its own precision between its strings and its packed array; leaving that
        // read out would shift everything after it by four bytes.
        if (!cursor.expectTag(fourCc("TEXC")) || !cursor.skipString() || !cursor.skipString() ||
            !cursor.readPrecision() || !cursor.skipPacked(v * 8))
            return false;
    }
    for (uint32_t i = 0; i < header.attributeMaps; ++i) {
        if (!cursor.expectTag(fourCc("ATTR")) || !cursor.skipString() || !cursor.readPrecision() ||
            !cursor.skipPacked(v * 16))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::size_t> ScanCtmMesh(std::string_view bytes) {
    CtmCursor cursor(bytes);
    CtmHeader header;
    if (!scanCtmHeader(cursor, header)) return std::nullopt;
    bool complete = false;
    switch (header.method) {
    case CtmMethod::Raw: complete = scanRawBody(cursor, header); break;
    case CtmMethod::Mg1: complete = scanMg1Body(cursor, header); break;
    case CtmMethod::Mg2: complete = scanMg2Body(cursor, header); break;
    }
    if (!complete) return std::nullopt;
    // Bytes after the mesh are not an error; the caller finds them from this offset.
    return cursor.offset();
}

void CtmContextFree::operator()(void* context) const {
    // The pointer type in the header is void, so the cast back to OpenCTM's handle is made here.
    if (context) ctmFreeContext(static_cast<CTMcontext>(context));
}

namespace {

// Feeds OpenCTM the bytes of one scanned mesh.
struct CtmMeshBytes {
    // Borrowed from the caller of LoadCtmMesh and used only while ctmLoadCustom runs.
    const char* data;
    std::size_t size;
    std::size_t position = 0;
};

CTMuint CTMCALL readCtmMeshBytes(void* buffer, CTMuint count, void* userData) {
    auto* mesh = static_cast<CtmMeshBytes*>(userData);
    // Near the end fewer bytes than requested are delivered, and zero once the mesh is used up.
    // Position never exceeds size, so the difference cannot wrap.
    const std::size_t available = std::min<std::size_t>(count, mesh->size - mesh->position);
    std::memcpy(buffer, mesh->data + mesh->position, available);
    mesh->position += available;
    return static_cast<CTMuint>(available);
}

bool allFinite(const CTMfloat* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

}  // namespace

CtmContextPtr LoadCtmMesh(std::string_view bytes, std::size_t& length, CtmReadStatus& status) {
    // Stays 0 on each failing return, so a caller must check the result before advancing by it.
    length = 0;
    const std::optional<std::size_t> scanned = ScanCtmMesh(bytes);
    if (!scanned) {
        status = CtmReadStatus::Damaged;
        return nullptr;
    }
    CtmContextPtr context(ctmNewContext(CTM_IMPORT));
    if (!context) {
        status = CtmReadStatus::NoContext;
        return nullptr;
    }
    // Limited to the scanned length, so OpenCTM cannot read on into whatever follows the mesh.
    CtmMeshBytes mesh{bytes.data(), *scanned};
    ctmLoadCustom(static_cast<CTMcontext>(context.get()), readCtmMeshBytes, &mesh);
    // The load call returns nothing; its failure shows only in the context's error state.
    // Returning null here also frees the context through its deleter.
    if (ctmGetError(static_cast<CTMcontext>(context.get())) != CTM_NONE) {
        status = CtmReadStatus::Damaged;
        return nullptr;
    }
    length = *scanned;
    status = CtmReadStatus::Ok;
    return context;
}

bool CopyCtmMesh(void* context, CtmMeshData& mesh) {
    // Emptied first and filled only after the last check, so a false return never leaves part of a
    // mesh behind.
    mesh = CtmMeshData();
    auto* ctm = static_cast<CTMcontext>(context);
    if (!ctm) return false;
    const CTMuint vertexCount = ctmGetInteger(ctm, CTM_VERTEX_COUNT);
    const CTMuint triangleCount = ctmGetInteger(ctm, CTM_TRIANGLE_COUNT);
    const CTMfloat* vertices = ctmGetFloatArray(ctm, CTM_VERTICES);
    const CTMuint* indices = ctmGetIntegerArray(ctm, CTM_INDICES);
    if (vertexCount == 0 || triangleCount == 0 || !vertices || !indices) return false;
    // Widened before multiplying, so that the product is not formed in OpenCTM's unsigned type.
    const std::size_t coordinates = std::size_t{vertexCount} * 3;
    const std::size_t corners = std::size_t{triangleCount} * 3;
    if (!allFinite(vertices, coordinates)) return false;
    // Indices count from 0, so with 4 vertices an index of 3 passes and 4 is refused.
    if (std::any_of(indices, indices + corners, [vertexCount](CTMuint index) { return index >= vertexCount; }))
        return false;
    const CTMfloat* normals = ctmGetInteger(ctm, CTM_HAS_NORMALS) == CTM_TRUE ? ctmGetFloatArray(ctm, CTM_NORMALS)
                                                                                 : nullptr;
    // Unusable normals do not fail the mesh; they are left empty, as if the mesh had none.
    if (normals && !allFinite(normals, coordinates)) normals = nullptr;  // computed by the caller instead
    // The arrays belong to the context and go away with it, hence the copies.
    mesh.vertices.assign(vertices, vertices + coordinates);
    mesh.indices.assign(indices, indices + corners);
    if (normals) mesh.normals.assign(normals, normals + coordinates);
    return true;
}

bool ReadCtmFile(const std::filesystem::path& path, CtmMeshData& mesh, std::string& error) {
    mesh = CtmMeshData();
    std::string bytes;
    if (!platform::readFileBytes(path, bytes, kMaxCtmFileBytes)) {
        error = "cannot read the file, or it is too large";
        return false;
    }
    std::size_t length = 0;
    CtmReadStatus status = CtmReadStatus::Ok;
    // The context is released when this function returns, after the arrays have been copied. The
    // length is not used, so anything behind the first mesh is ignored.
    CtmContextPtr context = LoadCtmMesh(bytes, length, status);
    if (!context) {
        // LoadCtmMesh has two failure states; whatever is not a missing context is reported as a
        // damaged mesh.
        error = status == CtmReadStatus::NoContext ? "no OpenCTM context" : "not a complete, well-formed CTM mesh";
        return false;
    }
    if (!CopyCtmMesh(context.get(), mesh)) {
        error = "a triangle names a vertex that is not there, or a coordinate is not a number";
        return false;
    }
    return true;
}

}  // namespace modelparts
