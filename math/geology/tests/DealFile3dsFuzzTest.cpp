#include "math/geology/DealFile3ds.h"

#include "Test3ds.h"

#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace t3ds;
using Tris = std::vector<CRkTri3d>;

// A valid file that touches every path of the reader: skipped chunks, an
// object without a mesh, two meshes, face sub-chunks.
std::string seedFile() {
    const std::vector<CRkPoint3d> v1 = {CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0),
                                        CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(1.0, 1.0, 2.0)};
    const std::vector<CRkPoint3d> v2 = {CRkPoint3d(5.0, 5.0, 5.0), CRkPoint3d(6.0, 5.0, 5.0),
                                        CRkPoint3d(5.0, 6.0, 5.0)};
    const std::string material = chunk(0xAFFF, chunk(0xA000, std::string("mat\0", 4)));
    const std::string smoothing = chunk(0x4150, u32(1) + u32(1));
    const std::string first =
        object("first", chunk(0x4100, vertList(v1) + chunk(0x4160, std::string(48, '\0')) +
                                          faceList({{0, 1, 2}, {1, 3, 2}}, smoothing)));
    const std::string lamp = object("lamp", chunk(0x4600, f32(1) + f32(2) + f32(3)));
    const std::string second = object("second", mesh(v2, {{0, 1, 2}}));
    return file(material + first + lamp + second, chunk(0xB000, chunk(0xB00A, u16(5))));
}

Tris load(const TempFolder& folder, const std::string& bytes, int& result) {
    writeBytes(folder.path("f.3ds"), bytes);
    CDealFile3ds io;
    Tris tris;
    result = io.LoadFrom3ds(folder.wide("f.3ds"), 2, tris);
    return tris;
}

TEST(DealFile3dsFuzz, SeedReadsAndEveryTruncationIsRefused) {
    TempFolder folder;
    const std::string seed = seedFile();
    int result = 0;
    EXPECT_EQ(load(folder, seed, result).size(), 3u);
    EXPECT_EQ(result, 1);
    // Cutting the file anywhere leaves the main chunk longer than the file.
    for (size_t n = 0; n < seed.size(); ++n) {
        SCOPED_TRACE(n);
        const Tris tris = load(folder, seed.substr(0, n), result);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(tris.empty());
    }
}

TEST(DealFile3dsFuzz, RandomMutationsNeverCrashOrInventData) {
    TempFolder folder;
    const std::string seed = seedFile();
    std::mt19937 random(fuzzSeed(20261216u));
    const char interesting[] = {0, 1, 5, 6, 7, '\x40', '\x41', '\x7F', '\x80', '\xFE', '\xFF'};
    for (int round = 0, rounds = fuzzRounds(3000); round < rounds; ++round) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random() & 0xFF);
                break;
            case 1:
                bytes[at] = interesting[random() % sizeof(interesting)];
                break;
            case 2:
                bytes.insert(at, 1, static_cast<char>(random() & 0xFF));
                break;
            default:
                bytes.erase(at, 1 + random() % 8);
                if (bytes.empty())
                    bytes = seed;
                break;
            }
        }
        int result = -1;
        const Tris tris = load(folder, bytes, result);
        ASSERT_EQ(result, tris.empty() ? 0 : 1) << "round " << round;
        // A mutated file never yields more triangles than face records it can hold.
        ASSERT_LE(tris.size(), bytes.size() / 8) << "round " << round;
        for (const auto& t : tris) {
            for (const auto& p : t.pt) {
                // Values come from the file's floats rounded to two decimals: a
                // finite one never lies past the float range (an infinite one,
                // like a NaN, is the file's own).
                for (const double c : {p.x, p.y, p.z})
                    ASSERT_TRUE(!std::isfinite(c) || std::fabs(c) <= 3.5e38) << "round " << round << ": " << c;
            }
        }
    }
}

}  // namespace
