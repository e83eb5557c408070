// Reads outside model bytes for the graphics library in a process of its
// own; see scenefiles::modelReaderMain for its arguments and answer.
#include "graphics/gs_osg/SceneFileGate.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // The answer is written; whatever the reader left behind in this short
    // process goes with it (no leak report, no exit handlers of its libraries).
    std::_Exit(scenefiles::modelReaderMain(argc, argv));
}
