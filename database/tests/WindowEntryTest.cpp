/*
 * Drives the functions that pass window events on to documents: the window procedure, the message
 * loop hook, and the handlers for activating, creating and closing documents and for setting up
 * graphics on a bare window. A fake framework supplies documents and windows, and a fake graphics
 * world logs each call as text and counts updates. The usual course is to create documents, clear
 * the log with restart, send one event and compare the log. Creation order matters, because a new
 * document becomes the current one and drawing depends on which document is current.
 */
#include "DocumentTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApImpDocument.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/HvWindowEntry.h"
#include "database/RkGsManager.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every message the window procedure draws a frame for.
const std::vector<uint32_t> kWindowingFrameMessages = {
    HvWm::kMove,         HvWm::kSize,          HvWm::kPaint,          HvWm::kClose,
    HvWm::kKeyDown,      HvWm::kKeyUp,         HvWm::kSysKeyDown,     HvWm::kSysKeyUp,
    HvWm::kMouseMove,    HvWm::kLButtonDown,   HvWm::kLButtonUp,      HvWm::kLButtonDblClk,
    HvWm::kRButtonDown,  HvWm::kRButtonUp,     HvWm::kRButtonDblClk,  HvWm::kMButtonDown,
    HvWm::kMButtonUp,    HvWm::kMButtonDblClk, HvWm::kMouseWheel};

// Messages the window procedure draws nothing for: those only the message
// loop draws for, neighbours of the set, and others.
const std::vector<uint32_t> kWindowingOtherMessages = {0x0000,           HvWm::kDestroy, HvWm::kSetFocus,
                                                       HvWm::kKillFocus, HvWm::kQuit,    HvWm::kSetCursor,
                                                       HvWm::kNcHitTest, 0x0006,         0x0102,
                                                       0x0106,           0x01FF,         0x020B,
                                                       0x0111,           0x0702};

// Every message the message loop draws a frame for (the middle-button double
// click is not one of them).
const std::vector<uint32_t> kPreTranslateFrameMessages = {
    HvWm::kDestroy,     HvWm::kMove,        HvWm::kSize,          HvWm::kSetFocus,    HvWm::kKillFocus,
    HvWm::kPaint,       HvWm::kClose,       HvWm::kQuit,          HvWm::kSetCursor,   HvWm::kNcHitTest,
    HvWm::kKeyDown,     HvWm::kKeyUp,       HvWm::kSysKeyDown,    HvWm::kSysKeyUp,    HvWm::kMouseMove,
    HvWm::kLButtonDown, HvWm::kLButtonUp,   HvWm::kLButtonDblClk, HvWm::kRButtonDown, HvWm::kRButtonUp,
    HvWm::kRButtonDblClk, HvWm::kMButtonDown, HvWm::kMButtonUp,   HvWm::kMouseWheel};

// The middle-button double click is missing here as well: the loop draws no frame for it but does
// act on it, so it is checked on its own.
const std::vector<uint32_t> kPreTranslateOtherMessages = {0x0000, 0x0001, 0x0006, 0x0009, 0x0013,
                                                          0x0083, 0x0102, 0x0106, 0x020B, 0x0111};

// Pads to four digits, so 0x6 prints as 0x0006. The longest result, eight digits with prefix and
// terminator, takes 11 of the 16 characters.
std::string hex(uint32_t message) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", message);
    return text;
}

// The frames drawn by one device, in the calls recorded so far.
size_t framesOf(FakeGraphicsWorld& world, FakeDevice* device) {
    // A null device counts as zero frames, so the helper also works for a document that has no
    // graphics.
    return device ? world.matching(device->name + L" update").size() : 0;
}

// Forgets the calls and frames so far.
void restart(FakeGraphicsWorld& world) {
    // Taking the calls empties the log, and the result is dropped on purpose. The update counter
    // is separate from the log and has to be reset by itself.
    world.take();
    world.updates = 0;
}

MSG messageOf(uint32_t number) {
    MSG msg;
    msg.message = number;
    return msg;
}

}  // namespace

using WindowEntryTest = DocumentTest;

TEST_F(WindowEntryTest, AWindowLockedForWritingDrawsNothing) {
    HvApDocument* document = newDocument();
    // An assertion that ends the test, because the silence checked below would mean nothing
    // without the lock. The log is cleared only afterwards, so calls made while creating the
    // document do not count.
    ASSERT_EQ(manager()->lockDocument(document, HvAp::kWrite), Vand::eOk);
    restart(world());
    for (uint32_t message : {HvWm::kPaint, HvWm::kMouseMove})
        EXPECT_FALSE(handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), message));
    EXPECT_TRUE(world().snapshot().empty());

    // Continuous rendering is not started either while the lock holds.
    world().renderContinuously = true;
    // Without the lock, continuous rendering makes this answer true, so false shows that the lock
    // is checked before that choice is made.
    EXPECT_FALSE(handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), HvWm::kPaint));
    EXPECT_TRUE(world().snapshot().empty());

    // With the lock gone the same message draws, which shows that the lock alone held it back.
    // Continuous rendering is switched off first, since it would start the view instead of drawing
    // a frame.
    manager()->unlockDocument(document);
    world().renderContinuously = false;
    handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), HvWm::kPaint);
    EXPECT_EQ(framesOf(world(), deviceOf(document)), 1u);
}

TEST_F(WindowEntryTest, TheWindowProcedureDrawsOneFrameForItsMessagesOnly) {
    HvApDocument* document = newDocument();
    void* window = FakeFrameworkApp::windowOf(document->cDoc());
    for (uint32_t message : kWindowingFrameMessages) {
        restart(world());
        // The document's own window: the frame is drawn and the answer is false.
        EXPECT_FALSE(handleWindowingProc(window, message)) << hex(message);
        // The window belongs to the current document, so its device is reached both as the current
        // one and as the window's owner, yet it must draw once only. The size check below also
        // rules out any other graphics call.
        EXPECT_EQ(framesOf(world(), deviceOf(document)), 1u) << hex(message);
        EXPECT_EQ(world().snapshot().size(), 1u) << hex(message);
    }
    for (uint32_t message : kWindowingOtherMessages) {
        restart(world());
        // The answer is false here just as for the drawing messages, so the return value does not
        // tell whether a frame was drawn; only the log does.
        EXPECT_FALSE(handleWindowingProc(window, message)) << hex(message);
        EXPECT_TRUE(world().snapshot().empty()) << hex(message);
    }
    // A null window still draws the current device's frame.
    restart(world());
    EXPECT_FALSE(handleWindowingProc(nullptr, HvWm::kPaint));
    EXPECT_EQ(framesOf(world(), deviceOf(document)), 1u);
}

TEST_F(WindowEntryTest, ContinuousRenderingStartsTheFirstViewInsteadOfDrawing) {
    HvApDocument* document = newDocument();
    void* window = FakeFrameworkApp::windowOf(document->cDoc());
    world().renderContinuously = true;
    restart(world());
    // 0x0111 is among the messages that draw nothing, yet it starts rendering too: the continuous
    // choice is made without regard to the message number.
    for (uint32_t message : {HvWm::kPaint, HvWm::kMouseWheel, 0x0111u}) {
        EXPECT_TRUE(handleWindowingProc(window, message)) << hex(message);
        EXPECT_TRUE(handleWindowingProc(nullptr, message)) << hex(message);
    }
    // Three messages, each sent with the window and with null, give six starts. The start is
    // requested again each time, even when the view was already started by the message before.
    EXPECT_EQ(world().matching(viewOf(document)->name + L" startRendering").size(), 6u);
    EXPECT_EQ(world().updates.load(), 0);
    EXPECT_EQ(world().matching(L"device").size(), 0u);
}

TEST_F(WindowEntryTest, WithoutAStatusControlNothingIsDrawn) {
    HvApDocument* document = newDocument();
    // Cleared after the document and its device exist, so what is tested is the check made when a
    // message arrives, not one made during creation.
    world().hasStatusControl = false;
    restart(world());
    EXPECT_FALSE(handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), HvWm::kPaint));
    EXPECT_TRUE(world().snapshot().empty());
}

TEST_F(WindowEntryTest, AWindowOfAnotherDocumentDrawsOnBothDevices) {
    HvApDocument* first = newDocument();
    HvApDocument* second = newDocument();
    // The rest relies on the second document being current, so that the first one's window belongs
    // to a document that is not.
    ASSERT_EQ(manager()->curDocument(), second);
    void* firstWindow = FakeFrameworkApp::windowOf(first->cDoc());
    restart(world());

    EXPECT_FALSE(handleWindowingProc(firstWindow, HvWm::kPaint));
    // The current device draws whichever window the message came from, and the owner of the window
    // draws in addition. The total of 2 shows that neither draws twice.
    EXPECT_EQ(framesOf(world(), deviceOf(second)), 1u);
    EXPECT_EQ(framesOf(world(), deviceOf(first)), 1u);
    EXPECT_EQ(world().updates.load(), 2);

    // Not a drawing message: neither device draws.
    restart(world());
    EXPECT_FALSE(handleWindowingProc(firstWindow, HvWm::kSetFocus));
    EXPECT_TRUE(world().snapshot().empty());

    // A window no document has: only the current device draws.
    char strangeWindow = 0;
    // Nothing but the address is used, as a handle that no document owns.
    restart(world());
    EXPECT_FALSE(handleWindowingProc(&strangeWindow, HvWm::kPaint));
    EXPECT_EQ(framesOf(world(), deviceOf(second)), 1u);
    EXPECT_EQ(framesOf(world(), deviceOf(first)), 0u);
}

TEST_F(WindowEntryTest, AnotherDocumentWithoutGraphicsGetsNoFrame) {
    // The false argument makes a framework document without a view, and the manager then creates
    // its document without a graphics manager, as asserted below.
    CDocument* withoutView = app().makeDocument(L"", false);
    ASSERT_EQ(manager()->newDocument(withoutView), Vand::eOk);
    HvApDocument* bare = manager()->curDocument();
    ASSERT_EQ(bare->gsManager(), nullptr);
    // Created second so that the current document is one with graphics. The bare document is then
    // reached only through its window.
    HvApDocument* current = newDocument();
    // The bare document's framework document gets a view only now, so the
    // window is known but the document has no graphics objects.
    FakeFrameworkApp::of(withoutView)->hasView = true;
    restart(world());
    EXPECT_FALSE(handleWindowingProc(FakeFrameworkApp::windowOf(withoutView), HvWm::kPaint));
    EXPECT_EQ(framesOf(world(), deviceOf(current)), 1u);
    // One update in all: the owner of the window is found, but having no graphics it is passed
    // over, and the current device still draws.
    EXPECT_EQ(world().updates.load(), 1);
}

TEST_F(WindowEntryTest, TheMessageLoopDrawsForItsSetAndSendsTheCameraHomeOnAMiddleDoubleClick) {
    HvApDocument* document = newDocument();
    FakeDevice* device = deviceOf(document);
    // The set differs from the window procedure's: focus, cursor, hit-test, destroy and quit
    // messages draw here but not there, so the two lists cannot be merged.
    for (uint32_t message : kPreTranslateFrameMessages) {
        restart(world());
        MSG msg = messageOf(message);
        EXPECT_FALSE(hvPreTranslateMessage(&msg)) << hex(message);
        EXPECT_EQ(framesOf(world(), device), 1u) << hex(message);
        EXPECT_EQ(world().snapshot().size(), 1u) << hex(message);
    }
    for (uint32_t message : kPreTranslateOtherMessages) {
        restart(world());
        MSG msg = messageOf(message);
        EXPECT_FALSE(hvPreTranslateMessage(&msg)) << hex(message);
        EXPECT_TRUE(world().snapshot().empty()) << hex(message);
    }

    restart(world());
    MSG doubleClick = messageOf(HvWm::kMButtonDblClk);
    EXPECT_FALSE(hvPreTranslateMessage(&doubleClick));
    // The whole log is compared, so the camera call must be the only one and no frame may come
    // with it.
    EXPECT_EQ(world().snapshot(), std::vector<std::wstring>{viewOf(document)->name + L" home 10"});

    // The window procedure draws a frame for the same message.
    restart(world());
    handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), HvWm::kMButtonDblClk);
    EXPECT_EQ(world().snapshot(), std::vector<std::wstring>{device->name + L" update"});

    // The pointer has to be tested before the message number is read through it.
    EXPECT_FALSE(hvPreTranslateMessage(nullptr));
}

TEST_F(WindowEntryTest, WithoutADocumentNothingIsDone) {
    HvApDocument* document = newDocument();
    // The document and its window still exist; there is just no current document. The window
    // procedure draws nothing even for a window whose owner has a device.
    manager()->setCurDocument(nullptr);
    restart(world());
    MSG paint = messageOf(HvWm::kPaint);
    MSG doubleClick = messageOf(HvWm::kMButtonDblClk);
    EXPECT_FALSE(handleWindowingProc(FakeFrameworkApp::windowOf(document->cDoc()), HvWm::kPaint));
    EXPECT_FALSE(hvPreTranslateMessage(&paint));
    EXPECT_FALSE(hvPreTranslateMessage(&doubleClick));
    EXPECT_TRUE(world().snapshot().empty());

    // Without a document manager (after shutdown) every entry point answers false.
    hvUninitialize();
    // The test has done the shutdown itself, so the fixture's flag is lowered to match.
    mStarted = false;
    ASSERT_EQ(hvDocManagerPtr(), nullptr);
    restart(world());
    EXPECT_FALSE(handleWindowingProc(nullptr, HvWm::kPaint));
    EXPECT_FALSE(hvPreTranslateMessage(&paint));
    // The address of the message merely stands in for a window, so that the refusal cannot come
    // from a null argument.
    EXPECT_FALSE(handleInitGs(&paint));
    EXPECT_FALSE(handleDocumentClose(app().makeDocument()));
    EXPECT_TRUE(world().snapshot().empty());
}

TEST_F(WindowEntryTest, ActivatingADocumentMakesItCurrent) {
    HvApDocument* first = newDocument();
    HvApDocument* second = newDocument();
    ASSERT_EQ(manager()->curDocument(), second);

    // Null answers false, while an unknown document below answers true. The answer therefore does
    // not say whether the current document changed, and the test checks that separately.
    EXPECT_FALSE(handleDocumentActive(nullptr));
    EXPECT_EQ(manager()->curDocument(), second);
    // A framework document the manager does not know changes nothing.
    EXPECT_TRUE(handleDocumentActive(app().makeDocument()));
    EXPECT_EQ(manager()->curDocument(), second);

    EXPECT_TRUE(handleDocumentActive(first->cDoc()));
    EXPECT_EQ(manager()->curDocument(), first);
    // Activation has to move the working database along with the current document; otherwise
    // database calls would still go to the second document.
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), first->database());
    // The handler answers true but adds no document of its own, so the count stays at two.
    EXPECT_TRUE(handleDocumentNew());
    EXPECT_EQ(manager()->documentCount(), 2);
}

TEST_F(WindowEntryTest, ClosingADocumentRunsTheCloseCommandOnIt) {
    HvApDocument* first = newDocument();
    HvApDocument* second = newDocument();
    // Fetched beforehand, because the manager's document is gone after the close and can no longer
    // be asked for it. The framework document can still be examined.
    CDocument* firstFramework = first->cDoc();

    EXPECT_FALSE(handleDocumentClose(nullptr));
    // Unlike activation, closing a document the manager does not know answers false. Neither
    // refusal may change the current document or the count.
    EXPECT_FALSE(handleDocumentClose(app().makeDocument()));
    EXPECT_EQ(manager()->curDocument(), second);
    EXPECT_EQ(manager()->documentCount(), 2);

    // "close" closes the current document: the first one became current first.
    EXPECT_TRUE(handleDocumentClose(firstFramework));
    EXPECT_EQ(manager()->documentCount(), 1);
    EXPECT_EQ(manager()->apDocument(firstFramework), nullptr);
    EXPECT_NE(manager()->apDocument(second->cDoc()), nullptr);
    EXPECT_TRUE(FakeFrameworkApp::of(firstFramework)->closed);
    EXPECT_FALSE(FakeFrameworkApp::of(second->cDoc())->closed);
    // The remaining document is not made current in place of the closed one, so code that runs
    // after a close must expect no current document.
    EXPECT_EQ(manager()->curDocument(), nullptr);
}

TEST_F(WindowEntryTest, AWindowDocumentIsCurrentOutsideTheListAndDrawsOnItsWindow) {
    HvApDocument* listed = newDocument();
    char window = 0;
    restart(world());

    // Creates a document for a bare window and makes it current at once. No framework document is
    // involved, which is why the client lookup below answers null.
    EXPECT_TRUE(handleInitGs(&window));
    HvApDocument* document = manager()->curDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document, listed);
    EXPECT_EQ(manager()->documentCount(), 1);
    // The window document's framework pointer is null, yet looking up null must not find it,
    // because it is not in the manager's list.
    EXPECT_EQ(manager()->apDocument(nullptr), nullptr);
    EXPECT_EQ(document->cDoc(), nullptr);
    EXPECT_EQ(hvCurrentDocClient(), nullptr);
    ASSERT_NE(deviceOf(document), nullptr);
    // Asking for the graphics manager of a null document gives that of the current one, here the
    // window document.
    EXPECT_EQ(hvgsGetGsManager(nullptr), document->gsManager());
    EXPECT_EQ(world().matching(L"createDevice").size(), 1u);

    // Its window's messages draw on its device.
    restart(world());
    EXPECT_FALSE(handleWindowingProc(&window, HvWm::kPaint));
    EXPECT_EQ(framesOf(world(), deviceOf(document)), 1u);
    // The window's owner is also the current document, so its device is drawn once, not twice.
    EXPECT_EQ(world().updates.load(), 1);

    // Released with its graphics objects, and no longer current; the listed
    // document stays.
    FakeDevice* device = deviceOf(document);
    // Copied now, since the device is deleted by the release and its name could not be read
    // afterwards.
    std::wstring deviceName = device->name;
    restart(world());
    // Makes the window document not current before the release, so the release has to leave the
    // current document alone.
    manager()->setCurDocument(listed);
    hvReleaseWindowDocuments();
    EXPECT_EQ(world().matching(L"deleteDevice " + deviceName).size(), 1u);
    EXPECT_EQ(manager()->curDocument(), listed);
    EXPECT_EQ(manager()->documentCount(), 1);

    // The second round releases a window document while it is current. The current document then
    // becomes null; the listed one does not take its place.
    EXPECT_TRUE(handleInitGs(&window));
    ASSERT_NE(manager()->curDocument(), listed);
    hvReleaseWindowDocuments();
    EXPECT_EQ(manager()->curDocument(), nullptr);
    // The log was last cleared before the first release, so this count covers both rounds.
    EXPECT_EQ(world().matching(L"deleteDevice").size(), 4u);  // two window and two off-screen devices
}

TEST_F(WindowEntryTest, WindowDocumentsGoAtShutdownEvenWhenClosedEarlier) {
    char firstWindow = 0;
    char secondWindow = 0;
    ASSERT_TRUE(handleInitGs(&firstWindow));
    // Closed as the current document by the manager: deleted there, not twice.
    EXPECT_EQ(manager()->closeDocument(manager()->curDocument()), Vand::eOk);
    // The close leaves no current document, so the documents made next start from the same state
    // as the first.
    EXPECT_EQ(manager()->curDocument(), nullptr);

    ASSERT_TRUE(handleInitGs(&secondWindow));
    ASSERT_TRUE(handleInitGs(nullptr));  // no window: a document without graphics
    EXPECT_EQ(manager()->curDocument()->gsManager(), nullptr);
    // Drops the deletions caused by closing the first document, so the counts below belong to the
    // shutdown alone.
    restart(world());

    // The window documents are not released by hand here: the shutdown must do it. The document
    // made for a null window has no graphics and so adds nothing to the counts.
    hvUninitialize();
    mStarted = false;
    // The second window's device and the off-screen one go with it.
    EXPECT_EQ(world().matching(L"deleteDevice").size(), 2u);
    EXPECT_EQ(world().matching(L"deleteModel").size(), 1u);
}
