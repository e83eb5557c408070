/*
 * Exercises the document manager through the DocumentTest fixture, with a fake application
 * supplying framework documents and a fake graphics world logging calls as strings. A test
 * typically creates documents, then compares what the manager, the host services' working
 * database, the current client and that log report. These views of the state are shared: creating,
 * activating, closing or rebinding a document can change which database, graphics manager and
 * client are current. Tests that count or order graphics calls therefore empty the log first, and
 * tests that switch a global setting put it back before they end.
 */
#include "DocumentTestSupport.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApImpDocument.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsManager.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <algorithm>

namespace {

bool hasModelSpace(HvDbDatabase* database) {
    HvDbBlockTable* blocks = nullptr;
    // A null database, a failed open and a missing table all count as having no model space, so a
    // false result does not tell these cases apart.
    if (!database || database->getBlockTable(blocks, KtDb::kForRead) != Vand::eOk || !blocks) return false;
    bool has = blocks->has(L"*Model3D");
    // The table was opened for reading, so it is closed before returning; the answer is kept in a
    // local for that reason.
    blocks->close();
    return has;
}

size_t indexOf(const std::vector<std::wstring>& calls, const std::wstring& call) {
    // A call that was never logged yields calls.size(), so comparing the result with size() is a
    // presence test. With duplicates the first position counts.
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

// A document of another class than the library's own.
class ForeignDocument : public HvApDocument {
public:
    // The overrides return fixed null, empty or unlocked values. The object serves only as an
    // argument whose class the manager has to reject.
    const wchar_t* fileName() const override { return L""; }
    CDocument* cDoc() const override { return nullptr; }
    HvDbDatabase* database() const override { return nullptr; }
    SaveFormat formatForSave() const override { return kNative; }
    HvAp::DocLockMode lockMode(bool) const override { return HvAp::kNotLocked; }
    HvAp::DocLockMode myLockMode() const override { return HvAp::kNotLocked; }
    bool isQuiescent() const override { return false; }
    void* contextPtr() const override { return nullptr; }
    const wchar_t* docTitle() const override { return L""; }
    bool isReadOnly() const override { return false; }
};

}  // namespace

using DocumentManagerTest = DocumentTest;

TEST_F(DocumentManagerTest, ANewDocumentBecomesCurrentWithItsGraphicsAndClient) {
    world().take();
    // Read before the document exists, so the later comparisons can show that creation kept this
    // database instead of replacing it.
    HvDbDatabase* startup = dbHostApplicationServices()->workingDatabase();
    HvApDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(manager()->mdiActiveDocument(), document);
    EXPECT_EQ(manager()->documentCount(), 1);
    EXPECT_EQ(app().mEvents, std::vector<std::wstring>{L"new"});
    // The document takes the working database of the moment and keeps it as the working one.
    EXPECT_EQ(document->database(), startup);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), startup);
    EXPECT_STREQ(document->docTitle(), L"Untitled1");

    // Model, window device and view joined, one frame, then the off-screen
    // pair with the view values copied (second value first).
    std::vector<std::wstring> calls = world().snapshot();
    // The numbers in the names run across all kinds of object in creation order: model1, device2,
    // view3, offscreen4, view5. An additional object created earlier would shift them and fail
    // this list. The loop proves presence only; order is checked separately below.
    for (const wchar_t* expected : {L"createModel model1", L"createDevice device2", L"createView view3",
                                    L"device2 addView view3", L"view3 attachModel", L"device2 update",
                                    L"createOffscreenDevice offscreen4", L"createView view5",
                                    L"view5 setViewValue2", L"view5 setViewValue1", L"offscreen4 addView view5"})
        EXPECT_LT(indexOf(calls, expected), calls.size()) << platform::wideToUtf8(expected);
    // An absent second call would also satisfy this comparison, since its index would be
    // calls.size(). The loop above has already ruled that out.
    EXPECT_LT(indexOf(calls, L"device2 update"), indexOf(calls, L"createOffscreenDevice offscreen4"));
    EXPECT_LT(indexOf(calls, L"view5 setViewValue2"), indexOf(calls, L"view5 setViewValue1"));
    auto* own = HvApImpDocument::cast(document);
    // The two values differ, 0.25 and 0.75, so a copy that swapped them would be noticed.
    EXPECT_EQ(static_cast<FakeView*>(own->offscreenView())->value1, 0.25);
    EXPECT_EQ(static_cast<FakeView*>(own->offscreenView())->value2, 0.75);

    EXPECT_EQ(startup->gsModel(), own->model());
    // With a null view the lookup falls back to the current document's graphics manager.
    EXPECT_EQ(hvgsGetGsManager(nullptr), document->gsManager());
    EXPECT_NE(hvCurrentDocClient(), nullptr);
    EXPECT_EQ(hvgsGetApDocument(document->cDoc()), document);
}

TEST_F(DocumentManagerTest, ClosingADocumentReleasesItAndLeavesNoCurrentDocument) {
    HvApDocument* first = newDocument();
    HvApDocument* second = newDocument();
    ASSERT_NE(first, second);
    // Fetched while the document is still open, because second must not be used after
    // closeDocument. The fake framework document is still queried for its closed flag afterwards.
    CDocument* framework = second->cDoc();
    world().take();

    EXPECT_EQ(manager()->closeDocument(second), Vand::eOk);
    // One document stays open, yet closing the current one does not promote it: current document,
    // working database and client all become null.
    EXPECT_EQ(manager()->documentCount(), 1);
    EXPECT_EQ(manager()->curDocument(), nullptr);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr);
    EXPECT_EQ(hvCurrentDocClient(), nullptr);
    EXPECT_TRUE(FakeFrameworkApp::of(framework)->closed);
    std::vector<std::wstring> calls = world().take();
    for (const wchar_t* expected : {L"deleteView", L"deleteDevice", L"deleteModel"})
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [&](const std::wstring& c) { return c.rfind(expected, 0) == 0; }),
                  std::wstring(expected) == L"deleteModel" ? 1 : 2)
            << platform::wideToUtf8(expected);
    EXPECT_EQ(manager()->closeDocument(nullptr), Vand::eNullDocument);

    // The remaining document can become current again, with its own client.
    manager()->setCurDocument(first);
    EXPECT_NE(hvCurrentDocClient(), nullptr);
}

TEST_F(DocumentManagerTest, CloseAllAndSingleDocumentMode) {
    newDocument();
    newDocument();
    newDocument();
    EXPECT_EQ(manager()->documentCount(), 3);
    EXPECT_EQ(manager()->CloseAllDocument(), Vand::eOk);
    EXPECT_EQ(manager()->documentCount(), 0);

    // With the flag set, two creations starting from zero documents must leave a count of 1, not
    // 2.
    getHvRxClient()->setSingleDocument(1);
    newDocument();
    newDocument();
    EXPECT_EQ(manager()->documentCount(), 1);
    getHvRxClient()->setSingleDocument(0);
}

TEST_F(DocumentManagerTest, OpeningAsksForAFileAndCancellingChangesNothing) {
    auto responder = std::make_shared<platform::ScriptedPromptResponder>();
    platform::ScopedPromptSink sink(responder);
    // An empty optional plays the user cancelling the dialog. Answers are queued before
    // openDocument, which asks for one while it runs.
    responder->queueFileName(std::nullopt);
    EXPECT_EQ(manager()->openDocument(), Vand::eCancelled);
    EXPECT_EQ(manager()->documentCount(), 0);
    ASSERT_EQ(responder->fileDialogs().size(), 1u);
    EXPECT_FALSE(responder->fileDialogs()[0].save);
    EXPECT_EQ(responder->fileDialogs()[0].title, L"打开");
    EXPECT_EQ(responder->fileDialogs()[0].filter, L"Model (*.hvb)|*.hvb||");

    responder->queueFileName(std::wstring(L"/data/site.hvb"));
    EXPECT_EQ(manager()->openDocument(), Vand::eOk);
    HvApDocument* document = manager()->curDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(app().mEvents.back(), L"open /data/site.hvb");
    EXPECT_STREQ(document->fileName(), L"/data/site.hvb");
    // The title is the part of the path after the last slash, while fileName keeps the full path.
    EXPECT_STREQ(document->docTitle(), L"site.hvb");
}

TEST_F(DocumentManagerTest, WithoutApplicationOrTemplateNothingIsCreated) {
    app().mHasTemplate = false;
    EXPECT_EQ(manager()->newDocument(), Vand::eNoDocumentTemplate);
    // No file answer is queued here; the missing template has to be reported rather than a
    // cancelled dialog.
    EXPECT_EQ(manager()->openDocument(), Vand::eNoDocumentTemplate);
    EXPECT_EQ(manager()->documentCount(), 0);

    manager()->setGsAppSystemID(nullptr);
    // Even a ready-made framework document is refused when no application is set, with the same
    // status as a missing template.
    EXPECT_EQ(manager()->newDocument(app().makeDocument()), Vand::eNoDocumentTemplate);
    EXPECT_EQ(manager()->documentCount(), 0);
    manager()->setGsAppSystemID(&app());
}

TEST_F(DocumentManagerTest, NewDocumentsGetDefaultContentsAndOpenedOnesAnEmptyDatabase) {
    HvApDocument* fresh = newDocument();
    // Passing null makes the document create and own a database, which also becomes the working
    // one and receives the document's graphics model.
    fresh->SetCurDbForDocument(nullptr);
    auto* own = HvApImpDocument::cast(fresh);
    EXPECT_TRUE(own->ownsDatabase());
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), fresh->database());
    EXPECT_TRUE(hasModelSpace(fresh->database()));
    EXPECT_EQ(fresh->database()->gsModel(), own->model());
    // Binding a new database again releases the one the document owned (no leak under the sanitizers).
    fresh->SetCurDbForDocument(nullptr);
    EXPECT_TRUE(hasModelSpace(fresh->database()));

    EXPECT_EQ(manager()->newDocument(app().makeDocument(L"/data/old.hvb")), Vand::eOk);
    HvApDocument* opened = manager()->curDocument();
    opened->SetCurDbForDocument(nullptr);
    // A document made with a path gets a database without the default model space, unlike the
    // fresh one above.
    EXPECT_FALSE(hasModelSpace(opened->database()));
    EXPECT_STREQ(opened->fileName(), L"/data/old.hvb");
}

TEST_F(DocumentManagerTest, LongTitlesAndPathsAreCutToTheirFields) {
    // The path is 7 + 700 + 4 = 711 characters and its last component 704, meant to exceed both
    // fields. Each result is one shorter than its capacity, which leaves room for the terminator.
    std::wstring longPath = L"/data/" + std::wstring(700, L'p') + L".hvb";
    EXPECT_EQ(manager()->newDocument(app().makeDocument(longPath)), Vand::eOk);
    HvApDocument* document = manager()->curDocument();
    document->SetCurDbForDocument(dbHostApplicationServices()->workingDatabase());
    EXPECT_EQ(std::wstring(document->fileName()), longPath.substr(0, HvApImpDocument::kFileNameCapacity - 1));
    EXPECT_EQ(std::wcslen(document->docTitle()), static_cast<size_t>(HvApImpDocument::kTitleCapacity - 1));
}

TEST_F(DocumentManagerTest, ADocumentWithoutAViewHasNoGraphicsButItsClientIsReleased) {
    // The false argument makes a framework document without a view.
    EXPECT_EQ(manager()->newDocument(app().makeDocument(L"", false)), Vand::eOk);
    HvApDocument* document = manager()->curDocument();
    EXPECT_EQ(document->gsManager(), nullptr);
    EXPECT_EQ(hvgsGetGsManager(nullptr), nullptr);
    EXPECT_EQ(hvgsGetGsView(0, 0), nullptr);
    EXPECT_NE(hvCurrentDocClient(), nullptr);
    // Drawing with no device must be harmless, and the update counter stays at 0.
    hvDrawCurrentDevice();
    EXPECT_EQ(world().updates.load(), 0);

    auto* own = HvApImpDocument::cast(document);
    // The client is dropped here although there were no graphics objects to release.
    own->releaseGS();
    EXPECT_EQ(getHvRxClient()->docClientOf(own), nullptr);
}

TEST_F(DocumentManagerTest, LookupsAndLocks) {
    HvApDocument* first = newDocument();
    HvApDocument* second = newDocument();
    auto* firstOwn = HvApImpDocument::cast(first);
    EXPECT_EQ(manager()->document(FakeFrameworkApp::windowOf(first->cDoc())), first);
    // The cast gives the null argument a definite pointer type for the call.
    EXPECT_EQ(manager()->document(static_cast<void*>(nullptr)), nullptr);
    // second is current at this point, so getting first's manager shows that the view decides. A
    // null view falls back to the current document, whereas apDocument(nullptr) has no such
    // fallback.
    EXPECT_EQ(manager()->gsManager(firstOwn->cView()), first->gsManager());
    EXPECT_EQ(manager()->gsManager(nullptr), second->gsManager());
    EXPECT_EQ(manager()->apDocument(nullptr), nullptr);
    EXPECT_NE(manager()->getViewClass(), nullptr);

    EXPECT_EQ(manager()->lockDocument(second, HvAp::kWrite), Vand::eOk);
    EXPECT_EQ(second->myLockMode(), HvAp::kWrite);
    EXPECT_EQ(manager()->unlockDocument(second), Vand::eOk);
    EXPECT_EQ(second->myLockMode(), HvAp::kNotLocked);
    ForeignDocument foreign;
    EXPECT_EQ(manager()->lockDocument(&foreign, HvAp::kWrite), Vand::eInvalidInput);
    EXPECT_EQ(manager()->unlockDocument(&foreign), Vand::eInvalidInput);

    EXPECT_EQ(manager()->activateDocument(first), Vand::eOk);
    EXPECT_EQ(manager()->mdiActiveDocument(), first);
    EXPECT_TRUE(manager()->isDocumentActivationEnabled());
    manager()->disableDocumentActivation();
    EXPECT_FALSE(manager()->isDocumentActivationEnabled());
}

TEST_F(DocumentManagerTest, ShutdownReleasesOpenDocuments) {
    newDocument();
    newDocument();
    hvUninitialize();
    // Cleared because the test has already shut the library down itself.
    mStarted = false;
    EXPECT_EQ(hvDocManagerPtr(), nullptr);
    // Neither document was closed beforehand, so the two model deletions, one per document, come
    // from the shutdown.
    EXPECT_EQ(world().matching(L"deleteModel").size(), 2u);
    EXPECT_EQ(dbHostApplicationServices()->workingDatabase(), nullptr);
}
