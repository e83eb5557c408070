// Reads outside model bytes for the graphics library in a process of its
// own; see scenefiles::modelReaderMain for its arguments and answer.
#include "graphics/gs_osg/SceneFileGate.h"

#include <cstdlib>

#ifdef __SANITIZE_ADDRESS__
// Under the address sanitizer the reader's resident memory is bounded (its
// address space cannot be: the sanitizer's shadow takes terabytes of it): a
// reader that asks for gigabytes for a damaged model ends the process.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "hard_rss_limit_mb=2048";
}
#endif

int main(int argc, char** argv) {
    // The answer is written; whatever the reader left behind in this short
    // process goes with it (no leak report, no exit handlers of its libraries).
    std::_Exit(scenefiles::modelReaderMain(argc, argv));
}
