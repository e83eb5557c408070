#pragma once

// CRKCADPlatOption: the drawing library's switches and sizes for the quad
// tree and the simplified drawing of small entities, read by the drawing
// model and the drawing window. One instance, g_cadPlatOption, lives from the
// library's load to its unload; nothing changes it after construction.

namespace drawing {

class CRKCADPlatOption {
public:
    CRKCADPlatOption() = default;
    virtual ~CRKCADPlatOption() = default;

    int usePickTree = 1;         // region selection uses the drawing's quad tree
    int treeDepth = 10;          // maximum depth of that tree
    float treeOverlap = 0.2f;    // its overlap factor
    int smallPixels = 5;         // texts up to this device height: a filled box; circles: a frame
    int tinyPixels = 2;          // texts up to this: one pixel; circles and tiny lines: not drawn
    int simplifyTexts = 0;       // simplification of small texts on
    int simplifyCircles = 0;     // simplification of small circles on
    int simplifyLines = 0;       // skipping of tiny lines on
    int simplifyEntities = 0;    // simplification of small entities in the full redraw on
    int boxPixels = 8;           // entities up to this box size drawn as their box in that redraw
    int skipPixels = 2;          // entities up to this box size skipped in that redraw
    int pickMargin = 30;         // device margin taken off every side before the tree is queried
};

extern CRKCADPlatOption g_cadPlatOption;

}  // namespace drawing
