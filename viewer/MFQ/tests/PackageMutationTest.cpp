// Damaged packages, metadata, materials and meshes driven through the
// loader: whatever the bytes, loading answers, reads nothing past what is
// there and leaves no work folder behind. The mutations are seeded, so a
// failure repeats.
#include "viewer/MFQ/CRkZipArchive.h"
#include "viewer/MFQ/CrkPublishQMF.h"

#include "MfqTestSupport.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/os/tests/FuzzRounds.h"

#include <gtest/gtest.h>

#include <random>

namespace fs = std::filesystem;

namespace {

// Flips, overwrites, cuts or duplicates a few bytes of `bytes`.
std::string mutated(std::string bytes, std::mt19937& random) {
    // Makes one to six edits. After a cut at position 0 the loop ends, since an empty text has no
    // position to pick. The 0xFF case drives length and count bytes to their largest value more
    // often than random bytes would.
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        switch (random() % 5) {
        case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8))); break;
        case 1: bytes[at] = static_cast<char>(random()); break;
        case 2: bytes.resize(at); break;
        case 3: bytes.insert(at, bytes.substr(at, random() % 16)); break;
        default: bytes[at] = static_cast<char>(0xFF); break;
        }
    }
    return bytes;
}

// Loads the package and touches every mesh it answers with.
void loadAndTouch(const fs::path& package) {
    // The reader is gone when this function returns, so callers can look for leftover work folders
    // straight afterwards.
    CrkPublishQMF reader(package, CrkPublishQMF::kReadMode);
    if (!reader.Load()) return;
    for (const char* file : {"0", "1"}) {
        // The loop relies on GetCtmContext answering null for the first position past the last
        // mesh.
        for (int32_t position = 0; void* context = reader.GetCtmContext(file, position); ++position)
            SummariseCtm(context);
    }
}

// Work folders start with "$". The "work" folder that packParts leaves behind does not, so it is
// not mistaken for one.
bool noWorkFolderIn(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().front() == '$') return false;
    }
    return true;
}

// The contents of the four files packParts writes, kept apart so that a round can damage one and
// leave the others whole.
struct PackageParts {
    std::string geometry0, geometry1, metadata, materials;
};

PackageParts validParts() {
    PackageParts parts;
    const TestMesh textured = MakeStripMesh(6, 0);
    // Three meshes joined byte for byte, the way a package stores them, so damage in one also
    // shifts or hides those after it.
    parts.geometry0 = CtmBytes(MakeStripMesh(3, 0)) + CtmBytes(textured) + CtmBytes(MakeStripMesh(9, 4));
    parts.geometry1 = CtmBytes(MakeStripMesh(1, 1));
    // The second entry has no "Group", and material "L" below has nothing but a colour, so missing
    // fields are part of the valid input as well.
    parts.metadata = "[{\"Gfn\":\"0\",\"Cdn\":\"0\",\"Group\":[]},{\"Gfn\":\"1\",\"Cdn\":\"1\"}]";
    parts.materials = "{\"K\":{\"Col\":\"FF0000\",\"Imp\":\"a.png\",\"Shi\":3,\"Tra\":0.5,\"Uf\":0,\"Us\":1,\"Vf\":0,"
                      "\"Vs\":1,\"Ang\":0},\"L\":{\"Col\":\"00FF00\"}}";
    return parts;
}

// Writes the geometry and element files alone, without base info, tree or property database;
// TheValidPackageLoads shows that the loader accepts such a package. The work folder is cleared
// first, so nothing of the previous round gets into the archive.
fs::path packParts(const TestFolder& folder, const PackageParts& parts) {
    const fs::path work = folder / "work";
    fs::remove_all(work);
    WriteFileMakingFolders(work / "Geometry" / "0", parts.geometry0);
    WriteFileMakingFolders(work / "Geometry" / "1", parts.geometry1);
    WriteFileMakingFolders(work / "Elements" / "GeometryMetadata.json", parts.metadata);
    WriteFileMakingFolders(work / "Elements" / "Materials.json", parts.materials);
    const fs::path package = folder / "p.qmf";
    EXPECT_TRUE(CompressToArchive(package, work, L"ZIP"));
    return package;
}

TEST(PackageMutation, TheValidPackageLoads) {
    TestFolder folder;
    CrkPublishQMF reader(packParts(folder, validParts()), CrkPublishQMF::kReadMode);
    EXPECT_TRUE(reader.Load());
    // Position 2 is the last of the three meshes in file "0", so all of them must have been read.
    EXPECT_NE(reader.GetCtmContext("0", 2), nullptr);
    EXPECT_NE(reader.GetCtmContext("1", 0), nullptr);
    EXPECT_EQ(reader.GetMaterials().size(), 2u);
}

TEST(PackageMutation, DamagedPartsOfAPackage) {
    TestFolder folder;
    MfqLogRecorder quiet;
    std::mt19937 random(fuzzSeed(20240617u));
    const PackageParts valid = validParts();
    for (int round = 0, rounds = fuzzRounds(240); round < rounds; ++round) {
        PackageParts parts = valid;
        // The parts take turns, so 240 rounds damage each of them 60 times. Every round starts
        // again from the valid parts.
        switch (round % 4) {
        case 0: parts.geometry0 = mutated(parts.geometry0, random); break;
        case 1: parts.geometry1 = mutated(parts.geometry1, random); break;
        case 2: parts.metadata = mutated(parts.metadata, random); break;
        default: parts.materials = mutated(parts.materials, random); break;
        }
        loadAndTouch(packParts(folder, parts));
        ASSERT_TRUE(noWorkFolderIn(folder.path())) << round;
    }
}

TEST(PackageMutation, DamagedPackageFiles) {
    TestFolder folder;
    MfqLogRecorder quiet;
    std::mt19937 random(fuzzSeed(77u));
    const std::string valid = readTestFile(packParts(folder, validParts()));
    for (int round = 0, rounds = fuzzRounds(240); round < rounds; ++round) {
        // The damaged bytes go to a second file, and valid stays in memory untouched, so each
        // round damages the whole package afresh.
        writeTestFile(folder / "m.qmf", mutated(valid, random));
        loadAndTouch(folder / "m.qmf");
        ASSERT_TRUE(noWorkFolderIn(folder.path())) << round;
    }
}

TEST(PackageMutation, DamagedRealMeshes) {
    std::string geometry;
    for (const char* name : {"ctm/teapot_ref_raw.ctm", "ctm/teapot_ref_mg2.ctm", "ctm/squares.ctm"}) {
        const std::string bytes = readTestFile(SharedFixture(name));
        // Without the fixture files the test is skipped, not failed.
        if (bytes.empty()) GTEST_SKIP() << "no CTM fixtures";
        geometry += bytes;
    }
    TestFolder folder;
    MfqLogRecorder quiet;
    std::mt19937 random(fuzzSeed(5u));
    Json::Value metadata(Json::arrayValue);
    // One entry naming geometry file "0" is enough for LoadGeometryFiles to look for that file.
    metadata.append(Json::Value(Json::objectValue))["Gfn"] = "0";
    for (int round = 0, rounds = fuzzRounds(300); round < rounds; ++round) {
        // No r.qmf is ever written. The mesh bytes are put straight into the reader's own geometry
        // folder, so every mutation reaches the mesh decoding and none is lost on the unpacking.
        CrkPublishQMF reader(folder / "r.qmf", CrkPublishQMF::kReadMode);
        WriteFileMakingFolders(reader.GetGeometryFolder() / "0", mutated(geometry, random));
        int32_t count = 0;
        // A mesh that does not load refuses the package; one that loads is read.
        if (!reader.LoadGeometryFiles(metadata, count)) {
            EXPECT_FALSE(reader.LoadProblem().empty()) << round;
        }
        // Also runs after a refusal: whatever meshes are counted by then must still be readable.
        for (int32_t position = 0; position < count; ++position) SummariseCtm(reader.GetCtmContext("0", position));
    }
    // Checked once after all rounds, as each round's reader is destroyed at the end of its loop
    // pass.
    EXPECT_TRUE(noWorkFolderIn(folder.path()));
}

}  // namespace
