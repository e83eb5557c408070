#pragma once

// DXF: the in-memory drawing of the drawing library. It holds four symbol
// tables as arrays of records (linetypes, layers, text styles, dimension
// styles; records 0 to Num_X - 1 in use, record 0 of each a default), an
// owning list of entities, an owning list of blocks, the header value
// $LTSCALE, one working entity of each buildable class and the state of the
// file being written.
//
// Two modes: in memory mode (inMemory 1) everything built is held in the
// lists and can be saved; in streaming mode (inMemory 0) a DXF file is open
// and each simple entity built is written to it at once, in R12 form, from
// the working entity. Blocks made by the building operations go to the list
// in either mode.
//
// Messages go through ShowPrompt / ShowPromptF: 301 for errors, 0 for notes.
// Nothing throws. Names are GBK texts compared byte for byte.

#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadImage.h"
#include "drawing/model/AcadTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

class CFCoor;
class CFRegion;
class CRkQuadTree;

class DXF {
public:
    DXF();
    virtual ~DXF();
    DXF(const DXF&) = delete;
    DXF& operator=(const DXF&) = delete;

    // The per-axis maximum over the lines, polylines and 3-D faces (start
    // -1e10); (0, 0, 0) in streaming mode. Answers `out`.
    virtual float* GetMaxPoint(float out[3]);
    // The per-axis minimum (start 1e10); (0, 0, 0) in streaming mode.
    virtual float* GetMinPoint(float out[3]);

    // ---- lifecycle ---------------------------------------------------------

    // Closes the open file (an unfinished streamed file is removed), frees
    // the tables and deletes every entity and block. State, mode, counts and
    // capacities are left as they are.
    void Clear();
    // Starts an empty drawing in memory mode with the default records; 1, or
    // 0 after the prompt "Out of memery in New DXF File !" (state -1).
    int NewDxf();
    // NewDxf; always 1.
    int ResetDxf();
    // Starts an empty drawing in streaming mode that writes to `path`; 0
    // when the file cannot be made (no drawing then). The file appears under
    // its name when CloseDxf ends it.
    int OpenDxfForWrite(const char* path);
    // OpenDxfForWrite; always 1.
    int OpenDxf(const char* path);
    // Ends a streamed file: writes ENDSEC and EOF and closes it. Nothing in
    // memory mode or without a file. 0 when the file could not be completed
    // (a 301 prompt tells which), else 1.
    int CloseDxf();
    // Sets the four table capacities before a drawing is started (state -1);
    // a value below 1 becomes 1 after a prompt. 0 with a prompt afterwards.
    int SetMaxTables(int nLType, int nLayer, int nStyle, int nDimStyle);
    // The id that the building operations give each new entity.
    void SetEntityId(uint32_t newId) { currentEntityId = newId; }

    // Deletes every entity and every block, keeping tables and file.
    void ClearEntities();
    // Deletes every entity whose id is `entityId`.
    void DeleteEntitiesById(uint32_t entityId);
    // Deletes `entity` when it is in the entity list; otherwise nothing.
    void DeleteEntity(ACAD_ENTITY* entity);

    // ---- building (tables) -------------------------------------------------

    // The linetype called `name` if present (unchanged), else a new record;
    // null when the table is full or elementCount is not 0..30.
    ACAD_LTYPE* AddLType(const char* name, const char* description, int elementCount, float patternLength,
                         const float* elements, float scale);
    // Adds "DASHED", "DOT" and "DASHDOT" (a name already there is kept).
    void AddDefaultLTypes();
    // The linetype `name` from a ".lin" linetype file (present: unchanged).
    ACAD_LTYPE* LoadLType(const char* linFile, const char* name);
    // A new layer; null when the name exists, the table is full or the
    // linetype is not in the table.
    ACAD_LAYER* AddLayer(const char* name, int color, const char* lineType);
    // A new text style; null when the name exists or the table is full.
    ACAD_STYLE* AddStyle(const char* name, const char* fontFile, const char* bigFontFile, double height,
                         double widthFactor);
    ACAD_STYLE* AddStyle(const char* name, const char* fontFile, double height, double widthFactor);
    // Changes the first style called `name`; null when there is none.
    ACAD_STYLE* ModifyStyle(const char* name, const char* newName, const char* fontFile, const char* bigFontFile,
                            double height, double widthFactor);
    ACAD_STYLE* ModifyStyle(const char* name, const char* newName, const char* fontFile, double height,
                            double widthFactor);
    // A new dimension style; null when the name exists or the table is full.
    ACAD_DIMSTYLE* AddDimStyle(const char* name, double DIMDLE, double DIMEXE, double DIMEXO, double DIMGAP,
                               double DIMASZ, int DIMDEC, const char* DIMTXSTY, double DIMTXT, const char* DIMBLK,
                               double DIMSCALE, double DIMLFAC, double DIMRND, int DIMCLRT);
    // A block holding one polyline mark (a 45-degree tick when width > 1e-6,
    // else a filled dot of diameter `size`); 1 added, 0 not.
    int AddArrowBlock(const char* name, double width, double size, double unused, int flags, double x, double y,
                      double z, const char* layer, const char* color, const char* lineType);

    // ---- building (entities) -----------------------------------------------
    // Each fills the working entity of its class; in memory mode it appends
    // a copy (carrying currentEntityId) and answers it, in streaming mode it
    // writes the working entity and answers that. Null after the prompt
    // "Layer Name Error !", "LType Name Error !" or "Style Name Error !".
    // Colours are "BYLAYER" (256) or a number (atoi).

    ACAD_POINT* AddPoint(double x, double y, double z, const char* layer);
    ACAD_LINE* AddLine(double x1, double y1, double z1, double x2, double y2, double z2, double ltScale,
                       const char* layer, const char* color, const char* lineType);
    ACAD_TEXT* AddText(double x, double y, double z, double height, double rotation, const char* text,
                       const char* style, const char* layer, const char* color, const char* lineType);
    ACAD_CIRCLE* AddCircle(double x, double y, double z, double radius, double ltScale, const char* layer,
                           const char* color, const char* lineType);
    ACAD_ARC* AddArc(double x, double y, double z, double radius, double startAngle, double endAngle,
                     double ltScale, const char* layer, const char* color, const char* lineType);
    ACAD_POLYLINE* AddWideLine(double x1, double y1, double z1, double x2, double y2, double z2, double startWidth,
                               double endWidth, double ltScale, const char* layer, const char* color,
                               const char* lineType);
    // n vertices (null when n < 1 or a coordinate array is missing; missing
    // bulge or width arrays count as zeros). flags 1 = closed.
    ACAD_POLYLINE* AddPolyline(int n, const float* x, const float* y, const float* z, const float* bulge, int flags,
                               const float* startWidth, const float* endWidth, float ltScale, const char* layer,
                               const char* color, const char* lineType);
    ACAD_POLYLINE* AddPolylineD(int n, const double* x, const double* y, const double* z, const double* bulge,
                                int flags, const double* startWidth, const double* endWidth, double ltScale,
                                const char* layer, const char* color, const char* lineType);
    ACAD_SOLID* AddSolid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                         double z3, double x4, double y4, double z4, const char* layer, const char* color,
                         const char* lineType);
    ACAD_3DFACE* Add3DFace(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                           double z3, double x4, double y4, double z4, const char* layer, const char* color,
                           const char* lineType);

    // ---- dimensions, hatches and wipeouts --------------------------------------

    // Adds a dimension and builds its block "*D<n>" (n = ++dimBlockCount).
    // Colour "BYLAYER" or a number; the text position code sets the
    // justification overrides (TL/BL, TR/BR). Null after "Layer Name Error !"
    // or "LType Name Error !". A block that cannot be built leaves the
    // dimension without one.
    ACAD_DIMENSION* AddDimension(const char* dimStyle, double x10, double y10, double z10, double x11, double y11,
                                 double z11, double x12, double y12, double z12, int dimType, const char* text,
                                 double x13, double y13, double z13, double x14, double y14, double z14,
                                 double x15, double y15, double z15, double x16, double y16, double z16,
                                 double leaderLength, double angle, double dimScale, double lengthFactor,
                                 const char* textPosition, const char* layer, const char* color,
                                 const char* lineType);
    // The block builders of rotated and aligned, radius and three-point
    // angular dimensions; 1 when the block was added.
    int Write_AlignedDimVirtualBlock(const ACAD_DIMENSION& dim);
    int Write_RadiusDimVirtualBlock(const ACAD_DIMENSION& dim);
    int Write_AngularDimVirtualBlock(const ACAD_DIMENSION& dim);

    // Adds a hatch with a closed polyline boundary (x, y, bulge: one value
    // per vertex) and the lines of pattern `patternName` from the ".pat"
    // file. The hatch goes to the entity list in either mode. Null after
    // "Layer Name Error !".
    ACAD_HATCH* AddHatchF(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& bulge,
                          const char* patternFile, const char* patternName, float angle, float scale,
                          bool patternDouble, bool associative, int hatchStyle, const char* layer,
                          const char* color);
    ACAD_HATCH* AddHatchD(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& bulge, const char* patternFile, const char* patternName,
                          double angle, double scale, bool patternDouble, bool associative, int hatchStyle,
                          const char* layer, const char* color);

    // Adds a wipeout over a polygon (one vertex per pair of x and y values)
    // or a rectangle given by two corners. The boundary is stored relative
    // to its lower-left corner, the insertion point. The wipeout goes to the
    // entity list in either mode. Null after "Layer Name Error !".
    ACAD_WIPEOUT* AddWipeoutF(const std::vector<float>& x, const std::vector<float>& y, const char* layer,
                              const char* color);
    ACAD_WIPEOUT* AddWipeoutD(const std::vector<double>& x, const std::vector<double>& y, const char* layer,
                              const char* color);
    ACAD_WIPEOUT* AddWipeoutRectD(double x1, double y1, double x2, double y2, const char* layer, const char* color);
    ACAD_WIPEOUT* AddWipeoutRectF(float x1, float y1, float x2, float y2, const char* layer, const char* color);

    // ---- reading -------------------------------------------------------------

    // Reads a DXF file into this drawing (memory mode): 1 read, 0 when the
    // file cannot be opened or the reading failed (a 301 prompt says why).
    // A file is read whole or not at all: one that ends before its "EOF"
    // marker, whose sections do not close, or whose entities or tables
    // cannot be read is refused and the drawing keeps what it held.
    // Records of kinds the model does not hold are passed over: a file read
    // whole says, in one 301 prompt, how many of each kind were skipped
    // ("跳过了 3 个 MTEXT 实体 !"); skippedEntities keeps the counts.
    int ReadDxfFile(const char* path);
    // Reads DXF text from `in` (see ReadDxfFile).
    int ReadDxfStream(DxfReader* in);
    // Section search: 1 and the cursor after the section's name line.
    int SeekHeader();
    int SeekTables();
    int SeekBlocks();
    int SeekEntities();
    // Reads $LTSCALE; 0 when not reading or without HEADER.
    int ReadHeader();
    // Reads the TABLES section; 1 when read to its end.
    int ReadTables();
    // Reads one table after its "  0" "TABLE" pair.
    int ReadTable();
    // 1 when a block was read into curBlock.
    int ReadNextBlock();
    // The type code of the entity read into its working entity, 13 when a
    // reader failed (or not reading), 14 at the end.
    int ReadNextEntity();

    // ---- R2000 writing ---------------------------------------------------------

    // Writes the drawing (memory mode) as an "AC1015" file. 1 written, 0 not
    // (streaming drawing, no tables, or the file cannot be written: any old
    // file is kept).
    int SaveDxfR2000(const char* path);

    // ---- merging ---------------------------------------------------------------

    // Appends `source` to this drawing: the linetypes, layers, styles, blocks
    // and dimension styles this drawing lacks, then a transformed copy of
    // every entity (rotation, then scale, then offset; null arrays leave
    // their step out). 0 after the overflow prompt of a full table.
    int MergeDrawing(const DXF& source, const double* offset, const double* rotation, const double* scale);
    int MergeDrawingF(const DXF& source, const float* offset, const float* rotation, const float* scale);
    // MergeDrawing with a turn by `angle` degrees, scales sx, sy and an
    // offset (dx, dy).
    int MergeDrawingAt(const DXF& source, double dx, double dy, double angle, double sx, double sy);

    // ---- R12 writing -------------------------------------------------------

    // Writes the drawing (memory mode) as an R12 file; each top-level
    // entity's exportFlag is set to `exportFlag` first. 1 written; 0 when the
    // drawing is streaming, has no tables, or the file cannot be written (a
    // failed save leaves any old file as it was).
    int SaveDxfR12(const char* path, int exportFlag);
    // Writes the HEADER and TABLES sections to the streamed file; 1 and
    // nothing written in memory mode; 0 when no drawing is open.
    int WriteTablesR12();
    // Section writers of a streamed file (nothing in memory mode); 1.
    int BeginBlocks();
    int EndSection();
    int BeginBlock(const char* name, double x, double y, double z, const char* layer, const char* unused, int flags);
    int EndBlock();
    int BeginEntities();
    int EndEntities();

    // ---- selection ---------------------------------------------------------------

    // Asks the entities (those filed in the quad-tree cells that meet the
    // visible part of `coor`, when the drawing has a tree and the option
    // record allows it) whether the region selects them at the view angles.
    // Crossing (any mode but 1): true at the first entity selected. Window
    // (1): false at the first entity not selected, true when every entity
    // asked is (an empty drawing: true). Sets each asked entity's owner.
    bool IsInRegion(const CFRegion& region, int mode, double rotation, double tilt);
    // Draws every entity with OpenGL (memory mode only), each with this
    // drawing as its owner; texts also draw their outline text when a
    // context is given.
    void DrawGL(void* context);
    // IsInRegion of the rectangle's region.
    bool IsInPolygon(const CFRect& rect, int mode, double rotation, double tilt);

    // ---- measuring and drawing the whole drawing ---------------------------------
    // Each sets every entity's owner to this drawing before it asks it.

    // The union of the entities' extents in list order; (0, 0, 0, 0) when
    // there are none.
    CFRect GetExtents();
    // The same of the extents seen at the view angles (radians).
    CFRect GetViewExtents(double rotation, double tilt);
    // Keeps `view` as the drawing's view; in memory mode draws every entity
    // seen at the view angles (DrawAtView) onto dc, made g_clipDC's context
    // with a transparent background.
    void Draw(platform::draw::DrawContext* dc, CFCoor* view, double rotation, double tilt);
    // Keeps `view` and, in memory mode, draws the plan view onto dc (made
    // g_clipDC's context, transparent background): entities on a layer that
    // is off (negative colour) are skipped, texts with an opaque background
    // come last, and with a clip rectangle other than (0, 0, 0, 0) only the
    // entities whose extents meet the visible rectangle are drawn (with a
    // quad tree: those of the cells that meet it, less the query margin).
    void DrawInRect(platform::draw::DrawContext* dc, CFCoor* view, const platform::draw::Rect& clip);
    // Replaces the quad tree by one over GetExtents holding every entity;
    // answers it (owned by the drawing).
    CRkQuadTree* BuildQuadTree();

    // ---- fields -------------------------------------------------------------

    int32_t codeLine = 0;         // the reader's current group code
    std::string_view valueLine;   // the reader's current value line, while a file is read
    int32_t inMemory = 0;     // 1 memory mode, 0 streaming mode
    std::string filePath;     // the file last opened for writing
    std::unique_ptr<DxfWriter> file;  // the open output, or null
    int32_t state = -1;       // -1 no drawing, 0 open for building or writing, 1 read from a file
    int32_t Max_LType = 100;
    int32_t Max_Layer = 250;
    int32_t Max_Style = 100;
    int32_t Max_DimStyle = 100;
    int32_t dimBlockCount = 0;  // number of the last "*D%d" dimension block
    std::vector<std::unique_ptr<ACAD_ENTITY>> entities;  // owned, drawing order
    std::vector<std::unique_ptr<ACAD_BLOCK>> blocks;     // owned, file order
    int32_t Num_LType = 0;
    int32_t Num_Layer = 0;
    int32_t Num_Style = 0;
    int32_t Num_DimStyle = 0;
    std::vector<ACAD_LTYPE> ltypes;        // Max_LType records; empty = none
    std::vector<ACAD_LAYER> layers;
    std::vector<ACAD_STYLE> styles;
    std::vector<ACAD_DIMSTYLE> dimStyles;
    ACAD_BLOCK curBlock;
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
    double ltScale = 1.0;          // $LTSCALE
    CFCoor* coor;                  // the view it was last drawn through (not owned); the default view until then
    std::unique_ptr<CRkQuadTree> quadTree;  // entities filed by extents, or null
    uint32_t currentEntityId = 0;  // given to each entity built in memory mode
    // The records of kinds the model does not hold (MTEXT, ELLIPSE, ATTRIB,
    // the images of other programs, ...) that the last reading passed over,
    // in the ENTITIES section and in blocks: how many of each kind.
    DxfSkippedEntities skippedEntities;

    // ---- lookups of the building operations ----------------------------------

    // Index of the first record called `name` in records 0..Num_X-1, or -1.
    int FindLTypeIndex(const char* name) const;
    int FindLayerIndex(const char* name) const;
    int FindStyleIndex(const char* name) const;
    int FindDimStyleIndex(const char* name) const;
    // The first block called `name`, or null.
    ACAD_BLOCK* FindBlockByName(const char* name) const;

    // ---- lookups of the names an entity gives ---------------------------------
    // DXF names of layers, linetypes, text styles and blocks are the same
    // whatever the case of their ASCII letters: an entity of layer "Walls"
    // lies on the layer "WALLS" of the table, as other programs' files
    // have it. Each answers the record of the very name when there is one,
    // else the first whose name differs from it only in that case. The
    // building operations and the merge keep to the exact names above.
    int FindLTypeIndexAnyCase(const char* name) const;
    int FindLayerIndexAnyCase(const char* name) const;
    int FindStyleIndexAnyCase(const char* name) const;
    int FindDimStyleIndexAnyCase(const char* name) const;
    ACAD_BLOCK* FindBlockAnyCase(const char* name) const;

private:
    // Allocates the four tables with their default records; false after the
    // out-of-memory prompt.
    bool AllocateTables();
    // Steps 1-4 of every entity operation: reset done by the caller; checks
    // layer, linetype and colour and stores them in the entity.
    bool PrepareEntity(ACAD_ENTITY& entity, const char* layer, const char* color, const char* lineType);
    // Step 7/8: writes the working entity (streaming) or appends a copy.
    template <class T>
    T* FinishEntity(T& working);
    // AddPolyline and AddPolylineD over vertex arrays of either precision.
    template <class T>
    ACAD_POLYLINE* AddPolylineOf(int n, const T* x, const T* y, const T* z, const T* bulge, int flags,
                                 const T* startWidth, const T* endWidth, double lineScale, const char* layer,
                                 const char* color, const char* lineType);
    // Writes the TABLE ... ENDTAB of one table; false after the count prompt.
    template <class Record>
    bool WriteTableR12(const char* tableName, std::vector<Record>& records, int32_t count,
                       uint32_t& nextHandle);

    // The working entity of a type code read from a file, or null.
    ACAD_ENTITY* WorkingEntity(int typeCode);
    // Finds the first line that names section `section` (0 HEADER, 1 TABLES,
    // 2 BLOCKS, 3 ENTITIES) after a line of group code 2, counted from the top.
    int SeekSection(std::size_t section);
    // Ends a read: no text, no current value line.
    void EndReading();
    // Reads the whole text into a new drawing (the steps of ReadDxfStream
    // after the frame check): 1 read, 0 failed with the drawing in part.
    int ReadWholeDxf(DxfReader* in);
    // Reads one table's records into `records` (grown to `count` when needed).
    template <class Record>
    int ReadTableRecords(std::vector<Record>& records, int32_t& count, int32_t& capacity, const char* recordName,
                         const char* countError, bool countedLoop);

    // Starts writing `filePath` through a temporary file beside it; false when
    // that file cannot be made.
    bool BeginReplacingWrite();
    // Ends the write begun by BeginReplacingWrite: the temporary file takes the
    // target's place only when every byte was written, else it is removed.
    bool FinishReplacingWrite();

    std::string m_streamTempPath;  // the temporary file a drawing is being written to (a file-system path)
    bool m_blockUnreadable = false; // the last block read held an entity that could not be read
    DxfReader* m_reader = nullptr; // the text being read, while reading
    // While a file is read: the handle (group 5) each STYLE record gives,
    // and the handles each DIMSTYLE record gives of its text style and
    // arrow blocks (groups 340, 342, 343 and 344), by record index; empty
    // where a record gives none.
    std::vector<std::string> m_styleHandlesRead;
    std::vector<std::array<std::string, 4>> m_dimStyleHandlesRead;

    // Where each section's head lies in the text being read (kHeadUnknown
    // until it is searched for; DxfReader::kNotFound when there is none).
    static constexpr std::size_t kHeadUnknown = SIZE_MAX - 1;
    std::array<std::size_t, 4> m_sectionHeads{};
};

// Colour text of the building operations: "BYLAYER" 256, else atoi.
int32_t DxfColorFromText(const char* color);

}  // namespace drawing
