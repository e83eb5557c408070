#pragma once

#include "database/HvWindowMessage.h"
#include "database/MurovantexExport.h"

class CDocument;

// The entry points through which the host program hands its window messages
// and document events to the database library. All run on the user-interface
// thread.
extern "C" {
// Draws one frame of the current document's device for a drawing message
// (move, size, paint, close, keys, mouse), or starts the first view's
// rendering while the graphics system renders continuously (then true). A
// window of another listed document gets a frame on that document's device
// too. False when the current document is locked for writing or lacks its
// graphics objects, utilities or status control; the host ignores the answer.
MUROVANTEX_API bool handleWindowingProc(void* window, unsigned message);
// Draws one frame of the current document's device for a message of the
// message loop's drawing set; a middle-button double click returns the first
// view's camera home instead. Always false.
MUROVANTEX_API bool hvPreTranslateMessage(const MSG* msg);
// Makes a document of its own for `window`, outside the document list and
// without a document client, makes it current and builds its graphics
// objects on the window. The library keeps it until it is closed or until
// hvUninitialize. False without a document manager.
MUROVANTEX_API bool handleInitGs(void* window);
// Makes the listed document of `document` current. False for null.
MUROVANTEX_API bool handleDocumentActive(CDocument* document);
// Makes the listed document of `document` current and runs the "_close"
// command on it. False for null or a framework document no document has.
MUROVANTEX_API bool handleDocumentClose(CDocument* document);
// A new framework document needs nothing of the library: true.
MUROVANTEX_API bool handleDocumentNew();
}

// Deletes the documents that handleInitGs made and that are still open,
// making sure none of them stays current or active. hvUninitialize calls it
// before the document manager goes.
MUROVANTEX_API void hvReleaseWindowDocuments();
