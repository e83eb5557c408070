/*
 * Drives the material manager dialog the way a user would and then checks both what its list shows
 * and what it leaves on disk. A test lays out material files and pictures in a scratch folder,
 * queues the answers the dialog will ask for (file names, menu picks), and passes a function of
 * clicks to run(), which carries it out while the dialog is modal. An answer has to be queued
 * before the click that consumes it. Imports copy pictures at once, whereas the material file and
 * the pictures of deleted materials change only on OK, so many tests compare files after the
 * dialog has closed.
 */
#include "viewer/libraries/CrkMaterialManagerDlg.h"

#include "viewer/libraries/CRkEditSearchCtrl.h"
#include "viewer/libraries/LibraryJsonFile.h"
#include "viewer/libraries/MaterialLists.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FileModeChecks.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/WindowMessage.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>

using namespace platform;
using namespace platform::ui;

namespace {

// Adds to the library fixture the steps these tests share. Assertions inside a function given to
// run() return from that function only, so run() still goes on to hand back the dialog's result.
class CrkMaterialManagerDlgTest : public LibraryTest {
protected:
    // Made up front so that tests can write shared pictures straight away; the "2.0" folder of the
    // material file is left to the tests that need it.
    CrkMaterialManagerDlgTest() { std::filesystem::create_directories(matsPictures()); }

    static std::wstring wide(const std::filesystem::path& path) { return utf8ToWide(path.string()); }
    // Only composes the path. Tests that start without a material file create its folder
    // themselves, and writeMaterials creates it for the others.
    std::filesystem::path physicalFile() const { return materialsFolder() / "2.0" / "RkPhysicalMaterial.json"; }

    // Runs the dialog, doing `steps` while it shows; answers its result.
    int run(const std::function<void(CrkMaterialManagerDlg&)>& steps,
            std::unique_ptr<CrkMaterialManagerDlg>* keep = nullptr) {
        // On the heap, so that ownership can pass to the caller after the modal loop has ended.
        auto dialog = std::make_unique<CrkMaterialManagerDlg>();
        // Must be queued before doModal, which does not return until the dialog is closed.
        // Capturing `steps` by reference holds because the action runs within this call. The cast
        // is unchecked: the dialog shown has to be the one made above.
        dialogs->queueAction([&steps](QDialog& shown) { steps(static_cast<CrkMaterialManagerDlg&>(shown)); });
        const int result = dialog->doModal();
        // Without `keep` the dialog is destroyed when run() returns.
        if (keep) *keep = std::move(dialog);
        return result;
    }

    // Reads the rows in list order. A row that was merely hidden would still be counted, so the
    // filter tests expect filtered materials to be taken out of the list.
    static std::vector<std::wstring> labels(const CrkMaterialManagerDlg& dialog) {
        std::vector<std::wstring> names;
        for (int i = 0; i < dialog.list()->count(); ++i) names.push_back(dialog.list()->item(i)->text().toStdWString());
        return names;
    }

    // Clicks the item labelled `name` as a user would.
    static void click(CrkMaterialManagerDlg& dialog, const std::wstring& name) {
        // The first row with the label wins, so tests give their materials distinct names. The row
        // is made current before the handler is called, because later steps may read currentRow().
        for (int i = 0; i < dialog.list()->count(); ++i) {
            if (dialog.list()->item(i)->text().toStdWString() != name) continue;
            dialog.list()->setCurrentRow(i);
            dialog.OnListClick(i);
            return;
        }
        // Records a failure without stopping the test; the earlier selection then stays as it was.
        ADD_FAILURE() << "no item";
    }

    // A physical material file of materials (identifier, name, picture), in GBK.
    void writeMaterials(const std::vector<std::array<std::wstring, 3>>& materials) {
        // Member names and values are both written in GBK, and the identifier serves as key and as
        // "ID" member. Values go in unescaped, so a quote or backslash in one would change the
        // JSON.
        std::filesystem::create_directories(physicalFile().parent_path());
        std::string text = "{\n";
        for (size_t i = 0; i < materials.size(); ++i) {
            const auto& [id, name, picture] = materials[i];
            text += "\"" + gbk(id) + "\" : { \"ID\" : \"" + gbk(id) + "\", \"" + gbk(L"名称") + "\" : \"" + gbk(name) +
                    "\", \"" + gbk(L"贴图") + "\" : \"" + gbk(picture) + "\" }";
            // JSON takes no comma after the last member: with three materials, those at 0 and 1
            // get one and the one at 2 does not.
            text += i + 1 < materials.size() ? ",\n" : "\n";
        }
        writeTestFile(physicalFile(), text + "}\n");
    }

    // The colour in the middle of an item's thumbnail.
    static QColor thumbnailColour(const CrkMaterialManagerDlg& dialog, int row) {
        // The middle pixel lies well inside the picture. Pictures saved as JPEG lose some colour
        // accuracy, so callers compare a channel with a threshold such as 200 instead of an exact
        // colour.
        const QImage image = dialog.list()->item(row)->icon().pixmap(kMaterialThumbnailSize).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

}  // namespace

TEST_F(CrkMaterialManagerDlgTest, ImportedPicturesBecomeMaterialsNamedByTitleAndAreCopiedIntoMats) {
    // The folder exists but holds no material file, so the dialog starts with an empty list and OK
    // has to create the file.
    std::filesystem::create_directories(materialsFolder() / "2.0");
    std::filesystem::create_directories(folder / "in");
    writePicture(below(folder / "in", L"红砖.jpg"), Qt::red);
    writePicture(below(folder / "in", L"木板.jpg"), Qt::blue);
    // A multiple choice comes back as one string with the paths separated by a null character. It
    // is added as a single character because a literal L"\0" would count as empty and join the
    // paths.
    prompts->queueFileName(wide(below(folder / "in", L"红砖.jpg")) + L'\0' + wide(below(folder / "in", L"木板.jpg")));
    ASSERT_EQ(run([](CrkMaterialManagerDlg& dialog) {
                  ASSERT_TRUE(clickItem(dialog, CrkMaterialManagerDlg::kImportButtonId));
                  std::vector<std::wstring> names = labels(dialog);
                  // The order in which imports are listed is not under test. Sorted by code point,
                  // 木 (U+6728) comes before 红 (U+7EA2).
                  std::sort(names.begin(), names.end());
                  EXPECT_EQ(names, (std::vector<std::wstring>{L"木板", L"红砖"}));
                  // OK is refused while no material is chosen, so one is clicked first.
                  click(dialog, L"红砖");
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    // Both pictures came from one file dialog, not one dialog for each.
    ASSERT_EQ(prompts->fileDialogs().size(), 1u);
    EXPECT_TRUE(prompts->fileDialogs()[0].multiSelect);
    EXPECT_EQ(prompts->fileDialogs()[0].filter, L"图片 (*.jpg)|*.jpg|所有文件(*.*)|*.*||");
    EXPECT_TRUE(std::filesystem::exists(below(matsPictures(), L"红砖.jpg")));
    EXPECT_TRUE(std::filesystem::exists(below(matsPictures(), L"木板.jpg")));

    const LibraryJsonFile written(wide(physicalFile()));
    ASSERT_EQ(written.state(), LibraryJsonFile::State::Loaded);
    ASSERT_EQ(written.root().size(), 2u);
    // The identifiers are made during the import and not known here, so only their agreement is
    // checked: the key equals the "ID" member, and a material named 红砖 has the picture 红砖.jpg.
    for (const std::string& key : written.root().getMemberNames()) {
        const Json::Value& material = written.root()[key];
        EXPECT_EQ(LibraryString(material, kLibraryIdMember), key);
        const std::wstring name = LibraryText(material, LibraryNameMember());
        EXPECT_EQ(LibraryText(material, LibraryPictureMember()), name + L".jpg");
    }
}

// A picture whose copy into the shared folder cannot be written whole (the
// disk fills before its last bytes) leaves the shared picture of that name
// as it was, as does a shared picture the user made read-only; the material
// is still made.
TEST_F(CrkMaterialManagerDlgTest, APictureThatCannotBeCopiedWholeOrIsReadOnlyKeepsTheSharedPictureOfItsName) {
    std::filesystem::create_directories(materialsFolder() / "2.0");
    std::filesystem::create_directories(folder / "in");
    writePicture(below(folder / "in", L"红砖.jpg"), Qt::red);
    // The source must be larger than the limit of 256 bytes set below, or the copy would succeed
    // and the test would show nothing.
    ASSERT_GT(readTestFile(below(folder / "in", L"红砖.jpg")).size(), 256u);
    writeTestFile(below(matsPictures(), L"红砖.jpg"), "an older picture");
    prompts->queueFileName(wide(below(folder / "in", L"红砖.jpg")));
    ASSERT_EQ(run([](CrkMaterialManagerDlg& dialog) {
                  rlimit original{};
                  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
                  // Writing past the file size limit raises SIGXFSZ, which by default ends the
                  // process. With the signal ignored, the write fails with an error that the
                  // import can handle.
                  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
                  rlimit small = original;
                  // Only the soft limit is lowered. The hard limit stays, so the process may raise
                  // the soft one again without privileges.
                  small.rlim_cur = 256;
                  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                  // The result is kept and asserted later, since an assertion failing here would
                  // return with the limit still in force for the whole test process.
                  const bool clicked = clickItem(dialog, CrkMaterialManagerDlg::kImportButtonId);
                  setrlimit(RLIMIT_FSIZE, &original);
                  std::signal(SIGXFSZ, previous);
                  ASSERT_TRUE(clicked);
                  EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"红砖"});
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(readTestFile(below(matsPictures(), L"红砖.jpg")), "an older picture");
    for (const auto& entry : std::filesystem::directory_iterator(matsPictures()))
        EXPECT_EQ(entry.path().filename(), below(matsPictures(), L"红砖.jpg").filename()) << "no temporary file is left";

    // A shared picture of that name that the user made read-only is kept.
    const std::filesystem::perms readOnly =
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    // The size limit is gone by now, so only the mode can stop this copy. On POSIX, renaming a
    // file over another needs write permission on the folder, not on the file replaced, so the
    // read-only mode protects nothing unless the import looks at it.
    std::filesystem::permissions(below(matsPictures(), L"红砖.jpg"), readOnly);
    prompts->queueFileName(wide(below(folder / "in", L"红砖.jpg")));
    ASSERT_EQ(run([](CrkMaterialManagerDlg& dialog) {
                  ASSERT_TRUE(clickItem(dialog, CrkMaterialManagerDlg::kImportButtonId));
                  // One entry and not two: the first run was cancelled, so its material was never
                  // saved.
                  EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"红砖"});
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(readTestFile(below(matsPictures(), L"红砖.jpg")), "an older picture");
    // The mask leaves out the set-id and sticky bits and compares the nine permission bits alone.
    EXPECT_EQ(std::filesystem::status(below(matsPictures(), L"红砖.jpg")).permissions() & std::filesystem::perms::all,
              readOnly);
    for (const auto& entry : std::filesystem::directory_iterator(matsPictures()))
        EXPECT_EQ(entry.path().filename(), below(matsPictures(), L"红砖.jpg").filename()) << "no temporary file is left";
}

// A picture imported over a shared picture of its name that a group of
// users shares to write keeps that picture's mode and group.
TEST_F(CrkMaterialManagerDlgTest, AnImportedPictureKeepsTheModeAndGroupOfTheSharedPictureItReplaces) {
    std::filesystem::create_directories(materialsFolder() / "2.0");
    std::filesystem::create_directories(folder / "in");
    writePicture(below(folder / "in", L"红砖.jpg"), Qt::red);
    const std::filesystem::path shared = below(matsPictures(), L"红砖.jpg");
    writeTestFile(shared, "an older picture");
    // Empty when there is no second group the test may give the file to; the mode is then still
    // checked, and the group is not.
    const std::optional<gid_t> group = otherGivableGroup();
    // A new file commonly gets 0644 under a umask of 022, so 0664 tells a kept mode from a default
    // one.
    ASSERT_TRUE(setFileModeAndGroup(shared, 0664, group));
    prompts->queueFileName(wide(below(folder / "in", L"红砖.jpg")));
    ASSERT_EQ(run([](CrkMaterialManagerDlg& dialog) {
                  ASSERT_TRUE(clickItem(dialog, CrkMaterialManagerDlg::kImportButtonId));
                  EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"红砖"});
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    // The new picture is in place although the run was cancelled: Cancel does not take back a copy
    // already made.
    EXPECT_EQ(readTestFile(shared), readTestFile(below(folder / "in", L"红砖.jpg")));
    EXPECT_EQ(fileModeOf(shared), 0664u);
    if (group) {
        EXPECT_EQ(fileGroupOf(shared), *group);
    }
}

TEST_F(CrkMaterialManagerDlgTest, TheSearchBoxFiltersByNameAndAnyChangeShowsTheWholeList) {
    writeMaterials({{L"A", L"红砖", L"red.jpg"}, {L"B", L"木材", L"green.jpg"}, {L"C", L"青砖", L"blue.jpg"}});
    writePicture(matsPictures() / "red.jpg", Qt::red);
    writePicture(matsPictures() / "green.jpg", Qt::green);
    writePicture(matsPictures() / "blue.jpg", Qt::blue);
    run([](CrkMaterialManagerDlg& dialog) {
        EXPECT_EQ(labels(dialog), (std::vector<std::wstring>{L"红砖", L"木材", L"青砖"}));
        typeIntoItem(dialog, CrkMaterialManagerDlg::kSearchId, L"砖");
        // 木材 sits between the two matches, so the filtered rows no longer have the numbers of
        // their materials.
        ASSERT_EQ(labels(dialog), (std::vector<std::wstring>{L"红砖", L"青砖"}));
        // Each keeps its own picture.
        EXPECT_GT(thumbnailColour(dialog, 0).red(), 200);
        // Row 1 now shows the third material. A thumbnail looked up by row number would be that of
        // green.jpg and have hardly any blue.
        EXPECT_GT(thumbnailColour(dialog, 1).blue(), 200);
        // The browse button's message filters too.
        const std::wstring text = L"木";
        // The message carries a bare pointer to the text, so `text` has to outlive the call. The
        // list is checked right after it, which requires the message to be handled before the call
        // returns.
        sendWindowMessage(&dialog, kSearchTextMessage, 0, reinterpret_cast<intptr_t>(text.c_str()));
        EXPECT_EQ(labels(dialog), std::vector<std::wstring>{L"木材"});

        // A rename shows every material although the box still holds text.
        click(dialog, L"木材");
        // Looked up after the click, since the grid shows the properties of the chosen material.
        PropertyGridProperty* name = dialog.grid()->findItemByName(QStringLiteral("名称"));
        ASSERT_NE(name, nullptr);
        name->setValue(QStringLiteral("木板"));
        // The change handler is called directly, so the test does not depend on setValue raising a
        // notice.
        dialog.OnPropertyChanged(*name);
        // 木板 does not contain 砖 and the other two do not contain 木, so three rows mean that
        // neither the typed text nor the message's text still filters.
        EXPECT_EQ(labels(dialog), (std::vector<std::wstring>{L"红砖", L"木板", L"青砖"}));
        EXPECT_EQ(dialog.searchBox()->text(), QStringLiteral("砖"));
        clickItem(dialog, IDCANCEL);
    });
}

TEST_F(CrkMaterialManagerDlgTest, OkNeedsAChoiceAndCancelWritesNothing) {
    writeMaterials({{L"A", L"红砖", L"red.jpg"}});
    writePicture(matsPictures() / "red.jpg", Qt::red);
    const std::string before = readTestFile(physicalFile());
    // Keeps the dialog alive until the test ends, so the checks after run() see the effect of
    // Cancel alone and not of its destruction.
    std::unique_ptr<CrkMaterialManagerDlg> kept;
    EXPECT_EQ(run(
                  [this](CrkMaterialManagerDlg& dialog) {
                      // Nothing is selected yet, so OK has to warn and leave the dialog open.
                      clickItem(dialog, IDOK);
                      EXPECT_TRUE(dialog.isVisible());
                      ASSERT_EQ(prompts->messageBoxes().size(), 1u);
                      EXPECT_EQ(prompts->messageBoxes()[0].text, L"请选择一个有效的材质项");
                      EXPECT_EQ(prompts->messageBoxes()[0].caption, L"无效的材质");
                      click(dialog, L"红砖");
                      // The menu is answered from inside OnListRightClick, so the pick has to be
                      // waiting before that call.
                      menus->queuePick(CrkMaterialManagerDlg::kDeleteCommand);
                      dialog.OnListRightClick(0);
                      // The material leaves the list at once, while the file comparison after the
                      // run shows that the deletion was not saved.
                      EXPECT_TRUE(labels(dialog).empty());
                      clickItem(dialog, IDCANCEL);
                  },
                  &kept),
              IDCANCEL);
    EXPECT_EQ(readTestFile(physicalFile()), before);
    EXPECT_TRUE(std::filesystem::exists(matsPictures() / "red.jpg"));
    // The one box is the warning from the refused OK.
    EXPECT_EQ(prompts->messageBoxes().size(), 1u) << "Cancel asks nothing";
}

TEST_F(CrkMaterialManagerDlgTest, PicturesOfDeletedMaterialsGoOnlyOnOkAndOnlyWhenNoLibraryNamesThem) {
    // Covers three fates: only.jpg is named by the deleted A alone, shared.jpg is still named by C
    // after B goes, and library.jpg loses D but is named by the other library's file written next.
    writeMaterials({{L"A", L"甲", L"only.jpg"},
                    {L"B", L"乙", L"shared.jpg"},
                    {L"C", L"丙", L"shared.jpg"},
                    {L"D", L"丁", L"library.jpg"}});
    writeTestFile(materialFile(), "{ \"X\" : { \"ID\" : \"X\", \"" + gbk(L"贴图") + "\" : \"library.jpg\" } }\n");
    for (const char* name : {"only.jpg", "shared.jpg", "library.jpg"}) writePicture(matsPictures() / name, Qt::gray);
    // Same name as the picture to be removed, but in the program's folder, to show that removal
    // does not reach there.
    writePicture(mapPictures() / "only.jpg", Qt::gray);
    ASSERT_EQ(run([this](CrkMaterialManagerDlg& dialog) {
                  for (const wchar_t* name : {L"甲", L"乙", L"丁"}) {
                      click(dialog, name);
                      menus->queuePick(CrkMaterialManagerDlg::kDeleteCommand);
                      // Rows move up after each deletion, so the row comes from the click just
                      // made: 甲 is at 0, then 乙 is at 0, then 丁 is at 1 behind 丙.
                      dialog.OnListRightClick(dialog.list()->currentRow());
                  }
                  EXPECT_TRUE(std::filesystem::exists(matsPictures() / "only.jpg")) << "not before OK";
                  // OK needs a choice, and 丙 is the only material left.
                  click(dialog, L"丙");
                  clickItem(dialog, IDOK);
              }),
              IDOK);
    EXPECT_FALSE(std::filesystem::exists(matsPictures() / "only.jpg"));
    EXPECT_TRUE(std::filesystem::exists(mapPictures() / "only.jpg")) << "the program's pictures stay";
    EXPECT_TRUE(std::filesystem::exists(matsPictures() / "shared.jpg"));
    EXPECT_TRUE(std::filesystem::exists(matsPictures() / "library.jpg"));
    const LibraryJsonFile written(wide(physicalFile()));
    // D is gone from the file too, although its picture was kept.
    EXPECT_EQ(written.root().getMemberNames(), std::vector<std::string>{"C"});
}

TEST_F(CrkMaterialManagerDlgTest, AFileThatDoesNotParseIsNeverWrittenOver) {
    std::filesystem::create_directories(physicalFile().parent_path());
    writeTestFile(physicalFile(), "{ broken");
    std::filesystem::create_directories(folder / "in");
    writePicture(folder / "in" / "a.jpg", Qt::red);
    prompts->queueFileName(wide(folder / "in" / "a.jpg"));
    EXPECT_EQ(run([this](CrkMaterialManagerDlg& dialog) {
                  clickItem(dialog, CrkMaterialManagerDlg::kImportButtonId);
                  // The import still lists its material, named after the file without its
                  // extension, although the material file could not be read.
                  click(dialog, L"a");
                  clickItem(dialog, IDOK);
                  // OK is refused and the dialog stays open, so only Cancel can end this run.
                  EXPECT_TRUE(dialog.isVisible());
                  ASSERT_EQ(prompts->messageBoxes().size(), 1u);
                  clickItem(dialog, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(readTestFile(physicalFile()), "{ broken");
}

TEST_F(CrkMaterialManagerDlgTest, PictureNamesThatAreNoBareFileNamesAreMissingPictures) {
    writeMaterials({{L"A", L"外部", L"../outside.jpg"}, {L"B", L"程序", L"program.jpg"}});
    // A real red picture, so a thumbnail that did follow the path would not come out white.
    writePicture(folder / "materials" / "Textures" / "outside.jpg", Qt::red);
    writePicture(mapPictures() / "program.jpg", Qt::green);
    std::vector<std::wstring> previewed;
    run([&previewed](CrkMaterialManagerDlg& dialog) {
        // Set before the first click, so that the two clicks give one entry each.
        dialog.SetPictureHandler([&previewed](const std::wstring& path) { previewed.push_back(path); });
        // Blank thumbnails for both: neither picture is in the shared folder.
        EXPECT_EQ(thumbnailColour(dialog, 0), QColor(Qt::white));
        click(dialog, L"外部");
        // The preview takes a picture from the program's folder when the shared one has none.
        click(dialog, L"程序");
        clickItem(dialog, IDCANCEL);
    });
    ASSERT_EQ(previewed.size(), 2u);
    // A name with a folder part is previewed as an empty path, and the handler is still called.
    EXPECT_EQ(previewed[0], L"");
    EXPECT_EQ(previewed[1], wide(mapPictures() / "program.jpg"));
    // Checked first because the next line reads element 0; how many messages appear is left open.
    ASSERT_FALSE(prompts->messageBoxes().empty());
    EXPECT_EQ(prompts->messageBoxes()[0].text, L"文件中贴图不符合要求");
}
