#pragma once

// The text commands of the Solidpanel module, group "HVSDK_SOLIDPARTS". Each
// works on the working database (or the current document) at the time it
// runs; the command stack runs "redrawall" after all but ADDTHREELIGHT.
namespace solidpanel {

// Selection, visibility, transparency and erasing over the whole model.
void HighlightAll();
void UnHighlightAll();
void purlselect();
void HideAll();
void UnHideAll();
void TransAll();
void earseall();
void deleteselected();

// Sample shapes, spatial index, model files and graphics-system tests.
void HELLO();
void drawshape();
void randshapes();
void drawSolidpartsAll();
void createIndexManager();
void drawOctreeBox();
void load3ds();
void loaddxf();
void loadIve();
void CollisionCheck();
void OffScreen();
void FileClice();

// Scene lights.
void EDITLIGHT();
void ADDTHREELIGHT();
// Deletes the light dialogs that are still open.
void closeLightDialogs();

// Frees what the commands made and still own (index managers and octrees)
// once no database refers to it any more; run when the module unloads.
void releaseCommandState();

}  // namespace solidpanel
