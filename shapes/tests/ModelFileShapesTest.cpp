#include "SolidpartsTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzRounds.h"

#include "shapes/HvSp3ds.h"
#include "shapes/HvSpDxf.h"
#include "shapes/HvSpIve.h"
#include "shapes/HvSpUnivesal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

// A graphics system that reads 3DS files from disk as the real one does: it
// draws a file whose bytes begin with a 3DS main chunk and hands out one
// texture image.
class ModelGeometry : public ArgumentRecordingGeometry {
public:
    // Answers 1 even for a file that is missing, with length 0. The shape therefore has to stop on
    // the length, as the tests with an empty and a removed file expect.
    int model3dsFileSize(const wchar_t* path, int32_t& length) override {
        mCalls.push_back("model3dsFileSize");
        std::error_code error;
        auto size = fs::file_size(fs::path(path), error);
        length = error ? 0 : static_cast<int32_t>(size);
        return 1;
    }
    // Fills the caller's buffer, which must hold `length` bytes. The length is tested before the
    // two leading bytes, so a file of one byte is refused without looking at a second.
    int model3dsFromFile(const wchar_t* path, int32_t length, unsigned char* buffer) override {
        mCalls.push_back("model3dsFromFile");
        std::ifstream file{fs::path(path), std::ios::binary};
        file.read(reinterpret_cast<char*>(buffer), length);
        return length >= 2 && buffer[0] == 0x4D && buffer[1] == 0x4D ? 1 : 0;
    }
    // Notes the model's byte count, the number of images and the length of the first image name,
    // or "-" without names. "10,1,9" thus means 10 bytes, one image and the 9 characters of
    // grass.jpg.
    int model3dsFromMemory(const wchar_t*, int32_t length, const unsigned char*, KtArray<unsigned char*>& data,
                           KtArray<int32_t>&, KtArray<wchar_t*>& names) override {
        mCalls.push_back("model3dsFromMemory(" + std::to_string(length) + "," + std::to_string(data.length()) + "," +
                         (names.length() ? std::to_string(std::wcslen(names[0])) : "-") + ")");
        return 1;
    }
    // Hands out one image. Its bytes and its name come from malloc and are not freed here, so they
    // pass to the caller.
    int modelTextures(int32_t& count, KtArray<unsigned char*>& data, KtArray<int32_t>& lengths,
                      KtArray<wchar_t*>& names, KtArray<int32_t>& nameLengths) override {
        mCalls.push_back("modelTextures");
        count = 1;
        auto* image = static_cast<unsigned char*>(std::malloc(3));
        std::memcpy(image, "JPG", 3);
        data.append(image);
        lengths.append(3);
        // Ten characters: the nine of grass.jpg and the closing NUL, which the length given back
        // counts too.
        auto* name = static_cast<wchar_t*>(std::malloc(10 * sizeof(wchar_t)));
        std::wcscpy(name, L"grass.jpg");
        names.append(name);
        nameLengths.append(10);
        return 1;
    }
    int commitModel() override {
        mCalls.push_back("commitModel");
        return 1;
    }
};

class ModelDraw : public RkGiWorldDraw {
public:
    RkGiGeometry* geometry() const override { return &mGeometry; }
    RkGiSubEntityTraits* subEntityTraits() const override { return &mTraits; }
    // The same object as geometry(), so calls made through either land in one list in the order
    // they happen.
    RkGiWorldGeometry* worldGeometry() const override { return &mGeometry; }
    const Calls& calls() const { return mGeometry.mCalls; }
    mutable ModelGeometry mGeometry;
    mutable RkGiNonEntityTraits mTraits;
};

// Gives the tests a folder named after the process, removed with its files after each test.
class ModelFileShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("solidparts-models-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // The stream is closed when the function returns, so the whole file is on disk before a shape
    // opens the path.
    std::wstring write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path path = mFolder / name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.wstring();
    }

    // A 3DS main chunk of 10 bytes holding four payload bytes.
    static std::vector<uint8_t> model() { return {0x4D, 0x4D, 10, 0, 0, 0, 1, 2, 3, 4}; }

    fs::path mFolder;
};

// Builds the path field of a record: 256 units of two bytes, low byte first, with zeros behind the
// text. U+9879 becomes 79 98. The path may have at most 256 units, because the loop does not check
// against the end of the field.
std::vector<uint8_t> pathBytes(const std::u16string& path) {
    std::vector<uint8_t> bytes(512, 0);
    for (size_t i = 0; i < path.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(path[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(path[i] >> 8);
    }
    return bytes;
}

TEST_F(ModelFileShapesTest, NeverDrawn3dsRecord) {
    HvSp3ds shape;
    shape.SetModelInfo(L"m.3ds");
    std::vector<uint8_t> own = tail(recordOf(shape), shapeBaseRecord().size());
    ASSERT_EQ(own.size(), 2u + 512 + 4 + 4 + 4);
    // A shape that was never drawn files its path but no model bytes and no images: two zero
    // words, then a last word of 10. That makes 2 + 512 + 4 + 4 + 4 = 526 bytes.
    EXPECT_EQ(own, Bytes().i16(1).raw(pathBytes(u"m.3ds")).raw({0, 0, 0, 0}).raw({0, 0, 0, 0}).raw({10, 0, 0, 0}).bytes());
}

TEST_F(ModelFileShapesTest, FirstDrawReadsTheFileLaterDrawsUseTheKeptBytes) {
    std::wstring path = write("house.3ds", model());
    HvSp3ds shape;
    shape.SetModelInfo(path.c_str());
    ModelDraw first;
    EXPECT_EQ(shape.subWorldDraw(&first), 1);
    // The first draw asks for the size, reads the bytes and then fetches the textures, which the
    // shape keeps along with the model.
    EXPECT_EQ(first.calls(), (Calls{"model3dsFileSize", "model3dsFromFile", "modelTextures"}));
    EXPECT_EQ(shape.ModelByteCount(), 10);
    EXPECT_EQ(shape.ImageCount(), 1);
    EXPECT_EQ(shape.LastDraw(), &first);

    // With the file removed, the second draw can succeed only from the bytes the shape has kept.
    fs::remove(mFolder / "house.3ds");
    ModelDraw second;
    EXPECT_EQ(shape.subWorldDraw(&second), 1);
    EXPECT_EQ(second.calls(), (Calls{"model3dsFromMemory(10,1,9)"}));

    // The record carries the model and its image; read back it draws from memory.
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(shape));
    HvSp3ds read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.ModelByteCount(), 10);
    EXPECT_EQ(std::memcmp(read.ModelBytes(), model().data(), 10), 0);
    // Filing the shape just read gives the same bytes again, so neither the model nor its image
    // lost anything on the way.
    EXPECT_EQ(recordOf(read), recordOf(shape));
    ModelDraw third;
    read.subWorldDraw(&third);
    EXPECT_EQ(third.calls(), (Calls{"model3dsFromMemory(10,1,9)"}));
    HvSp3ds copy(read);
    EXPECT_EQ(recordOf(copy), recordOf(shape));

    // Drops the kept model, so the next draw turns to the disk again, gets length 0 for the
    // removed file and stops before reading.
    shape.pointerRelease();
    ModelDraw again;
    EXPECT_EQ(shape.subWorldDraw(&again), 0) << "the file is gone";
    EXPECT_EQ(again.calls(), (Calls{"model3dsFileSize"}));
    EXPECT_EQ(shape.ModelByteCount(), 0);
}

TEST_F(ModelFileShapesTest, OnlyA3dsModelIsEmbedded) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        Calls calls;
    };
    // Each case stops one step earlier or later: the empty file after its size, the text file
    // after its first bytes turn out not to be 0x4D 0x4D, and notes.txt before any call, although
    // its content is a valid model, because of its extension.
    const Case cases[] = {
        {"empty.3ds", {}, {"model3dsFileSize"}},
        {"secret.3ds", {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'}, {"model3dsFileSize", "model3dsFromFile"}},
        {"notes.txt", model(), {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::wstring path = write(test.name, test.bytes);
        HvSp3ds shape;
        shape.SetModelInfo(path.c_str());
        ModelDraw draw;
        EXPECT_EQ(shape.subWorldDraw(&draw), 0);
        EXPECT_EQ(draw.calls(), test.calls);
        EXPECT_EQ(shape.ModelByteCount(), 0);
        std::vector<uint8_t> own = tail(recordOf(shape), shapeBaseRecord().size());
        // The same 526 bytes as for a shape never drawn, so the bytes that were read and refused
        // do not reach the record.
        EXPECT_EQ(own.size(), 526u) << "nothing of the file is filed";
    }
    // The extension is right here, so it is the web address that is refused, before the graphics
    // system is asked at all.
    HvSp3ds remote;
    remote.SetModelInfo(L"http://example.invalid/a.3ds");
    ModelDraw draw;
    EXPECT_EQ(remote.subWorldDraw(&draw), 0);
    EXPECT_TRUE(draw.calls().empty());
}

TEST_F(ModelFileShapesTest, SetAttributesLoadsWithoutLeavingItDrawn) {
    std::wstring path = write("tree.3ds", model());
    HvSp3ds shape;
    shape.SetModelInfo(path.c_str());
    ModelDraw draw;
    EXPECT_EQ(shape.setAttributes(&draw), 1);
    // The same loading steps as in a first draw, followed by commitModel. The second call below
    // finds the model already kept and answers 0.
    EXPECT_EQ(draw.calls(), (Calls{"model3dsFileSize", "model3dsFromFile", "modelTextures", "commitModel"}));
    EXPECT_EQ(shape.setAttributes(&draw), 0) << "already loaded";
}

TEST_F(ModelFileShapesTest, Damaged3dsRecordsAreRefused) {
    std::vector<uint8_t> base = shapeBaseRecord();
    // Four damaged records. The first two give a model length of -1 when read as signed, and one
    // of 1073741824 with no bytes behind it. The other two have no model: one has an image count
    // of 2 followed by a word that is -16 as signed, the other a count of 1 and the word 100,
    // where the record ends.
    const std::vector<std::vector<uint8_t>> records = {
        Bytes().raw(base).i16(1).raw(pathBytes(u"a.3ds")).raw({0xFF, 0xFF, 0xFF, 0xFF}).bytes(),
        Bytes().raw(base).i16(1).raw(pathBytes(u"a.3ds")).raw({0, 0, 0, 0x40}).bytes(),
        Bytes().raw(base).i16(1).raw(pathBytes(u"a.3ds")).raw({0, 0, 0, 0}).raw({2, 0, 0, 0}).raw({0xF0, 0xFF, 0xFF, 0xFF}).bytes(),
        Bytes().raw(base).i16(1).raw(pathBytes(u"a.3ds")).raw({0, 0, 0, 0}).raw({1, 0, 0, 0}).raw({100, 0, 0, 0}).bytes(),
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        RkDbFileMemFiler filer;
        loadFiler(filer, records[i]);
        HvSp3ds shape;
        EXPECT_NE(shape.fileIn(&filer), Vand::eOk);
        EXPECT_EQ(shape.ModelByteCount(), 0);
        // The path in each of these records is intact, yet it is not taken over: a refused record
        // changes nothing in the shape.
        EXPECT_STREQ(shape.ModelPath(), L"");
    }
    RkDbFileMemFiler newer;
    // Ends right after the version word, so the version has to be judged before the path is read.
    loadFiler(newer, Bytes().raw(base).i16(2).bytes());
    EXPECT_EQ(HvSp3ds().fileIn(&newer), Vand::eNewerVersion);
}

TEST_F(ModelFileShapesTest, DxfAndIveDrawFromTheirFileWithOrWithoutPlacement) {
    HvSpDxf dxf;
    dxf.SetModelInfo(L"site.dxf");
    ModelDraw plain;
    EXPECT_EQ(dxf.subWorldDraw(&plain), 1);
    EXPECT_EQ(plain.calls(), (Calls{"dxfModel(site.dxf)"}));
    // The extension counts in capitals too. The longer form adds a placement, which leads to a
    // different draw call that passes the point, the vector and both numbers on.
    dxf.SetModelInfo(L"site.DXF", RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), 0.5, 2);
    ModelDraw placed;
    dxf.subWorldDraw(&placed);
    EXPECT_EQ(placed.calls(), (Calls{"dxfModelPlaced(site.DXF 1,2,3 0,0,1 0.5,2)"}));

    EXPECT_EQ(tail(recordOf(dxf), shapeBaseRecord().size()), Bytes().i16(1).raw(pathBytes(u"site.DXF")).bytes());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(dxf));
    HvSpDxf read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_STREQ(read.ModelPath(), L"site.DXF");
    // The record holds just the version and the path. The placement is not filed, so a shape read
    // back has its path but is no longer placed.
    EXPECT_FALSE(read.IsPlaced());

    HvSpIve ive;
    ive.SetModelInfo(L"scene.ive", RkGePoint(0, 0, 0), RkGeVector(1, 0, 0), 0, 1);
    ModelDraw iveDraw;
    ive.subWorldDraw(&iveDraw);
    EXPECT_EQ(iveDraw.calls(), (Calls{"iveModelPlaced(scene.ive 0,0,0 1,0,0 0,1)"}));
    // This shape files only the shape base, which is why the one read back has neither path nor
    // placement.
    EXPECT_EQ(recordOf(ive).size(), shapeBaseRecord().size()) << "no record of its own";
    RkDbFileMemFiler iveIn;
    loadFiler(iveIn, recordOf(ive));
    HvSpIve iveRead;
    ASSERT_EQ(iveRead.fileIn(&iveIn), Vand::eOk);
    EXPECT_STREQ(iveRead.ModelPath(), L"");
    EXPECT_FALSE(iveRead.IsPlaced());

    // The first has the right extension but a network scheme, the second another extension, the
    // third no text at all. Each is refused before a draw call is made.
    for (const wchar_t* refused : {L"ftp://host/site.dxf", L"site.exe", L""}) {
        HvSpDxf bad;
        bad.SetModelInfo(refused);
        ModelDraw none;
        EXPECT_EQ(bad.subWorldDraw(&none), 0);
        EXPECT_TRUE(none.calls().empty());
    }
}

// Damaged path fields (units of every kind: lone and reversed halves of
// pairs, pairs cut at the field's end, no NUL in all 256 units) and paths in
// memory with what UTF-16 cannot hold (halves of pairs, numbers past
// U+10FFFF) are filed and read without a fault: what is read holds no half
// of a pair and fits its field, and filing it again reads back the same
// path, or its start when the whole no longer fits the field's 255 units.
class ModelFileShapesFuzz : public ModelFileShapesTest {};

TEST_F(ModelFileShapesFuzz, DamagedUtf16PathsReadWholeCharactersAndFileBackTheSame) {
    // 0xD842 and 0xDFB7 together are the pair for U+20BB7; 0xDBFF and 0xDC00 are the last high
    // half and the first low half. The zero must stay last, since the choice below leaves it out
    // by shortening the range by one.
    const char16_t units[] = {u'a', u'\\', u'.', u'\u9879', u'\u00e9', 0xD842, 0xDFB7, 0xDBFF, 0xDC00, 0xFFFF, 0};
    // The last two numbers lie above U+10FFFF and need a wchar_t of 32 bits.
    const wchar_t wides[] = {L'b', L'/', L'\u76ee', wchar_t(0x20BB7), wchar_t(0xD800), wchar_t(0xDFFF),
                             wchar_t(0x110000), wchar_t(0x7FFFFFFF)};
    auto isHalf = [](wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; };
    std::mt19937 random(fuzzSeed(142));
    for (int round = 0, rounds = fuzzRounds(1500); round < rounds; ++round) {
        SCOPED_TRACE(round);
        HvSpDxf read;
        if (random() % 2) {
            // Every second field on average fills the full 256 units, which leaves no room for a
            // closing NUL unless one is drawn. The others have 0 to 255 units, and pathBytes()
            // puts zeros behind them.
            std::u16string filed(random() % 2 ? 256 : random() % 256, u'a');
            // One field in four may hold a NUL (the last of the units).
            const size_t kinds = std::size(units) - (random() % 4 ? 1 : 0);
            for (char16_t& unit : filed) unit = units[random() % kinds];
            RkDbFileMemFiler filer;
            loadFiler(filer, Bytes().raw(shapeBaseRecord()).i16(1).raw(pathBytes(filed)).bytes());
            ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
        } else {
            // Up to 599 characters, so both limits come into play: the 511 characters the shape
            // holds and the 255 units the record takes.
            std::wstring path(random() % 600, L'b');
            for (wchar_t& c : path) c = wides[random() % std::size(wides)];
            HvSpDxf dxf;
            dxf.SetModelInfo(path.c_str());
            RkDbFileMemFiler filer;
            loadFiler(filer, recordOf(dxf));
            ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
        }
        const std::wstring first = read.ModelPath();
        // 256 and not 255: a damaged field with no NUL can give one character for each of its
        // units.
        ASSERT_LE(first.size(), 256u);
        EXPECT_EQ(std::find_if(first.begin(), first.end(), isHalf), first.end());
        RkDbFileMemFiler again;
        loadFiler(again, recordOf(read));
        HvSpDxf second;
        ASSERT_EQ(second.fileIn(&again), Vand::eOk);
        const std::wstring back = second.ModelPath();
        // Filing keeps at most 255 units, so a path read from a full field of 256 may come back
        // shorter, but never different in what is left.
        EXPECT_TRUE(first.starts_with(back));
        // Counted in UTF-16 units, not in characters: 100 characters like U+20BB7 take 200 of the
        // 255.
        if (platform::wideToUtf16(first).size() <= 255) {
            EXPECT_EQ(back, first);
        }
    }
}

TEST_F(ModelFileShapesTest, LongPathKeepsItsFirst255Characters) {
    std::wstring longPath(300, L'a');
    longPath += L".dxf";
    HvSpDxf dxf;
    dxf.SetModelInfo(longPath.c_str());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(dxf));
    HvSpDxf read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    // The field has 256 units and the last is kept for the NUL. Of the 304 characters the first
    // 255 stay, all of them 'a', so the extension is not in the record.
    EXPECT_EQ(std::wstring(read.ModelPath()), longPath.substr(0, 255));

    // The path field itself holds 511 characters, placed or not; null empties it.
    std::wstring tooLong(600, L'b');
    dxf.SetModelInfo(tooLong.c_str());
    EXPECT_EQ(std::wstring(dxf.ModelPath()), tooLong.substr(0, 511));
    HvSpIve ive;
    ive.SetModelInfo(tooLong.c_str(), RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), 0.5, 2);
    EXPECT_EQ(std::wstring(ive.ModelPath()), tooLong.substr(0, 511));
    dxf.SetModelInfo(nullptr);
    EXPECT_STREQ(dxf.ModelPath(), L"");
}

// Paths are filed as UTF-16, as Windows wrote its wide texts: a character
// beyond the first 65536 (here U+20BB7) is a pair of units on disk and one
// character in memory, and a cut at the field's end never splits a pair.
TEST_F(ModelFileShapesTest, PathsWithCharactersOfTwoUnitsAreFiledAsUtf16) {
    const std::wstring wide = L"D:\\\U00020BB7\\pit.dxf";
    const std::u16string units = u"D:\\\U00020BB7\\pit.dxf";
    // The one wide character is two units in the UTF-16 text, so this text is longer by exactly
    // one. It also makes sure that both literals hold what the test relies on.
    ASSERT_EQ(units.size(), wide.size() + 1);
    HvSpDxf dxf;
    dxf.SetModelInfo(wide.c_str());
    EXPECT_EQ(tail(recordOf(dxf), shapeBaseRecord().size()), Bytes().i16(1).raw(pathBytes(units)).bytes());

    // The record as Windows wrote it reads back as the one character.
    RkDbFileMemFiler filer;
    loadFiler(filer, Bytes().raw(shapeBaseRecord()).i16(1).raw(pathBytes(units)).bytes());
    HvSpDxf read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(std::wstring(read.ModelPath()), wide);

    // 254 units and a pair do not fit the 255 units: the pair is left out whole.
    const std::wstring cut = std::wstring(254, L'a') + L"\U00020BB7" + L".dxf";
    dxf.SetModelInfo(cut.c_str());
    RkDbFileMemFiler cutIn;
    loadFiler(cutIn, recordOf(dxf));
    HvSpDxf cutRead;
    ASSERT_EQ(cutRead.fileIn(&cutIn), Vand::eOk);
    // 254 + 2 = 256 is one too many. The free unit is not filled with the '.' that follows the
    // pair: the text ends at the cut.
    EXPECT_EQ(std::wstring(cutRead.ModelPath()), std::wstring(254, L'a'));
}

TEST_F(ModelFileShapesTest, UniversalDrawsPointsOrItsModelAndFilesBoth) {
    HvSpUnivesal universal;
    KtArray<RkGePoint> points(0, 8);
    points.append(RkGePoint(1, 0, 0));
    points.append(RkGePoint(0, 1, 0));
    points.append(RkGePoint(0, 0, 1));
    universal.PointArray(points);
    ModelDraw mesh;
    EXPECT_EQ(universal.subWorldDraw(&mesh), 1);
    // Without a model the points go out as one mesh call.
    EXPECT_EQ(mesh.calls(), (Calls{"universalMesh(1,0,0 0,1,0 0,0,1)"}));

    std::wstring path = write("car.3ds", model());
    HvSpUnivesal withModel;
    ModelDraw load;
    // Loads the model at once through the given draw, so the later draw already finds the bytes
    // and goes straight to memory.
    withModel.Set3DSData(path.c_str(), &load);
    EXPECT_EQ(withModel.Model()->ModelByteCount(), 10);
    ModelDraw draw;
    EXPECT_EQ(withModel.subWorldDraw(&draw), 1);
    ASSERT_FALSE(draw.calls().empty());
    // Only the first call is compared, which leaves open what the shape draws after its model.
    EXPECT_EQ(draw.calls()[0], "model3dsFromMemory(10,1,9)");

    std::vector<uint8_t> base = shapeBaseRecord();
    // Version, a point count of 64 bits, the points, then the complete record of the inner model
    // with its own shape base and version. That inner record is there even when no model was
    // loaded, as here.
    EXPECT_EQ(tail(recordOf(universal), base.size()),
              Bytes().i16(1).u64(3).point(1, 0, 0).point(0, 1, 0).point(0, 0, 1).raw(recordOf(*universal.Model())).bytes());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(withModel));
    HvSpUnivesal read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.Model()->ModelByteCount(), 10);
    EXPECT_EQ(recordOf(read), recordOf(withModel));
    HvSpUnivesal copy(read);
    // The copy must carry the model bytes and the image too, since both are part of the compared
    // record.
    EXPECT_EQ(recordOf(copy), recordOf(withModel));

    RkDbFileMemFiler damaged;
    // The largest 64-bit count, or -1 when read as signed. No points follow, so the read has to
    // fail on the count; `read` still holds the model from the record before, which must survive.
    loadFiler(damaged, Bytes().raw(base).i16(1).u64(~0ull).bytes());
    EXPECT_NE(read.fileIn(&damaged), Vand::eOk);
    EXPECT_EQ(read.Model()->ModelByteCount(), 10) << "a damaged record keeps the entity";
}

}  // namespace
