// Damaged records of every shape: the record a shape files (as a model file
// holds it once inflated) with bits flipped, numbers made edge values,
// bytes put in or taken out, or cut short, is filed into a new shape of the
// same class. It is read or refused without a fault, and a shape that was
// read draws and answers its bounds. The damage is seeded, so a failure
// repeats.
#include "SolidpartsTestSupport.h"

#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "platform/os/tests/FuzzRounds.h"
#include "runtime/HvRxClass.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpRoad.h"
#include "shapes/HvSpTriMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {

void putBytes(std::vector<uint8_t>& bytes, size_t at, const void* value, size_t width) {
    for (size_t i = 0; i < width && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<const uint8_t*>(value)[i];
}

// A number of `width` bytes at the edge of what a field holds.
void putEdge(std::vector<uint8_t>& bytes, size_t at, std::mt19937& random) {
    switch (random() % 3) {
    case 0: {
        const uint16_t values[] = {0, 1, 2, 3, 0x7FFF, 0x8000, 0xFFFF};
        const uint16_t value = values[random() % std::size(values)];
        putBytes(bytes, at, &value, 2);
        break;
    }
    case 1: {
        const uint32_t values[] = {0, 1, 3, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        const uint32_t value = values[random() % std::size(values)];
        putBytes(bytes, at, &value, 4);
        break;
    }
    default: {
        const double values[] = {0.0, -1.0, 1e-300, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
        const double value = values[random() % std::size(values)];
        putBytes(bytes, at, &value, 8);
        break;
    }
    }
}

std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 6) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 1:
        case 2: putEdge(bytes, at, random); break;
        case 3: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 1 + random() % 8, static_cast<uint8_t>(random())); break;
        case 4: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1 + random() % 8))); break;
        default: bytes.resize(at); break;
        }
    }
    return bytes;
}

// The shapes whose records are damaged: one of every kind with fields set,
// meshes with points, faces and edges, a road along a line.
std::vector<std::unique_ptr<RkDbEntity>> seedShapes() {
    std::vector<std::unique_ptr<RkDbEntity>> seeds;
    for (RkDbEntity* shape : oneOfEachShape()) seeds.emplace_back(shape);
    auto mesh = [] {
        auto* part = new HvSpTriMesh();
        part->PointArray(valuePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}));
        KtArray<int> faces;
        for (int index : {0, 1, 2, 1, 3, 2}) faces.append(index);
        part->FaceIndexArray(faces);
        KtArray<int> edges;
        for (int index : {0, 1, 1, 3}) edges.append(index);
        part->EdgeIndexArray(edges);
        return part;
    };
    seeds.emplace_back(mesh());
    auto* parts = new HvMulSpTriMesh();
    parts->AddTriMesh(mesh());
    parts->AddTriMesh(mesh());
    seeds.emplace_back(parts);
    auto* road = new HvSpRoad();
    RkGePoint a(0, 0, 0), b(10, 0, 0), c(10, 10, 1);
    KtArray<RkGePoint*> line(0, 8);
    for (RkGePoint* point : {&a, &b, &c}) line.append(point);
    road->PointArray(line);
    road->Row(2);
    seeds.emplace_back(road);
    return seeds;
}

TEST(ShapeRecordFuzz, DamagedRecordsAreReadOrRefusedAndReadShapesDraw) {
    const std::vector<std::unique_ptr<RkDbEntity>> seeds = seedShapes();
    std::vector<std::vector<uint8_t>> records;
    for (const auto& seed : seeds) {
        records.push_back(recordOf(*seed));
        // Each record reads back as it was written.
        std::unique_ptr<RkDbEntity> copy(dynamic_cast<RkDbEntity*>(seed->isA()->create()));
        ASSERT_NE(copy, nullptr) << seed->isA()->name();
        RkDbFileMemFiler filer;
        loadFiler(filer, records.back());
        ASSERT_EQ(copy->fileIn(&filer), Vand::eOk) << seed->isA()->name();
        EXPECT_EQ(recordOf(*copy), records.back()) << seed->isA()->name();
    }
    std::mt19937 random(fuzzSeed(20261224u));
    int read = 0, refused = 0;
    const int rounds = fuzzRounds(3000);
    for (int round = 0; round < rounds; ++round) {
        const size_t which = static_cast<size_t>(round) % seeds.size();
        SCOPED_TRACE(::testing::Message() << round << ": " << seeds[which]->isA()->name());
        const std::vector<uint8_t> bytes = damaged(records[which], random);
        std::unique_ptr<RkDbEntity> shape(dynamic_cast<RkDbEntity*>(seeds[which]->isA()->create()));
        RkDbFileMemFiler filer;
        loadFiler(filer, bytes);
        if (shape->fileIn(&filer) != Vand::eOk || filer.filerStatus() != Vand::eOk) {
            ++refused;
            continue;
        }
        ++read;
        ArgumentRecordingDraw draw;
        shape->subWorldDraw(&draw);
        RkDbExtents extents;
        shape->bounds(extents);
        // What a shape read from these bytes draws comes from them.
        EXPECT_LE(draw.calls().size(), bytes.size() + 16);
    }
    EXPECT_GT(read, rounds / 10);
    EXPECT_GT(refused, rounds / 10);
}

}  // namespace
