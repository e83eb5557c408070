// Damaged 3DS models: structured mutations of real 3DS files (chunk lengths
// and ids changed, counts, face corners and names altered, bytes put in or
// taken out, files cut) go to the chunk check. What passes it is read by the
// scene library's 3DS reader in this process, whose reads the sanitizers
// watch; what fails is refused before the reader. The mutations are seeded,
// so a failure repeats.
#include "GraphicsTestSupport.h"

#include "graphics/gs_osg/Scene3dsCheck.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Where the chunks of a sound 3DS file start: the walk descends into the
// chunks that hold others.
std::vector<size_t> chunkStarts(const std::string& bytes) {
    std::vector<size_t> starts;
    std::vector<std::pair<size_t, size_t>> pending{{0, bytes.size()}};
    while (!pending.empty()) {
        auto [at, end] = pending.back();
        pending.pop_back();
        while (at + 6 <= end) {
            const uint32_t id = readLe(bytes, at, 2);
            const uint32_t length = readLe(bytes, at + 4 - 2, 4);
            if (length < 6 || at + length > end) break;
            starts.push_back(at);
            size_t body = at + 6;
            if (id == 0x4000) body = bytes.find('\0', body) + 1;
            if (id == 0x4120) body += 2 + 8 * readLe(bytes, body, 2);
            const bool container = id == 0x4D4D || id == 0x3D3D || id == 0x4000 || id == 0x4100 || id == 0x4120 ||
                                   id == 0xAFFF || id == 0xB000 || (id >= 0xB001 && id <= 0xB007) ||
                                   (id >= 0xA200 && id <= 0xA230);
            if (container && body <= at + length) pending.emplace_back(body, at + length);
            at += length;
        }
    }
    return starts;
}

uint32_t edge(std::mt19937& random, uint32_t near) {
    const uint32_t values[] = {0, 1, 5, 6, 7, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, near + 1, near - 1, near * 2};
    return values[random() % std::size(values)];
}

std::string mutated(const std::string& seed, const std::vector<size_t>& starts, std::mt19937& random) {
    std::string bytes = seed;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t chunk = starts[random() % starts.size()];
        if (chunk + 8 > bytes.size()) continue;
        switch (random() % 8) {
        case 0: putLe(bytes, chunk + 2, edge(random, readLe(bytes, chunk + 2, 4)), 4); break;  // its length
        case 1: {
            const uint16_t ids[] = {0x4D4D, 0x3D3D, 0x4000, 0x4100, 0x4110, 0x4120, 0x4130, 0x4140, 0x4150,
                                    0x4160, 0xAFFF, 0xA000, 0xB000, 0xB002, 0xB010, 0xB020, 0xB021, 0x0000};
            putLe(bytes, chunk, ids[random() % std::size(ids)], 2);
            break;
        }
        case 2: putLe(bytes, chunk + 6, edge(random, readLe(bytes, chunk + 6, 2)), 2); break;  // a count or first word
        case 3: {
            // A word inside the chunk: a face corner, a key count, a node's parent.
            const size_t length = readLe(bytes, chunk + 2, 4);
            if (length > 8) putLe(bytes, chunk + 6 + 2 * (random() % ((length - 6) / 2)), edge(random, 0), 2);
            break;
        }
        case 4: {
            // A name's ending zero.
            const size_t zero = bytes.find('\0', chunk + 6);
            if (zero != std::string::npos && zero < chunk + 70) bytes[zero] = static_cast<char>(random() % 2 ? 'x' : 0xD8);
            break;
        }
        case 5:
            // At most at the end: an earlier edit may have cut the bytes short of this chunk's body.
            bytes.insert(std::min(bytes.size(), chunk + 6 + random() % 8),
                         std::string(1 + random() % 4, static_cast<char>(random())));
            break;
        case 6: bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8)); break;
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

TEST(Scene3dsFuzz, RealModelsPassTheCheckAndDamagedOnesAreReadSafelyOrRefused) {
    const fs::path folder = sharedFixtureFolder("3ds");
    if (folder.empty()) GTEST_SKIP() << "no fixtures";
    std::vector<std::string> seeds;
    for (const char* name : {"RotatingCube.3DS", "cube_with_diffuse_texture.3DS", "test1.3ds", "fels.3ds",
                             "CameraRollAnimWithChildObject.3ds", "cubes_with_alpha.3DS"}) {
        seeds.push_back(readTestFile(folder / name));
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(seeds.back(), &reason)) << name << ": " << reason;
    }
    std::mt19937 random(fuzzSeed(20261222u));
    int passed = 0, refused = 0;
    const int rounds = fuzzRounds(2000);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        const std::string bytes = mutated(seed, chunkStarts(seed), random);
        const bool sound = scenefiles::check3dsChunks(bytes);
        (sound ? passed : refused) += 1;
        // Read in this process, where the sanitizers watch the reader (the
        // program reads 3DS models in a process of their own).
        const osg::ref_ptr<osg::Node> node = scenefiles::readModelBytesHere(bytes, "3ds", folder);
        if (!sound) {
            ASSERT_FALSE(node.valid());
        }
    }
    // Both ways are taken often (a tenth of the rounds each at the least).
    EXPECT_GT(passed, rounds / 10);
    EXPECT_GT(refused, rounds / 10);
}

TEST(Scene3dsFuzz, ChunksInEveryMaterialPartTheReaderWalksAreChecked) {
    // The reader walks the chunks inside each colour, percentage, map and
    // mask of a material; a chunk of length 0 there kept it looping.
    auto chunk = [](uint16_t id, const std::string& body) {
        std::string bytes(6, '\0');
        putLe(bytes, 0, id, 2);
        putLe(bytes, 2, static_cast<uint32_t>(6 + body.size()), 4);
        return bytes + body;
    };
    std::string percent = chunk(0x0030, std::string("\x32\x00", 2));
    std::string emptyLength = percent;
    putLe(emptyLength, 2, 0, 4);
    const uint16_t parts[] = {0xA010, 0xA040, 0xA050, 0xA084, 0xA200, 0xA210, 0xA33A, 0xA33D, 0xA33E,
                              0xA340, 0xA342, 0xA344, 0xA346, 0xA348, 0xA34A, 0xA34C};
    for (uint16_t part : parts) {
        SCOPED_TRACE(part);
        auto model = [&](const std::string& inside) {
            const std::string material = chunk(0xAFFF, chunk(0xA000, std::string("M") + '\0') + chunk(part, inside));
            return chunk(0x4D4D, chunk(0x3D3D, material));
        };
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(model(percent), &reason)) << reason;
        EXPECT_FALSE(scenefiles::check3dsChunks(model(emptyLength), &reason));
        EXPECT_EQ(reason, "chunk length outside its parent");
    }
}

TEST(Scene3dsFuzz, ChunksInsideLightsCamerasAndTheEditorsSettingsAreChecked) {
    // A light, a spotlight, a camera, the background gradient, the fogs, the
    // distance cue, the viewport layout and the default view hold their
    // values (if any), then chunks that the reader walks; a chunk of length
    // 0 among those kept it looping.
    auto chunk = [](uint16_t id, const std::string& body) {
        std::string bytes(6, '\0');
        putLe(bytes, 0, id, 2);
        putLe(bytes, 2, static_cast<uint32_t>(6 + body.size()), 4);
        return bytes + body;
    };
    auto object = [&](const std::string& body) {
        return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("O") + '\0' + body)));
    };
    const std::string inner = chunk(0x4720, std::string(8, '\0'));
    std::string emptyLength = inner;
    putLe(emptyLength, 2, 0, 4);
    auto inEditor = [&](uint16_t id, size_t valueBytes) {
        return [=](const std::string& c) {
            return chunk(0x4D4D, chunk(0x3D3D, chunk(id, std::string(valueBytes, '\0') + c)));
        };
    };
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> model;
        const char* cutShort;
    };
    const Case cases[] = {
        {"gradient", inEditor(0x1300, 4), "gradient cut short"},
        {"fog", inEditor(0x2200, 16), "fog cut short"},
        {"distance cue", inEditor(0x2300, 16), "distance cue cut short"},
        {"layer fog", inEditor(0x2302, 16), "layer fog cut short"},
        {"viewport layout", inEditor(0x7001, 14), "viewport layout cut short"},
        {"default view", inEditor(0x3000, 0), nullptr},
        {"light", [&](const std::string& c) { return object(chunk(0x4600, std::string(12, '\0') + c)); },
         "light cut short"},
        {"spotlight",
         [&](const std::string& c) {
             return object(chunk(0x4600, std::string(12, '\0') + chunk(0x4610, std::string(20, '\0') + c)));
         },
         "spotlight cut short"},
        {"camera", [&](const std::string& c) { return object(chunk(0x4700, std::string(32, '\0') + c)); },
         "camera cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(c.model(""), &reason)) << reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(c.model(inner), &reason)) << reason;
        EXPECT_FALSE(scenefiles::check3dsChunks(c.model(emptyLength), &reason));
        EXPECT_EQ(reason, "chunk length outside its parent");
        if (!c.cutShort) continue;
        std::string cut = c.model("");
        cut.resize(cut.size() - 1);
        // The chunks around the last value, and the one that holds it, each a byte shorter.
        std::vector<size_t> starts = {0, 6};
        const std::string what = c.what;
        if (what == "light" || what == "spotlight" || what == "camera") starts.insert(starts.end(), {12, 20});
        else starts.push_back(12);
        if (what == "spotlight") starts.push_back(38);
        for (size_t at : starts) putLe(cut, at + 2, readLe(cut, at + 2, 4) - 1, 4);
        EXPECT_FALSE(scenefiles::check3dsChunks(cut, &reason));
        EXPECT_EQ(reason, c.cutShort);
    }
}

// A float that places something (a point, a mapping coordinate, a mesh
// matrix, a light, a camera, a node's pivot or bounding box, an animation
// key) that a flipped exponent bit made infinite or no number refuses the
// model: a point at no finite place gave the model bounds at no finite place.
TEST(Scene3dsFuzz, FloatsThatPlaceThingsAreFinite) {
    const fs::path folder = sharedFixtureFolder("3ds");
    if (folder.empty()) GTEST_SKIP() << "no fixtures";
    const std::string real = readTestFile(folder / "test1.3ds");
    const std::vector<size_t> starts = chunkStarts(real);
    // The first value of the first chunk `id` of the real model.
    auto firstValueOf = [&](uint16_t id, size_t skip) -> size_t {
        for (size_t at : starts)
            if (readLe(real, at, 2) == id) return at + 6 + skip;
        return 0;
    };
    auto chunk = [](uint16_t id, const std::string& body) {
        std::string bytes(6, '\0');
        putLe(bytes, 0, id, 2);
        putLe(bytes, 2, static_cast<uint32_t>(6 + body.size()), 4);
        return bytes + body;
    };
    auto floats = [](std::initializer_list<float> values) {
        std::string bytes;
        for (float value : values) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            bytes += std::string(4, '\0');
            putLe(bytes, bytes.size() - 4, bits, 4);
        }
        return bytes;
    };
    auto object = [&](const std::string& body) {
        return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("O") + '\0' + body)));
    };
    // A key framer with one object node: its header, pivot, bounding box and a position key.
    auto node = [&](const std::string& pivot, const std::string& box, const std::string& key) {
        const std::string header = chunk(0xB010, std::string("O") + '\0' + std::string(4, '\0') + "\xFF\xFF");
        std::string track(14, '\0');
        putLe(track, 10, 1, 4);
        track += std::string(6, '\0') + key;
        return chunk(0x4D4D, chunk(0xB000, chunk(0xB002, header + chunk(0xB013, pivot) + chunk(0xB014, box) +
                                                            chunk(0xB020, track))));
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string one = floats({1, 2, 3});
    struct Case {
        const char* what;
        std::string sound, damaged;
        const char* reason;
    };
    std::vector<Case> cases;
    // In the real model: a point, a mapping coordinate, a mesh matrix entry.
    for (const auto& [id, skip, what, reason] :
         {std::tuple<uint16_t, size_t, const char*, const char*>{0x4110, 2 + 4, "a point's y", "point not finite"},
          {0x4140, 2, "a mapping coordinate", "mapping coordinate not finite"},
          {0x4160, 36, "a mesh matrix's origin", "mesh matrix not finite"}}) {
        const size_t at = firstValueOf(id, skip);
        ASSERT_NE(at, 0u) << what;
        for (float bad : {inf, -inf, nan}) {
            std::string damaged = real;
            damaged.replace(at, 4, floats({bad}));
            cases.push_back({what, real, damaged, reason});
        }
    }
    // The real model's first mesh matrix with its axes zeroed: no frame to take the points into.
    {
        const size_t at = firstValueOf(0x4160, 0);
        ASSERT_NE(at, 0u);
        std::string damaged = real;
        damaged.replace(at, 36, std::string(36, '\0'));
        cases.push_back({"a mesh matrix's axes zeroed", real, damaged, "mesh matrix singular"});
    }
    const char* lightOrCamera = "light or camera not finite";
    cases.push_back({"a light's position", object(chunk(0x4600, one)), object(chunk(0x4600, floats({1, inf, 3}))),
                     lightOrCamera});
    cases.push_back({"a spotlight's falloff", object(chunk(0x4600, one + chunk(0x4610, floats({0, 0, 0, 30, 45})))),
                     object(chunk(0x4600, one + chunk(0x4610, floats({0, 0, 0, 30, nan})))), lightOrCamera});
    cases.push_back({"a camera's target", object(chunk(0x4700, floats({0, 0, 0, 1, 1, 1, 0, 50}))),
                     object(chunk(0x4700, floats({0, 0, 0, 1, -inf, 1, 0, 50}))), lightOrCamera});
    const std::string box = floats({0, 0, 0, 1, 1, 1});
    cases.push_back({"a node's pivot", node(one, box, one), node(floats({nan, 0, 0}), box, one),
                     "node pivot not finite"});
    cases.push_back({"a node's bounding box", node(one, box, one), node(one, floats({0, 0, 0, inf, 1, 1}), one),
                     "node bounding box not finite"});
    cases.push_back({"a position key", node(one, box, one), node(one, box, floats({0, inf, 0})),
                     "track key not finite"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_TRUE(scenefiles::check3dsChunks(c.sound, &reason)) << reason;
        EXPECT_FALSE(scenefiles::check3dsChunks(c.damaged, &reason));
        EXPECT_EQ(reason, c.reason);
    }
    // The damaged real model is not read.
    EXPECT_FALSE(scenefiles::readModelBytesHere(cases.front().damaged, "3ds", folder).valid());
    EXPECT_TRUE(scenefiles::readModelBytesHere(real, "3ds", folder).valid());
}

TEST(Scene3dsFuzz, TheRecordedDamageIsRefused) {
    // A node header whose name runs into its flags, and a chunk of length 0.
    for (const char* name : {"hvb_embedded3ds_null_deref.hvb", "hvb_embedded3ds_endless_loop.hvb"}) {
        SCOPED_TRACE(name);
        const std::string model = readTestFile(fs::path(std::getenv("STRATA_TEST_DATA")) / name);
        // The raw form keeps the 3DS bytes as they are: the main chunk after its model record.
        const std::string raw = readTestFile(fs::path(std::getenv("STRATA_TEST_DATA")) /
                                             (std::string(name).substr(0, std::string(name).size() - 4) + "_rawform.hvb"));
        const size_t main = raw.find(std::string("\x4D\x4D\x91\x13\x00\x00", 6));
        ASSERT_NE(main, std::string::npos);
        std::string reason;
        EXPECT_FALSE(scenefiles::check3dsChunks(raw.substr(main), &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(model.empty());
    }
}

}  // namespace
