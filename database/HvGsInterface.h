#pragma once

#include "database/MurovantexExport.h"

class CDocument;
class CView;
class HvApDocument;
class RkGsDevice;
class RkGsManager;
class RkGsUtils;
class RkGsView;

// The graphics-system objects of the current document, for the program, the
// graphics system and the plug-ins.
extern "C" {
// The graphics manager of `view` (null: of the current document); null without a document manager.
MUROVANTEX_API RkGsManager* hvgsGetGsManager(CView* view);
// The view at `index` of the current graphics manager's device, or null.
MUROVANTEX_API RkGsView* hvgsGetGsView(int index, int unused);
// The graphics utilities of the view's manager; without a manager, those of
// the working database; else null.
MUROVANTEX_API RkGsUtils* hvgsGetGsUtils(CView* view);
// The document of a framework document, or null without a document manager.
MUROVANTEX_API HvApDocument* hvgsGetApDocument(CDocument* document);
}

// The window device of the current document's graphics manager, or null.
MUROVANTEX_API RkGsDevice* hvCurrentGsDevice();
// Draws one frame of the current document's graphics device; nothing without
// a document manager, a current document or its graphics.
MUROVANTEX_API void hvDrawCurrentDevice();
