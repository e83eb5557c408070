// The imported-model entities as the database and the graphics system see
// them: their filed record, the drawing choice, the CTM mesh they read and
// keep, the geometry number and the image texture.
#include "modules/entities/HvSpCtm.h"
#include "modules/entities/HvSpRevit.h"

#include "database/RkGsUnreadFiles.h"
#include "database/filer/RkDbFileMemFiler.h"
#include "database/filer/RkMemFile.h"
#include "database/tests/RecordingWorldDraw.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/os/tests/SharedFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bytes of the record that follow the component fields of an empty entity:
// version, three counts, the two texts, two counts.
constexpr size_t kEmptyOwnRecordBytes = 2 + 3 * 8 + 24 + 256 + 2 * 8;

// Empty when the shared folder is not there, which lets the tests skip.
fs::path meshFixture(const std::string& name) {
    const fs::path folder = sharedFixture("ctm");
    return folder.empty() ? fs::path() : folder / name;
}

// Little-endian bytes of a golden record.
class RecordBytes {
public:
    // The cast to unsigned keeps a negative number from widening with anything but zeros above its
    // two bytes.
    RecordBytes& i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
    RecordBytes& u64(uint64_t v) { return put(v, 8); }
    // The bits are copied, not converted, so the record is compared down to the last bit of each
    // double.
    RecordBytes& f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return put(bits, 8);
    }
    RecordBytes& point(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    // `count` UTF-16 units of the ASCII text, zero-filled.
    RecordBytes& units(const std::string& text, size_t count) {
        // The field has a fixed width: text longer than `count` is cut and shorter text is padded.
        // "12" in 12 units gives 31 00 32 00 and then 20 zero bytes.
        for (size_t i = 0; i < count; ++i) put(i < text.size() ? static_cast<unsigned char>(text[i]) : 0, 2);
        return *this;
    }
    RecordBytes& raw(const std::vector<uint8_t>& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    // Writes the lowest `count` bytes, low byte first, so 3 in two bytes is 03 00. Returning the
    // object is what lets a record be written as one chain in filing order.
    RecordBytes& put(uint64_t v, int count) {
        for (int i = 0; i < count; ++i) mBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

std::vector<uint8_t> fileOutBytes(const RkDbObject& object) {
    RkDbFileMemFiler filer;
    EXPECT_EQ(object.fileOut(&filer), Vand::eOk);
    const RkMemFile* file = filer.MemFile();
    // The bytes are copied out because the memory file goes away with the filer.
    return std::vector<uint8_t>(file->data(), file->data() + file->length());
}

// The component fields an entity writes before its own record.
std::vector<uint8_t> componentFields() {
    // Files an empty entity and cuts off its own record of 2 + 24 + 24 + 256 + 16 = 322 bytes. The
    // golden records thus follow whatever the base classes write, but the constant must be changed
    // together with the record's layout.
    std::vector<uint8_t> bytes = fileOutBytes(HvSpRevit());
    bytes.resize(bytes.size() - kEmptyOwnRecordBytes);
    return bytes;
}

Vand::ErrorStatus fileInBytes(HvSpModelMesh& entity, const std::vector<uint8_t>& bytes) {
    RkDbFileMemFiler filer;
    filer.loadMemFile(bytes.data(), bytes.size());
    // Reading has to start at the first byte, so the position is set after loading.
    filer.seek(0, 0);
    return entity.fileIn(&filer);
}

KtArray<RkGePoint> pointsOf(std::initializer_list<RkGePoint> points) {
    KtArray<RkGePoint> array(0, 8);
    for (const RkGePoint& point : points) array.append(point);
    return array;
}

// Flattens the points to plain doubles, which the test macros can compare and print.
std::vector<double> coordinatesOf(const KtArray<RkGePoint>& points) {
    std::vector<double> out;
    for (int32_t i = 0; i < points.length(); ++i) out.insert(out.end(), {points[i].x, points[i].y, points[i].z});
    return out;
}

std::vector<int32_t> valuesOf(const KtArray<int32_t>& values) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < values.length(); ++i) out.push_back(values[i]);
    return out;
}

// A triangle with a normal per corner and one group of three.
void fillTriangleGroup(HvSpModelMesh& entity) {
    entity.PointArray(pointsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // NormalArray() hands out the entity's own array, so assigning to it changes the entity;
    // points are set through the overload that takes an array.
    entity.NormalArray() = pointsOf({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    entity.GroupSizes().append(3);
}

TEST(ModelMeshFiling, RecordOfOneTriangleGroupAndItsReading) {
    HvSpRevit entity;
    fillTriangleGroup(entity);
    entity.SetModelInfo(L"/models/Wall_1.txt");
    entity.SetGeomNum(L"12");
    entity.EntityName(L"wall");
    // The order is version, points, normals, group sizes, number text, name, face indices,
    // matrices, with an eight-byte count before each array. The group sizes therefore show as 1
    // (how many) and 3 (the size). After the component fields that makes 2 + 80 + 80 + 16 + 24 +
    // 256 + 16 = 474 bytes.
    const std::vector<uint8_t> expected = RecordBytes()
                                              .raw(componentFields())
                                              .i16(3)
                                              .u64(3)
                                              .point(0, 0, 0)
                                              .point(1, 0, 0)
                                              .point(0, 1, 0)
                                              .u64(3)
                                              .point(0, 0, 1)
                                              .point(0, 0, 1)
                                              .point(0, 0, 1)
                                              .u64(1)
                                              .u64(3)
                                              .units("12", 12)
                                              .units("wall", 128)
                                              .u64(0)
                                              .u64(0)
                                              .bytes();
    const std::vector<uint8_t> record = fileOutBytes(entity);
    EXPECT_EQ(record, expected);
    const HvSpRevit copy(entity);
    const std::vector<uint8_t> copied = fileOutBytes(copy);
    // Only the part after the component fields is compared between original and copy. The min
    // keeps the start inside the record if it should be shorter than those fields, so the test
    // fails instead of reading past the end.
    const auto ownRecord = [](const std::vector<uint8_t>& bytes) {
        const size_t base = componentFields().size();
        return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(base, bytes.size())),
                                    bytes.end());
    };
    EXPECT_EQ(ownRecord(copied), ownRecord(record)) << "a copy carries every field of its own";
    // The path is not part of the record, so the byte comparison cannot cover it.
    EXPECT_EQ(copy.ModelPath(), entity.ModelPath());

    HvSpRevit read;
    // Gives the entity a path beforehand, so that an empty one afterwards shows that reading
    // clears it and does not merely leave it alone.
    read.SetModelInfo(L"/before.txt");
    ASSERT_EQ(fileInBytes(read, record), Vand::eOk);
    EXPECT_TRUE(read.ModelPath().empty()) << "the path is not filed";
    EXPECT_EQ(coordinatesOf(read.PointArray()), coordinatesOf(entity.PointArray()));
    EXPECT_EQ(coordinatesOf(read.NormalArray()), coordinatesOf(entity.NormalArray()));
    EXPECT_EQ(valuesOf(read.GroupSizes()), std::vector<int32_t>{3});
    EXPECT_EQ(read.GeomNum(), 12);
    EXPECT_STREQ(read.EntityName(), L"wall");
}

TEST(ModelMeshFiling, MatricesAndNegativeIndicesRoundTrip) {
    HvSpCtm entity;
    entity.PointArray(pointsOf({{1, 2, 3}}));
    // Indices are filed in eight bytes but held in 32 bits, so -1 shows that the sign survives the
    // widening and the narrowing.
    entity.FaceIndices().append(-1);
    entity.FaceIndices().append(7);
    RkGeMatrix moved;
    // Row 0, column 3, the x part of a translation; reading it back at the same place shows that
    // rows and columns are not swapped.
    moved(0, 3) = 5;
    entity.Matrices().append(moved);
    HvSpCtm read;
    ASSERT_EQ(fileInBytes(read, fileOutBytes(entity)), Vand::eOk);
    EXPECT_EQ(valuesOf(read.FaceIndices()), (std::vector<int32_t>{-1, 7}));
    ASSERT_EQ(read.Matrices().length(), 1);
    EXPECT_EQ(read.Matrices()[0](0, 3), 5);
}

TEST(ModelMeshFiling, LongNameComesBackAsItsFirst128Units) {
    // 200 units do not fit the 128 of the record. The entity in memory keeps them all; only filing
    // cuts. The 128 units are then full, with no zero among them, so reading must end the string
    // by itself.
    const std::wstring name(200, L'n');
    HvSpRevit entity;
    entity.EntityName(name.c_str());
    EXPECT_EQ(std::wstring(entity.EntityName()), name);
    HvSpRevit read;
    ASSERT_EQ(fileInBytes(read, fileOutBytes(entity)), Vand::eOk);
    EXPECT_EQ(std::wstring(read.EntityName()), name.substr(0, 128));
}

TEST(ModelMeshFiling, OlderNewerAndDamagedRecords) {
    const std::vector<uint8_t> base = componentFields();
    // Points, normals and group sizes of one point each, then the two texts.
    const RecordBytes rows2To9 =
        RecordBytes().u64(1).point(1, 2, 3).u64(1).point(0, 0, 1).u64(1).u64(3).units("5", 12).units("n", 128);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Vand::ErrorStatus status;
        int32_t points;
        int32_t faces;
    };
    // Version 1 must ignore the 9 and 1 that follow its texts, and version 2 must take one face
    // index and leave the 9 unread. A count is refused when the remaining bytes cannot hold it:
    // three faces are announced but two values follow. The name is cut because only 40 units are
    // left for texts of 12 and 128.
    const Case kCases[] = {
        {"version 1 stops after the texts", RecordBytes().raw(base).i16(1).raw(rows2To9.bytes()).u64(9).u64(1).bytes(),
         Vand::eOk, 1, 0},
        {"version 2 adds face indices",
         RecordBytes().raw(base).i16(2).raw(rows2To9.bytes()).u64(1).u64(1).u64(9).bytes(), Vand::eOk, 1, 1},
        {"version 4 is too new", RecordBytes().raw(base).i16(4).raw(rows2To9.bytes()).bytes(), Vand::eNewerVersion, 0,
         0},
        {"a point count past the block", RecordBytes().raw(base).i16(3).u64(1000000000000ull).point(1, 2, 3).bytes(),
         Vand::eInvalidInput, 0, 0},
        {"a face count past the block",
         RecordBytes().raw(base).i16(3).raw(rows2To9.bytes()).u64(3).u64(1).u64(0).bytes(), Vand::eInvalidInput, 0, 0},
        {"a record cut inside the name", RecordBytes().raw(base).i16(3).u64(0).u64(0).u64(0).units("", 40).bytes(),
         Vand::eInvalidInput, 0, 0},
    };
    for (const Case& c : kCases) {
        HvSpRevit read;
        // Two points are there from the start, so a reading that appended would give 3 instead of
        // 1, and a refused one that left the old arrays would give 2 instead of 0.
        read.PointArray(pointsOf({{9, 9, 9}, {8, 8, 8}}));
        EXPECT_EQ(fileInBytes(read, c.bytes), c.status) << c.what;
        if (c.status == Vand::eNewerVersion) continue;  // nothing after the version is read
        EXPECT_EQ(read.PointArray().length(), c.points) << c.what;
        EXPECT_EQ(read.FaceIndices().length(), c.faces) << c.what;
        EXPECT_EQ(read.Matrices().length(), 0) << c.what;
    }
}

TEST(ModelMeshText, GeomNumReadsTheNumberOfItsText) {
    struct Case {
        const wchar_t* text;
        int32_t number;
    };
    // The number is read from the front of the text and stops at the first character that does not
    // belong to it, so "42x" gives 42; text that starts with no number gives 0.
    const Case kCases[] = {{L"12", 12}, {L"", 0}, {L"abc", 0}, {L"-7", -7}, {L"42x", 42}};
    for (const Case& c : kCases) {
        HvSpCtm entity;
        entity.SetGeomNum(c.text);
        EXPECT_EQ(entity.GeomNum(), c.number) << c.text;
    }
    HvSpCtm cut;
    // The text is kept to 23 units. Only its length is checked, as 23 ones are far beyond a 32-bit
    // number.
    cut.SetGeomNum(std::wstring(40, L'1').c_str());
    EXPECT_EQ(cut.GeomNumText().size(), 23u);
}

// A world geometry whose groups-file reading answers a chosen result.
class GroupsFileGeometry : public RecordingWorldGeometry {
public:
    // 0 stands for a groups file that could not be read, which makes the entity try the indexed
    // reading next.
    int mGroupsFileResult = 0;
    int revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<int32_t>& sizes,
                                      KtArray<RkGePoint>& normals, KtArray<RkGeMatrix>& matrices) override {
        // The base class records the call; the arrays stay as they were, so only the result steers
        // the entity.
        RecordingWorldGeometry::revitMeshFromFileWithMatrices(path, points, sizes, normals, matrices);
        return mGroupsFileResult;
    }
};

class GroupsFileDraw : public RecordingWorldDraw {
public:
    // The override is const but must return a geometry that can be changed. The cast is allowed
    // because the draws in these tests are not const objects.
    RkGiWorldGeometry* worldGeometry() const override { return const_cast<GroupsFileGeometry*>(&mGroups); }
    GroupsFileGeometry mGroups;
};

TEST(RevitDrawing, ChoiceFollowsTheFilledArrays) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        bool path;
        bool points;
        bool normals;
        bool groups;
        bool faces;
        bool matrices;
        int groupsFileResult;
        Calls calls;
    };
    // A path is read only when there are no arrays. Points and normals with groups give the
    // indexed mesh, or the instanced one when matrices are there too; with faces they give the
    // constrained mesh. Points alone are drawn as triangles, and combinations that fit none of
    // these draw nothing.
    const Case kCases[] = {
        {"path only, groups file fails", true, false, false, false, false, false, 0,
         {"revitMeshFromFileWithMatrices", "revitMeshFromFile"}},
        {"path only, groups file reads", true, false, false, false, false, false, 1,
         {"revitMeshFromFileWithMatrices"}},
        {"groups", false, true, true, true, false, false, 0, {"revitIndexedMesh"}},
        {"placed groups", false, true, true, true, false, true, 0, {"revitInstancedMesh"}},
        {"indexed", false, true, true, false, true, false, 0, {"revitConstrainedMesh"}},
        {"points and normals alone", false, true, true, false, false, false, 0, {}},
        {"path and arrays", true, true, true, true, false, false, 0, {"revitIndexedMesh"}},
        {"path and indexed arrays", true, true, true, false, true, false, 0, {"revitConstrainedMesh"}},
        {"points only", false, true, false, false, false, false, 0, {"revitTriangles"}},
        {"points and groups without normals", false, true, false, true, false, false, 0, {}},
    };
    for (const Case& c : kCases) {
        HvSpRevit entity;
        if (c.path) entity.SetModelInfo(L"/models/Wall_1.txt");
        if (c.points) entity.PointArray(pointsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        if (c.normals) entity.NormalArray() = pointsOf({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        // One group of three matches the three points above.
        if (c.groups) entity.GroupSizes().append(3);
        if (c.faces) entity.FaceIndices().append(1);
        if (c.matrices) entity.Matrices().append(RkGeMatrix());
        GroupsFileDraw draw;
        draw.mGroups.mGroupsFileResult = c.groupsFileResult;
        // The result is 1 even when nothing is drawn, so it is the recorded calls that tell the
        // cases apart.
        EXPECT_EQ(entity.subWorldDraw(&draw), 1) << c.what;
        EXPECT_EQ(draw.mGroups.mCalls, c.calls) << c.what;
    }
}

// A world geometry whose file readings fill the arrays as the graphics
// system's do: the groups file a group of one triangle, or the indexed file
// one indexed triangle.
class FileFillingGeometry : public RecordingWorldGeometry {
public:
    // When false the groups reading fails, and the entity has to fall back to the indexed file.
    bool mGroupsFile = true;
    int revitMeshFromFileWithMatrices(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<int32_t>& sizes,
                                      KtArray<RkGePoint>& normals, KtArray<RkGeMatrix>& matrices) override {
        RecordingWorldGeometry::revitMeshFromFileWithMatrices(path, points, sizes, normals, matrices);
        // Returns before any array is touched, so the fallback starts from empty arrays.
        if (!mGroupsFile) return 0;
        points = pointsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        normals = pointsOf({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        // Appended and not assigned, so a second reading into the same array would show as an
        // extra group.
        sizes.append(3);
        return 1;
    }
    int revitMeshFromFile(const wchar_t* path, KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                          KtArray<int32_t>& indices) override {
        RecordingWorldGeometry::revitMeshFromFile(path, points, normals, indices);
        points = pointsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        normals = pointsOf({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        // The indices count from 1, as in the indexed meshes the CTM entity draws.
        for (int32_t index : {1, 2, 3}) indices.append(index);
        return 1;
    }
};

class FileFillingDraw : public RecordingWorldDraw {
public:
    RkGiWorldGeometry* worldGeometry() const override { return const_cast<FileFillingGeometry*>(&mFiles); }
    FileFillingGeometry mFiles;
};

TEST(RevitDrawing, AfterTheFirstDrawingReadItsFileEveryRebuildDrawsTheKeptArrays) {
    using Calls = std::vector<std::string>;
    for (bool groupsFile : {true, false}) {
        HvSpRevit entity;
        entity.SetModelInfo(L"/models/Wall_1.txt");
        FileFillingDraw first;
        first.mFiles.mGroupsFile = groupsFile;
        EXPECT_EQ(entity.subWorldDraw(&first), 1);
        // The indexed file is tried only after the groups reading has failed, so the expected list
        // has one call or two.
        const Calls fileReads = groupsFile ? Calls{"revitMeshFromFileWithMatrices"}
                                           : Calls{"revitMeshFromFileWithMatrices", "revitMeshFromFile"};
        EXPECT_EQ(first.mFiles.mCalls, fileReads);
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            // A new draw for each rebuild starts with an empty call list, so a repeated file
            // reading could not hide among earlier calls.
            FileFillingDraw again;
            EXPECT_EQ(entity.subWorldDraw(&again), 1);
            EXPECT_EQ(again.mFiles.mCalls, Calls{groupsFile ? "revitIndexedMesh" : "revitConstrainedMesh"})
                << "the file is not read again and the mesh is drawn";
        }
        // The filled arrays hold one triangle, so any further reading that added to them would
        // leave more than 3 points.
        EXPECT_EQ(entity.PointArray().length(), 3) << "the arrays are not appended to again";
    }
}

TEST(RevitDrawing, FirstMatrixIsHandedOut) {
    HvSpRevit entity;
    RkGeMatrix matrix;
    // With no matrices the call answers false, and a caller must not rely on the argument then.
    EXPECT_FALSE(entity.GetFirstMartix(matrix));
    RkGeMatrix moved;
    // The 4 marks the first matrix, so handing out the second one would be noticed.
    moved(1, 3) = 4;
    entity.Matrices().append(moved);
    entity.Matrices().append(RkGeMatrix());
    EXPECT_TRUE(entity.GetFirstMartix(matrix));
    EXPECT_EQ(matrix(1, 3), 4);
}

// A world geometry that keeps the counts of the indexed mesh it was given.
class MeshCountGeometry : public RecordingWorldGeometry {
public:
    // -1 means that no mesh was handed over, which differs from an empty mesh with a count of 0.
    int32_t mPoints = -1;
    int32_t mNormals = -1;
    std::vector<int32_t> mIndices;
    int revitConstrainedMesh(KtArray<RkGePoint>& points, KtArray<RkGePoint>& normals,
                             KtArray<int32_t>& indices) override {
        RecordingWorldGeometry::revitConstrainedMesh(points, normals, indices);
        mPoints = points.length();
        mNormals = normals.length();
        // Copied during the call, because the arrays are the entity's and may change later.
        mIndices = valuesOf(indices);
        return 1;
    }
};

class MeshCountDraw : public RecordingWorldDraw {
public:
    RkGiWorldGeometry* worldGeometry() const override { return const_cast<MeshCountGeometry*>(&mMesh); }
    MeshCountGeometry mMesh;
};

TEST(CtmDrawing, RealFilesDrawTheirMeshOrNothing) {
    if (readTestFile(meshFixture("squares.ctm")).empty()) GTEST_SKIP() << "no CTM fixtures";
    struct Case {
        const char* file;
        int32_t vertices;  // -1: nothing drawn
        int32_t corners;
    };
    const Case kCases[] = {
        {"teapot_ref_raw.ctm", 783, 992 * 3},
        {"teapot_ref_mg2.ctm", 783, 992 * 3},
        {"TEAPOT_REF_MG2.CTM", 783, 992 * 3},  // named as on Windows, in another letter case
        {"minimal.ctm", -1, 0},
        {"medium.ctm", -1, 0},
        {"missing.ctm", -1, 0},
    };
    // The notes are shared by the whole process, so those left by earlier tests are dropped here.
    // From then on each take() returns the notes of one case only.
    RkGsUnreadFiles::take();
    for (const Case& c : kCases) {
        HvSpCtm entity;
        entity.SetModelInfo(meshFixture(c.file).wstring().c_str());
        MeshCountDraw draw;
        EXPECT_EQ(entity.subWorldDraw(&draw), 1) << c.file;
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        if (c.vertices < 0) {
            // When its own reading fails, the entity passes the file on to ctmMesh and keeps no
            // points.
            EXPECT_EQ(draw.mMesh.mCalls, std::vector<std::string>{"ctmMesh"}) << c.file;
            EXPECT_TRUE(entity.PointArray().isEmpty()) << c.file;
            // The file that drew nothing is noted for the open or import to tell.
            ASSERT_EQ(notes.size(), 1u) << c.file;
            EXPECT_EQ(notes[0].path, meshFixture(c.file).wstring());
            // The missing file is noted as not found, the other two as damaged or unreadable. The
            // texts are compared in full, so a change of wording has to be made here as well.
            EXPECT_EQ(notes[0].reason, std::string(c.file) == "missing.ctm" ? L"找不到该文件" : L"文件已损坏或无法读取");
            continue;
        }
        EXPECT_TRUE(notes.empty()) << c.file;
        // One normal for each of the 783 vertices, and 992 * 3 = 2976 corners.
        EXPECT_EQ(draw.mMesh.mPoints, c.vertices) << c.file;
        EXPECT_EQ(draw.mMesh.mNormals, c.vertices) << c.file;
        EXPECT_EQ(static_cast<int32_t>(draw.mMesh.mIndices.size()), c.corners) << c.file;
        // The file counts vertices from 0 and the drawn mesh from 1, so the range has to be 1 to
        // 783. A missing shift would give 0 to 782, and a double one 2 to 784.
        EXPECT_EQ(*std::min_element(draw.mMesh.mIndices.begin(), draw.mMesh.mIndices.end()), 1) << "1-based";
        EXPECT_EQ(*std::max_element(draw.mMesh.mIndices.begin(), draw.mMesh.mIndices.end()), c.vertices);
    }
}

TEST(CtmDrawing, MeshWithoutNormalsGetsUnitNormalsComputed) {
    if (readTestFile(meshFixture("squares.ctm")).empty()) GTEST_SKIP() << "no CTM fixtures";
    HvSpCtm entity;
    entity.SetModelInfo(meshFixture("squares.ctm").wstring().c_str());
    ASSERT_TRUE(entity.LoadMesh());
    // Asserted before the loop: a failed computation that left no normals would otherwise pass
    // without one being checked.
    ASSERT_EQ(entity.NormalArray().length(), entity.PointArray().length());
    for (int32_t i = 0; i < entity.NormalArray().length(); ++i) {
        const RkGePoint& n = entity.NormalArray()[i];
        // The squared length is compared, which saves the root; 1e-9 is tight enough that normals
        // rounded to float precision would not reliably pass.
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-9) << i;
    }
}

TEST(CtmDrawing, SavedAndReopenedEntityDrawsTheSameMesh) {
    if (readTestFile(meshFixture("squares.ctm")).empty()) GTEST_SKIP() << "no CTM fixtures";
    TestFolder folder;
    fs::copy_file(meshFixture("teapot_ref_mg2.ctm"), folder / "teapot.ctm");
    HvSpCtm entity;
    entity.SetModelInfo((folder / "teapot.ctm").wstring().c_str());
    MeshCountDraw first;
    // This drawing makes the entity read the file and keep the mesh. It has to come before filing,
    // or the record would hold no arrays.
    entity.subWorldDraw(&first);
    const std::vector<uint8_t> record = fileOutBytes(entity);
    // With the file gone and no path in the record, the second entity can only draw what was
    // filed.
    fs::remove(folder / "teapot.ctm");

    HvSpCtm read;
    ASSERT_EQ(fileInBytes(read, record), Vand::eOk);
    MeshCountDraw second;
    read.subWorldDraw(&second);
    // A single call, and no ctmMesh, shows that the kept arrays were drawn without going to the
    // file.
    EXPECT_EQ(second.mMesh.mCalls, std::vector<std::string>{"revitConstrainedMesh"});
    EXPECT_EQ(second.mMesh.mPoints, first.mMesh.mPoints);
    EXPECT_EQ(second.mMesh.mIndices, first.mMesh.mIndices);
}

TEST(CtmDrawing, UnreadableFileIsHandedOverAndLoggedOnce) {
    HvSpCtm entity;
    entity.SetModelInfo(L"/no/such/file.ctm");
    RecordingWorldDraw draw;
    // The log goes to stderr, so it is captured around both drawings together.
    testing::internal::CaptureStderr();
    entity.subWorldDraw(&draw);
    entity.subWorldDraw(&draw);
    const std::string log = testing::internal::GetCapturedStderr();
    // Each drawing applies the material and hands the file over again; only the log message is
    // limited to one.
    EXPECT_EQ(draw.mGeometry.mCalls,
              (std::vector<std::string>{"applyEntityMaterial", "ctmMesh", "applyEntityMaterial", "ctmMesh"}));
    const size_t first = log.find("/no/such/file.ctm");
    ASSERT_NE(first, std::string::npos);
    // The search starts one character after the first hit, so it finds any second mention of the
    // path.
    EXPECT_EQ(log.find("/no/such/file.ctm", first + 1), std::string::npos);
}

}  // namespace
