/*
 * Runs the texture library dialogs through the SetTexLibraryPath command with no user present.
 * Each test first queues one action or answer per expected dialog, then runs the command, and the
 * responder plays the queue as the dialogs open. File names for the file dialogs come from a
 * second queue in mPrompts. Because both queues are used in order, they have to be filled in the
 * order in which the clicks will open the dialogs. Checks inside an action see the open dialog,
 * while checks after the command see the library and the record of dialogs shown.
 */
#include "SkinpanelTestSupport.h"

#include "TextureLibraryFixture.h"

#include "modules/plugins/CRkPhotoCtr.h"
#include "modules/plugins/SkinpanelDialogs.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using platform::ui::Dialog;

class SkinpanelDialogTest : public SkinpanelTest {
protected:
    void SetUp() override {
        // Qt needs an application object before any widget is created, so this comes ahead of the
        // fixture and the module that makes the dialogs.
        ASSERT_TRUE(platform::ui::ensureApplication());
        SkinpanelTest::SetUp();
        ASSERT_TRUE(loadSkinpanel());
    }

    // Queues an action for the next dialog, which must be the one named.
    void onDialog(const char* className, std::function<void(Dialog&)> action) {
        // The action is copied into the closure because it runs later, when the dialog appears.
        // ASSERT_EQ returns from this lambda on a wrong name, so the cast and the action are
        // reached only for the expected dialog. The class name is kept as a bare pointer, which
        // suits the string literals passed here.
        mResponder->queueAction([className, action](QDialog& shown) {
            ASSERT_EQ(shown.objectName().toStdString(), className);
            action(static_cast<Dialog&>(shown));
        });
    }
    static std::wstring textOf(Dialog& dialog, int id) { return dialog.itemText(id).toStdWString(); }

    // Must be declared before mScoped, which is built from it. Members are destroyed in reverse,
    // so the scope also ends before this pointer is released.
    std::shared_ptr<platform::ui::ModalResponder> mResponder = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder mScoped{mResponder};
};

TEST_F(SkinpanelDialogTest, TheMainDialogShowsTheLibraryAndChoosesAnotherFolder) {
    const std::wstring folder = wideOf(textureFolder());
    const std::wstring chosen = wideOf(mRoot / "tex");
    // Capturing by reference works because the action runs during hvedCommand below, while the
    // test's locals are still alive.
    onDialog("CInteractionalUI", [&](Dialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdWString(), L"系统纹理库");
        EXPECT_EQ(textOf(dialog, 1005), folder);
        EXPECT_EQ(textOf(dialog, 1010), L"TexLibConfig.ini");

        mPrompts->queueFileName(chosen);
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1004));
        // A folder without a closing separator gets one: ".../tex" becomes ".../tex/". The library
        // takes the new path right away, while the dialog is still open.
        EXPECT_EQ(textOf(dialog, 1005), chosen + L"/");
        EXPECT_EQ(std::wstring(library()->m_szSystemPath), chosen + L"/");

        // A folder already ending in a separator keeps its one; a cancel keeps the folder.
        mPrompts->queueFileName(chosen + L"\\");
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1004));
        EXPECT_EQ(textOf(dialog, 1005), chosen + L"\\");
        // An empty optional plays a user who cancels the folder dialog.
        mPrompts->queueFileName(std::nullopt);
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1004));
        EXPECT_EQ(textOf(dialog, 1005), chosen + L"\\");
        EXPECT_EQ(std::wstring(library()->m_szSystemPath), chosen + L"\\");
        dialog.endDialog(platform::IDCANCEL);
    });
    ASSERT_EQ(hvedCommand(L"SetTexLibraryPath"), kHvedCommandRan);
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_EQ(mResponder->shown()[0].templateId, 103);

    const std::vector<platform::FileDialogRequest> asked = mPrompts->fileDialogs();
    // The cancelled request is recorded too, hence three. Each request starts from the folder
    // current at that moment, so the second carries the separator added after the first choice.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[0].pickFolder);
    EXPECT_EQ(asked[0].title, L"选择纹理库位置：");
    EXPECT_EQ(asked[0].folder, folder);
    EXPECT_EQ(asked[1].folder, chosen + L"/");
}

TEST_F(SkinpanelDialogTest, TheAddDialogMakesATextureFromAnImageFile) {
    const fs::path picture = mRoot / "wall.png";
    ASSERT_TRUE(writeTestTextureImage(picture, 40, 20));
    // Read before the dialog opens, because the add dialog gives its new texture the next id in
    // line.
    const int32_t nextId = library()->GetIdCount();
    onDialog("CInteractionalUI", [](Dialog& dialog) { ASSERT_TRUE(platform::ui::clickItem(dialog, 1006)); });
    onDialog("CTextureAddUI", [&](Dialog& dialog) {
        auto& add = static_cast<CTextureAddUI&>(dialog);
        EXPECT_EQ(textOf(dialog, 1015), L"0");
        ASSERT_NE(add.newTexture(), nullptr);
        EXPECT_EQ(add.newTexture()->id(), nextId);

        mPrompts->queueFileName(wideOf(picture));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1010));
        // The field goes from 0 to one past the new texture's id once an image is chosen. With the
        // next id at 28 it reads 29.
        EXPECT_EQ(textOf(dialog, 1015), std::to_wstring(nextId + 1));
        // The corners of the whole 40 by 20 image, starting at the origin and running along the
        // height first. Both quads start out covering the full image.
        const TexturePixelPoint corners[4] = {{0, 0}, {0, 20}, {40, 20}, {40, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(add.newTexture()->m_Quad1[i], corners[i]);
            EXPECT_EQ(add.newTexture()->m_Quad2[i], corners[i]);
        }
        EXPECT_EQ(std::wstring(add.newTexture()->GetImagePath()), wideOf(picture));
        for (int i = 0; i < 2; ++i) ASSERT_NE(add.preview(i)->image(), nullptr);

        // Rectangle selection starts in the first preview, without markers.
        add.preview(0)->markers().push_back({1, 1});
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1030));
        EXPECT_TRUE(add.preview(0)->isSelecting());
        EXPECT_TRUE(add.preview(0)->markers().empty());

        dialog.setItemText(1036, QStringLiteral("墙面"));
        ASSERT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        EXPECT_TRUE(add.isAdded());
    });
    ASSERT_EQ(hvedCommand(L"SetTexLibraryPath"), kHvedCommandRan);

    CPrimitiveTexture* added = library()->Find(nextId);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::wstring(added->GetName()), L"墙面");
    // The path differs from the one checked in the dialog: adding switches the texture from the
    // picked file in mRoot to a file of the same name in the library folder.
    EXPECT_EQ(std::wstring(added->GetImagePath()), wideOf(textureFolder() / "wall.png"));
    EXPECT_EQ(mPrompts->fileDialogs()[0].title, L"打开");
}

TEST_F(SkinpanelDialogTest, AMissingImageFileKeepsThePreviewsAndTheLibraryRefusesTheTexture) {
    const fs::path picture = mRoot / "wall.png";
    ASSERT_TRUE(writeTestTextureImage(picture, 40, 20));
    const int32_t count = library()->count();
    onDialog("CInteractionalUI", [](Dialog& dialog) { ASSERT_TRUE(platform::ui::clickItem(dialog, 1006)); });
    onDialog("CTextureAddUI", [&](Dialog& dialog) {
        auto& add = static_cast<CTextureAddUI&>(dialog);
        mPrompts->queueFileName(wideOf(picture));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1010));
        // The texture takes the missing path; its corners come from the image the first preview still holds.
        mPrompts->queueFileName(wideOf(mRoot / "gone.png"));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1010));
        ASSERT_NE(add.preview(0)->image(), nullptr);
        EXPECT_EQ(add.preview(0)->image()->width(), 40);
        EXPECT_EQ(std::wstring(add.newTexture()->GetImagePath()), wideOf(mRoot / "gone.png"));
        // Corner 2 is the one at full width and height, so it shows that the 40 by 20 size of the
        // first image is still in use.
        EXPECT_EQ(add.newTexture()->m_Quad1[2], (TexturePixelPoint{40, 20}));
        ASSERT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        // Clicking OK is not enough to count as added, so isAdded has to be checked apart from the
        // dialog's result.
        EXPECT_FALSE(add.isAdded());
    });
    ASSERT_EQ(hvedCommand(L"SetTexLibraryPath"), kHvedCommandRan);
    EXPECT_EQ(library()->count(), count);
    EXPECT_EQ(mResponder->shown().size(), 2u);
}

TEST_F(SkinpanelDialogTest, ACancelledAddAndTheDeleteDialogLeaveTheLibraryAsItWas) {
    const int32_t count = library()->count();
    // The clicks open the add, delete, modify and search dialogs in turn, and the queue below
    // follows that order. Button 1037 opens none and so needs no entry.
    onDialog("CInteractionalUI", [](Dialog& dialog) {
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1006));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1007));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1008));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1009));
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1037));
        dialog.endDialog(platform::IDOK);
    });
    onDialog("CTextureAddUI", [](Dialog& dialog) { ASSERT_TRUE(platform::ui::clickItem(dialog, platform::IDCANCEL)); });
    onDialog("CTextureDeleteUI", [](Dialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdWString(), L"纹理库删除");
        ASSERT_TRUE(platform::ui::clickItem(dialog, 1017));
        ASSERT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
    });
    // Its place between the delete and modify entries matters, as button 1017 opens the search
    // dialog while the delete dialog is still up.
    mResponder->queueAnswer(platform::IDOK);  // the search dialog that the delete dialog opens
    onDialog("CTextureModifyUI", [](Dialog& dialog) { ASSERT_TRUE(platform::ui::clickItem(dialog, 1027)); });
    onDialog("CTextureSearchUI", [](Dialog& dialog) { ASSERT_TRUE(platform::ui::clickItem(dialog, 1028)); });
    ASSERT_EQ(hvedCommand(L"SetTexLibraryPath"), kHvedCommandRan);

    std::vector<std::pair<int, int>> runs;
    for (const platform::ui::ShownDialog& shown : mResponder->shown()) runs.emplace_back(shown.templateId, shown.result);
    // Runs are listed in the order of opening, not closing: the main dialog (103) comes first
    // though it ends last, and the delete dialog (105) precedes the search dialog (106) opened
    // from it. The search dialog appears twice, once answered with OK and once closed by its own
    // button 1028 with a cancel result.
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{103, platform::IDOK},
                                                       {104, platform::IDCANCEL},
                                                       {105, platform::IDOK},
                                                       {106, platform::IDOK},
                                                       {107, platform::IDOK},
                                                       {106, platform::IDCANCEL}}));
    EXPECT_EQ(library()->count(), count);
    // Button 1037 made the textured test box.
    ASSERT_EQ(modelEntities().size(), 1u);
    EXPECT_EQ(std::wstring(modelEntities()[0]->isA()->name()), L"CSkinpanel_Test");
}

}  // namespace
