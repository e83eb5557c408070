// The time axis's demonstration module in the program: loaded through the
// program's module loader on the sample project, its animation played and
// recorded while the user looks at the main window's view.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "modules/timeaxis/BmpImage.h"
#include "platform/os/Folders.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxDynamicLinker.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <filesystem>
#include <system_error>

namespace {

HvRxImpDynamicLinker* programLinker() {
    return HvRxImpDynamicLinker::cast(hvrxSysRegistry()->at(L"DynamicLinker"));
}

// Keeps every library loaded now in the process until its end. The
// recorder's off-screen context brings in libraries of the GL and X stack
// that are unloaded again when the program ends; the leak checker could then
// no longer name the library of their allocations (the suite's suppressions
// name those outside libraries), nor of ours.
void keepLoadedLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos) continue;
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Whether the bitmap holds more than one colour.
bool holdsMoreThanOneColour(const BmpImage& image) {
    for (size_t i = 3; i + 2 < image.pixels.size(); i += 3)
        if (std::memcmp(&image.pixels[i], &image.pixels[0], 3) != 0) return true;
    return false;
}

class AnimationInView : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        if (HasFatalFailure()) return;
        mOldCurrent = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        ASSERT_NE(programLinker(), nullptr);
        ASSERT_TRUE(programLinker()->loadModule(L"Chronodemo.so", false, false));
    }
    void TearDown() override {
        hvedCommand(L"StopTimeAxis");
        if (programLinker()) programLinker()->unloadModule(L"Chronodemo.so", false);
        if (!mOldCurrent.empty()) std::filesystem::current_path(mOldCurrent);
        std::error_code error;
        std::filesystem::remove_all(platform::programFolder() / "temp", error);
        InteractionTest::TearDown();
    }

    std::filesystem::path mOldCurrent;
};

// Playing and recording the demonstration keeps the model in the window:
// while it plays the view shows the entities (transparency 10 at first),
// and once stopped the view is as it was. The recorded picture shows the
// model, the finished video is there.
TEST_F(AnimationInView, TheWindowKeepsShowingTheModelWhileTheAnimationIsRecorded) {
    const QImage before = steadyPicture();
    ASSERT_EQ(hvedCommand(L"Chronodemo"), kHvedCommandRan);
    waitFor([] { return false; }, 1500);
    keepLoadedLibraries();
    const QImage playing = steadyPicture();
    ASSERT_EQ(hvedCommand(L"StopTimeAxis"), kHvedCommandRan);
    const QImage after = steadyPicture();

    const int pixels = before.width() * before.height();
    // A view emptied of its entities differs from the model in most of its area.
    EXPECT_LT(differingPixels(before, after), pixels / 50) << "the view is as it was after stopping";
    QImage empty = before.copy();
    empty.fill(before.pixel(2, 2));
    EXPECT_GT(differingPixels(playing, empty), pixels / 4) << "the entities show while the animation plays";

    BmpImage image;
    std::string error;
    ASSERT_TRUE(BmpImage::read(platform::programFolder() / "temp" / "temp-0.bmp", image, error)) << error;
    EXPECT_TRUE(holdsMoreThanOneColour(image)) << "the recorded picture holds the background colour alone";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "result.avi"));
    EXPECT_FALSE(std::filesystem::exists(folder / "result.avi.part"));
}

}  // namespace
