#pragma once

#include "FakeGraphics.h"

#include "database/HvApDocImpManager.h"
#include "database/HvApFramework.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A framework document of the fake framework: its path, title, whether it
// has a view, and the address that stands for its view's window.
struct FakeFrameworkDocument {
    std::wstring path;
    std::wstring title;
    bool hasView = true;
    bool closed = false;
    char view = 0;
    char window = 0;
};

// The host program's framework for the tests: it makes framework documents
// on demand, opens files by name (every path opens) and records what the
// database library asks of it.
class FakeFrameworkApp : public HvApFrameworkApp {
public:
    bool hasDocumentTemplate() override { return mHasTemplate; }
    CDocument* openNewDocument() override;
    std::wstring documentFilter() override { return L"Model (*.hvb)|*.hvb||"; }
    std::wstring openFileTitle() override { return L"打开"; }
    CDocument* openDocumentFile(const wchar_t* path) override;
    std::wstring pathName(CDocument* document) override { return of(document)->path; }
    std::wstring title(CDocument* document) override { return of(document)->title; }
    void setPathName(CDocument* document, const wchar_t* path, bool addToRecent) override;
    void setTitle(CDocument* document, const wchar_t* title) override { of(document)->title = title; }
    CView* firstView(CDocument* document) override;
    void* viewWindow(CView* view) override;
    void closeDocument(CDocument* document) override;

    // A framework document made by the test (not through a template).
    CDocument* makeDocument(const std::wstring& path = L"", bool hasView = true);
    static FakeFrameworkDocument* of(CDocument* document) { return reinterpret_cast<FakeFrameworkDocument*>(document); }
    static CDocument* handle(FakeFrameworkDocument* document) { return reinterpret_cast<CDocument*>(document); }
    // The window of a framework document's view.
    static void* windowOf(CDocument* document) { return &of(document)->window; }

    bool mHasTemplate = true;
    // What was asked, in order ("new", "open <path>", "close <title>", "setPathName <path> <recent>").
    std::vector<std::wstring> mEvents;
    std::vector<std::unique_ptr<FakeFrameworkDocument>> mDocuments;
    int mUntitled = 0;
};

// A program folder in a temporary directory with the fake graphics library
// installed as the graphics library; the database library is started with
// the fake framework as its application and stopped after each test.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake library's world; it stays valid after hvUninitialize.
    FakeGraphicsWorld& world() { return *mWorld; }
    FakeFrameworkApp& app() { return mApp; }
    HvApDocImpManager* manager() { return hvDocManagerPtr(); }
    // A new document through the manager (a framework document with a view
    // from the template); answers it as the current document.
    HvApDocument* newDocument();
    // The fake objects of a document.
    static FakeDevice* deviceOf(HvApDocument* document);
    static FakeView* viewOf(HvApDocument* document);
    static FakeModel* modelOf(HvApDocument* document);

    std::filesystem::path mRoot;
    std::filesystem::path mBin;
    std::wstring mOriginalPath;
    FakeFrameworkApp mApp;
    FakeGraphicsWorld* mWorld = nullptr;
    bool mStarted = false;
    void* mLibraryHold = nullptr;
};
