#pragma once

// Blocks, block references and the entity factory.
//
// A block (ACAD_BLOCK) is a named group of entities with a base point; a
// block reference (ACAD_INSERT) places a block by name at an insertion point
// with two scale factors and a rotation (degrees). A reference holds only the
// name: it is resolved at each use (ACAD_ENTITY::FindBlock), so a missing
// block, or one that refers to itself, never makes reading, copying or
// writing recurse.

#include "drawing/model/AcadDimension.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadHatch.h"
#include "drawing/model/AcadImage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drawing {

// The records a reading passed over, by record name ("MTEXT", "ELLIPSE"):
// how many of each kind.
using DxfSkippedEntities = std::map<std::string, int32_t, std::less<>>;

class ACAD_INSERT : public ACAD_ENTITY {
public:
    ACAD_INSERT();
    // Resets the base, layer "0", colour -1 and the fields below.
    void Reset();
    // Reads one INSERT record; 0 when the text does not start with it, or
    // when its array would take the text's arrays beyond kDxfMaxArrayCopies
    // copies (DxfReader::TakeArrayCopies). Linetype and
    // the z scale are not read; the colour is read (it colours the block's
    // entities of colour 0, BYBLOCK) and written by both forms when it is
    // 0 or more.
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out) override;
    int TransformD(const double* rotation, const double* offset, const double* scale) override;
    int TransformF(const float* rotation, const float* offset, const float* scale) override;
    int GetType() const override { return kAcadInsert; }

    // The placement as the three arrays TransformF takes: offset the
    // insertion point, rotation the turn by `rotation` degrees (row by row),
    // scale diag(scaleX, scaleY, 1).
    void GetTransform(float offset[3], float rotation[9], float scale[9]) const;
    // Each slot works on a deep copy of the block moved by GetTransform, its
    // base point brought onto the insertion point (a point p of the block
    // goes to S R (p - basePoint) + insertPoint, as DXF places blocks); a
    // missing block (or one already being expanded: a block that refers to
    // itself) gives empty extents, nothing drawn and 0.
    CFRect GetExtents() const override;
    CFRect GetViewExtents(double rotation, double tilt) const override;
    // Draws the copies where the placement puts them (the block's base point
    // on the insertion point); the reference's own dx and dy are not used.
    void Draw(platform::draw::DrawContext* dc, CFCoor* coor, double dx, double dy) override;
    void DrawAtView(platform::draw::DrawContext* dc, CFCoor* coor, double rotation, double tilt) override;
    int IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) override;

    // The block of `blockName` while it may be expanded, else null.
    ACAD_BLOCK* ExpandableBlock() const;

    // The references that the read reference stands for: itself when it is
    // no array, else one plain reference per column and row, each moved
    // by its steps.
    std::vector<std::unique_ptr<ACAD_INSERT>> ArrayCopies() const;

    std::string blockName;   // 2
    DxfPoint3 insertPoint;   // 10, 20, 30
    double scaleX = 1.0;     // 41
    double scaleY = 1.0;     // 42
    double rotation = 0.0;   // 50, degrees counter-clockwise
    // An array reference (MINSERT) as read: its column and row counts (70,
    // 71; 1 when absent or below 1) and the world steps from one column and
    // row to the next (the spacings 44 and 45 turned with the reference).
    // Not written: the reader makes one reference per copy (ArrayCopies).
    int32_t columnCount = 1;
    int32_t rowCount = 1;
    DxfPoint3 columnStep;
    DxfPoint3 rowStep;

private:
    // Writes the block name, the placement values and the extended data,
    // the tail that both forms share.
    void WritePlacement(DxfWriter& out);
};

class ACAD_BLOCK : public ACAD_ENTITY {
public:
    // Result of ReadNextEntity when an entity reader failed / at the end.
    static constexpr int kReadFailed = 13;
    static constexpr int kReadEnd = 14;

    ACAD_BLOCK();
    ~ACAD_BLOCK() override;
    ACAD_BLOCK(const ACAD_BLOCK&) = delete;
    ACAD_BLOCK& operator=(const ACAD_BLOCK&) = delete;

    // Resets the base, layer "0", name "0", flags 0, colour -1, base point
    // 0, deletes every entity and forgets the skipped records.
    void Reset();
    // Reads a BLOCK ... ENDBLK group with its entities; 0 when the text does
    // not start with "BLOCK" or when one of its entities cannot be read. A
    // block without ENDBLK ends at the end of the text. The cursor is left
    // after the ENDBLK pair.
    int ReadDxf(DxfReader& in) override;
    // Reads the next entity of a known kind into the working entity of its
    // class: its type code, kReadFailed, or kReadEnd at ENDSEC, EOF, ENDBLK
    // or the end of the text. Records of other kinds are passed over and
    // counted into skippedEntities.
    int ReadNextEntity(DxfReader& in);
    // Writes the block and its entities in R12 form (no handle).
    int WriteR12(DxfWriter& out) override;
    // Writes the R2000 form, numbering from this block's handle H: entities
    // H+1.. (a hatch, image or wipeout takes two, a POLYLINE one more for
    // each vertex and its SEQEND), then ENDBLK; *nextHandle
    // and handle become one past the ENDBLK handle (H+2+n for n entities
    // of one handle each).
    int WriteR2000Block(DxfWriter& out, uint32_t* nextHandle);
    // Writes nothing: a block's R2000 form needs the handle counter.
    int WriteR2000(DxfWriter& out) override;
    int GetType() const override { return kAcadBlock; }
    // Makes this block a deep copy of `source` (its own handle is kept).
    ACAD_BLOCK* CopyFrom(const ACAD_BLOCK& source);

    // The working entity of a type code, or null for a code without one.
    ACAD_ENTITY* WorkingEntity(int typeCode);

    // Working entities: the reader reads into them before copying.
    ACAD_POINT curPoint;
    ACAD_LINE curLine;
    ACAD_TEXT curText;
    ACAD_CIRCLE curCircle;
    ACAD_ARC curArc;
    ACAD_POLYLINE curPolyline;
    ACAD_SOLID curSolid;
    ACAD_3DFACE cur3DFace;
    ACAD_INSERT curInsert;
    ACAD_DIMENSION curDimension;
    ACAD_HATCH curHatch;
    // The working image and wipeout are made when a file first holds one, so
    // that making a drawing draws no more handles from the run-time generator
    // than before and the handles of its saved files stay as they were.
    std::unique_ptr<ACAD_IMAGE> curImage;
    std::unique_ptr<ACAD_WIPEOUT> curWipeout;

    std::string name = "0";  // 2
    int32_t flags = 0;       // 70
    DxfPoint3 basePoint;     // 10, 20, 30
    std::vector<std::unique_ptr<ACAD_ENTITY>> entities;  // owned, in drawing order
    // The records of kinds the model does not hold that the last ReadDxf
    // passed over; emptied by Reset.
    DxfSkippedEntities skippedEntities;
};

// The entity factory: a new entity of the class of `typeCode`, copied from
// `source` (which must be of that class): copy assignment for most classes,
// ACAD_POLYLINE::CopyGeometry for polylines, ACAD_HATCH::CopyFrom for
// hatches, ACAD_IMAGE::CopyFrom for images and wipeouts. Null for a code
// without a class.
std::unique_ptr<ACAD_ENTITY> CloneEntity(int typeCode, const ACAD_ENTITY& source);

}  // namespace drawing
