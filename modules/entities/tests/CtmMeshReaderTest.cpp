// The CTM reader: the structure scan that guards OpenCTM, loading meshes
// stored back to back, and reading a file into plain arrays.
#include "modules/entities/CtmMeshReader.h"

#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/SharedFixtures.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <openctm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An empty path stands for a fixture folder that is not there, so a bare file name is never looked
// up in the working directory; the callers skip when the bytes they read are empty.
fs::path ctmFixture(const std::string& name) {
    const fs::path folder = sharedFixture("ctm");
    return folder.empty() ? fs::path() : folder / name;
}

// The write callback given to ctmSaveCustom, with the target string as user data. It must return
// the number of bytes taken: OpenCTM treats a smaller count as a failed write.
CTMuint CTMCALL appendCtmTestBytes(const void* buffer, CTMuint count, void* userData) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), count);
    return count;
}

// A mesh of this folder's data, written by write_ctm_meshes.py from the
// format's description rather than by OpenCTM.
fs::path writtenMesh(const std::string& name) {
    // Without the variable the bare name is tried in the working directory. The tests that use
    // these meshes fail, rather than skip, when a file is not found.
    const char* folder = std::getenv("STRATA_MODELPARTS_TEST_DATA");
    return folder ? fs::path(folder) / name : fs::path(name);
}

// The pyramid those meshes hold.
const std::vector<float> kPyramidVertices = {100, 200, 0, 110, 200, 0, 110, 206, 0, 100, 206, 0, 105, 203, 4};
// Two base triangles facing down, then four sides around the apex, vertex 4, wound so that they
// face outward. The tests compare this list in order, so a reader that reordered triangles or
// rotated their corners would fail.
const std::vector<uint32_t> kPyramidIndices = {0, 2, 1, 0, 3, 2, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};

// A mesh written by OpenCTM with the given method.
std::string ctmBytesOf(const std::vector<CTMfloat>& vertices, const std::vector<CTMuint>& indices,
                       CTMenum method = CTM_METHOD_MG1, const std::vector<CTMfloat>* normals = nullptr) {
    std::string bytes;
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    ctmCompressionMethod(context, method);
    ctmDefineMesh(context, vertices.data(), static_cast<CTMuint>(vertices.size() / 3), indices.data(),
                  static_cast<CTMuint>(indices.size() / 3), normals ? normals->data() : nullptr);
    // The callback appends block after block to `bytes`, so the string holds the complete file
    // once this returns. The error is checked before the context that holds it is freed.
    ctmSaveCustom(context, appendCtmTestBytes, &bytes);
    EXPECT_EQ(ctmGetError(context), CTM_NONE);
    ctmFreeContext(context);
    return bytes;
}

// A strip of `triangles` triangles.
std::string stripMeshBytes(CTMuint triangles) {
    // Each triangle after the first adds one vertex, hence triangles + 2 of them, in a zigzag:
    // (0,0), (0,1), (1,0), (1,1) and so on. Three triangles use five vertices and the indices 0 1
    // 2, 1 2 3, 2 3 4.
    std::vector<CTMfloat> vertices;
    std::vector<CTMuint> indices;
    for (CTMuint i = 0; i < triangles + 2; ++i) {
        vertices.insert(vertices.end(), {static_cast<CTMfloat>(i / 2), static_cast<CTMfloat>(i % 2), 0.0f});
    }
    for (CTMuint i = 0; i < triangles; ++i) indices.insert(indices.end(), {i, i + 1, i + 2});
    return ctmBytesOf(vertices, indices);
}

void appendUint(std::string& bytes, uint32_t value) {
    // Low byte first, as the format stores integers, whatever the byte order of the machine: 5
    // becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RAW mesh header: magic, version 5, method, counts, flags, comment.
std::string rawCtmHeader(uint32_t vertices, uint32_t triangles, uint32_t uvMaps, uint32_t commentLength) {
    // The header takes 36 bytes: three four-byte fields and six counts. A comment length is only
    // announced here; the caller has to append the comment bytes, or leave them out to make a
    // damaged file.
    std::string bytes = "OCTM";
    appendUint(bytes, 5);
    // The explicit length keeps the zero byte that belongs to the four-byte method tag.
    bytes += std::string("RAW\0", 4);
    for (uint32_t value : {vertices, triangles, uvMaps, 0u, 0u, commentLength}) appendUint(bytes, value);
    return bytes;
}

TEST(CtmMeshScan, RealMeshesOfEveryMethodScanToTheirLength) {
    const char* kFiles[] = {"teapot_ref_raw.ctm", "teapot_ref_mg2.ctm", "squares.ctm"};
    for (const char* name : kFiles) {
        const std::string bytes = readTestFile(ctmFixture(name));
        // The skip leaves the whole test, so one missing fixture also drops the files after it and
        // the check below the loop.
        if (bytes.empty()) GTEST_SKIP() << "no CTM fixtures";
        EXPECT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size()) << name;
        // With a second copy behind it the answer stays the length of one mesh: the scan finds the
        // end from the mesh's own structure, not from the end of the buffer.
        EXPECT_EQ(modelparts::ScanCtmMesh(bytes + bytes), bytes.size()) << name;
    }
    EXPECT_FALSE(modelparts::ScanCtmMesh(readTestFile(ctmFixture("minimal.ctm")))) << "no vertices";
}

// Tries each shorter length, from the empty view up to one byte less than the mesh. The whole mesh
// has to scan first, otherwise the refusals would prove nothing about the cutting.
TEST(CtmMeshScan, EveryCutOfAMeshIsRefused) {
    const std::string bytes = stripMeshBytes(5);
    ASSERT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(modelparts::ScanCtmMesh(std::string_view(bytes).substr(0, length))) << length;
}

TEST(CtmMeshScan, AMeshOfOneRepeatedValuePacksTightAndIsNoDamage) {
    // 300 000 vertices at the origin and as many triangles on vertex 0 unpack to 3.6 MB of
    // coordinates and 3.6 MB of indices.
    const std::vector<CTMfloat> vertices(300000 * 3, 0.0f);
    const std::vector<CTMuint> indices(300000 * 3, 0);
    const std::string bytes = ctmBytesOf(vertices, indices);
    // Under 3000 bytes for 7.2 MB is a ratio of more than 2400 to 1. A limit on how far a file may
    // unpack has to leave room for this, or honest meshes of equal values would be refused.
    EXPECT_LT(bytes.size(), 3000000u / 1000);
    EXPECT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size());
}

TEST(CtmMeshScan, CountsAndLengthsPastTheCapsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The blocks of one triangle (3 indices of 4 bytes) and three vertices (9 floats, 36 bytes),
    // all zero. They fit a header of 3 vertices and 1 triangle and no larger counts.
    const std::string body = "INDX" + std::string(12, '\0') + "VERT" + std::string(36, '\0');
    // The cases built with rawCtmHeader differ from the valid mesh checked below in one header
    // field each, so that field alone explains the refusal. The missing UV map, for instance,
    // changes only the map count from 0 to 1.
    const Case kCases[] = {
        {"comment longer than the file", rawCtmHeader(3, 1, 0, 0xFFFFFFFFu) + body},
        {"too many vertices", rawCtmHeader(modelparts::kMaxCtmVertices + 1, 1, 0, 0) + body},
        {"too many triangles", rawCtmHeader(3, 0xFFFFFFFFu, 0, 0) + body},
        {"no triangles", rawCtmHeader(3, 0, 0, 0) + body},
        {"too many UV maps", rawCtmHeader(3, 1, 4000000000u, 0) + body},
        {"UV map announced but missing", rawCtmHeader(3, 1, 1, 0) + body},
        {"wrong version", std::string("OCTM") + std::string("\x06\0\0\0", 4) + body},
        {"unknown method", "OCTM" + std::string("\x05\0\0\0", 4) + "XYZ" + std::string(40, '\0')},
        {"not a mesh", std::string(100, 'x')},
    };
    // The control case: 36 bytes of header, 16 of INDX and 40 of VERT scan to 92. Without it a
    // fault in the shared body could make the refusals pass for the wrong reason.
    EXPECT_EQ(modelparts::ScanCtmMesh(rawCtmHeader(3, 1, 0, 0) + body), rawCtmHeader(3, 1, 0, 0).size() + body.size());
    for (const Case& c : kCases) EXPECT_FALSE(modelparts::ScanCtmMesh(c.bytes)) << c.what;
}

TEST(CtmMeshReader, MeshesStoredBackToBackLoadOneByOne) {
    const std::string first = stripMeshBytes(3);
    const std::string second = stripMeshBytes(7);
    const std::string bytes = first + second + "tail";
    std::size_t length = 0;
    // Starts at the opposite of the expected answer, so that Ok can only come from the call.
    modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Damaged;
    modelparts::CtmContextPtr one = modelparts::LoadCtmMesh(bytes, length, status);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(status, modelparts::CtmReadStatus::Ok);
    EXPECT_EQ(length, first.size());
    // The view is cut with the old length before the call begins, so the same variable can take
    // the new one. The length returned is relative to this view, not to `bytes`.
    modelparts::CtmContextPtr two = modelparts::LoadCtmMesh(std::string_view(bytes).substr(length), length, status);
    ASSERT_NE(two, nullptr);
    // Seven triangles tell the second mesh from the first, which has three.
    EXPECT_EQ(ctmGetInteger(static_cast<CTMcontext>(two.get()), CTM_TRIANGLE_COUNT), 7u);
    // The offset is added up from the two sizes, as `length` now holds the second mesh's alone.
    // The four bytes "tail" are no mesh, and the length of 0 tells a caller walking the buffer
    // that nothing was consumed.
    EXPECT_EQ(modelparts::LoadCtmMesh(std::string_view(bytes).substr(first.size() + second.size()), length, status),
              nullptr);
    EXPECT_EQ(status, modelparts::CtmReadStatus::Damaged);
    EXPECT_EQ(length, 0u);
}

TEST(CtmMeshReader, FileGivesArraysOrAReason) {
    TestFolder folder;
    const std::vector<CTMfloat> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const std::vector<CTMuint> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<CTMfloat> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    writeTestFile(folder / "plain.ctm", ctmBytesOf(vertices, indices, CTM_METHOD_RAW));
    writeTestFile(folder / "normals.ctm", ctmBytesOf(vertices, indices, CTM_METHOD_MG2, &normals));
    // 40 bytes reach just past the 36-byte header, so the counts are readable but the data they
    // announce is gone.
    writeTestFile(folder / "cut.ctm", ctmBytesOf(vertices, indices).substr(0, 40));

    // One mesh object serves all the reads below. When the damaged and missing files are tried it
    // still holds the arrays of normals.ctm, so finding it empty shows that a failed read clears
    // what was there.
    modelparts::CtmMeshData mesh;
    std::string error;
    ASSERT_TRUE(modelparts::ReadCtmFile(folder / "plain.ctm", mesh, error)) << error;
    // RAW stores the floats as they are, so exact equality holds.
    EXPECT_EQ(mesh.vertices, vertices);
    EXPECT_EQ(mesh.indices, indices);
    EXPECT_TRUE(mesh.normals.empty());
    ASSERT_TRUE(modelparts::ReadCtmFile(folder / "normals.ctm", mesh, error)) << error;
    // Only the count is compared, since MG2 rounds normals to its own precision.
    EXPECT_EQ(mesh.normals.size(), normals.size());

    for (const char* name : {"cut.ctm", "missing.ctm"}) {
        error.clear();
        EXPECT_FALSE(modelparts::ReadCtmFile(folder / name, mesh, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << name;
    }
}

TEST(CtmMeshReader, RealFilesGiveTheirCountsAndDamagedOnesNothing) {
    // One fixture stands for the whole folder: if it is there, a failure on the others is a real
    // failure and not a reason to skip.
    if (readTestFile(ctmFixture("squares.ctm")).empty()) GTEST_SKIP() << "no CTM fixtures";
    for (const char* name : {"teapot_ref_raw.ctm", "teapot_ref_mg2.ctm"}) {
        modelparts::CtmMeshData mesh;
        std::string error;
        ASSERT_TRUE(modelparts::ReadCtmFile(ctmFixture(name), mesh, error)) << name << ": " << error;
        // 783 vertices of three coordinates and 992 triangles of three corners. The RAW and the
        // MG2 file hold the same mesh, so the counts must agree whatever the packing.
        EXPECT_EQ(mesh.vertices.size(), 783u * 3) << name;
        EXPECT_EQ(mesh.indices.size(), 992u * 3) << name;
    }
    for (const char* name : {"minimal.ctm", "medium.ctm"}) {
        modelparts::CtmMeshData mesh;
        std::string error;
        EXPECT_FALSE(modelparts::ReadCtmFile(ctmFixture(name), mesh, error)) << name;
        EXPECT_TRUE(mesh.vertices.empty()) << name;
    }
}

TEST(CtmMeshReader, MeshesOfEveryMethodAndMapWrittenFromTheFormatReadBackTheirPyramid) {
    struct Case {
        const char* file;
        enum { None, Given, Smooth } normals;  // MG2 files store normals relative to the smooth normals
    };
    const Case kCases[] = {
        {"pyramid_raw.ctm", Case::None},   {"pyramid_raw_maps.ctm", Case::Given},
        {"pyramid_mg1.ctm", Case::None},   {"pyramid_mg1_maps.ctm", Case::Given},
        {"pyramid_mg2.ctm", Case::None},   {"pyramid_mg2_maps.ctm", Case::Smooth},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        modelparts::CtmMeshData mesh;
        std::string error;
        ASSERT_TRUE(modelparts::ReadCtmFile(writtenMesh(c.file), mesh, error)) << error;
        // The sizes are asserted, not just expected, because the loop below indexes both arrays by
        // the pyramid's length.
        ASSERT_EQ(mesh.vertices.size(), kPyramidVertices.size());
        // MG2 keeps coordinates to its precision of 1/1024.
        for (std::size_t i = 0; i < kPyramidVertices.size(); ++i)
            EXPECT_NEAR(mesh.vertices[i], kPyramidVertices[i], 1e-3) << i;
        EXPECT_EQ(mesh.indices, kPyramidIndices);
        switch (c.normals) {
        case Case::None: EXPECT_TRUE(mesh.normals.empty()); break;
        case Case::Given:
            ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
            // The normal written for each vertex is (0, 0, 1), so every third value is 1 and the
            // others are 0.
            for (std::size_t i = 0; i < mesh.normals.size(); ++i) EXPECT_EQ(mesh.normals[i], i % 3 == 2 ? 1.0f : 0.0f);
            break;
        // These normals come back through MG2's rounding, so length and direction are checked and
        // not exact values. Entry 14 is the z of vertex 4 (4 * 3 + 2); opposite sides of the
        // pyramid cancel out sideways, which leaves the apex normal upright.
        case Case::Smooth:
            ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
            for (std::size_t i = 0; i < mesh.normals.size(); i += 3)
                EXPECT_NEAR(std::hypot(mesh.normals[i], mesh.normals[i + 1], mesh.normals[i + 2]), 1.0, 1e-2) << i;
            // The apex's smooth normal points up.
            EXPECT_GT(mesh.normals[14], 0.9f);
            break;
        }
    }
}

// Meshes with two UV maps (the second without a file name), two attribute
// maps and a comment, in each method; the MG2 one with a coarse vertex
// precision on a finer grid and its own map precisions. Every part reads back
// to the values written, within the precision the method keeps.
TEST(CtmMeshReader, TwoMapsOfEachKindReadBackInEveryMethod) {
    // Two values for each of the pyramid's five vertices; the attribute maps below hold four.
    const std::vector<float> kUv[2] = {{0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f}, {0, 0, 4, 0, 4, 2, 0, 2, 2, 1}};
    const std::vector<float> kAttributes[2] = {
        {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0.5f, 0.5f, 0.5f, 1},
        {0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f,
         0.75f, 1}};
    const char* kUvNames[2][2] = {{"Diffuse", "rock.png"}, {"Detail", ""}};
    const char* kAttributeNames[2] = {"Colour", "Weight"};
    struct Case {
        const char* file;
        double vertexTolerance;  // half the vertex precision for MG2
        double mapTolerance;
        bool normals;
    };
    // A tolerance of 0 asks for equality, as RAW and MG1 keep floats unchanged. The MG2 file has a
    // vertex precision of 1/64, so rounding to the nearest step moves a coordinate by at most
    // 1/128.
    const Case kCases[] = {
        {"pyramid_raw_twomaps.ctm", 0, 0, true},
        {"pyramid_mg1_twomaps.ctm", 0, 0, true},
        {"pyramid_mg2_twomaps.ctm", 1.0 / 128, 1.0 / 2048, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readTestFile(writtenMesh(c.file));
        ASSERT_FALSE(bytes.empty());
        std::size_t length = 0;
        modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Damaged;
        modelparts::CtmContextPtr context = modelparts::LoadCtmMesh(bytes, length, status);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(length, bytes.size());
        // A borrowed pointer: `context` keeps ownership and frees the mesh at the end of the
        // round, so `ctm` and the strings and arrays taken from it must not outlive that.
        auto* ctm = static_cast<CTMcontext>(context.get());
        EXPECT_STREQ(ctmGetString(ctm, CTM_FILE_COMMENT),
                     "pyramid with two maps of each kind, written from the format description");
        ASSERT_EQ(ctmGetInteger(ctm, CTM_UV_MAP_COUNT), 2u);
        ASSERT_EQ(ctmGetInteger(ctm, CTM_ATTRIB_MAP_COUNT), 2u);
        for (int m = 0; m < 2; ++m) {
            // OpenCTM numbers its map constants consecutively, so adding m reaches the second map;
            // the attribute maps below work the same way.
            const auto uvMap = static_cast<CTMenum>(CTM_UV_MAP_1 + m);
            EXPECT_STREQ(ctmGetUVMapString(ctm, uvMap, CTM_NAME), kUvNames[m][0]) << m;
            const char* fileName = ctmGetUVMapString(ctm, uvMap, CTM_FILE_NAME);
            // A map without a file name may give a null pointer, which EXPECT_STREQ does not take
            // as equal to "".
            EXPECT_STREQ(fileName ? fileName : "", kUvNames[m][1]) << m;
            const CTMfloat* uv = ctmGetFloatArray(ctm, uvMap);
            ASSERT_NE(uv, nullptr);
            for (std::size_t i = 0; i < kUv[m].size(); ++i)
                EXPECT_NEAR(uv[i], kUv[m][i], c.mapTolerance) << m << " " << i;
            const auto attributeMap = static_cast<CTMenum>(CTM_ATTRIB_MAP_1 + m);
            EXPECT_STREQ(ctmGetAttribMapString(ctm, attributeMap, CTM_NAME), kAttributeNames[m]) << m;
            const CTMfloat* values = ctmGetFloatArray(ctm, attributeMap);
            ASSERT_NE(values, nullptr);
            for (std::size_t i = 0; i < kAttributes[m].size(); ++i)
                EXPECT_NEAR(values[i], kAttributes[m][i], c.mapTolerance) << m << " " << i;
        }
        modelparts::CtmMeshData mesh;
        ASSERT_TRUE(modelparts::CopyCtmMesh(context.get(), mesh));
        ASSERT_EQ(mesh.vertices.size(), kPyramidVertices.size());
        for (std::size_t i = 0; i < kPyramidVertices.size(); ++i)
            EXPECT_NEAR(mesh.vertices[i], kPyramidVertices[i], c.vertexTolerance) << i;
        EXPECT_EQ(mesh.indices, kPyramidIndices);
        EXPECT_EQ(mesh.normals.size(), c.normals ? mesh.vertices.size() : 0u);
    }
}

// Damaged copies of real and written meshes: cut, bit-flipped, a field set
// to an extreme value, or replaced by noise. Each is read whole (a mesh
// whose every index names a vertex and whose every coordinate is finite)
// or refused whole with a reason, and no count makes the reader allocate
// beyond what the file's bytes can unpack to.
TEST(CtmMeshReader, DamagedCopiesAreReadWholeOrRefusedWhole) {
    std::vector<std::string> seeds;
    for (const char* name : {"pyramid_raw_maps.ctm", "pyramid_mg1_maps.ctm", "pyramid_mg2_maps.ctm", "pyramid_mg2.ctm"})
        seeds.push_back(readTestFile(writtenMesh(name)));
    for (const char* name : {"squares.ctm", "teapot_ref_mg2.ctm"}) {
        const std::string bytes = readTestFile(ctmFixture(name));
        // The shared fixtures only add variety and may be missing; the written meshes above are
        // required.
        if (!bytes.empty()) seeds.push_back(bytes);
    }
    // An empty seed would make at(0) below ask for a range ending at 0 - 1, which wraps around to
    // the largest size.
    for (const std::string& seed : seeds) ASSERT_FALSE(seed.empty());

    std::mt19937 random(fuzzSeed(20261220u));
    const int rounds = fuzzRounds(1200);
    int read = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        // Picks a number from 0 to size - 1, so `size` must be at least 1. All draws come from the
        // one generator, so the same seed and number of rounds repeat the same damage.
        const auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
        switch (round % 4) {
        // Strictly shorter than the seed, possibly empty.
        case 0: bytes.resize(at(bytes.size())); break;
        case 1:
            // One to four flips of a single bit each.
            for (int flips = 1 + static_cast<int>(at(4)); flips > 0; --flips)
                bytes[at(bytes.size())] ^= static_cast<char>(1u << at(8));
            break;
        case 2: {
            // A 32-bit field of the first 64 bytes (the header and the first
            // block's counts) or anywhere, set to an extreme.
            const uint32_t kValues[] = {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x01000000u, 0x00FFFFFFu};
            // Half the rounds pick one of the first 16 aligned fields, byte offsets 0 to 60; the
            // rest pick from the whole file. Dividing the size by 4 keeps all four bytes of the
            // field inside the string.
            const std::size_t field = (at(2) == 0 ? at(std::min<std::size_t>(16, bytes.size() / 4)) : at(bytes.size() / 4)) * 4;
            const uint32_t value = kValues[at(std::size(kValues))];
            for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
            break;
        }
        default:
            // Noise from a random place to the end. The first 8 bytes, magic and version, stay
            // intact so that the damage gets past those two checks; the seed must be longer than
            // that.
            for (std::size_t i = 8 + at(bytes.size() - 8); i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(random() & 0xFF);
            break;
        }
        std::size_t length = 0;
        // Starts as Ok, so the Damaged expected below has to be set by the call.
        modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Ok;
        modelparts::CtmContextPtr context = modelparts::LoadCtmMesh(bytes, length, status);
        modelparts::CtmMeshData mesh;
        if (!context) {
            EXPECT_EQ(status, modelparts::CtmReadStatus::Damaged) << "round " << round;
            EXPECT_EQ(length, 0u) << "round " << round;
            continue;
        }
        EXPECT_LE(length, bytes.size()) << "round " << round;
        // A mesh that loads can still be refused while it is copied; then too the arrays must be
        // left empty, not half filled.
        if (!modelparts::CopyCtmMesh(context.get(), mesh)) {
            EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << "round " << round;
            continue;
        }
        ++read;
        const std::size_t vertices = mesh.vertices.size() / 3;
        ASSERT_EQ(mesh.vertices.size() % 3, 0u) << "round " << round;
        ASSERT_EQ(mesh.indices.size() % 3, 0u) << "round " << round;
        EXPECT_TRUE(std::all_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i < vertices; }))
            << "round " << round;
        EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](float v) { return std::isfinite(v); }))
            << "round " << round;
        EXPECT_TRUE(mesh.normals.empty() || mesh.normals.size() == mesh.vertices.size()) << "round " << round;
        // No more vertices and triangles than the file's bytes can unpack to.
        EXPECT_LE(vertices * 12, bytes.size() * 32768 + 4096) << "round " << round;
        // The same bound as for vertices, with 4 bytes an index instead of 12 a vertex. A file of
        // 1000 bytes may give at most 32 772 096 bytes in each array, which is 2 731 008 vertices.
        EXPECT_LE(mesh.indices.size() * 4, bytes.size() * 32768 + 4096) << "round " << round;
    }
    // Flipped bits in coordinates leave meshes that read.
    EXPECT_GT(read, 0);
}

}  // namespace

