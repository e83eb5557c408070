/*
 * Checks a texture library kept as a folder of images with a guide file that names them. The usual
 * path is to point a library at a folder, add textures or read the guide, save, and then read the
 * folder again with a second library, which can know only what reached the disk. Other tests hand
 * in textures and guides that must be refused, and check that files, library and ownership stay as
 * they were. Refusals are also read from the log, for which a spy takes the place of the system
 * logger while a capture object lives.
 */
#include "PluginsTestSupport.h"
#include "TextureLibraryFixture.h"

#include "database/DbObjectId.h"
#include "database/KtLogger.h"
#include "database/KtWideCopy.h"
#include "database/RkImage.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvRxClass.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

// Stands in for the logging module's system logger: keeps the texts it is given.
class TextureLogSpy : public KtLogger {
    HVRX_DECLARE_MEMBERS(TextureLogSpy)

public:
    // The list is static because the logger is created through its class record, so the tests have
    // no object to ask. It outlives each logger and must be cleared between cases.
    static std::vector<std::wstring>& lines() {
        static std::vector<std::wstring> kept;
        return kept;
    }
    // Only the text is kept; the other arguments play no part in the checks.
    void subLog(int, const char*, int, const char*, const wchar_t* text) override { lines().push_back(text); }
};

HVRX_DEFINE_MEMBERS(TextureLogSpy)

void TextureLogSpy::rxInit() {
    // The record is entered under the name CLoggerWrapper and not under the spy's own, with a
    // factory that makes a spy. Creating an object of that class name then gives the spy.
    hvrxRegisterClassRecord(&TextureLogSpy::gpDesc, L"CLoggerWrapper", L"KtLogger", 0, 0, 0,
                            []() -> HvRxObject* { return new TextureLogSpy(); }, nullptr, nullptr);
}

namespace {

// The spy is the system logger for the life of the object.
class TextureLogCapture {
public:
    // Loggers that already exist are released first, so that the next message needs a new one,
    // made through the record registered here.
    TextureLogCapture() {
        KtLogger::releaseLoggers();
        TextureLogSpy::rxInit();
        TextureLogSpy::lines().clear();
    }
    // The spy object goes before its class record, which describes it. The pointer is then
    // cleared, so a later capture can register the class again.
    ~TextureLogCapture() {
        KtLogger::releaseLoggers();
        deleteHvRxClass(TextureLogSpy::gpDesc);
        TextureLogSpy::gpDesc = nullptr;
    }
};

std::wstring wideOf(const fs::path& path) { return platform::utf8ToWide(path.string()); }

// A library over `folder` with the guide "TexLibConfig.ini".
void pointLibraryAt(HvTextureLibrary& library, const fs::path& folder) {
    // The folder goes in through the setter, the guide's name straight into the member buffer,
    // bounded by its length.
    library.SetSystemPath(wideOf(folder).c_str());
    ktCopyBounded(library.m_szConfigFile, HvTextureLibrary::kTextLength, L"TexLibConfig.ini");
}

void expectCorners(const CPrimitiveTexture& texture, int32_t width, int32_t height) {
    // The corners run from the origin along the height, then across: for 40 by 20 they are (0,0),
    // (0,20), (40,20), (40,0). Both quadrilaterals hold the same four.
    const TexturePixelPoint expected[4] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texture.m_Quad1[i], expected[i]) << "corner " << i;
        EXPECT_EQ(texture.m_Quad2[i], expected[i]) << "corner " << i;
    }
}

TEST(TextureLibraryTest, AddedTexturesComeBackFromTheSavedGuideInANewLibrary) {
    TestFolder folder;
    const fs::path libraryFolder = folder / "lib";
    const fs::path elsewhere = folder / "pictures";
    // Only the picture folder is made; the library's own folder is left for the library to create.
    fs::create_directories(elsewhere);
    ASSERT_TRUE(writeTestTextureImage(elsewhere / "stone.png", 40, 20));
    ASSERT_TRUE(writeTestTextureImage(elsewhere / "纹理.png", 3, 5));

    HvTextureLibrary library;
    pointLibraryAt(library, libraryFolder);
    // GetIdCount gives the next id to use, not a number of textures: 1 when empty, 2 after id 1,
    // and 8 after id 7, though only two are held.
    EXPECT_EQ(library.GetIdCount(), 1);
    // Made with plain new and not deleted here, since a texture that Add accepts belongs to the
    // library from then on.
    auto* stone = new CPrimitiveTexture(library.GetIdCount());
    stone->SetImagePath(wideOf(elsewhere / "stone.png").c_str());
    stone->SetName(L"石材");
    stone->SetImageCorners(40, 20);
    ASSERT_TRUE(library.Add(stone));
    EXPECT_EQ(library.GetIdCount(), 2);
    auto* chinese = new CPrimitiveTexture(7);
    chinese->SetImagePath(wideOf(elsewhere / "纹理.png").c_str());
    chinese->SetImageCorners(3, 5);
    // Blanks and quotation marks at both ends are what an ini reader tends to strip, so this name
    // must come back with them.
    chinese->SetName(L" \"引号\" ");
    ASSERT_TRUE(library.Add(chinese));
    EXPECT_EQ(library.GetIdCount(), 8);
    ASSERT_TRUE(library.Save());

    // The images were copied into the folder; the guide names them plainly.
    EXPECT_TRUE(fs::is_regular_file(libraryFolder / "stone.png"));
    EXPECT_TRUE(fs::is_regular_file(libraryFolder / "纹理.png"));

    HvTextureLibrary reread;
    pointLibraryAt(reread, libraryFolder);
    ASSERT_TRUE(reread.InitData());
    EXPECT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.GetIdCount(), 8);
    CPrimitiveTexture* found = reread.Find(DbObjectId(1));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id(), 1);
    // The path now leads into the library's folder, no longer to the picture that was handed in.
    EXPECT_EQ(std::wstring(found->GetImagePath()), wideOf(libraryFolder / "stone.png"));
    EXPECT_EQ(std::wstring(found->GetName()), L"石材");
    expectCorners(*found, 40, 20);
    ASSERT_NE(reread.Find(DbObjectId(7)), nullptr);
    expectCorners(*reread.Find(DbObjectId(7)), 3, 5);
    EXPECT_EQ(std::wstring(reread.Find(7)->GetName()), L" \"引号\" ");
    EXPECT_EQ(std::wstring(reread.Find(7)->GetImagePath()), wideOf(libraryFolder / "纹理.png"));
    // The gap between the ids 1 and 7 stays a gap: textures are not renumbered.
    EXPECT_EQ(reread.Find(DbObjectId(2)), nullptr);
}

// Image file names that begin or end with a blank or a quotation mark (the
// file system allows them) name the same image after the guide is read again;
// a guide that names its images plainly is written as before.
TEST(TextureLibraryTest, ImageNamesWithBlanksOrQuotesAtTheirEndsComeBackFromTheSavedGuide) {
    TestFolder folder;
    const fs::path libraryFolder = folder / "lib";
    const fs::path elsewhere = folder / "pictures";
    fs::create_directories(elsewhere);
    // Blanks, double and single quotation marks and carriage returns at the ends, beside names
    // that need no special care. "\"open.png" has a mark at one end only.
    const std::string names[] = {" lead.png", "trail.png ", "\"quoted\".png", "\"open.png", "\"both\"",
                                 "'single'", "in side.png", "plain.png", "carriage\rreturn.png", "\rlead.png",
                                 "trail.png\r"};
    HvTextureLibrary library;
    pointLibraryAt(library, libraryFolder);
    int32_t id = 1;
    for (const std::string& name : names) {
        ASSERT_TRUE(writeTestTextureImage(elsewhere / name, 2, 3)) << name;
        auto* texture = new CPrimitiveTexture(id++);
        texture->SetImagePath(wideOf(elsewhere / name).c_str());
        ASSERT_TRUE(library.Add(texture)) << name;
    }
    ASSERT_TRUE(library.Save());
    std::string guide;
    ASSERT_TRUE(platform::readFileBytes(libraryFolder / "TexLibConfig.ini", guide));
    // The line feeds on both sides make this the whole line, so a plain name given quotation marks
    // would fail here.
    EXPECT_NE(guide.find("\nFile=plain.png\n"), std::string::npos);
    EXPECT_NE(guide.find("\nFile=in side.png\n"), std::string::npos);

    HvTextureLibrary reread;
    pointLibraryAt(reread, libraryFolder);
    ASSERT_TRUE(reread.InitData());
    // The ids start again at 1 and follow the same list, so each name is looked up under the id it
    // was added with.
    id = 1;
    for (const std::string& name : names) {
        CPrimitiveTexture* found = reread.Find(id++);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(std::wstring(found->GetImagePath()), wideOf(libraryFolder / name)) << name;
    }
}

// The system logger needs the running database library.
class TextureLibraryLogTest : public PluginsTest {};

// The guide cannot hold an image file name with a line feed (its reader ends
// the value there and would take the rest as a line of its own): such an image
// is not added, nothing is copied, and a guide that would hold one is not
// written, the old guide staying as it was.
TEST_F(TextureLibraryLogTest, ImageNamesWithALineFeedAreRefusedAndTheGuideStaysAsItWas) {
    TestFolder folder;
    const fs::path libraryFolder = folder / "lib";
    const fs::path elsewhere = folder / "pictures";
    fs::create_directories(elsewhere);
    writeTestTextureLibrary(libraryFolder, {4});
    const fs::path guide = libraryFolder / "TexLibConfig.ini";
    // Kept byte for byte, to compare with after the refused save.
    const std::string before = readTestFile(guide);
    HvTextureLibrary library;
    pointLibraryAt(library, libraryFolder);
    ASSERT_TRUE(library.InitData());

    // The spy is installed after the sound guide is read; each case clears its lines before Add.
    TextureLogCapture log;
    const std::string names[] = {"line\nfeed.png", "\nlead.png", "trail.png\n", "cr\r\nlf.png"};
    int32_t id = 10;
    for (const std::string& name : names) {
        // Each name is tried outside the library's folder and inside it. An image already inside
        // needs no copying, so the refusal must come from the name itself.
        for (const fs::path& where : {elsewhere, libraryFolder}) {
            const std::string what = where.filename().string() + "/" + name;
            ASSERT_TRUE(writeTestTextureImage(where / name, 2, 3)) << what;
            TextureLogSpy::lines().clear();
            // A refused texture stays with the caller, so the unique pointer frees it; releasing
            // it to the library would be wrong here.
            auto texture = std::make_unique<CPrimitiveTexture>(id++);
            texture->SetImagePath(wideOf(where / name).c_str());
            EXPECT_FALSE(library.Add(texture.get())) << what;
            // The texture keeps the path it came with: a refusal changes nothing in it.
            EXPECT_EQ(std::wstring(texture->GetImagePath()), wideOf(where / name)) << what;
            ASSERT_EQ(TextureLogSpy::lines().size(), 1u) << what;
            EXPECT_NE(TextureLogSpy::lines()[0].find(L"line feed"), std::wstring::npos) << what;
        }
        // Removes the image this test put into the library's folder itself, so that the count of
        // files below would reveal a copy made by Add.
        fs::remove(libraryFolder / name);
    }
    EXPECT_EQ(library.count(), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(libraryFolder), fs::directory_iterator()), 2);  // guide, tex4.png

    // A held texture given such an image afterwards keeps the guide from being written.
    CPrimitiveTexture* held = library.Find(4);
    ASSERT_NE(held, nullptr);
    // Copied into a string of its own, since the next line replaces the path that the texture
    // holds.
    const std::wstring heldImage = held->GetImagePath();
    held->SetImagePath(wideOf(libraryFolder / "line\nfeed.png").c_str());
    TextureLogSpy::lines().clear();
    // One bad name stops the whole save, with one log line, before the old guide is touched.
    EXPECT_FALSE(library.Save());
    EXPECT_EQ(readTestFile(guide), before);
    ASSERT_EQ(TextureLogSpy::lines().size(), 1u);
    EXPECT_NE(TextureLogSpy::lines()[0].find(L"line feed"), std::wstring::npos);
    // With the former path back, the same library can be saved: the refusal leaves no lasting
    // mark.
    held->SetImagePath(heldImage.c_str());
    ASSERT_TRUE(library.Save());

    HvTextureLibrary reread;
    pointLibraryAt(reread, libraryFolder);
    ASSERT_TRUE(reread.InitData());
    EXPECT_EQ(reread.count(), 1);
    ASSERT_NE(reread.Find(4), nullptr);
    EXPECT_EQ(std::wstring(reread.Find(4)->GetImagePath()), heldImage);
}

TEST(TextureLibraryTest, RefusedTexturesStayTheCallers) {
    TestFolder folder;
    const fs::path libraryFolder = folder / "lib";
    writeTestTextureLibrary(libraryFolder, {4});
    ASSERT_TRUE(writeTestTextureImage(folder / "tex4.png", 2, 2));  // same name as the library's image

    HvTextureLibrary library;
    pointLibraryAt(library, libraryFolder);
    ASSERT_TRUE(library.InitData());
    struct Case {
        const char* what;
        int32_t id;
        fs::path image;
    };
    // The three bad ids are one already held, zero and a negative one; the last case has a usable
    // id but an image that does not exist.
    const Case cases[] = {
        {"id taken", 4, {}},
        {"id zero", 0, {}},
        {"negative id", -3, {}},
        {"missing image file", 5, folder / "none.png"},
    };
    for (const Case& c : cases) {
        // Held by a unique pointer because a refusal leaves the texture with the caller, who must
        // free it.
        auto texture = std::make_unique<CPrimitiveTexture>(c.id);
        texture->SetImagePath(wideOf(c.image).c_str());
        EXPECT_FALSE(library.Add(texture.get())) << c.what;
    }
    EXPECT_FALSE(library.Add(nullptr));
    EXPECT_EQ(library.count(), 1);

    // An image whose name is taken in the folder is kept under a name of its own.
    auto* clash = new CPrimitiveTexture(5);
    clash->SetImagePath(wideOf(folder / "tex4.png").c_str());
    ASSERT_TRUE(library.Add(clash));
    // The id is put before the name that is taken: id 5 and "tex4.png" give "5_tex4.png".
    EXPECT_EQ(std::wstring(clash->GetImagePath()), wideOf(libraryFolder / "5_tex4.png"));
    // The library's own image for id 4 is 4 + 1 = 5 pixels wide, the newcomer 2; a width of 5
    // proves that it was not overwritten.
    EXPECT_EQ(QImage(QString::fromStdString((libraryFolder / "tex4.png").string())).width(), 5);
}

TEST_F(TextureLibraryLogTest, AMissingOrDamagedGuideGivesAnEmptyLibraryAndALogLine) {
    // Put before each damaged entry. It would be read on its own, so an empty library shows that
    // one bad entry refuses the whole guide.
    const std::string soundEntry = "[Texture4]\nFile=tex4.png\nName=a\nQuad1=0,0,0,6,5,6,5,0\nQuad2=0,0,0,6,5,6,5,0\n";
    struct Case {
        const char* what;
        const char* guide;  // null: no guide file
    };
    const Case cases[] = {
        {"no guide", nullptr},
        {"section that is no texture", "[Other]\nFile=tex4.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n"},
        {"id that is no number", "[Texture4x]\nFile=tex4.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n"},
        {"image outside the folder", "[Texture5]\nFile=../tex4.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n"},
        {"image in a sub-folder", "[Texture5]\nFile=a\\tex4.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n"},
        {"seven numbers", "[Texture5]\nFile=tex4.png\nQuad1=0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n"},
        {"letters in a quad", "[Texture5]\nFile=tex4.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,x,0,0,0,0,0\n"},
        {"no quads", "[Texture5]\nFile=tex4.png\n"},
    };
    TextureLogCapture log;
    for (const Case& c : cases) {
        TextureLogSpy::lines().clear();
        // A new folder and a new library for each case, so nothing read in one can hide the
        // failure of the next.
        TestFolder folder;
        writeTestTextureLibrary(folder.path(), {4});
        if (c.guide) writeTestFile(folder / "TexLibConfig.ini", soundEntry + c.guide);
        else fs::remove(folder / "TexLibConfig.ini");
        HvTextureLibrary library;
        pointLibraryAt(library, folder.path());
        EXPECT_FALSE(library.InitData()) << c.what;
        EXPECT_EQ(library.count(), 0) << c.what;
        EXPECT_EQ(library.Find(4), nullptr) << c.what;
        // One line per refused guide, however many entries it holds.
        ASSERT_EQ(TextureLogSpy::lines().size(), 1u) << c.what;
        // The text tells the two causes apart: a guide that cannot be read and one that holds a
        // damaged entry.
        EXPECT_NE(TextureLogSpy::lines()[0].find(c.guide ? L"damaged entry" : L"no readable guide file"), std::wstring::npos)
            << c.what;
    }
}

TEST(TextureLibraryTest, AGuideNameThatLeavesTheFolderIsRefused) {
    TestFolder folder;
    writeTestTextureLibrary(folder / "lib", {4});
    // A guide lies ready outside the library's folder, so the refusal cannot come from a file that
    // is missing.
    writeTestFile(folder / "TexLibConfig.ini", "[Texture9]\nFile=x.png\nQuad1=0,0,0,0,0,0,0,0\nQuad2=0,0,0,0,0,0,0,0\n");
    HvTextureLibrary library;
    library.SetSystemPath(wideOf(folder / "lib").c_str());
    ktCopyBounded(library.m_szConfigFile, HvTextureLibrary::kTextLength, L"../TexLibConfig.ini");
    EXPECT_FALSE(library.InitData());
    EXPECT_EQ(library.count(), 0);
    // Saving under the same name is refused too; the entry Texture9 still standing in the outer
    // guide proves that nothing was written there.
    EXPECT_FALSE(library.Save());
    EXPECT_NE(readTestFile(folder / "TexLibConfig.ini").find("Texture9"), std::string::npos);
}

TEST(TextureLibraryTest, TexturesGiveTheirImageAndNewCompleteImages) {
    TestFolder folder;
    writeTestTextureLibrary(folder.path(), {4, 5});
    // The guide still names this image; only the file is gone.
    fs::remove(folder / "tex5.png");
    HvTextureLibrary library;
    // Separators of the system's form are taken too.
    std::wstring withBackslashes = wideOf(folder.path());
    library.SetSystemPath((withBackslashes + L"\\").c_str());
    ktCopyBounded(library.m_szConfigFile, HvTextureLibrary::kTextLength, L"TexLibConfig.ini");
    ASSERT_TRUE(library.InitData());

    CPrimitiveTexture* texture = library.Find(4);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::wstring(texture->GetName()), L"texture 4");
    RkImage* own = texture->LoadTextureImage();
    ASSERT_NE(own, nullptr);
    // The texture keeps its image: the second call returns the same object, and the caller does
    // not delete it.
    EXPECT_EQ(texture->LoadTextureImage(), own);
    // This image is a new one at the caller's charge, hence the unique pointer, and it differs
    // from the texture's own.
    std::unique_ptr<RkImage> complete(texture->GetCompleteImage());
    ASSERT_NE(complete, nullptr);
    EXPECT_NE(complete.get(), own);
    // The image carries the plain file name, without the library's folder.
    EXPECT_EQ(std::wstring(complete->FileName()), L"tex4.png");

    // A texture whose image file is gone stays, without an image.
    CPrimitiveTexture* missing = library.Find(5);
    ASSERT_NE(missing, nullptr);
    // A missing image does not refuse the guide; it shows only here, as a null from both calls.
    EXPECT_EQ(missing->LoadTextureImage(), nullptr);
    EXPECT_EQ(missing->GetCompleteImage(), nullptr);
}

}  // namespace

// Seeded damaged copies of a guide (values made other numbers, texts or
// marks, bits flipped, sections and lines put in, bytes taken out, the file
// cut short): a guide is refused whole, the library empty, or read into
// textures that the library writes back as a guide that reads the same. The
// damaged guide is never written over by the read.
TEST_F(TextureLibraryLogTest, DamagedGuidesAreRefusedWholeOrReadIntoALibraryThatSavesTheSame) {
    TestFolder folder;
    writeTestTextureLibrary(folder.path(), {4, 5, 13});
    const fs::path guide = folder / "TexLibConfig.ini";
    std::string sound;
    ASSERT_TRUE(platform::readFileBytes(guide, sound));
    // An unusual but sound entry: lines ending in carriage return and line feed, no image file, a
    // quoted name with blanks, blanks around the numbers and negative corners.
    sound += "[Texture27]\r\nFile=\r\nName=\" \xE7\xBA\xB9 \"\r\nQuad1= 1 , 2,3,4,5,6,7,8\r\nQuad2=-1,-2,-3,-4,0,0,0,0\r\n";
    {
        // The undamaged guide must be read first, three textures from the fixture and the one
        // added; otherwise the refusals below would prove nothing.
        writeTestFile(guide, sound);
        HvTextureLibrary library;
        pointLibraryAt(library, folder.path());
        ASSERT_TRUE(library.InitData());
        ASSERT_EQ(library.count(), 4);
    }
    // 2147483647 is the largest 32-bit signed number and 2147483648 the first beyond it. Others
    // are paths that leave the folder, names of sections already there, and marks that mean
    // something in the guide.
    constexpr const char* kValues[] = {"",  "0", "-1", "2147483647", "2147483648", "Texture4", "../x.png", "a/b.png",
                                       "\"q\"", " ", "1,2", "[Texture5]", "=", ";", "1e3"};
    constexpr const char* kMarkup[] = {"\n", "\r\n", "[", "]", "=", ",", "\"", ";", "[Texture4]\n", "[Texture99]\n",
                                       "File=..\\x.png\n", "Quad1=0,0,0,0,0,0,0,0\n", "\xEF\xBB\xBF", "\xFF"};
    // Keeps the messages of the refused guides within the spy; this test does not read them.
    TextureLogCapture log;
    // The seed goes into each failure message. One generator serves all the rounds, so a failing
    // round is repeated by running from the first with the same seed.
    const uint32_t seed = fuzzSeed(3203);
    std::mt19937 random(seed);
    const int rounds = fuzzRounds(150);
    for (int round = 0; round < rounds; ++round) {
        const std::string what = "round " + std::to_string(round) + ", seed " + std::to_string(seed);
        const std::string bytes = damagedMarkup(sound, kValues, kMarkup, "=,[", ",\r\n]", 8, random);
        writeTestFile(guide, bytes);
        HvTextureLibrary library;
        pointLibraryAt(library, folder.path());
        const bool read = library.InitData();
        std::string after;
        ASSERT_TRUE(platform::readFileBytes(guide, after)) << what;
        // The bytes are compared before any save, so a change could only come from the read.
        EXPECT_EQ(after, bytes) << what;
        // Refusal is a proper outcome for a damaged guide, provided that no texture stays behind;
        // the saving checks do not apply then.
        if (!read) {
            EXPECT_EQ(library.count(), 0) << what;
            continue;
        }
        // Every texture lies in the folder, under an id the guide names.
        EXPECT_EQ(static_cast<size_t>(library.count()), platform::iniGetSectionNames(guide).size()) << what;
        ASSERT_TRUE(library.Save()) << what;
        std::string saved;
        // The first save may write a damaged guide in a tidier form, so its text is compared not
        // with the damaged bytes but with the text of a second save.
        ASSERT_TRUE(platform::readFileBytes(guide, saved)) << what;
        HvTextureLibrary again;
        pointLibraryAt(again, folder.path());
        ASSERT_TRUE(again.InitData()) << what << "\n" << saved;
        EXPECT_EQ(again.count(), library.count()) << what;
        ASSERT_TRUE(again.Save()) << what;
        std::string savedAgain;
        ASSERT_TRUE(platform::readFileBytes(guide, savedAgain)) << what;
        // Reading what was saved and saving it again must give the same bytes, which shows that
        // nothing is lost or altered on the way.
        EXPECT_EQ(savedAgain, saved) << what;
        for (const std::string& section : platform::iniGetSectionNames(guide)) {
            const std::string file = platform::iniGetString(section, "File", "", guide);
            // Neither kind of separator may stand in a saved name, so no image can lie outside the
            // folder or in a sub-folder.
            EXPECT_EQ(file.find_first_of("/\\"), std::string::npos) << what;
        }
    }
}
