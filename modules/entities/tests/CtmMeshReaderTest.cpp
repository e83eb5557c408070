// The CTM reader: the structure scan that guards OpenCTM, loading meshes
// stored back to back, and reading a file into plain arrays.
#include "modules/entities/CtmMeshReader.h"

#include "platform/os/tests/TestFolder.h"
#include "platform/os/tests/SharedFixtures.h"

#include <gtest/gtest.h>
#include <openctm.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path ctmFixture(const std::string& name) {
    const fs::path folder = sharedFixture("ctm");
    return folder.empty() ? fs::path() : folder / name;
}

CTMuint CTMCALL appendCtmTestBytes(const void* buffer, CTMuint count, void* userData) {
    static_cast<std::string*>(userData)->append(static_cast<const char*>(buffer), count);
    return count;
}

// A mesh written by OpenCTM with the given method.
std::string ctmBytesOf(const std::vector<CTMfloat>& vertices, const std::vector<CTMuint>& indices,
                       CTMenum method = CTM_METHOD_MG1, const std::vector<CTMfloat>* normals = nullptr) {
    std::string bytes;
    CTMcontext context = ctmNewContext(CTM_EXPORT);
    ctmCompressionMethod(context, method);
    ctmDefineMesh(context, vertices.data(), static_cast<CTMuint>(vertices.size() / 3), indices.data(),
                  static_cast<CTMuint>(indices.size() / 3), normals ? normals->data() : nullptr);
    ctmSaveCustom(context, appendCtmTestBytes, &bytes);
    EXPECT_EQ(ctmGetError(context), CTM_NONE);
    ctmFreeContext(context);
    return bytes;
}

// A strip of `triangles` triangles.
std::string stripMeshBytes(CTMuint triangles) {
    std::vector<CTMfloat> vertices;
    std::vector<CTMuint> indices;
    for (CTMuint i = 0; i < triangles + 2; ++i) {
        vertices.insert(vertices.end(), {static_cast<CTMfloat>(i / 2), static_cast<CTMfloat>(i % 2), 0.0f});
    }
    for (CTMuint i = 0; i < triangles; ++i) indices.insert(indices.end(), {i, i + 1, i + 2});
    return ctmBytesOf(vertices, indices);
}

void appendUint(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RAW mesh header: magic, version 5, method, counts, flags, comment.
std::string rawCtmHeader(uint32_t vertices, uint32_t triangles, uint32_t uvMaps, uint32_t commentLength) {
    std::string bytes = "OCTM";
    appendUint(bytes, 5);
    bytes += std::string("RAW\0", 4);
    for (uint32_t value : {vertices, triangles, uvMaps, 0u, 0u, commentLength}) appendUint(bytes, value);
    return bytes;
}

TEST(CtmMeshScan, RealMeshesOfEveryMethodScanToTheirLength) {
    const char* kFiles[] = {"teapot_ref_raw.ctm", "teapot_ref_mg2.ctm", "squares.ctm"};
    for (const char* name : kFiles) {
        const std::string bytes = readTestFile(ctmFixture(name));
        if (bytes.empty()) GTEST_SKIP() << "no CTM fixtures";
        EXPECT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size()) << name;
        EXPECT_EQ(modelparts::ScanCtmMesh(bytes + bytes), bytes.size()) << name;
    }
    EXPECT_FALSE(modelparts::ScanCtmMesh(readTestFile(ctmFixture("minimal.ctm")))) << "no vertices";
}

TEST(CtmMeshScan, EveryCutOfAMeshIsRefused) {
    const std::string bytes = stripMeshBytes(5);
    ASSERT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(modelparts::ScanCtmMesh(std::string_view(bytes).substr(0, length))) << length;
}

TEST(CtmMeshScan, AMeshOfOneRepeatedValuePacksTightAndIsNoDamage) {
    const std::vector<CTMfloat> vertices(300000 * 3, 0.0f);
    const std::vector<CTMuint> indices(300000 * 3, 0);
    const std::string bytes = ctmBytesOf(vertices, indices);
    EXPECT_LT(bytes.size(), 3000000u / 1000);
    EXPECT_EQ(modelparts::ScanCtmMesh(bytes), bytes.size());
}

TEST(CtmMeshScan, CountsAndLengthsPastTheCapsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string body = "INDX" + std::string(12, '\0') + "VERT" + std::string(36, '\0');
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
    EXPECT_EQ(modelparts::ScanCtmMesh(rawCtmHeader(3, 1, 0, 0) + body), rawCtmHeader(3, 1, 0, 0).size() + body.size());
    for (const Case& c : kCases) EXPECT_FALSE(modelparts::ScanCtmMesh(c.bytes)) << c.what;
}

TEST(CtmMeshReader, MeshesStoredBackToBackLoadOneByOne) {
    const std::string first = stripMeshBytes(3);
    const std::string second = stripMeshBytes(7);
    const std::string bytes = first + second + "tail";
    std::size_t length = 0;
    modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Damaged;
    modelparts::CtmContextPtr one = modelparts::LoadCtmMesh(bytes, length, status);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(status, modelparts::CtmReadStatus::Ok);
    EXPECT_EQ(length, first.size());
    modelparts::CtmContextPtr two = modelparts::LoadCtmMesh(std::string_view(bytes).substr(length), length, status);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(ctmGetInteger(static_cast<CTMcontext>(two.get()), CTM_TRIANGLE_COUNT), 7u);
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
    writeTestFile(folder / "cut.ctm", ctmBytesOf(vertices, indices).substr(0, 40));

    modelparts::CtmMeshData mesh;
    std::string error;
    ASSERT_TRUE(modelparts::ReadCtmFile(folder / "plain.ctm", mesh, error)) << error;
    EXPECT_EQ(mesh.vertices, vertices);
    EXPECT_EQ(mesh.indices, indices);
    EXPECT_TRUE(mesh.normals.empty());
    ASSERT_TRUE(modelparts::ReadCtmFile(folder / "normals.ctm", mesh, error)) << error;
    EXPECT_EQ(mesh.normals.size(), normals.size());

    for (const char* name : {"cut.ctm", "missing.ctm"}) {
        error.clear();
        EXPECT_FALSE(modelparts::ReadCtmFile(folder / name, mesh, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << name;
    }
}

TEST(CtmMeshReader, RealFilesGiveTheirCountsAndDamagedOnesNothing) {
    if (readTestFile(ctmFixture("squares.ctm")).empty()) GTEST_SKIP() << "no CTM fixtures";
    for (const char* name : {"teapot_ref_raw.ctm", "teapot_ref_mg2.ctm"}) {
        modelparts::CtmMeshData mesh;
        std::string error;
        ASSERT_TRUE(modelparts::ReadCtmFile(ctmFixture(name), mesh, error)) << name << ": " << error;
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

}  // namespace
