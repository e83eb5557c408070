/*
 * Checks the 3DS writer and reader against each other, against hand-built bytes and against files
 * other programs wrote. Most tests save or assemble a file in a temporary folder, load it through
 * CDealFile3ds and compare triangles exactly in float precision, in file order. objectsOf parses
 * written files on its own, so sharing of corners and splitting into objects are checked without
 * trusting the reader. Loading appends to the list it is given, so a test that reuses one clears
 * it first or expects the earlier triangles to stay. Tests that need an outside program or the
 * shared fixture folder skip themselves when it is absent.
 */
#include "math/geology/DealFile3ds.h"

#include "Test3ds.h"
#include "platform/os/tests/SharedFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ; runCapture hands it to the child so that it
// inherits this process's environment.
extern char** environ;

namespace {

using namespace t3ds;
using Tris = std::vector<CRkTri3d>;

CRkPoint3d P(double x, double y, double z) { return CRkPoint3d(x, y, z); }
CRkTri3d T(CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) { return CRkTri3d(a, b, c); }

// The point as a 3DS file holds it: each coordinate as a float.
CRkPoint3d asFloat(const CRkPoint3d& p) {
    // The way through float drops the digits a file cannot hold, so the comparisons can be exact:
    // 2.346 becomes the double nearest to 2.346f, which is also what a load without rounding
    // gives.
    return CRkPoint3d(static_cast<double>(static_cast<float>(p.x)), static_cast<double>(static_cast<float>(p.y)),
                      static_cast<double>(static_cast<float>(p.z)));
}

// Order counts for both triangles and corners. Pass the expected values as plain doubles, since
// they are narrowed to float here. A size mismatch ends only this function, and the calling test
// runs on.
void expectSameTris(const Tris& actual, const Tris& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const CRkPoint3d want = asFloat(expected[i].pt[k]);
            EXPECT_EQ(actual[i].pt[k].x, want.x) << "triangle " << i << " corner " << k;
            EXPECT_EQ(actual[i].pt[k].y, want.y) << "triangle " << i << " corner " << k;
            EXPECT_EQ(actual[i].pt[k].z, want.z) << "triangle " << i << " corner " << k;
        }
    }
}

struct ObjectInfo {
    std::string name;
    unsigned vertices = 0;
    unsigned faces = 0;
};

unsigned readU16(const std::string& b, size_t at) {
    // Low byte first, as 3DS stores its numbers. The casts keep bytes from 0x80 up from being
    // sign-extended: 0xFF must count as 255, not -1. The caller makes sure that both bytes exist.
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t readU32(const std::string& b, size_t at) {
    uint32_t v = 0;
    // Runs from the highest byte down, so each shift makes room for the next lower one: the bytes
    // 8C 00 00 00 give 0x8C, which is 140.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The mesh objects of a file as our writer lays them out, checking that
// every chunk ends inside its parent.
std::vector<ObjectInfo> objectsOf(const std::string& b) {
    std::vector<ObjectInfo> out;
    // A chunk is a two-byte id, a four-byte length that includes these six header bytes, and its
    // content. The main header fills bytes 0 to 5 and the editor header 6 to 11, so the first
    // object starts at 12. The editor length of size - 6 means that nothing follows the editor
    // chunk.
    EXPECT_EQ(readU16(b, 0), 0x4D4Du);
    EXPECT_EQ(readU32(b, 2), b.size());
    EXPECT_EQ(readU16(b, 6), 0x3D3Du);
    EXPECT_EQ(readU32(b, 8), b.size() - 6);
    size_t pos = 12;
    while (pos + 6 <= b.size()) {
        EXPECT_EQ(readU16(b, pos), 0x4000u);
        const size_t objEnd = pos + readU32(b, pos + 2);
        EXPECT_LE(objEnd, b.size());
        ObjectInfo info;
        size_t p = pos + 6;
        while (b[p] != '\0')
            info.name.push_back(b[p++]);
        // Steps over the NUL that ends the name; the mesh chunk starts right behind it.
        ++p;
        EXPECT_EQ(readU16(b, p), 0x4100u);
        // The mesh has to end exactly where its object does, so it is the object's only sub-chunk.
        EXPECT_EQ(p + readU32(b, p + 2), objEnd);
        // Steps over the mesh header alone, not the whole chunk, so that the loop below walks the
        // lists inside it.
        p += 6;
        while (p < objEnd) {
            const unsigned id = readU16(b, p);
            // Both lists begin with a 16-bit count right after the six header bytes, hence p + 6.
            if (id == 0x4110)
                info.vertices = readU16(b, p + 6);
            if (id == 0x4120)
                info.faces = readU16(b, p + 6);
            p += readU32(b, p + 2);
        }
        EXPECT_EQ(p, objEnd);
        out.push_back(info);
        pos = objEnd;
    }
    EXPECT_EQ(pos, b.size());
    return out;
}

TEST(DealFile3ds, OneTriangleIsWrittenByteForByteAndReadsBack) {
    TempFolder folder;
    CDealFile3ds io;
    const Tris tris = {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0))};
    ASSERT_EQ(io.SaveTo3ds(folder.wide("one.3ds"), -1, tris), 1);

    // Three unit axes followed by a zero origin: the matrix chunk of a mesh whose points already
    // lie in place.
    std::string local;
    for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f})
        local += f32(f);
    const std::string vertices = u16(3) + f32(0) + f32(0) + f32(0) + f32(1) + f32(0) + f32(0) + f32(0) + f32(1) + f32(0);
    // One face: the count, three corner indices, then a flag word of 0.
    const std::string faces = u16(1) + u16(0) + u16(1) + u16(2) + u16(0);
    const std::string expected =
        chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("0\0", 2) +
                                                      chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4160, local) +
                                                                        chunk(0x4120, faces)))));
    // Summed from the inside: vertices 6 + 2 + 36 = 44, matrix 6 + 48 = 54, faces 6 + 2 + 8 = 16.
    // The mesh header makes it 120, the object header and two-byte name 128, and the editor and
    // main headers 140.
    ASSERT_EQ(expected.size(), 140u);
    EXPECT_EQ(readBytes(folder.path("one.3ds")), expected);

    Tris back;
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("one.3ds"), -1, back), 1);
    expectSameTris(back, tris);
}

TEST(DealFile3ds, EqualCornersAreShared) {
    struct Case {
        const char* name;
        Tris tris;
        unsigned vertices;
    };
    // Two triangles have six corners. Each pair that is shared takes one off: two shared pairs
    // leave 4 vertices, and with the 2e-6 gap only (0, 1, 0) is still shared, which leaves 5. At
    // 3e15 a cell index of 1e-6 steps would be 3e21, past the range of a 64-bit integer, yet equal
    // corners must still be found.
    const Case cases[] = {
        {"two triangles sharing an edge",
         {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), T(P(1, 0, 0), P(1, 1, 0), P(0, 1, 0))},
         4},
        {"corners closer than 1e-6 on every axis",
         {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), T(P(1 + 5e-7, 0, -5e-7), P(1, 1, 0), P(0, 1 - 5e-7, 0))},
         4},
        {"corners 2e-6 apart stay apart",
         {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), T(P(1 + 2e-6, 0, 0), P(1, 1, 0), P(0, 1, 0))},
         5},
        {"far-out coordinates share exactly equal corners",
         {T(P(3e15, 0, 0), P(3e15, 1, 0), P(3e15, 0, 1)), T(P(3e15, 1, 0), P(3e15, 1, 1), P(3e15, 0, 1))},
         4},
    };
    TempFolder folder;
    CDealFile3ds io;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(io.SaveTo3ds(folder.wide("shared.3ds"), -1, c.tris), 1);
        const auto objects = objectsOf(readBytes(folder.path("shared.3ds")));
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].name, "0");
        EXPECT_EQ(objects[0].vertices, c.vertices);
        EXPECT_EQ(objects[0].faces, c.tris.size());
        Tris back;
        ASSERT_EQ(io.LoadFrom3ds(folder.wide("shared.3ds"), -1, back), 1);
        // Only the number is compared. Corners that were merged within the tolerance come back
        // with one common position, and 1 + 5e-7 differs from 1 even as a float.
        ASSERT_EQ(back.size(), c.tris.size());
    }
}

TEST(DealFile3ds, DigitsRoundHalfAwayFromZero) {
    TempFolder folder;
    CDealFile3ds io;
    const Tris tris = {T(P(2.346, -2.346, 0.004), P(1.005, 7, 0), P(0, 1, -0.004))};
    ASSERT_EQ(io.SaveTo3ds(folder.wide("r.3ds"), 2, tris), 1);
    Tris back;
    // Loads with -1 so that the rounding seen here is the writer's alone. The file holds floats,
    // hence the comparison with 2.35f rather than 2.35.
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("r.3ds"), -1, back), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].pt[0].x, static_cast<double>(2.35f));
    EXPECT_EQ(back[0].pt[0].y, static_cast<double>(-2.35f));
    // 0.004 and -0.004 both round to zero at two digits. EXPECT_EQ takes -0.0 as equal to 0.0, so
    // the sign of the zero is left open.
    EXPECT_EQ(back[0].pt[0].z, 0.0);
    EXPECT_EQ(back[0].pt[2].z, 0.0);

    // Digits below 0 write the values as they are (as floats).
    ASSERT_EQ(io.SaveTo3ds(folder.wide("raw.3ds"), -1, tris), 1);
    back.clear();
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("raw.3ds"), -1, back), 1);
    expectSameTris(back, tris);

    // Reading rounds too: the float nearest 2.346 becomes exactly 2.35.
    back.clear();
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("raw.3ds"), 2, back), 1);
    // Compared with the double 2.35, not 2.35f: the reader rounds after widening the float, so the
    // result is not tied to float precision.
    EXPECT_EQ(back[0].pt[0].x, 2.35);
    EXPECT_EQ(back[0].pt[0].y, -2.35);
    EXPECT_EQ(back[0].pt[0].z, 0.0);
}

TEST(DealFile3ds, LargeProjectedCoordinatesRoundWithoutOverflow) {
    TempFolder folder;
    CDealFile3ds io;
    // Exact as floats; scaled by 10^3 they pass the 32-bit range.
    const Tris tris = {T(P(3500000.25, 4200000.5, -2500000.75), P(3500001, 4200000.5, 12.5), P(3500000.25, 4200001, 0))};
    // At 3 digits 3500000.25 scales to 3500000250, above the 32-bit limit of 2147483647; at 15
    // digits it scales to about 3.5e21, past 64 bits as well. From 3 digits up the values have
    // nothing to lose, so they must come back unchanged.
    for (int digits : {-1, 0, 3, 6, 15, 30}) {
        SCOPED_TRACE(digits);
        ASSERT_EQ(io.SaveTo3ds(folder.wide("big.3ds"), digits, tris), 1);
        Tris back;
        ASSERT_EQ(io.LoadFrom3ds(folder.wide("big.3ds"), digits, back), 1);
        ASSERT_EQ(back.size(), 1u);
        // Only whole numbers change these values. The halves 4200000.5 and 12.5 go up to 4200001
        // and 13, away from zero, and -2500000.75 goes to -2500001.
        if (digits == 0) {
            EXPECT_EQ(back[0].pt[0].x, 3500000.0);
            EXPECT_EQ(back[0].pt[0].y, 4200001.0);
            EXPECT_EQ(back[0].pt[0].z, -2500001.0);
            EXPECT_EQ(back[0].pt[1].z, 13.0);
        } else {
            expectSameTris(back, tris);
        }
    }
}

TEST(DealFile3ds, ObjectsAreJoinedWithShiftedIndices) {
    const std::vector<CRkPoint3d> v1 = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    const std::vector<CRkPoint3d> v2 = {P(5, 5, 5), P(6, 5, 5), P(5, 6, 5), P(6, 6, 5)};
    const std::string light = object("lamp", chunk(0x4600, f32(1) + f32(2) + f32(3)));
    const std::string material = chunk(0xAFFF, chunk(0xA000, std::string("mat\0", 4)));
    // An object whose first sub-chunk is not a mesh is passed over.
    const std::string hidden = object("hid", chunk(0x4010, "") + mesh(v1, {{0, 1, 2}}));
    // Each object numbers its vertices from 0, so face {0, 1, 2} of "b" has to reach v2 even
    // though the three vertices of "a" were read before it. The material block, the lamp and the
    // chunk after the editor sit in between to show that they are stepped over by length.
    const std::string bytes =
        file(material + object("a", mesh(v1, {{0, 1, 2}})) + light + hidden + object("b", mesh(v2, {{0, 1, 2}, {1, 3, 2}})),
             chunk(0xB000, chunk(0xB00A, u16(5))));
    TempFolder folder;
    writeBytes(folder.path("two.3ds"), bytes);
    CDealFile3ds io;
    Tris back;
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("two.3ds"), -1, back), 1);
    expectSameTris(back, {T(v1[0], v1[1], v1[2]), T(v2[0], v2[1], v2[2]), T(v2[1], v2[3], v2[2])});
}

TEST(DealFile3ds, SixteenBitIndicesReachFarVertices) {
    std::vector<CRkPoint3d> v;
    // The height i * 0.5 makes every point different, so a wrong index shows. 40000 and 49999 lie
    // above 32767 and would turn negative if they were read as signed 16-bit numbers.
    for (int i = 0; i < 50000; ++i)
        v.push_back(P(i % 250, i / 250, i * 0.5));
    TempFolder folder;
    writeBytes(folder.path("far.3ds"), file(object("big", mesh(v, {{0, 40000, 49999}}))));
    CDealFile3ds io;
    Tris back;
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("far.3ds"), -1, back), 1);
    expectSameTris(back, {T(v[0], v[40000], v[49999])});
}

TEST(DealFile3ds, FacesOutsideTheVerticesOrRepeatingOneAreDropped) {
    const std::vector<CRkPoint3d> v = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)};
    // With four vertices the valid indices are 0 to 3, so 4 is the first one outside. {2, 3, 2}
    // repeats its first corner as its last, which a check of neighbours alone would pass. Two of
    // the seven faces remain, and the load still counts as a success.
    const std::string bytes = file(object(
        "m", mesh(v, {{0, 1, 2}, {0, 1, 4}, {1, 1, 2}, {3, 3, 3}, {65535, 0, 1}, {2, 1, 3}, {2, 3, 2}})));
    TempFolder folder;
    writeBytes(folder.path("bad.3ds"), bytes);
    CDealFile3ds io;
    Tris back;
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("bad.3ds"), -1, back), 1);
    expectSameTris(back, {T(v[0], v[1], v[2]), T(v[2], v[1], v[3])});
}

TEST(DealFile3ds, LoadingAppendsAndCountsEarlierTriangles) {
    TempFolder folder;
    writeBytes(folder.path("nomesh.3ds"), file(object("lamp", chunk(0x4600, f32(1) + f32(2) + f32(3)))));
    const Tris earlier = {T(P(9, 9, 9), P(8, 9, 9), P(9, 8, 9))};
    CDealFile3ds io;
    Tris tris = earlier;
    // The result says whether the list holds triangles after the load, not whether this file added
    // one: the same file without a mesh gives 1 for a list that had a triangle and 0 for an empty
    // one.
    EXPECT_EQ(io.LoadFrom3ds(folder.wide("nomesh.3ds"), -1, tris), 1);
    expectSameTris(tris, earlier);
    Tris none;
    EXPECT_EQ(io.LoadFrom3ds(folder.wide("nomesh.3ds"), -1, none), 0);
    EXPECT_TRUE(none.empty());

    const Tris more = {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0))};
    ASSERT_EQ(io.SaveTo3ds(folder.wide("one.3ds"), -1, more), 1);
    ASSERT_EQ(io.LoadFrom3ds(folder.wide("one.3ds"), -1, tris), 1);
    expectSameTris(tris, {earlier[0], more[0]});
}

TEST(DealFile3ds, FilesWithoutMainOrEditorChunkGiveNothing) {
    TempFolder folder;
    CDealFile3ds io;
    const std::string meshObject = object("m", mesh({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}}));
    // The second and third cases hold a sound mesh in the wrong place, so they fail if the reader
    // looks for objects without going through the main and the editor chunk in turn.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"no main chunk", chunk(0x3D3D, meshObject)},
        {"no editor chunk", chunk(0x4D4D, chunk(0xB000, meshObject))},
        {"text", "this is not a model file at all"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeBytes(folder.path("x.3ds"), bytes);
        Tris tris;
        EXPECT_EQ(io.LoadFrom3ds(folder.wide("x.3ds"), -1, tris), 0);
        EXPECT_TRUE(tris.empty());
    }
}

TEST(DealFile3ds, MalformedMeshesAreRefusedWithoutOverRead) {
    const std::vector<CRkPoint3d> v = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    const std::string good = object("ok", mesh(v, {{0, 1, 2}}));
    struct Case {
        const char* name;
        std::string bytes;
        size_t triangles;  // what a reader that refuses the lie keeps
    };
    std::string countTooBig = vertList(v);
    // Byte 6 is the low byte of the count, behind the id and the length. Four vertices need 2 + 48
    // bytes of content where the chunk holds 2 + 36, so trusting the count would read into the
    // face list.
    countTooBig[6] = 4;  // says 4 vertices, holds 3
    std::string faceCountTooBig = faceList({{0, 1, 2}});
    faceCountTooBig[6] = 2;
    std::string objectTooLong = good;
    // Byte 2 is the low byte of the object's length, so the object now claims 40 bytes more than
    // the editor chunk has left.
    objectTooLong[2] = static_cast<char>(objectTooLong[2] + 40);
    // Two outcomes are told apart. A mesh that merely lacks a list is passed over and the good
    // object still counts, hence 1. A count or length that does not fit refuses the file as a
    // whole: the good object is lost too, whether it stands before or after the bad one.
    const Case cases[] = {
        {"mesh without a vertex list", file(object("m", chunk(0x4100, faceList({{0, 1, 2}}))) + good), 1},
        {"mesh without a face list", file(object("m", chunk(0x4100, vertList(v))) + good), 1},
        {"vertex count past its chunk", file(object("m", chunk(0x4100, countTooBig + faceList({{0, 1, 2}}))) + good), 0},
        {"face count past its chunk", file(object("m", chunk(0x4100, vertList(v) + faceCountTooBig)) + good), 0},
        {"object longer than the editor", file(good + objectTooLong), 0},
        {"name without NUL", file(chunk(0x4000, std::string(40, 'n'))), 0},
        {"chunk length below 6", file(good + u16(0x4000) + u32(3) + std::string(10, '\0')), 0},
        {"main chunk longer than the file", file(good).substr(0, file(good).size() - 1), 0},
    };
    TempFolder folder;
    CDealFile3ds io;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.path("m.3ds"), c.bytes);
        Tris tris;
        EXPECT_EQ(io.LoadFrom3ds(folder.wide("m.3ds"), -1, tris), c.triangles > 0 ? 1 : 0);
        EXPECT_EQ(tris.size(), c.triangles);
    }
}

TEST(DealFile3ds, FailuresReportZeroAndKeepFiles) {
    TempFolder folder;
    CDealFile3ds io;
    const Tris tris = {T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0))};
    Tris kept = tris;
    // A file that cannot be read gives 0 even though the list is not empty, unlike a readable file
    // without a mesh, which gives 1 for such a list. The triangles already there stay.
    EXPECT_EQ(io.LoadFrom3ds(folder.wide("missing.3ds"), -1, kept), 0);
    EXPECT_EQ(kept.size(), 1u);
    std::filesystem::create_directory(folder.path("folder.3ds"));
    EXPECT_EQ(io.LoadFrom3ds(folder.wide("folder.3ds"), -1, kept), 0);
    EXPECT_EQ(kept.size(), 1u);

    EXPECT_EQ(io.SaveTo3ds(folder.wide("empty.3ds"), -1, {}), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path("empty.3ds")));
    EXPECT_EQ(io.SaveTo3ds(folder.wide("no/such/folder/x.3ds"), -1, tris), 0);

    // An empty list leaves an existing file as it was.
    writeBytes(folder.path("old.3ds"), "old");
    EXPECT_EQ(io.SaveTo3ds(folder.wide("old.3ds"), -1, {}), 0);
    EXPECT_EQ(readBytes(folder.path("old.3ds")), "old");

    // A coordinate that is not a finite number, or one beyond the float range that the file would hold
    // as an infinity, refuses the whole list: no file, an existing one kept. The largest float and a
    // value that rounding keeps within range are written.
    struct Coordinate {
        double value;
        int digits;
        int result;
    } coordinates[] = {{std::nan(""), -1, 0}, {HUGE_VAL, -1, 0},  {-HUGE_VAL, 2, 0}, {1e39, -1, 0},
                       {-1e39, 3, 0},        {3.4e38, -1, 1},    {-3.4e38, 0, 1},   {3500000.1234, 3, 1}};
    for (Coordinate const& c : coordinates) {
        SCOPED_TRACE(testing::Message() << c.value << " with digits " << c.digits);
        // The tested value is a single height in the first triangle, and the second triangle is
        // sound. A writer that only dropped the bad triangle would still produce a file, and the
        // check for the old content would catch it.
        const Tris bad = {T(P(3500000, 4200000, 10), P(3500001, 4200000, 10), P(3500000, 4200001, c.value)),
                          T(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0))};
        writeBytes(folder.path("kept.3ds"), "kept");
        EXPECT_EQ(io.SaveTo3ds(folder.wide("kept.3ds"), c.digits, bad), c.result);
        if (c.result == 0) {
            EXPECT_EQ(readBytes(folder.path("kept.3ds")), "kept");
        } else {
            Tris back;
            ASSERT_EQ(io.LoadFrom3ds(folder.wide("kept.3ds"), -1, back), 1);
            ASSERT_EQ(back.size(), 2u);
            // 3.4e38 lies just under the largest float, about 3.4028e38, so it must come back as a
            // number and not as an infinity.
            EXPECT_TRUE(std::isfinite(back[0].pt[2].z));
        }
    }

    // Non-ASCII file names work.
    ASSERT_EQ(io.SaveTo3ds(platform::utf8ToWide(folder.path("基坑开挖面.3ds").string()), -1, tris), 1);
    Tris back;
    EXPECT_EQ(io.LoadFrom3ds(platform::utf8ToWide(folder.path("基坑开挖面.3ds").string()), -1, back), 1);
}

TEST(DealFile3ds, MeshesPastSixteenBitsAreSplitIntoObjects) {
    struct Case {
        const char* name;
        Tris tris;
    };
    // No two triangles touch, as the other corners sit half a step off the whole-number points.
    // Nothing is shared, and 75000 vertices exceed the 65535 that a 16-bit count can hold.
    Tris loose;  // 25000 separate triangles: 75000 vertices
    for (int i = 0; i < 25000; ++i) {
        const double x = i % 500;
        const double y = i / 500;
        loose.push_back(T(P(x, y, 0), P(x + 0.5, y, 0.25), P(x, y + 0.5, 0.5)));
    }
    // Here the vertices would fit into one object, 191 x 191 = 36481, but the 2 x 190 x 190 =
    // 72200 faces do not. Together the two cases test each limit on its own.
    Tris grid;  // a 190 x 190 grid of cells: 36481 vertices, 72200 faces
    for (int j = 0; j < 190; ++j) {
        for (int i = 0; i < 190; ++i) {
            grid.push_back(T(P(i, j, 0), P(i + 1, j, 0), P(i + 1, j + 1, 1)));
            grid.push_back(T(P(i, j, 0), P(i + 1, j + 1, 1), P(i, j + 1, 1)));
        }
    }
    const Case cases[] = {{"too many vertices", loose}, {"too many faces", grid}};
    TempFolder folder;
    CDealFile3ds io;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(io.SaveTo3ds(folder.wide("split.3ds"), -1, c.tris), 1);
        const auto objects = objectsOf(readBytes(folder.path("split.3ds")));
        ASSERT_EQ(objects.size(), 2u);
        unsigned faces = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i].name, std::to_string(i));
            EXPECT_LE(objects[i].vertices, 65535u);
            EXPECT_LE(objects[i].faces, 65535u);
            faces += objects[i].faces;
        }
        EXPECT_EQ(faces, c.tris.size());
        Tris back;
        ASSERT_EQ(io.LoadFrom3ds(folder.wide("split.3ds"), -1, back), 1);
        // The order of the triangles must survive the split, since the comparison goes by position
        // across both objects.
        expectSameTris(back, c.tris);
    }
}

// Runs a program with arguments (no shell) and returns its standard output.
bool runCapture(const std::vector<std::string>& argv, const std::filesystem::path& outFile, std::string& output) {
    // True means that the program started, ended by itself and returned 0; output is set only
    // then. The text goes through outFile, which is created or emptied first, so no pipe has to be
    // drained while the child runs.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // posix_spawnp wants non-const pointers. They point into the strings of argv, which therefore
    // have to stay unchanged until the call is over, and the list must end with a null pointer.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Released before the result is looked at, so that a failed start frees the actions too.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // Waiting also reaps the child, so none is left behind as a zombie. The exit status has a
    // meaning only if WIFEXITED holds, hence the order of the checks.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    output = readBytes(outFile);
    return true;
}

bool hasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string p = path;
    size_t start = 0;
    // start may equal the size: after "/bin:" the next start is 5, substr gives an empty string
    // there and the search ends. Empty entries are skipped and do not stand for the current
    // folder.
    while (start <= p.size()) {
        const size_t end = p.find(':', start);
        const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

unsigned countAfter(const std::string& text, const std::string& label) {
    // Takes the first place where the label is directly followed by a colon, skips blanks and
    // reads digits up to the first other character: "Faces:   242" gives 242. A missing label and
    // a label without a number both give 0.
    const size_t at = text.find(label + ":");
    if (at == std::string::npos)
        return 0;
    size_t p = at + label.size() + 1;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    unsigned value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        value = value * 10 + static_cast<unsigned>(text[p] - '0');
    return value;
}

TEST(DealFile3ds, WrittenFilesReadInAnotherReader) {
    if (!hasProgram("assimp"))
        GTEST_SKIP() << "assimp is not installed";
    Tris grid;  // 12 x 12 points, 242 faces
    for (int j = 0; j < 11; ++j) {
        for (int i = 0; i < 11; ++i) {
            // The height belongs to the cell, not to the point: cell (0, 0) puts point (1, 1) at 0
            // and cell (1, 1) puts it at 0.1. Such corners are not shared, so the file has more
            // vertices than grid points, and the other reader is compared with the counts found in
            // the file.
            const double z = 0.1 * i * j;
            grid.push_back(T(P(i, j, z), P(i + 1, j, z), P(i + 1, j + 1, z)));
            grid.push_back(T(P(i, j, z), P(i + 1, j + 1, z), P(i, j + 1, z)));
        }
    }
    TempFolder folder;
    CDealFile3ds io;
    ASSERT_EQ(io.SaveTo3ds(folder.wide("grid.3ds"), 3, grid), 1);
    const auto objects = objectsOf(readBytes(folder.path("grid.3ds")));
    ASSERT_EQ(objects.size(), 1u);
    std::string info;
    ASSERT_TRUE(runCapture({"assimp", "info", folder.path("grid.3ds").string()}, folder.path("info.txt"), info));
    EXPECT_EQ(countAfter(info, "Vertices"), objects[0].vertices) << info;
    EXPECT_EQ(countAfter(info, "Faces"), objects[0].faces) << info;
}

std::filesystem::path fixtureFolder() {
    return sharedFixture("3ds");
}

TEST(DealFile3ds, RealFilesFromOtherProgramsRead) {
    const std::filesystem::path folder = fixtureFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no 3DS fixtures";
    // Triangles of the mesh objects whose first sub-chunk is the mesh.
    const std::map<std::string, size_t> expected = {
        {"CameraRollAnimWithChildObject.3ds", 24},
        {"RotatingCube.3DS", 12},
        {"UVTransform_OffsetU0.5_ScaleUV2_Rotate45_clampUV.3DS", 32},
        {"cube_with_diffuse_texture.3DS", 12},
        {"cubes_with_alpha.3DS", 60},
        {"fels.3ds", 768},
        {"test1.3ds", 108},
    };
    CDealFile3ds io;
    for (const auto& [name, triangles] : expected) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = folder / name;
        // A fixture that is not there is passed over, so a partial folder checks only the files it
        // has.
        if (!std::filesystem::exists(file))
            continue;
        Tris tris;
        EXPECT_EQ(io.LoadFrom3ds(platform::utf8ToWide(file.string()), -1, tris), 1);
        EXPECT_EQ(tris.size(), triangles);
    }
}

// 3DS models as other programs write them (the shell tests import the same
// files): every object's triangles where the file puts them, a mesh matrix
// and key-framer placement taken for what they are (the points already lie
// in the world), objects without points, lights and cameras passed over.
TEST(DealFile3ds, ModelsOfOtherWritersReadWhereTheyLie) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    // Unlike the fixture folder above, this variable is required: without it the test fails
    // instead of being skipped.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path folder = std::filesystem::path(source) / "viewer/shell/tests/data/foreign";
    const struct {
        const char* file;
        size_t triangles;
        CRkPoint3d low;
        CRkPoint3d high;
    } cases[] = {
        {"two_assimp.3ds", 8, P(0, 0, 0), P(110, 10, 5)},
        {"two_osg.3ds", 8, P(0, -5, 0), P(110, 0, 10)},
        {"turned_keyframed.3ds", 12, P(96, 50, 0), P(100, 60, 2)},
        {"turned_nokeyframer.3ds", 12, P(96, 50, 0), P(100, 60, 2)},
        {"hierarchy.3ds", 12, P(96, 50, 0), P(100, 60, 2)},
        {"multi_material.3ds", 4, P(0, 0, 0), P(10, 15, 0)},
        {"partial_nodes.3ds", 16, P(0, 0, 0), P(100, 60, 2)},
        {"camera_nodes_only.3ds", 16, P(0, 0, 0), P(100, 60, 2)},
    };
    // The box shows where the points lie, which the number of triangles cannot: applying a mesh
    // matrix or a key-framer placement once more would keep the 12 triangles but move the box away
    // from 96 to 100 in x.
    CDealFile3ds io;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Tris tris;
        ASSERT_EQ(io.LoadFrom3ds(platform::utf8ToWide((folder / c.file).string()), -1, tris), 1);
        EXPECT_EQ(tris.size(), c.triangles);
        // The box starts from a real corner. Starting from zero would stretch the low side of a
        // model that lies at x = 96 down to 0.
        CRkPoint3d low = tris.at(0).pt[0];
        CRkPoint3d high = low;
        for (const CRkTri3d& tri : tris) {
            for (const CRkPoint3d& p : tri.pt) {
                low = P(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = P(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
        }
        for (const auto& [got, want] : {std::pair{low, c.low}, std::pair{high, c.high}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4);
            EXPECT_NEAR(got.y, want.y, 1e-4);
            EXPECT_NEAR(got.z, want.z, 1e-4);
        }
    }
}

}  // namespace
