#pragma once

#include "database/MurovantexExport.h"

#include <string>

// The host program's document/view framework as the database library sees
// it. The library never looks inside a framework document or view: they are
// opaque handles that the host hands out and takes back through the
// application object below.
class CDocument;
class CRKVNViewKernelBase;
class CView;

// The host program's framework application: the object handed to
// hvInitialize. The document manager asks it for new and opened framework
// documents, their paths, titles and views, and to close them.
class MUROVANTEX_API HvApFrameworkApp {
public:
    virtual ~HvApFrameworkApp() = default;

    // Whether the application has a document template.
    virtual bool hasDocumentTemplate() = 0;
    // Lets the first document template open a new, empty document, made
    // visible with its frame and view; null when it cannot.
    virtual CDocument* openNewDocument() = 0;
    // The filter of every template for the open-file prompt, written as
    // "Name (*.ext)|*.ext|...||".
    virtual std::wstring documentFilter() = 0;
    // The title of the open-file prompt (the framework's "open" text).
    virtual std::wstring openFileTitle() = 0;
    // Opens the file as a framework document with its frame and view; null
    // when it cannot.
    virtual CDocument* openDocumentFile(const wchar_t* path) = 0;

    // The document's path (empty for a new one) and title.
    virtual std::wstring pathName(CDocument* document) = 0;
    virtual std::wstring title(CDocument* document) = 0;
    // Sets the document's path, adding it to the recently-used list when asked.
    virtual void setPathName(CDocument* document, const wchar_t* path, bool addToRecent) = 0;
    virtual void setTitle(CDocument* document, const wchar_t* title) = 0;
    // The document's first view, or null.
    virtual CView* firstView(CDocument* document) = 0;
    // The window a view draws into, or null.
    virtual void* viewWindow(CView* view) = 0;
    // The view as a view-kernel window of the graphics library, or null for
    // any other kind of view (a graphics device on it then builds its own viewer).
    virtual CRKVNViewKernelBase* viewKernel(CView*) { return nullptr; }
    // Closes the document with its frames and views; the handle is gone afterwards.
    virtual void closeDocument(CDocument* document) = 0;
};
