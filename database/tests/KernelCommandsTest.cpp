/*
 * Runs the kernel commands by their typed lines and checks what they do to documents, files, views
 * and message boxes. Each line goes through hvedCommand, while a reactor on the editor records it
 * and the commands it sets off, such as OPER_ZOOM and redrawall. File names and message box
 * answers come from a queue, so a test must queue them before running the command that asks. With
 * nothing queued, a file prompt counts as cancelled. The recorder is cleared for each line, but
 * the prompts' logs grow through the whole test.
 */
#include "SceneTestSupport.h"

#include "database/HvDbDatabaseServices.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvKernelCommands.h"
#include "database/HvRxClient.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <cmath>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Hears the command lines that start.
class LineRecorder : public HvRxEventReactor {
public:
    // Keeps its own copy of the text in the order of starting, so tests can compare the whole
    // sequence and not just look for one line.
    void commandWillStart(const wchar_t* line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// A global, because the command is registered with a plain function that carries no state. It
// outlives each test, so SetUp sets it back to 0.
int gZooms = 0;
void countZoom() { ++gZooms; }

// Looked up in the registry at each call instead of being kept, since the stack goes away with the
// library. TearDown checks the result for null.
HvEdCommandStack* commandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

HvImpEditor* editor() { return HvImpEditor::cast(hvrxSysRegistry()->at(L"HvEditor")); }

class KernelCommandsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_NE(editor(), nullptr);
        editor()->addReactor(mRecorder);
        // A module would register the zoom; here it counts.
        commandStack()->addCommand(L"TESTS", L"OPER_ZOOM", L"OPER_ZOOM", 1, &countZoom, nullptr, -1, nullptr, nullptr);
        gZooms = 0;
    }
    // Runs even when SetUp stopped early, hence the null checks. The recorder is detached before
    // it is deleted, and the zoom command goes while the command stack still exists.
    void TearDown() override {
        if (editor()) editor()->removeReactor(mRecorder);
        delete mRecorder;
        if (commandStack()) commandStack()->removeGroup(L"TESTS");
        SceneTest::TearDown();
    }

    // Returns the lines started by this one command, the typed line first. Narrowing the text
    // character by character for the failure message suits the plain ASCII lines used here.
    std::vector<std::wstring> runLine(const std::wstring& line) {
        mRecorder->lines.clear();
        EXPECT_EQ(hvedCommand(line.c_str()), kHvedCommandRan) << std::string(line.begin(), line.end());
        return mRecorder->lines;
    }
    // Opens the file through "open" (the prompt answers its path).
    void openFile(const std::wstring& path) {
        mPrompts->queueFileName(path);
        runLine(L"open");
    }
    // Whether the model file holds a layer of that name.
    static bool fileHasLayer(const std::wstring& path, const wchar_t* layer) {
        // Reads the file into a separate database, so the answer is about what is on disk and not
        // about the open document. False can also mean that the file could not be read.
        HvDbDatabase db(false, false);
        if (db.readFile(path.c_str()) != Vand::eOk) return false;
        return hasLayer(&db, layer);
    }
    std::vector<platform::MessageBoxRequest> errorBoxes() {
        std::vector<platform::MessageBoxRequest> out;
        // The flags combine buttons and icon, so the icon bits are masked out before comparing.
        // Questions such as the one about replacing a file are left out of the result.
        for (const auto& box : mPrompts->messageBoxes())
            if ((box.flags & platform::MB_ICONMASK) == platform::MB_ICONERROR) out.push_back(box);
        return out;
    }

    // Owned by the fixture and deleted in TearDown, after the editor has let go of it.
    LineRecorder* mRecorder = new LineRecorder();
};

}  // namespace

TEST_F(KernelCommandsTest, TheTwelveCommandsAreRegisteredWithTheirFlags) {
    struct Expected {
        const wchar_t* global;
        const wchar_t* local;
        int flags;
    };
    // Looked up by local name, then checked for the global one. The flags are 5 except for open,
    // redrawall, EscapeKey and SelectedCmds, which have 1.
    const Expected kCommands[] = {
        {L"HVSDK_NEW", L"new", 5},           {L"HVSDK_OPEN", L"open", 1},
        {L"HVSDK_CLOSE", L"close", 5},       {L"HVSDK_SAVE", L"save", 5},
        {L"HVSDK_SAVEAS", L"saveas", 5},     {L"HVSDK_DOCINFO", L"docinfo", 5},
        {L"HVSDK_redrawall", L"redrawall", 1}, {L"HVSDK_EscapeKey", L"EscapeKey", 1},
        {L"HVSDK_SelectedCmds", L"SelectedCmds", 1}, {L"HVSDK_operView", L"operView", 5},
        {L"HVSDK_InsertHvb", L"InsertHvb", 5}, {L"HVSDK_SDI", L"SDI", 5},
    };
    for (const Expected& expected : kCommands) {
        HvEdCommand* command = commandStack()->lookupLocal(expected.local);
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->globalName(), expected.global);
        EXPECT_STREQ(command->groupName(), L"HVSDK_KERNEL");
        EXPECT_EQ(command->flags(), expected.flags);
        EXPECT_EQ(command->code(), -1);
        EXPECT_NE(command->function(), nullptr);
    }
    // These two run without setting off any further command, unlike new, which is followed by
    // redrawall.
    EXPECT_EQ(runLine(L"EscapeKey"), std::vector<std::wstring>{L"EscapeKey"});
    EXPECT_EQ(runLine(L"SelectedCmds"), std::vector<std::wstring>{L"SelectedCmds"});

    // After removal the same typed line is answered as unknown, so nothing is left that could
    // still be called.
    HvKernelCommands::removeCommands();
    EXPECT_EQ(commandStack()->lookupLocal(L"new"), nullptr);
    EXPECT_EQ(hvedCommand(L"new"), kHvedCommandUnknown);
}

// The recorded line keeps its prefix, so "_new" is expected as typed. Each pass adds a document,
// giving counts of 1, 2 and 3.
TEST_F(KernelCommandsTest, NewRunsUnderEveryPrefixAndRedrawAllFollows) {
    int documents = 0;
    for (const wchar_t* line : {L"_new", L".new", L"new"}) {
        EXPECT_EQ(runLine(line), (std::vector<std::wstring>{line, L"redrawall"}));
        EXPECT_EQ(manager()->documentCount(), ++documents);
        auto* document = HvApImpDocument::cast(manager()->curDocument());
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->ownsDatabase());
        EXPECT_EQ(workingDatabase(), document->database());
        EXPECT_TRUE(hasLayer(workingDatabase(), L"0")) << "a new document's database has the default contents";
    }
}

// With the switch at 1, a second new leaves the count at 1. The value 7 and a missing value are
// ignored, and after 0 the next new brings the count to 2.
TEST_F(KernelCommandsTest, SingleDocumentSwitchKeepsOneDocument) {
    runLine(L"SDI 1");
    EXPECT_EQ(getHvRxClient()->singleDocument(), 1);
    runLine(L"new");
    runLine(L"new");
    EXPECT_EQ(manager()->documentCount(), 1);

    runLine(L"SDI 7");
    runLine(L"SDI");
    EXPECT_EQ(getHvRxClient()->singleDocument(), 1) << "other values change nothing";
    runLine(L"SDI 0");
    EXPECT_EQ(getHvRxClient()->singleDocument(), 0);
    runLine(L"new");
    EXPECT_EQ(manager()->documentCount(), 2);
}

TEST_F(KernelCommandsTest, OperViewLooksAtTheModelFromEachDirection) {
    HvApDocument* document = newDocument();
    addBox(RkGePoint(0, 0, 0), RkGePoint(10, 4, 2));
    FakeView* view = viewOf(document);
    ASSERT_NE(view, nullptr);
    // The box is 10 by 4 by 2, so its centre is (5, 2, 1) and its longest side 10, giving a
    // distance of about 31. The factor must be the float 1.55 widened to double: the double 1.55
    // differs by about 1e-6 in the result, too much for the near-exact comparisons below.
    const double d = 2 * static_cast<double>(1.55f) * 10;
    EXPECT_NEAR(d, 31.0, 1e-5);

    struct Case {
        const wchar_t* direction;
        RkGePoint eye;
        RkGeVector up;
    };
    // From the left the eye is at x = 5 - 31 = -26. The corner views move by the full distance on
    // all three axes. An unknown word, or a known one in capitals, still sets the view, with the
    // eye and up vector at zero.
    const Case kCases[] = {
        {L"left", {5 - d, 2, 1}, {0, 0, 1}},          {L"front", {5, 2 - d, 1}, {0, 0, 1}},
        {L"right", {5 + d, 2, 1}, {0, 0, 1}},         {L"back", {5, 2 + d, 1}, {0, 0, 1}},
        {L"top", {5, 2, 1 + d}, {0, 1, 0}},           {L"bottom", {5, 2, 1 - d}, {0, -1, 0}},
        {L"leftfront", {5 - d, 2 - d, 1 + d}, {0, 0, 1}}, {L"rightfront", {5 + d, 2 - d, 1 + d}, {0, 0, 1}},
        {L"leftback", {5 - d, 2 + d, 1 + d}, {0, 0, 1}},  {L"rightback", {5 + d, 2 + d, 1 + d}, {0, 0, 1}},
        {L"sideways", {0, 0, 0}, {0, 0, 0}},          {L"LEFT", {0, 0, 0}, {0, 0, 0}},
    };
    int zooms = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.direction, c.direction + std::wcslen(c.direction)));
        int calls = view->setViews;
        // The order is part of the check: the zoom has to start before the redraw.
        EXPECT_EQ(runLine(std::wstring(L"operView ") + c.direction),
                  (std::vector<std::wstring>{std::wstring(L"operView ") + c.direction, L"OPER_ZOOM", L"redrawall"}));
        // The view is set exactly once per command, also for the directions that are not known.
        EXPECT_EQ(view->setViews, calls + 1);
        EXPECT_DOUBLE_EQ(view->eyePoint.x, c.eye.x);
        EXPECT_DOUBLE_EQ(view->eyePoint.y, c.eye.y);
        EXPECT_DOUBLE_EQ(view->eyePoint.z, c.eye.z);
        EXPECT_DOUBLE_EQ(view->targetPoint.x, 5);
        EXPECT_DOUBLE_EQ(view->targetPoint.y, 2);
        EXPECT_DOUBLE_EQ(view->targetPoint.z, 1);
        EXPECT_DOUBLE_EQ(view->up.x, c.up.x);
        EXPECT_DOUBLE_EQ(view->up.y, c.up.y);
        EXPECT_DOUBLE_EQ(view->up.z, c.up.z);
        EXPECT_EQ(gZooms, ++zooms);
    }
}

// The zoom does not depend on the view being changed. It runs without a document, and again with a
// document but no direction, where the view is left alone.
TEST_F(KernelCommandsTest, OperViewWithoutArgumentOrViewOnlyZooms) {
    runLine(L"operView left");  // no document: no view
    EXPECT_EQ(gZooms, 1);
    HvApDocument* document = newDocument();
    runLine(L"operView");
    EXPECT_EQ(viewOf(document)->setViews, 0);
    EXPECT_EQ(gZooms, 2);
}

// Globals, because the service hook is a plain function pointer that cannot capture anything. The
// hook writes the id during the read, and the test looks at it after the command has returned.
std::thread::id gReaderThread;
void (*gSetSysHvbPath)(const wchar_t*) = nullptr;
// Passes the path on to the function it replaced, so the database still gets the service it
// expects.
void recordReaderThread(const wchar_t* path) {
    gReaderThread = std::this_thread::get_id();
    if (gSetSysHvbPath) gSetSysHvbPath(path);
}

TEST_F(KernelCommandsTest, OpenReadsTheChosenFileIntoANewDatabase) {
    const std::wstring path = writeModelFile("a.hvb", L"walls");
    // The database names the file it reads through this service: note the thread.
    gSetSysHvbPath = hvdbDatabaseServices().setSysHvbPath;
    hvdbDatabaseServices().setSysHvbPath = &recordReaderThread;
    // A default id names no thread. If it is still there afterwards, the hook was never called,
    // and the check for a different thread would prove nothing.
    gReaderThread = std::thread::id();
    openFile(path);
    // Put back before the first ASSERT, so a failing test cannot leave the hook in place for the
    // next one.
    hvdbDatabaseServices().setSysHvbPath = gSetSysHvbPath;
    EXPECT_NE(gReaderThread, std::thread::id());
    EXPECT_NE(gReaderThread, std::this_thread::get_id()) << "the file is read on a thread of its own";
    EXPECT_EQ(mRecorder->lines, std::vector<std::wstring>{L"open"}) << "no redrawall after open";
    ASSERT_EQ(manager()->documentCount(), 1);
    HvApDocument* document = manager()->curDocument();
    EXPECT_EQ(std::wstring(document->fileName()), path);
    EXPECT_EQ(workingDatabase(), document->database());
    EXPECT_TRUE(hasLayer(workingDatabase(), L"walls"));
    EXPECT_EQ(std::wstring(workingDatabase()->originalFileName()), path);

    // A cancelled prompt opens nothing.
    runLine(L"open");
    EXPECT_EQ(manager()->documentCount(), 1);
}

// The database remembers the file it was read from, so save writes there directly. The one dialog
// logged is the one from opening.
TEST_F(KernelCommandsTest, SaveOnAReadFileSavesWithoutDialog) {
    const std::wstring path = writeModelFile("a.hvb", L"walls");
    openFile(path);
    addLayer(workingDatabase(), L"more");
    runLine(L"save");
    EXPECT_EQ(mPrompts->fileDialogs().size(), 1u) << "only the open prompt";
    EXPECT_TRUE(mPrompts->messageBoxes().empty());
    EXPECT_TRUE(fileHasLayer(path, L"more"));
}

TEST_F(KernelCommandsTest, SaveOfANewDocumentAsksForTheFile) {
    HvApDocument* document = newDocument();
    runLine(L"new");
    // The command made a second document and made it current, so the pointer from newDocument is
    // replaced before use.
    document = manager()->curDocument();
    addLayer(workingDatabase(), L"fresh");
    const std::wstring chosen = (mFiles / "b").wstring();
    mPrompts->queueFileName(chosen);
    runLine(L"save");

    ASSERT_EQ(mPrompts->fileDialogs().size(), 1u);
    const platform::FileDialogRequest request = mPrompts->fileDialogs()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, L"RkMurovantex 图形 (*.hvb)|*.hvb|所有文件 (*.*)|*.*||");
    EXPECT_EQ(request.defaultExtension, L"hvb");
    // The chosen name "b" has no extension, so the file is written as b.hvb, while the document's
    // title stays "b".
    const std::wstring path = chosen + L".hvb";
    EXPECT_TRUE(fileHasLayer(path, L"fresh"));
    FakeFrameworkDocument* framework = FakeFrameworkApp::of(document->cDoc());
    EXPECT_EQ(framework->path, path);
    EXPECT_EQ(framework->title, L"b");
    EXPECT_EQ(app().mEvents.back(), L"setPathName " + path + L" 1");

    // A cancelled dialog saves nothing.
    size_t events = app().mEvents.size();
    // Nothing is queued, so the dialog is cancelled. An unchanged event count shows that the
    // document was not renamed.
    runLine(L"saveas");
    EXPECT_EQ(app().mEvents.size(), events);
}

TEST_F(KernelCommandsTest, SaveAsAsksBeforeReplacingAFile) {
    const std::wstring path = writeModelFile("old.hvb", L"old");
    runLine(L"new");
    addLayer(workingDatabase(), L"fresh");
    size_t events = app().mEvents.size();

    // The first round answers no and must leave both the file and the document's path alone. The
    // second repeats it with yes, and only then does the new layer reach the file.
    mPrompts->queueFileName(path);
    mPrompts->queueAnswer(platform::IDNO);
    runLine(L"saveas");
    ASSERT_EQ(mPrompts->messageBoxes().size(), 1u);
    EXPECT_EQ(mPrompts->messageBoxes()[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_NE(mPrompts->messageBoxes()[0].text.find(path), std::wstring::npos);
    EXPECT_FALSE(fileHasLayer(path, L"fresh"));
    EXPECT_EQ(app().mEvents.size(), events);

    mPrompts->queueFileName(path);
    mPrompts->queueAnswer(platform::IDYES);
    runLine(L"saveas");
    EXPECT_TRUE(fileHasLayer(path, L"fresh"));
    EXPECT_EQ(app().mEvents.back(), L"setPathName " + path + L" 1");
}

TEST_F(KernelCommandsTest, FailedSaveIsReportedAndChangesNothing) {
    // The folder of the file read is gone: the save cannot write.
    fs::create_directories(mFiles / "gone");
    const std::wstring path = writeModelFile("gone/a.hvb", L"walls");
    openFile(path);
    fs::remove_all(mFiles / "gone");
    runLine(L"save");
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_NE(errorBoxes()[0].text.find(path), std::wstring::npos);

    // Save as over a folder: the folder and its file stay, the document keeps its name.
    const fs::path folder = mFiles / "folder.hvb";
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // save is tried.
    std::ofstream(folder / "keep.txt") << "keep";
    CDocument* framework = manager()->curDocument()->cDoc();
    const std::wstring before = FakeFrameworkApp::of(framework)->path;
    mPrompts->queueFileName(folder.wstring());
    // The path exists, so the question about replacing it comes first. Answering yes takes the
    // command as far as the failing write.
    mPrompts->queueAnswer(platform::IDYES);
    runLine(L"saveas");
    // The log is cumulative: one error from the save above and one from this attempt.
    EXPECT_EQ(errorBoxes().size(), 2u);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));
    EXPECT_EQ(FakeFrameworkApp::of(framework)->path, before);
}

TEST_F(KernelCommandsTest, InsertHvbReadsIntoTheWorkingDatabase) {
    runLine(L"new");
    runLine(L"InsertHvb");  // cancelled
    EXPECT_FALSE(hasNamedObject(workingDatabase(), L"inserted"));
    // Added before inserting, to show that the model's own entities survive it.
    BoxEntity* own = addBox();

    // Inserting takes the file's named objects and keeps the model.
    const std::wstring path = writeModelFile("ins.hvb", L"inserted");
    mPrompts->queueFileName(path);
    runLine(L"InsertHvb");
    EXPECT_FALSE(mPrompts->fileDialogs().back().save);
    EXPECT_TRUE(hasNamedObject(workingDatabase(), L"inserted"));
    // find gives an index, so a result of 0 or more means the entity is still in the database.
    EXPECT_GE(workingDatabase()->ImpDatabase()->mEntities.find(own), 0);
    EXPECT_EQ(std::wstring(workingDatabase()->originalFileName()), L"") << "the file was inserted, not opened";
}

TEST_F(KernelCommandsTest, DocInfoShowsTitleFileAndDatabaseFile) {
    // Run with no document open, where the command still has to finish normally but shows no box.
    runLine(L"docinfo");
    EXPECT_TRUE(mPrompts->messageBoxes().empty()) << "nothing to show without a document or a file";

    const std::wstring path = writeModelFile("a.hvb", L"walls");
    openFile(path);
    runLine(L"docinfo");
    ASSERT_EQ(mPrompts->messageBoxes().size(), 1u);
    EXPECT_EQ(mPrompts->messageBoxes()[0].text, L"文档标题：a.hvb\n文件名称：" + path + L"\nDB文件：" + path);
}

// The first close has no document to work on and must still run. After two new documents, one
// close leaves one.
TEST_F(KernelCommandsTest, CloseClosesTheCurrentDocument) {
    runLine(L"close");
    runLine(L"new");
    runLine(L"new");
    runLine(L"close");
    EXPECT_EQ(manager()->documentCount(), 1);
}
