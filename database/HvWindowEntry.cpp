#include "database/HvWindowEntry.h"

#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvGsInterface.h"
#include "database/RkGsDevice.h"
#include "database/RkGsManager.h"
#include "database/RkGsUtils.h"
#include "database/RkGsView.h"
#include "runtime/HvEdCommandLine.h"

#include <algorithm>
#include <vector>

namespace {

// Move, size, paint, close, the four key messages and every mouse message.
bool isWindowingFrameMessage(uint32_t message) {
    switch (message) {
    case HvWm::kMove:
    case HvWm::kSize:
    case HvWm::kPaint:
    case HvWm::kClose:
    case HvWm::kKeyDown:
    case HvWm::kKeyUp:
    case HvWm::kSysKeyDown:
    case HvWm::kSysKeyUp:
        return true;
    default:
        return message >= HvWm::kMouseMove && message <= HvWm::kMouseWheel;
    }
}

// The message loop's drawing set: as above plus destroy, focus, quit, cursor
// and hit test, but without the middle-button double click.
bool isPreTranslateFrameMessage(uint32_t message) {
    switch (message) {
    case HvWm::kDestroy:
    case HvWm::kMove:
    case HvWm::kSize:
    case HvWm::kSetFocus:
    case HvWm::kKillFocus:
    case HvWm::kPaint:
    case HvWm::kClose:
    case HvWm::kQuit:
    case HvWm::kSetCursor:
    case HvWm::kNcHitTest:
    case HvWm::kKeyDown:
    case HvWm::kKeyUp:
    case HvWm::kSysKeyDown:
    case HvWm::kSysKeyUp:
    case HvWm::kMouseWheel:
        return true;
    default:
        return message >= HvWm::kMouseMove && message <= HvWm::kMButtonUp;
    }
}

// The documents made by handleInitGs that still exist. They are in no list
// of the document manager, so the library keeps them here to delete them at
// hvUninitialize.
std::vector<HvApImpDocument*>& windowDocuments() {
    static std::vector<HvApImpDocument*> documents;
    return documents;
}

// A document made by handleInitGs. It leaves the list above when it is
// deleted, whoever deletes it (closing it as the current document does).
class WindowDocument : public HvApImpDocument {
public:
    WindowDocument() { windowDocuments().push_back(this); }
    ~WindowDocument() override {
        std::vector<HvApImpDocument*>& documents = windowDocuments();
        documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    }
};

// Draws one frame of the device of `manager`, when it has one.
void updateDevice(RkGsManager* manager) {
    RkGsDevice* device = manager ? manager->device() : nullptr;
    if (device) device->update();
}

}  // namespace

bool handleWindowingProc(void* window, unsigned message) {
    HvApDocImpManager* documents = hvDocManagerPtr();
    HvApDocument* current = documents ? documents->curDocument() : nullptr;
    if (!current || current->myLockMode() == HvAp::kWrite) return false;

    RkGsDevice* device = hvCurrentGsDevice();
    if (!device) return false;
    RkGsView* firstView = device->viewAt(0);

    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    CStatusControl* status = utils ? utils->GetStatusHandlesControl() : nullptr;
    if (!status) return false;

    if (status->renderContinuously()) {
        if (firstView) firstView->startRendering();
        return true;
    }

    const bool drawing = isWindowingFrameMessage(message);
    if (drawing) device->update();
    if (!window) return false;

    // A message of the current document's own view ends here; one of another
    // document's view draws that document's device as well.
    HvApFrameworkApp* app = documents->application();
    CDocument* framework = current->cDoc();
    CView* currentView = app && framework ? app->firstView(framework) : nullptr;
    if (!currentView || app->viewWindow(currentView) == window) return false;

    HvApDocument* other = documents->document(window);
    if (other && drawing) updateDevice(other->gsManager());
    return false;
}

bool hvPreTranslateMessage(const MSG* msg) {
    if (!msg) return false;
    RkGsDevice* device = hvCurrentGsDevice();
    if (!device) return false;

    RkGsView* firstView = device->viewAt(0);
    if (isPreTranslateFrameMessage(msg->message))
        device->update();
    else if (msg->message == HvWm::kMButtonDblClk && firstView)
        firstView->home(1.0);
    return false;
}

bool handleInitGs(void* window) {
    HvApDocImpManager* documents = hvDocManagerPtr();
    if (!documents) return false;
    auto* document = new WindowDocument();
    documents->setCurDocument(document);
    document->OnCreateGs(window);
    return true;
}

bool handleDocumentActive(CDocument* framework) {
    if (!framework) return false;
    HvApDocImpManager* documents = hvDocManagerPtr();
    HvApDocument* document = documents ? documents->apDocument(framework) : nullptr;
    if (document) documents->setCurDocument(document);
    return true;
}

bool handleDocumentClose(CDocument* framework) {
    if (!framework) return false;
    HvApDocImpManager* documents = hvDocManagerPtr();
    HvApDocument* document = documents ? documents->apDocument(framework) : nullptr;
    if (!document) return false;
    documents->setCurDocument(document);
    hvedCommand(L"_close");
    return true;
}

bool handleDocumentNew() { return true; }

void hvReleaseWindowDocuments() {
    HvApDocImpManager* documents = hvDocManagerPtr();
    std::vector<HvApImpDocument*>& open = windowDocuments();
    while (!open.empty()) {
        HvApImpDocument* document = open.back();
        if (documents && documents->curDocument() == document) documents->setCurDocument(nullptr);
        if (documents && documents->mdiActiveDocument() == document) documents->activateDocument(nullptr);
        delete document;  // leaves the list on its way out
    }
}
