// RenderModel [--scene <scene.osg>] <model.hvb> <image.png> [width height]
//
// Reads a model file with the database library as the viewer does, builds
// its scene with the graphics library under an off-screen view, frames the
// whole model, renders one frame at the size asked and writes the picture
// (its format follows the file's extension); with --scene it also writes
// the view's scene to that scene file (osg, osgt, osgb or ive). A bad model
// (one that is not read whole, with the reason), a missing graphics library
// or no OpenGL context give a message and a non-zero exit; files the model
// names that cannot be read are named in warnings. A run that fails leaves
// the picture and the scene as they were: a scene file of a type that cannot
// be written is refused before anything is written, and with a scene the new
// picture takes the old one's place only once the scene is written.
#include "database/HvDbDatabase.h"
#include "database/RkGsUnreadFiles.h"
#include "database/RkGsView.h"
#include "database/filer/HvDbReadReport.h"
#include "geometry/RkGeVector.h"
#include "graphics/tools/ModelPicture.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/tools/ModelSession.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Exit codes.
constexpr int kUsageError = 1;
constexpr int kModelError = 2;
constexpr int kGraphicsError = 3;
constexpr int kContextError = 4;
constexpr int kWriteError = 5;

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "RenderModel: %s\n", message.c_str());
    return code;
}

// A picture side from the command line: a whole number from 1 to the largest side.
bool readSide(const char* text, int& side) {
    const char* end = text + std::strlen(text);
    long long value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || value < 1 || value > ModelPicture::kMaxSide) return false;
    side = static_cast<int>(value);
    return true;
}

// Makes the file the picture is written to before it takes the place of
// `picture`: beside the file `picture` names (the end of its links), of the
// same type (the extension picks the format), with the mode the picture
// keeps before the first byte. False when it cannot be made.
bool makePendingPicture(const std::filesystem::path& picture, std::filesystem::path& pending) {
    const int fd = platform::createReplacement(picture, pending, platform::NewFile::Umask,
                                               ".pending" + picture.extension().string());
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene;
    if (argc > 2 && std::strcmp(argv[1], "--scene") == 0) {
        scene = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 && argc != 5)
        return fail(kUsageError, "usage: RenderModel [--scene <scene.osg>] <model.hvb> <image.png> [width height]");
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    if (argc == 5 && (!readSide(argv[3], width) || !readSide(argv[4], height)))
        return fail(kUsageError, "width and height must be whole numbers from 1 to " +
                                     std::to_string(ModelPicture::kMaxSide));
    const std::filesystem::path model = argv[1];
    const std::filesystem::path picture = argv[2];
    std::error_code ignored;

    ModelSession session(platform::programPath());
    if (!session.ready()) return fail(kGraphicsError, session.error());
    if (!scene.empty() && !scenefiles::readerWriterFor(scenefiles::FileKind::kScene, scene))
        return fail(kWriteError, "cannot write the scene " + scene + ": a scene file is osg, osgt, osgb or ive");
    if (!session.openOffscreenView()) return fail(kContextError, session.error());
    RkGsUnreadFiles::take();
    if (const int status = session.readModel(model); status != 0) {
        const std::wstring& problem = session.database()->lastReadReport().problem;
        return fail(kModelError, "cannot read the model " + model.string() + " (status " + std::to_string(status) +
                                     (problem.empty() ? ")" : "): " + platform::wideToUtf8(problem)));
    }
    // Files the model names that could not be read draw nothing; they are named.
    for (const RkGsUnreadFiles::Note& note : RkGsUnreadFiles::take())
        std::fprintf(stderr, "RenderModel: warning: %s: %s\n", platform::wideToUtf8(note.path).c_str(),
                     platform::wideToUtf8(note.reason).c_str());

    osg::Vec3d eye, target, up;
    ModelPicture::frame(session.modelExtents(), width, height).view.getLookAt(eye, target, up);
    RkGsView* view = session.view();
    view->setView(RkGePoint(eye.x(), eye.y(), eye.z()), RkGePoint(target.x(), target.y(), target.z()),
                  RkGeVector(up.x(), up.y(), up.z()), 0.0, 0.0, 0);
    RkGsRect rect;
    rect.right = width;
    rect.bottom = height;
    if (scene.empty()) {
        if (!view->captureToFileAtSize(platform::utf8ToWide(picture.string()).c_str(), 0, 0, rect))
            return fail(kWriteError, "cannot write the picture " + picture.string());
        return 0;
    }
    // With a scene as well, the picture is written beside its file first and
    // put in place once the scene is written: a run that fails leaves both
    // files as they were.
    std::filesystem::path pending;
    if (!makePendingPicture(picture, pending))
        return fail(kWriteError, "cannot write the picture " + picture.string());
    if (!view->captureToFileAtSize(platform::utf8ToWide(pending.string()).c_str(), 0, 0, rect)) {
        std::filesystem::remove(pending, ignored);
        return fail(kWriteError, "cannot write the picture " + picture.string());
    }
    if (!view->writeScene(platform::utf8ToWide(scene).c_str())) {
        std::filesystem::remove(pending, ignored);
        return fail(kWriteError, "cannot write the scene " + scene);
    }
    // The picture keeps the access rights and group of the one it replaces.
    if (!platform::replaceFile(pending, picture)) {
        std::filesystem::remove(pending, ignored);
        return fail(kWriteError, "cannot write the picture " + picture.string());
    }
    return 0;
}
