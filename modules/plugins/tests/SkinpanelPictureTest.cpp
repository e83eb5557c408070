// The texture module's textured test box as the real graphics library draws
// it off screen: the module loaded into a session of the database library,
// its test command run, and the six library images looked for on the box's
// faces. Needs an X server.
#include "graphics/tests/GraphicsTestSupport.h"
#include "graphics/tests/TextureTestSupport.h"

#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "modules/plugins/texture/HvTextureLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvRxClass.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

HvRxImpDynamicLinker* skinpanelLinker() {
    return HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
}

// The colours of the library images 4 to 9, which the test box shows on its
// +x, -x, +y, -y, +z and -z faces.
struct FaceColour {
    int id;
    osg::Vec3d faceCentre;
    unsigned char red, green, blue;
};
const FaceColour kFaces[] = {
    {4, osg::Vec3d(35, 0, 0), 230, 20, 20},  {5, osg::Vec3d(-35, 0, 0), 20, 230, 20},
    {6, osg::Vec3d(0, 35, 0), 20, 20, 230},  {7, osg::Vec3d(0, -35, 0), 230, 230, 20},
    {8, osg::Vec3d(0, 0, 35), 230, 20, 230}, {9, osg::Vec3d(0, 0, -35), 20, 230, 230},
};

class SkinpanelPictureTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(mSession->openOffscreenView()) << mSession->error();
        // The module finds the system texture library beside its own folder:
        // a copy of it in a folder of this test, with a library of six plain
        // pictures.
        const fs::path bin = mFolder / "bin";
        const fs::path library = mFolder / "data" / "textureLibrary";
        fs::create_directories(bin);
        fs::create_directories(library);
        fs::copy_file(platform::programFolder() / "Skinpanel.so", bin / "Skinpanel.so");
        std::string guide;
        for (const FaceColour& face : kFaces) {
            const std::string file = "tex" + std::to_string(face.id) + ".png";
            ASSERT_TRUE(writePlainPicture(library / file, 16, face.red, face.green, face.blue));
            guide += "[Texture" + std::to_string(face.id) + "]\nFile=" + file + "\nName=texture " +
                     std::to_string(face.id) + "\nQuad1=0,0,0,16,16,16,16,0\nQuad2=0,0,0,16,16,16,16,0\n";
        }
        writeTestFile(library / "TexLibConfig.ini", guide);
        writeTestFile(bin / "Skinpanel.dlcfg", "Skinpanel.so\n");
        ASSERT_NE(skinpanelLinker(), nullptr);
        ASSERT_TRUE(skinpanelLinker()->loadModuleList(platform::utf8ToWide((bin / "Skinpanel.dlcfg").string()).c_str()));
    }
    void TearDown() override {
        // The library's images were decoded by the session's graphics
        // library: they go while it is still there, and the process-wide
        // library is left empty, as other tests expect to find it.
        if (HvTextureLibrary* library = systemTextureLibraryServices()->systemLibrary()) {
            library->SetSystemPath(L"");
            library->InitData();
        }
        SessionTest::TearDown();
    }

    TestFolder mFolder;
    ViewPicture mPicture;
};

TEST_F(SkinpanelPictureTest, TheTexturedTestBoxShowsItsSixLibraryImagesOnItsSixFaces) {
    ASSERT_EQ(hvedCommand(L"test_texlib_box"), kHvedCommandRan);
    // The program redraws after the command; here the new box is marked to be drawn.
    HvDbBlockTableRecordIterator* iterator = nullptr;
    ASSERT_EQ(db()->newEntityIterator(iterator), Vand::eOk);
    std::unique_ptr<HvDbBlockTableRecordIterator> owned(iterator);
    int boxes = 0;
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForWrite) != Vand::eOk || !entity) continue;
        boxes += std::wstring(entity->isA()->name()) == L"CSkinpanel_Test";
        entity->ChangeAttribute(1);
        entity->close();
    }
    ASSERT_EQ(boxes, 1);
    mSession->handOver();
    // Seen from two opposite corners, three faces each.
    const osg::Vec3d corners[] = {osg::Vec3d(150, -170, 130), osg::Vec3d(-150, 170, -130)};
    for (const osg::Vec3d& eye : corners) {
        ASSERT_TRUE(mPicture.take(*mSession, eye, osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1)));
        for (const FaceColour& face : kFaces) {
            // A face shows when the eye stands on its outer side.
            if (face.faceCentre * eye <= 0) continue;
            const osg::Vec4 shown = mPicture.colourAt(face.faceCentre * 0.999);
            const osg::Vec4 expected(face.red / 255.0f, face.green / 255.0f, face.blue / 255.0f, 1.0f);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], expected[c], 0.08) << "image " << face.id << " channel " << c;
        }
    }
}

}  // namespace
