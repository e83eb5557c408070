/*
 * Stands in for the host program so that document tests can run the database library without a
 * real framework. The fake application keeps its documents in mDocuments and hands out their
 * addresses cast to the library's opaque CDocument and CView pointers, noting requests in mEvents
 * for tests to compare. The fixture lays out a program folder, starts the library against it with
 * that application, and afterwards undoes this in reverse. The helpers at the end reach the fake
 * graphics objects behind a library document.
 */
#include "DocumentTestSupport.h"

#include "database/HvApImpDocument.h"
#include "database/HvRxClient.h"
#include "database/RkGsClient.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <unistd.h>

namespace fs = std::filesystem;

CDocument* FakeFrameworkApp::openNewDocument() {
    mEvents.push_back(L"new");
    auto document = std::make_unique<FakeFrameworkDocument>();
    // The counter is shared with makeDocument, so untitled documents from either route are
    // numbered in one sequence: Untitled1, then Untitled2.
    document->title = L"Untitled" + std::to_wstring(++mUntitled);
    mDocuments.push_back(std::move(document));
    return handle(mDocuments.back().get());
}

CDocument* FakeFrameworkApp::openDocumentFile(const wchar_t* path) {
    mEvents.push_back(std::wstring(L"open ") + path);
    CDocument* document = makeDocument(path);
    of(document)->title = fs::path(path).filename().wstring();
    return document;
}

void FakeFrameworkApp::setPathName(CDocument* document, const wchar_t* path, bool addToRecent) {
    of(document)->path = path;
    mEvents.push_back(std::wstring(L"setPathName ") + path + (addToRecent ? L" 1" : L" 0"));
}

CView* FakeFrameworkApp::firstView(CDocument* document) {
    FakeFrameworkDocument* fake = of(document);
    // The address of a one-byte member serves as the view handle; it is only compared or stepped
    // from, not used as a real CView.
    return fake->hasView ? reinterpret_cast<CView*>(&fake->view) : nullptr;
}

void* FakeFrameworkApp::viewWindow(CView* view) {
    // The window lies right after the view in the fake document.
    return view ? reinterpret_cast<char*>(view) + 1 : nullptr;
}

void FakeFrameworkApp::closeDocument(CDocument* document) {
    // The object stays in mDocuments, so a test can still read its title and closed flag through
    // the old handle.
    of(document)->closed = true;
    mEvents.push_back(L"close " + of(document)->title);
}

CDocument* FakeFrameworkApp::makeDocument(const std::wstring& path, bool hasView) {
    auto document = std::make_unique<FakeFrameworkDocument>();
    document->path = path;
    document->title = path.empty() ? L"Untitled" + std::to_wstring(++mUntitled) : fs::path(path).filename().wstring();
    document->hasView = hasView;
    mDocuments.push_back(std::move(document));
    return handle(mDocuments.back().get());
}

void DocumentTest::SetUp() {
    // The process id keeps test processes running at once out of each other's folder; the removal
    // clears what an earlier test of this process left.
    mRoot = fs::temp_directory_path() / ("murovantex-documents-" + std::to_string(::getpid()));
    fs::remove_all(mRoot);
    mBin = mRoot / "prog" / "bin";
    fs::create_directories(mBin);
    fs::copy_file(platform::programFolder() / "MurovantexTestGraphics.so", mBin / "Vistacore.so");
    HvRxClient* client = getHvRxClient();
    // Saved before InitPath replaces it, because the client outlives the test and TearDown has to
    // put the path back.
    mOriginalPath = std::wstring(client->DllPath()) + client->DllName();
    client->InitPath(platform::utf8ToWide((mBin / "Murovantex.so").string()).c_str());
    client->setProgramPath(mBin / "Strataview");
    hvInitialize(&mApp);
    mStarted = true;
    RkGsSysInfo* library = client->graphicsClient()->firstGraphicsLibrary();
    ASSERT_NE(library, nullptr) << "the fake graphics library did not load";
    auto world = reinterpret_cast<FakeGraphicsWorldFunc>(platform::librarySymbol(library->handle(), "fakeGraphicsWorld"));
    ASSERT_NE(world, nullptr);
    mWorld = world();
    // An extra reference keeps the fake library (and its world) loaded after
    // the database library lets go of it at shutdown.
    mLibraryHold = platform::openLibraryHandle(mBin / "Vistacore.so");
}

void DocumentTest::TearDown() {
    // TearDown runs even when SetUp stopped early, hence the check. The library shuts down before
    // the extra hold on the graphics library is released.
    if (mStarted) hvUninitialize();
    if (mLibraryHold) platform::closeLibraryHandle(mLibraryHold);
    mLibraryHold = nullptr;
    HvRxClient* client = getHvRxClient();
    client->InitPath(mOriginalPath.c_str());
    client->setProgramPath({});
    // The overload with an error code does not throw, so a folder that can't be removed doesn't
    // fail the test.
    std::error_code error;
    fs::remove_all(mRoot, error);
}

HvApDocument* DocumentTest::newDocument() {
    EXPECT_EQ(manager()->newDocument(), Vand::eOk);
    return manager()->curDocument();
}

FakeDevice* DocumentTest::deviceOf(HvApDocument* document) {
    auto* own = HvApImpDocument::cast(document);
    // The static_cast holds only because the fake library made the device; a document that the
    // cast rejects gives null.
    return own ? static_cast<FakeDevice*>(own->device()) : nullptr;
}

FakeView* DocumentTest::viewOf(HvApDocument* document) {
    auto* own = HvApImpDocument::cast(document);
    return own ? static_cast<FakeView*>(own->view()) : nullptr;
}

FakeModel* DocumentTest::modelOf(HvApDocument* document) {
    auto* own = HvApImpDocument::cast(document);
    return own ? static_cast<FakeModel*>(own->model()) : nullptr;
}
