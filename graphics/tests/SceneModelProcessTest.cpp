// Model files read in a process of their own: the scene, its pictures and the
// notes on pictures it cannot find come back from the model reader program;
// a reader that crashes, fails, answers damage or does not end costs only
// that model, which is noted, and no file of the read is left behind.
#include "GraphicsTestSupport.h"
#include "TextureTestSupport.h"

#include "graphics/gs_osg/SceneFileGate.h"

#include "database/RkGsUnreadFiles.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/ProgramRun.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Texture2D>
#include <osgDB/WriteFile>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Counts the geometries below a node and the pictures with pixels on their state sets.
class SceneCounter : public osg::NodeVisitor {
public:
    SceneCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
        count(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Geode& geode) override {
        for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
            if (geode.getDrawable(i)->asGeometry()) ++geometries;
            count(geode.getDrawable(i)->getStateSet());
        }
        apply(static_cast<osg::Node&>(geode));
    }
    int geometries = 0;
    int pictures = 0;

private:
    void count(const osg::StateSet* state) {
        if (!state) return;
        for (unsigned int unit = 0; unit < state->getTextureAttributeList().size(); ++unit) {
            const auto* texture =
                dynamic_cast<const osg::Texture2D*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
            if (texture && texture->getImage() && texture->getImage()->data()) ++pictures;
        }
    }
};

SceneCounter counted(osg::Node* node) {
    SceneCounter counter;
    if (node) node->accept(counter);
    return counter;
}

class SceneModelProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reads' files go to this test's own temporary folder.
        if (const char* temp = std::getenv("TMPDIR")) mTemp = temp;
        setenv("TMPDIR", (mFolder / "tmp").c_str(), 1);
        fs::create_directories(mFolder / "tmp");
        RkGsUnreadFiles::take();
        mReader = scenefiles::setOutsideModelReader({});
    }
    void TearDown() override {
        scenefiles::setOutsideModelReader(mReader);
        RkGsUnreadFiles::take();
        if (mTemp) {
            setenv("TMPDIR", mTemp->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    // A copy of a shared 3DS fixture in the test folder.
    fs::path copyFixture(const char* name) {
        const fs::path fixtures = sharedFixtureFolder("3ds");
        if (fixtures.empty()) return {};
        fs::copy_file(fixtures / name, mFolder / name, fs::copy_options::overwrite_existing);
        return mFolder / name;
    }

    // A reader program: a shell script running `body`.
    fs::path script(const char* name, const std::string& body) {
        const fs::path path = mFolder / name;
        writeTestFile(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Whether files of reads (the model's bytes, the reader's answer) are
    // left in the temporary folder.
    bool readFilesLeft() const {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mFolder / "tmp")) {
            if (entry.path().filename().string().rfind("model-", 0) == 0) return true;
        }
        return false;
    }

    TestFolder mFolder;
    std::optional<std::string> mTemp;
    scenefiles::OutsideModelReader mReader;
};

TEST_F(SceneModelProcessTest, TheSceneItsPicturesAndItsNotesComeBack) {
    const fs::path model = copyFixture("test1.3ds");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    // Two of the three pictures it names are there.
    ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(8, 8), (mFolder / "IMAGE1.JPG").string()));
    ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(16, 16), (mFolder / "CWALL02.JPG").string()));
    const SceneCounter here = counted(scenefiles::readModelBytesHere(readTestFile(model), "3ds", mFolder.path()).get());
    RkGsUnreadFiles::take();

    const osg::ref_ptr<osg::Node> node = scenefiles::readModelFile(model);
    ASSERT_TRUE(node.valid());
    const SceneCounter separate = counted(node.get());
    EXPECT_EQ(separate.geometries, here.geometries);
    EXPECT_GT(separate.geometries, 0);
    EXPECT_EQ(separate.pictures, here.pictures);
    EXPECT_GT(separate.pictures, 0);
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path, L"IMAGE2.JPG");
    EXPECT_NE(notes[0].reason.find(L"test1.3ds"), std::wstring::npos);
    EXPECT_FALSE(readFilesLeft());
}

TEST_F(SceneModelProcessTest, AModelReadAgainIsTakenFromItsAnswerUntilItsPicturesChange) {
    const fs::path model = copyFixture("RotatingCube.3DS");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    const fs::path runs = mFolder / "runs";
    const fs::path real = platform::moduleFolderOf(reinterpret_cast<const void*>(&scenefiles::readModelFile)) /
                          "StrataModelReader";
    scenefiles::setOutsideModelReader(
        {script("counting", "echo run >> '" + runs.string() + "'\nexec '" + real.string() + "' \"$@\""), 60000, 1000});
    const std::string bytes = readTestFile(model);
    for (int read = 0; read < 3; ++read) {
        std::istringstream stream(bytes, std::ios::in | std::ios::binary);
        const osg::ref_ptr<osg::Node> node = scenefiles::readModelStream(stream, "3ds", mFolder.path(), "cube.3ds");
        ASSERT_TRUE(node.valid());
        EXPECT_GT(counted(node.get()).geometries, 0);
    }
    EXPECT_EQ(readTestFile(runs), "run\n");
    // A picture put beside it may be one the model names: it is read again.
    ASSERT_TRUE(osgDB::writeImageFile(*makeQuadrantPicture(8, 8), (mFolder / "new.png").string()));
    std::istringstream stream(bytes, std::ios::in | std::ios::binary);
    EXPECT_TRUE(scenefiles::readModelStream(stream, "3ds", mFolder.path(), "cube.3ds").valid());
    EXPECT_EQ(readTestFile(runs), "run\nrun\n");
}

// The reader program run by hand, as a user might: a run that cannot answer
// says why and ends with a code that is not 0; a sound run answers with 0.
TEST_F(SceneModelProcessTest, TheReaderProgramRunWithBadArgumentsOrFilesSaysWhyAndFails) {
    const fs::path model = copyFixture("RotatingCube.3DS");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    const fs::path reader = platform::moduleFolderOf(reinterpret_cast<const void*>(&scenefiles::readModelFile)) /
                            "StrataModelReader";
    const std::string folder = mFolder.path().string();
    const std::string answer = (mFolder / "answer").string();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;  // null: nothing is said
    };
    const Case cases[] = {
        {"no arguments", {}, 2, "usage: StrataModelReader"},
        {"too few arguments", {model.string(), "3ds", folder}, 2, "usage: StrataModelReader"},
        {"missing model bytes", {(mFolder / "none").string(), "3ds", folder, "none", answer}, 2,
         "cannot read the model bytes"},
        {"a folder for the model bytes", {folder, "3ds", folder, "x", answer}, 2, "cannot read the model bytes"},
        {"answer in a missing folder", {model.string(), "3ds", folder, "cube", (mFolder / "no" / "a").string()}, 2,
         "cannot write the answer"},
        {"sound", {model.string(), "3ds", folder, "cube", answer}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = runProgram(reader, c.arguments, mFolder / "errors");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        if (c.message) EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        else EXPECT_EQ(run.errors.find("StrataModelReader:"), std::string::npos) << run.errors;
    }
    EXPECT_TRUE(fs::exists(answer));
}

TEST_F(SceneModelProcessTest, AReaderThatFailsCostsOnlyItsModel) {
    const fs::path model = copyFixture("RotatingCube.3DS");
    if (model.empty()) GTEST_SKIP() << "no fixtures";
    struct Case {
        const char* what;
        std::string body;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"crashes", "kill -SEGV $$", L"读取时出错"},
        {"fails", "exit 3", L"读取时出错"},
        {"does not end", "exec sleep 30", L"读取超时"},
        {"answers damage", "printf 'STRATA-MODEL-1\\n\\377\\377' > \"$5\"", L"无法读取"},
        {"answers a damaged scene", "printf 'STRATA-MODEL-1\\n\\0\\0\\0\\0junk' > \"$5\"", L"无法读取"},
        {"answers nothing", "exit 0", L"无法读取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenefiles::setOutsideModelReader({script("reader", c.body), 300, 0});
        EXPECT_FALSE(scenefiles::readModelFile(model).valid());
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].path, model.wstring());
        EXPECT_NE(notes[0].reason.find(c.reason), std::wstring::npos);
        EXPECT_FALSE(readFilesLeft());
    }
    // A reader that cannot be started.
    scenefiles::setOutsideModelReader({mFolder / "missing", 300, 0});
    EXPECT_FALSE(scenefiles::readModelFile(model).valid());
    EXPECT_EQ(RkGsUnreadFiles::take().size(), 1u);
    // The real reader reads it again.
    scenefiles::setOutsideModelReader({});
    EXPECT_TRUE(scenefiles::readModelFile(model).valid());
}

// Scene and model files damaged so that the reader of their kind crashes
// on them: each costs only itself and is noted once, and whole files of
// the same kinds read as before.
TEST_F(SceneModelProcessTest, DamagedFilesThatCrashTheirReadersCostOnlyThemselves) {
    struct Case {
        const char* file;
        std::string damaged;
    };
    const Case cases[] = {
        // A primitive set of a class that does not exist is read as none.
        {"scene.osgt", "#Ascii Scene\n#Version 161\n#Generator OpenSceneGraph 3.6.5\n\nosg::Geode {\n  UniqueID 1\n"
                       "  Drawables 1 {\n    osg::Geometry {\n      UniqueID 2\n      PrimitiveSetList 1 {\n"
                       "        osg::NoSuchPrimitive {\n        }\n      }\n    }\n  }\n}\n"},
        // A loop that begins after the end of a facet, without a facet of its own.
        {"mesh.stl", "solid damaged\nendloop\nouter loop\nvertex 0 0 0\nvertex 1 0 1\nvertex 2 0 0\nendloop\n"
                     "endfacet\nx\nouter loop\nvertex 0 1 1\nvertex 1 1 0\n"},
    };
    osg::ref_ptr<osg::Geode> triangle = new osg::Geode();
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
    corners->push_back(osg::Vec3(0, 0, 0));
    corners->push_back(osg::Vec3(1, 0, 0));
    corners->push_back(osg::Vec3(0, 1, 0));
    geometry->setVertexArray(corners);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    triangle->addDrawable(geometry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path damaged = mFolder / c.file;
        writeTestFile(damaged, c.damaged);
        EXPECT_FALSE(scenefiles::readModelFile(damaged).valid());
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].path, damaged.wstring());
        EXPECT_NE(notes[0].reason.find(L"读取时出错"), std::wstring::npos);
        EXPECT_FALSE(readFilesLeft());

        const fs::path whole = mFolder / ("whole-" + std::string(c.file));
        ASSERT_TRUE(osgDB::writeNodeFile(*triangle, whole.string()));
        EXPECT_EQ(counted(scenefiles::readModelFile(whole).get()).geometries, 1);
        EXPECT_TRUE(RkGsUnreadFiles::take().empty());
        EXPECT_FALSE(readFilesLeft());
    }
}

// A damaged scene whose array count asks for gigabytes (the room's texture
// coordinates counted 600 million, 4.8 GB): the reader program stops at its
// memory bound, and the model is noted as unread.
TEST_F(SceneModelProcessTest, AReaderAskingForGigabytesStopsAtItsBoundAndCostsOnlyItsModel) {
    const fs::path fixtures = sharedFixtureFolder("osg");
    if (fixtures.empty()) GTEST_SKIP() << "no fixtures";
    std::string scene = readTestFile(fixtures / "simpleroom.osgt");
    const std::string sound = "ArrayID 34 Vec2fArray 16 {";
    const size_t at = scene.find(sound);
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, sound.size(), "ArrayID 34 Vec2fArray 600000000 {");
    const fs::path model = mFolder / "huge.osgt";
    writeTestFile(model, scene);
    EXPECT_FALSE(scenefiles::readModelFile(model).valid());
    const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path, model.wstring());
    EXPECT_FALSE(readFilesLeft());
    // The largest reader process so far stayed well below what the array asks for.
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 3584L * 1024) << "kB";
}

// Damaged model files of the kinds the reader program reads for the import
// (text and binary STL, OBJ, OSG text scenes, DXF): numbers made edge
// values, bits flipped, bytes put in or taken out, lines repeated, files
// cut short. Each read answers a scene or nothing, noted under the file's
// name, and leaves no file of the read. The damage is seeded, so a failure
// repeats.
class SceneModelFuzz : public SceneModelProcessTest {};

std::string damagedText(std::string bytes, std::mt19937& random) {
    static const char* const kNumbers[] = {"0", "-1", "1e308", "-1e308", "nan", "inf", "4294967296", "-2147483649",
                                           "99999999", "1e-320", "3"};
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 7) {
        case 0:
        case 1: {
            // The number at or after `at`.
            const size_t start = bytes.find_first_of("-0123456789.", at);
            if (start == std::string::npos) break;
            const size_t end = bytes.find_first_not_of("-+0123456789.eE", start);
            bytes.replace(start, (end == std::string::npos ? bytes.size() : end) - start, kNumbers[random() % std::size(kNumbers)]);
            break;
        }
        case 2: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        case 3: bytes.insert(at, std::string(1 + random() % 6, " \n/{}#-"[random() % 8])); break;
        case 4: bytes.erase(at, 1 + random() % 16); break;
        case 5: {
            // The line at `at` once more.
            const size_t start = bytes.rfind('\n', at) == std::string::npos ? 0 : bytes.rfind('\n', at) + 1;
            const size_t end = bytes.find('\n', at);
            const std::string line = bytes.substr(start, (end == std::string::npos ? bytes.size() : end + 1) - start);
            bytes.insert(start, line);
            break;
        }
        default: bytes.resize(at); break;
        }
    }
    return bytes;
}

std::string damagedBinaryStl(std::string bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && bytes.size() > 84; ++e) {
        switch (random() % 5) {
        case 0: {
            const uint32_t counts[] = {0, 1, 3, 0x7FFFFFFF, 0xFFFFFFFF, 1000000};
            const uint32_t count = counts[random() % std::size(counts)];
            std::memcpy(bytes.data() + 80, &count, 4);
            break;
        }
        case 1: {
            const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    3e38f, -3e38f, 0.0f};
            if (bytes.size() < 88) break;
            const size_t at = 84 + 4 * (random() % ((bytes.size() - 84) / 4));
            std::memcpy(bytes.data() + at, &values[random() % std::size(values)], 4);
            break;
        }
        case 2: bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8)); break;
        case 3: bytes.insert(random() % bytes.size(), std::string(1 + random() % 8, static_cast<char>(random()))); break;
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

TEST_F(SceneModelFuzz, DamagedModelFilesAreReadOrNotedWithoutLeavingFiles) {
    // A reader that does not end shows within seconds instead of a minute.
    scenefiles::setOutsideModelReader({{}, 10000, 1000});
    struct Seed {
        const char* file;
        std::string bytes;
        bool binary;
    };
    std::vector<Seed> seeds = {
        {"part.stl",
         "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
         "facet normal 0 0 1\nouter loop\nvertex 10 10 2\nvertex 10 0 0\nvertex 0 10 0\nendloop\nendfacet\nendsolid part\n",
         false},
        {"mesh.obj",
         "o quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
         "g faces\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\nl 1 2\np 3\n",
         false},
        {"line.dxf",
         "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n1\n 20\n2\n 30\n0\n 11\n5\n 21\n6\n 31\n0\n"
         "  0\n3DFACE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n1\n 22\n1\n 32\n0\n"
         " 13\n0\n 23\n1\n 33\n0\n  0\nENDSEC\n  0\nEOF\n",
         false},
    };
    std::string binary(80, ' ');
    const uint32_t count = 2;
    binary.append(reinterpret_cast<const char*>(&count), 4);
    const float triangles[2][12] = {{0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 0, 1, 10, 10, 2, 10, 0, 0, 0, 10, 0}};
    for (const auto& triangle : triangles) {
        binary.append(reinterpret_cast<const char*>(triangle), sizeof triangle);
        binary.append(2, '\0');
    }
    seeds.push_back({"binary.stl", binary, true});
    if (const fs::path folder = sharedFixtureFolder("osg"); !folder.empty())
        seeds.push_back({"room.osgt", readTestFile(folder / "simpleroom.osgt"), false});
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file);
        writeTestFile(mFolder / seed.file, seed.bytes);
        EXPECT_TRUE(scenefiles::readModelFile(mFolder / seed.file).valid());
        RkGsUnreadFiles::take();
    }

    std::mt19937 random(fuzzSeed(20261225u));
    int read = 0, unread = 0;
    // Each read starts the reader program: a few dozen in the suite.
    const int rounds = fuzzRounds(30);
    for (int round = 0; round < rounds; ++round) {
        const Seed& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        SCOPED_TRACE(::testing::Message() << round << ": " << seed.file);
        const fs::path file = mFolder / seed.file;
        writeTestFile(file, seed.binary ? damagedBinaryStl(seed.bytes, random) : damagedText(seed.bytes, random));
        const bool valid = scenefiles::readModelFile(file).valid();
        const std::vector<RkGsUnreadFiles::Note> notes = RkGsUnreadFiles::take();
        if (valid) {
            ++read;
        } else {
            ++unread;
            bool named = false;
            for (const RkGsUnreadFiles::Note& note : notes) named |= note.path == file.wstring();
            EXPECT_TRUE(named) << "a model that is not read is noted";
        }
        EXPECT_FALSE(readFilesLeft());
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(unread, 0);
}

}  // namespace
