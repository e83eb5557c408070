// The building interface of DXF: table records and simple entities.

#include "drawing/DlgPrompt.h"
#include "drawing/FieldScanner.h"
#include "drawing/NumericLocale.h"
#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace drawing {

namespace {

// Lets the callers take null for an optional string. The result is either the caller's own pointer
// or a literal, so nothing is allocated and nothing has to be freed.
const char* textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// A null array stands for an omitted optional property, and each of its elements reads as 0. There
// is no range check: an array that is given must hold more than i elements.
template <class T>
double elementAt(const T* values, int i) {
    return values != nullptr ? double(values[i]) : 0.0;
}

// The first `limit` fields of a pattern line, converted with strtod.
std::vector<float> patternValues(const std::string& text, std::size_t limit) {
    std::vector<float> values;
    for (const std::string& field : SplitPatternFields(text)) {
        // Tested before the push, so the result never exceeds `limit`. LoadLType relies on this
        // when it copies the values into the fixed element array of a record.
        if (values.size() >= limit) break;
        values.push_back(float(StrToDoubleC(field.c_str())));
    }
    return values;
}

// Shared by SOLID and 3DFACE. The corners keep the order in which they are passed.
void setCorners(AcadCornerEntity& entity, const std::array<DxfPoint3, 4>& corners) {
    for (std::size_t i = 0; i < corners.size(); ++i) entity.corners[i] = corners[i];
}

// A pattern line without its complex elements: each bracketed group (a text
// or a shape drawn in the line, as in ["GAS",STANDARD,S=.1] or
// [CIRC1,ltypeshp.shx,s=.1]; its quoted text may hold any character) is left
// out, so that only the dash, gap and dot lengths remain. A group that is not
// closed stays as it is.
std::string withoutComplexElements(const std::string& text) {
    // For example, `.5,-.2,["GAS",STANDARD,S=.1],-.25` becomes `.5,-.2,,-.25`: the commas around
    // the group are copied, only the brackets and what they enclose go.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[') {
            out += text[i];
            continue;
        }
        std::size_t close = i + 1;
        bool quoted = false;
        // A closing bracket inside quotes is part of the drawn text, so the search passes over it
        // and stops only at one outside quotes.
        while (close < text.size() && (quoted || text[close] != ']')) {
            if (text[close] == '"') quoted = !quoted;
            ++close;
        }
        if (close == text.size()) {
            // Copies from the opening bracket to the end, which keeps the unclosed group whole.
            out.append(text, i, std::string::npos);
            break;
        }
        // Now at the closing bracket; the loop's own increment steps past it.
        i = close;
    }
    return out;
}

// Works for lines ended by LF, by CR LF or by nothing, since trailing CR and LF characters are
// removed in whatever number and order they come.
std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

// Null gives 0 and the exact, upper-case text BYLAYER gives 256, the DXF number for a colour taken
// from the layer. Other text is read as a colour number, so "3" gives 3.
int32_t DxfColorFromText(const char* color) {
    if (color == nullptr) return 0;
    if (std::strcmp(color, "BYLAYER") == 0) return 256;
    return AtoiClamped(color);
}

// ---- tables ------------------------------------------------------------------

ACAD_LTYPE* DXF::AddLType(const char* name, const char* description, int elementCount, float patternLength,
                          const float* elements, float scale) {
    // A name already in the table is no error: its record is returned unchanged and the other
    // arguments are ignored. AddLayer, AddStyle and AddDimStyle return null in that case.
    int existing = FindLTypeIndex(name);
    if (existing >= 0) return &ltypes[std::size_t(existing)];
    // The count must stay within both the configured maximum and the real size of the array. All
    // tests come before the first write, so a refused call leaves the table as it was.
    if (name == nullptr || Num_LType + 1 > Max_LType || Num_LType >= int(ltypes.size())) return nullptr;
    if (elementCount < 0 || elementCount > ACAD_LTYPE::kMaxElements) return nullptr;
    // Null elements are accepted with a count of 0, which gives a record without a pattern.
    if (elementCount > 0 && elements == nullptr) return nullptr;
    ACAD_LTYPE& record = ltypes[std::size_t(Num_LType)];
    SetDxfField(record.name, name);
    SetDxfField(record.description, textOrEmpty(description));
    record.elementCount = elementCount;
    record.patternLength = patternLength;
    for (int i = 0; i < elementCount; ++i) record.elements[std::size_t(i)] = double(elements[i]);
    record.scale = scale;
    // The new record lies at index Num_LType, the first free slot, and is counted only once it is
    // filled.
    ++Num_LType;
    return &record;
}

void DXF::AddDefaultLTypes() {
    // Positive numbers are dashes, negative ones gaps and 0 a dot. The pattern length passed below
    // is the sum of the absolute values, as in 0.5 + 0.25 + 0 + 0.25 = 1.0 for DASHDOT.
    const float dashed[] = {0.5f, -0.5f};
    const float dot[] = {0.0f, -0.5f};
    const float dashDot[] = {0.5f, -0.25f, 0.0f, -0.25f};
    AddLType("DASHED", "- - - - -", 2, 1.0f, dashed, 1.0f);
    AddLType("DOT", ".........", 2, 0.5f, dot, 1.0f);
    AddLType("DASHDOT", "- . - . - . - . -", 4, 1.0f, dashDot, 1.0f);
}

ACAD_LTYPE* DXF::LoadLType(const char* linFile, const char* name) {
    // The table is searched before the file, so a linetype that is already present is returned
    // without opening linFile.
    int existing = FindLTypeIndex(name);
    if (existing >= 0) return &ltypes[std::size_t(existing)];
    if (name == nullptr || Num_LType + 1 > Max_LType || Num_LType >= int(ltypes.size())) return nullptr;

    // Opened only after the name and the free slot are checked, so the early returns above have no
    // file to close.
    FILE* in = OpenDxfFile(textOrEmpty(linFile), "r");
    if (in == nullptr) {
        ShowPromptF(301, "不能打开指定的线型文件：\n%s!\n ", textOrEmpty(linFile));
        return nullptr;
    }
    bool found = false;
    std::string description;
    std::vector<float> values;
    char line[290];
    // Comment lines begin with ";;"; other writers use one semicolon, which
    // no header or pattern line starts with, so both are passed over.
    for (;;) {
        // Cleared before the read, so that a read which stores nothing leaves an empty line and
        // ends the search instead of handling the previous line again.
        line[0] = '\0';
        ReadLineSkipComment(line, sizeof line, in, ";");
        if (line[0] == '\0') break;
        if (line[0] == '*') {
            std::string header = withoutLineEnd(line + 1);
            // Without a comma, find gives npos and the whole header is taken as the name.
            std::string first = header.substr(0, header.find(','));
            std::string headerName;
            ScanText(first.c_str(), "%s", &headerName);
            // The comparison is exact, so upper and lower case must agree with the header in the
            // file.
            if (headerName == name) {
                found = true;
                std::size_t comma = header.find(',');
                if (comma != std::string::npos) {
                    std::string rest = header.substr(comma + 1);
                    // The description is the text between the first and the second comma; anything
                    // after the second is dropped. A header without a comma leaves it empty.
                    description = rest.substr(0, rest.find(','));
                }
                line[0] = '\0';
                ReadLineSkipComment(line, sizeof line, in, ";");
                // The pattern is expected on the line straight after the header. If that line does
                // not begin with "A,", the linetype still counts as found and is stored with no
                // elements.
                if (std::strncmp(line, "A,", 2) == 0) {
                    // A comment after the lengths is no length.
                    std::string pattern = withoutComplexElements(withoutLineEnd(line + 2));
                    // The cut must follow the removal of the bracketed groups, because their
                    // quoted text may itself hold a semicolon.
                    pattern = pattern.substr(0, pattern.find(';'));
                    values = patternValues(pattern, std::size_t(ACAD_LTYPE::kMaxElements));
                }
                break;
            }
        }
        // Tested after the line is handled, so a last line without a line end is still examined.
        if (std::feof(in)) break;
    }
    // Closed before the result is judged, so that both the failure and the success path release
    // the file.
    std::fclose(in);
    if (!found) {
        ShowPromptF(0, "在 %s 中找不到 %s!", textOrEmpty(linFile), name);
        return nullptr;
    }
    ACAD_LTYPE& record = ltypes[std::size_t(Num_LType)];
    SetDxfField(record.name, name);
    SetDxfField(record.description, description);
    record.elementCount = int32_t(values.size());
    float length = 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i) {
        record.elements[i] = double(values[i]);
        // Gaps are negative, so absolute values are added: 0.5, -0.25, 0, -0.25 gives a pattern
        // length of 1.0, not 0.
        length += std::fabs(values[i]);
    }
    record.patternLength = double(length);
    ++Num_LType;
    return &record;
}

ACAD_LAYER* DXF::AddLayer(const char* name, int color, const char* lineType) {
    // Null is the answer to a duplicate as well as to a failure; a caller that wants the existing
    // layer has to look it up itself.
    if (name == nullptr || FindLayerIndex(name) >= 0) return nullptr;
    if (Num_Layer + 1 > Max_Layer || Num_Layer >= int(layers.size())) return nullptr;
    // The linetype must be in the table before a layer can refer to it, so linetypes are added
    // first.
    if (FindLTypeIndex(lineType) < 0) return nullptr;
    ACAD_LAYER& record = layers[std::size_t(Num_Layer)];
    SetDxfField(record.name, name);
    record.color = color;
    SetDxfField(record.lineType, lineType);
    record.flags = 0;
    ++Num_Layer;
    return &record;
}

ACAD_STYLE* DXF::AddStyle(const char* name, const char* fontFile, const char* bigFontFile, double height,
                          double widthFactor) {
    if (name == nullptr || FindStyleIndex(name) >= 0) return nullptr;
    if (Num_Style + 1 > Max_Style || Num_Style >= int(styles.size())) return nullptr;
    ACAD_STYLE& record = styles[std::size_t(Num_Style)];
    record.height = height;
    record.widthFactor = widthFactor;
    SetDxfField(record.name, name);
    // Both font names are stored with an explicit limit of 255 in place of the default that
    // SetDxfField applies to the style name.
    SetDxfField(record.fontFile, textOrEmpty(fontFile), 255);
    SetDxfField(record.bigFontFile, textOrEmpty(bigFontFile), 255);
    ++Num_Style;
    return &record;
}

ACAD_STYLE* DXF::AddStyle(const char* name, const char* fontFile, double height, double widthFactor) {
    return AddStyle(name, fontFile, "", height, widthFactor);
}

ACAD_STYLE* DXF::ModifyStyle(const char* name, const char* newName, const char* fontFile, const char* bigFontFile,
                             double height, double widthFactor) {
    // Overwrites the record in place, so its index in the table stays the same. Every field is
    // replaced: a null newName or font is stored as empty text, not read as "keep the old value",
    // so values that should stay must be passed again.
    int index = FindStyleIndex(name);
    if (index < 0) return nullptr;
    ACAD_STYLE& record = styles[std::size_t(index)];
    record.height = height;
    record.widthFactor = widthFactor;
    SetDxfField(record.name, textOrEmpty(newName));
    SetDxfField(record.fontFile, textOrEmpty(fontFile), 255);
    SetDxfField(record.bigFontFile, textOrEmpty(bigFontFile), 255);
    return &record;
}

ACAD_STYLE* DXF::ModifyStyle(const char* name, const char* newName, const char* fontFile, double height,
                             double widthFactor) {
    // This form also replaces the big font, with an empty name.
    return ModifyStyle(name, newName, fontFile, "", height, widthFactor);
}

ACAD_DIMSTYLE* DXF::AddDimStyle(const char* name, double DIMDLE, double DIMEXE, double DIMEXO, double DIMGAP,
                                double DIMASZ, int DIMDEC, const char* DIMTXSTY, double DIMTXT, const char* DIMBLK,
                                double DIMSCALE, double DIMLFAC, double DIMRND, int DIMCLRT) {
    // Filled as a local record and copied into the table at the end, so the table slot is
    // untouched when a check fails.
    ACAD_DIMSTYLE record;
    if (name == nullptr || FindDimStyleIndex(name) >= 0) return nullptr;
    if (Num_DimStyle + 1 > Max_DimStyle || Num_DimStyle >= int(dimStyles.size())) return nullptr;
    SetDxfField(record.name, name);
    record.DIMDLE = DIMDLE;
    record.DIMEXE = DIMEXE;
    record.DIMEXO = DIMEXO;
    record.DIMGAP = DIMGAP;
    record.DIMASZ = DIMASZ;
    record.DIMDEC = DIMDEC;
    SetDxfField(record.DIMTXSTY, textOrEmpty(DIMTXSTY));
    record.DIMTXT = DIMTXT;
    SetDxfField(record.DIMBLK, textOrEmpty(DIMBLK));
    record.DIMSCALE = DIMSCALE;
    record.DIMLFAC = DIMLFAC;
    record.DIMRND = DIMRND;
    record.DIMCLRT = DIMCLRT;
    // Taken from the stored field, so null and empty DIMBLK count alike. Without an arrow block,
    // DIMAUNIT is 1 (degrees, minutes, seconds) and DIMTAD is 2; with one they are 0 (decimal
    // degrees) and 1 (text above the dimension line).
    bool noArrowBlock = record.DIMBLK.empty();
    record.DIMAUNIT = noArrowBlock ? 1 : 0;
    record.DIMTAD = noArrowBlock ? 2 : 1;
    record.owner = this;
    dimStyles[std::size_t(Num_DimStyle)] = record;
    // The postfix increment returns the slot just filled and counts it in the same step.
    return &dimStyles[std::size_t(Num_DimStyle++)];
}

int DXF::AddArrowBlock(const char* name, double width, double size, double /*unused*/, int flags, double x,
                       double y, double z, const char* layer, const char* color, const char* lineType) {
    // Returns 1 when the block is added and 0 when it is refused. All refusals come before
    // anything is built, so a failed call leaves the block list unchanged.
    if (name == nullptr || FindBlockByName(name) != nullptr) return 0;
    if (FindLayerIndex(layer) < 0) return 0;
    // BYLAYER needs no record in the linetype table; any other name must be there.
    if (lineType == nullptr || (std::strcmp(lineType, "BYLAYER") != 0 && FindLTypeIndex(lineType) < 0)) return 0;

    ACAD_POLYLINE mark;
    SetDxfField(mark.layer, layer);
    SetDxfField(mark.lineType, lineType);
    mark.color = DxfColorFromText(color);

    auto block = std::make_unique<ACAD_BLOCK>();
    block->color = mark.color;
    SetDxfField(block->name, name);
    block->flags = flags;
    // The mark below is laid out around this same point, so the block is inserted by its centre.
    block->basePoint = {x, y, z};

    ACAD_POLYLINE::VERTEX_DATA first;
    ACAD_POLYLINE::VERTEX_DATA second;
    if (width > 1e-6) {
        // An oblique tick: a stroke of length `size` at 45 degrees.
        const double c = double(float(std::sqrt(2.0) / 4.0));
        // c is about 0.35355, so each end lies size * 0.5 from the centre along the diagonal. With
        // size 2 the ends are about 0.707 away in x and in y, and the stroke is 2 long.
        first.x = float(x - size * c);
        first.y = float(y - size * c);
        second.x = float(x + size * c);
        second.y = float(y + size * c);
        first.startWidth = first.endWidth = second.startWidth = second.endWidth = width;
        mark.startWidth = mark.endWidth = width;
        mark.flags = 0;
    } else {
        // A dot: a closed polyline of two half circles, as wide as its radius.
        first.x = second.x = float(x);
        // With size 2 the vertices lie 0.5 below and above the centre, giving a circle of radius
        // 0.5 drawn 1.0 wide. The stroke reaches from the centre out to radius 1, which fills a
        // disc with a diameter of size.
        first.y = float(y - size / 4);
        second.y = float(y + size / 4);
        first.startWidth = first.endWidth = second.startWidth = second.endWidth = size / 2;
        // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle.
        first.bulge = second.bulge = 1.0;
        mark.startWidth = mark.endWidth = size / 2;
        // Flag 1 closes the polyline. The second half circle is the closing segment, so without
        // the flag only half of the dot would be drawn.
        mark.flags = 1;
    }
    first.z = second.z = float(z);
    mark.vertices.push_back(first);
    mark.vertices.push_back(second);

    // The block owns its entities, so it gets a heap copy; `mark` itself ends with this call.
    auto copy = std::make_unique<ACAD_POLYLINE>();
    copy->CopyGeometry(mark);
    block->entities.push_back(std::move(copy));
    blocks.push_back(std::move(block));
    return 1;
}

// ---- entities ---------------------------------------------------------------

bool DXF::PrepareEntity(ACAD_ENTITY& entity, const char* layer, const char* color, const char* lineType) {
    // Common first step of the entity builders that take a colour and a linetype. They reset the
    // working entity before it and give up when it returns false; by then the layer may already be
    // written, which the next reset clears.
    if (FindLayerIndex(layer) < 0) {
        ShowPrompt(301, "Layer Name Error !");
        return false;
    }
    SetDxfField(entity.layer, layer);
    // A null linetype is looked up as an empty name; it does not stand for BYLAYER.
    const char* lt = textOrEmpty(lineType);
    if (std::strcmp(lt, "BYLAYER") != 0 && FindLTypeIndex(lt) < 0) {
        ShowPrompt(301, "LType Name Error !");
        return false;
    }
    SetDxfField(entity.lineType, lt);
    entity.color = DxfColorFromText(color);
    return true;
}

// Common last step of the entity builders. When streaming, the returned pointer is the working
// entity itself, which the next call for the same kind of entity resets; in memory, it points to
// the stored copy, which `entities` owns.
template <class T>
T* DXF::FinishEntity(T& working) {
    if (inMemory == 0) {
        // Streaming: the entity goes straight to the open file.
        if (!file) return nullptr;
        working.WriteR12(*file);
        return &working;
    }
    std::unique_ptr<ACAD_ENTITY> copy = CloneEntity(working.GetType(), working);
    if (!copy) return nullptr;
    copy->id = currentEntityId;
    // Taken before the move, which leaves `copy` empty. The object stays at its address when the
    // vector grows, so the pointer holds for as long as the entity is kept.
    T* added = static_cast<T*>(copy.get());
    entities.push_back(std::move(copy));
    return added;
}

namespace {

// The scale of the linetype record that an entity's linetype resolves to.
double lineTypeScale(const ACAD_ENTITY& entity) {
    // An entity whose linetype leads to no record gets the neutral factor 1.0, which leaves the
    // caller's scale unchanged.
    const ACAD_LTYPE* record = entity.FindLType(entity.lineType);
    return record != nullptr ? record->scale : 1.0;
}

}  // namespace

ACAD_POINT* DXF::AddPoint(double x, double y, double z, const char* layer) {
    // A point takes only a layer, so PrepareEntity is not used and the colour and linetype stay as
    // the reset leaves them.
    curPoint.Reset();
    if (FindLayerIndex(layer) < 0) {
        ShowPrompt(301, "Layer Name Error !");
        return nullptr;
    }
    SetDxfField(curPoint.layer, layer);
    curPoint.position = {x, y, z};
    return FinishEntity(curPoint);
}

ACAD_LINE* DXF::AddLine(double x1, double y1, double z1, double x2, double y2, double z2, double lineScale,
                        const char* layer, const char* color, const char* lineType) {
    curLine.Reset();
    if (!PrepareEntity(curLine, layer, color, lineType)) return nullptr;
    curLine.start = {x1, y1, z1};
    curLine.end = {x2, y2, z2};
    // Set before the scale is worked out, because lineTypeScale looks up the linetype through the
    // entity and not through this object.
    curLine.owner = this;
    // The two scales multiply: a lineScale of 2 with a record scale of 0.5 gives 1.0.
    curLine.ltScale = lineScale * lineTypeScale(curLine);
    return FinishEntity(curLine);
}

ACAD_TEXT* DXF::AddText(double x, double y, double z, double height, double rotation, const char* text,
                        const char* style, const char* layer, const char* color, const char* lineType) {
    curText.Reset();
    if (!PrepareEntity(curText, layer, color, lineType)) return nullptr;
    int styleIndex = FindStyleIndex(style);
    if (styleIndex < 0) {
        ShowPrompt(301, "Style Name Error !");
        return nullptr;
    }
    const ACAD_STYLE& record = styles[std::size_t(styleIndex)];
    curText.insertion = {x, y, z};
    // The width factor has no argument of its own; it comes from the style as it is now, and later
    // changes to the style do not reach this text.
    curText.widthFactor = record.widthFactor;
    // A height below 1e-6, negative ones included, means "use the style's height": 0 with a style
    // height of 2.5 gives 2.5.
    curText.height = height < 1e-6 ? record.height : height;
    SetDxfField(curText.style, style);
    curText.rotation = rotation;
    SetDxfField(curText.text, textOrEmpty(text), ACAD_TEXT::kTextBytes);
    return FinishEntity(curText);
}

ACAD_CIRCLE* DXF::AddCircle(double x, double y, double z, double radius, double lineScale, const char* layer,
                            const char* color, const char* lineType) {
    curCircle.Reset();
    if (!PrepareEntity(curCircle, layer, color, lineType)) return nullptr;
    curCircle.centre = {x, y, z};
    curCircle.radius = radius;
    // Stored as given, without the factor from the linetype record that lines and polylines
    // multiply in. Arcs do the same.
    curCircle.ltScale = lineScale;
    return FinishEntity(curCircle);
}

ACAD_ARC* DXF::AddArc(double x, double y, double z, double radius, double startAngle, double endAngle,
                      double lineScale, const char* layer, const char* color, const char* lineType) {
    curArc.Reset();
    if (!PrepareEntity(curArc, layer, color, lineType)) return nullptr;
    curArc.centre = {x, y, z};
    curArc.radius = radius;
    // Both angles are stored as passed, with no conversion and no reduction to one turn.
    curArc.startAngle = startAngle;
    curArc.endAngle = endAngle;
    curArc.ltScale = lineScale;
    return FinishEntity(curArc);
}

ACAD_POLYLINE* DXF::AddWideLine(double x1, double y1, double z1, double x2, double y2, double z2, double startWidth,
                                double endWidth, double lineScale, const char* layer, const char* color,
                                const char* lineType) {
    const double xs[2] = {x1, x2};
    const double ys[2] = {y1, y2};
    const double zs[2] = {z1, z2};
    // Widths belong to the segment that starts at a vertex, so the first vertex alone shapes the
    // taper from startWidth to endWidth. The second repeats them, but no segment follows it in an
    // open polyline.
    const double starts[2] = {startWidth, startWidth};
    const double ends[2] = {endWidth, endWidth};
    // The null bulge array makes the segment straight, and flags 0 leaves the polyline open.
    return AddPolylineD(2, xs, ys, zs, nullptr, 0, starts, ends, lineScale, layer, color, lineType);
}

namespace {

// The caller must have checked that n is at least 1 and that x and y are not null; the other
// arrays may be null. Each array that is given needs n elements.
template <class T>
void fillPolyline(ACAD_POLYLINE& polyline, int n, const T* x, const T* y, const T* z, const T* bulge,
                  const T* startWidth, const T* endWidth) {
    // The widths of the first vertex also serve as the default widths of the whole polyline.
    polyline.startWidth = elementAt(startWidth, 0);
    polyline.endWidth = elementAt(endWidth, 0);
    polyline.vertices.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        ACAD_POLYLINE::VERTEX_DATA vertex;
        // Vertices carry their own layer, linetype and colour, so PrepareEntity must have set
        // those of the polyline before this runs.
        vertex.layer = polyline.layer;
        vertex.lineType = polyline.lineType;
        vertex.color = polyline.color;
        vertex.x = double(x[i]);
        vertex.y = double(y[i]);
        vertex.z = elementAt(z, i);
        vertex.startWidth = elementAt(startWidth, i);
        vertex.endWidth = elementAt(endWidth, i);
        vertex.bulge = elementAt(bulge, i);
        polyline.vertices.push_back(vertex);
    }
}

}  // namespace

// One body for float and double coordinates, so that AddPolyline and AddPolylineD differ only in
// the type of their arrays.
template <class T>
ACAD_POLYLINE* DXF::AddPolylineOf(int n, const T* x, const T* y, const T* z, const T* bulge, int flags,
                                  const T* startWidth, const T* endWidth, double lineScale, const char* layer,
                                  const char* color, const char* lineType) {
    curPolyline.Reset();
    if (!PrepareEntity(curPolyline, layer, color, lineType)) return nullptr;
    // Unusable geometry returns null without a prompt, while a wrong layer or linetype name has
    // already been reported by PrepareEntity.
    if (n < 1 || x == nullptr || y == nullptr) return nullptr;
    curPolyline.flags = flags;
    curPolyline.owner = this;
    curPolyline.ltScale = lineScale * lineTypeScale(curPolyline);
    fillPolyline(curPolyline, n, x, y, z, bulge, startWidth, endWidth);
    return FinishEntity(curPolyline);
}

ACAD_POLYLINE* DXF::AddPolyline(int n, const float* x, const float* y, const float* z, const float* bulge, int flags,
                                const float* startWidth, const float* endWidth, float lineScale, const char* layer,
                                const char* color, const char* lineType) {
    return AddPolylineOf(n, x, y, z, bulge, flags, startWidth, endWidth, double(lineScale), layer, color, lineType);
}

ACAD_POLYLINE* DXF::AddPolylineD(int n, const double* x, const double* y, const double* z, const double* bulge,
                                 int flags, const double* startWidth, const double* endWidth, double lineScale,
                                 const char* layer, const char* color, const char* lineType) {
    return AddPolylineOf(n, x, y, z, bulge, flags, startWidth, endWidth, lineScale, layer, color, lineType);
}

ACAD_SOLID* DXF::AddSolid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                          double z3, double x4, double y4, double z4, const char* layer, const char* color,
                          const char* lineType) {
    curSolid.Reset();
    if (!PrepareEntity(curSolid, layer, color, lineType)) return nullptr;
    // DXF outlines a SOLID in the order 1, 2, 4, 3, and nothing is swapped here. The square (0,0),
    // (1,0), (1,1), (0,1) passed in that order would appear as a bow tie; its last two corners
    // have to be exchanged.
    setCorners(curSolid, {{{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}}});
    return FinishEntity(curSolid);
}

ACAD_3DFACE* DXF::Add3DFace(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                            double z3, double x4, double y4, double z4, const char* layer, const char* color,
                            const char* lineType) {
    cur3DFace.Reset();
    if (!PrepareEntity(cur3DFace, layer, color, lineType)) return nullptr;
    // Unlike a SOLID, a 3DFACE is outlined in the order 1, 2, 3, 4, so its corners are passed
    // going round the face. For a triangle, DXF repeats the third corner as the fourth.
    setCorners(cur3DFace, {{{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}, {x4, y4, z4}}});
    return FinishEntity(cur3DFace);
}

}  // namespace drawing
