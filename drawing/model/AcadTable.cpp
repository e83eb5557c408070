/*
 * Moves four kinds of symbol-table record between DXF text and memory. For reading, ReadDxfRecord
 * hands the pairs of one record to a callback that picks the field by group code; a field whose
 * group is absent keeps its value, except the linetype's element count and the dimension style's
 * arrow blocks, which are reset first. For writing, the R12 and R2000 forms put out their own
 * heads and then share a WriteBody, which layers do without. Dimension styles read and write
 * through the same tables of group codes and members. They refer to their text style by its
 * handle, found through the owning drawing.
 */
#include "drawing/model/AcadTable.h"

#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/TextCodec.h"

#include <cmath>
#include <cstdlib>

namespace drawing {

namespace {

constexpr std::size_t kNameBytes = 100;
constexpr std::size_t kFontBytes = 255;

// True when the GBK text, with its ASCII letters lower-cased (trail bytes of
// double-byte characters left alone), contains ".ttf".
bool namesTrueTypeFile(const std::string& file) {
    // A GBK trail byte may have the value of an ASCII letter, so plain byte-wise lower-casing
    // would alter double-byte characters. The dot is never a trail byte, so a match cannot begin
    // inside one.
    return platform::lowerAsciiGbk(file).find(".ttf") != std::string::npos;
}

}  // namespace

// Answers 1 without touching the reader, so the cursor does not advance; a caller that loops over
// records cannot rely on this base version to make progress.
int ACAD_TABLE::ReadDxf(DxfReader&) { return 1; }

int ACAD_TABLE::WriteR12(DxfWriter&) { return 1; }

// ---- LTYPE -----------------------------------------------------------------

ACAD_LTYPE::ACAD_LTYPE() { handle = NewDxfHandle(); }

// The callback returns false to break off the record, which makes the result 0. Fields taken up to
// that point keep their new values; nothing is rolled back.
int ACAD_LTYPE::ReadDxf(DxfReader& in) {
    int read = 0;  // elements read so far
    elementCount = 0;
    int result = ReadDxfRecord(in, "LTYPE", [&](int32_t& code, std::string_view& value) {
        if (code == 2) {
            // The comparison is exact, so only the upper-case spellings are replaced. These two
            // words refer to another object's linetype and are no pattern of their own.
            SetDxfField(name, (value == "BYBLOCK" || value == "BYLAYER") ? std::string_view("CONTINUOUS") : value,
                        kNameBytes);
        } else if (code == 3) {
            SetDxfField(description, value, kNameBytes);
        } else if (code == 72) {
            alignment = DxfInt(value);
        } else if (code == 73) {
            // A count outside 0..30 cannot describe the elements that follow.
            int32_t count = DxfInt(value);
            // Clamped so that the count stays usable as a loop bound over elements: 40 becomes 30,
            // and -1 becomes 0.
            elementCount = count < 0 ? 0 : (count > kMaxElements ? kMaxElements : count);
        } else if (code == 40) {
            patternLength = DxfReal(value);
        } else if (code == 49) {
            // The 73 group has to come before the first 49, because elementCount is still 0 until
            // then. With a count of 2, the third 49 stops the reading here before anything is
            // stored.
            if (read >= elementCount || read >= kMaxElements) return false;
            elements[std::size_t(read++)] = DxfReal(value);
        }
        return true;
    });
    // The count never promises more elements than the record carried.
    if (elementCount > read) elementCount = read;
    return result;
}

void ACAD_LTYPE::WriteBody(DxfWriter& out, bool r2000) const {
    out.Pair("  2", name);
    out.Pair(" 70", "64");
    out.Pair("  3", description);
    out.Pair(" 72", "65");
    // Clamped again because elementCount is a public field that other code can set without going
    // through ReadDxf. The same clamped value is written as group 73 and bounds the loop, so the
    // count always matches the number of 49 groups.
    int count = elementCount < 0 ? 0 : (elementCount > kMaxElements ? kMaxElements : elementCount);
    out.Int(" 73", count);
    out.Real(" 40", patternLength, 2);
    for (int i = 0; i < count; ++i) {
        out.Real(" 49", elements[std::size_t(i)], 2);
        // In R2000 each element carries its own type group directly after its length; 0 marks a
        // plain dash, gap or dot without an embedded shape or text.
        if (r2000) out.Pair(" 74", "0");
    }
}

int ACAD_LTYPE::WriteR12(DxfWriter& out) {
    out.Pair("  0", "LTYPE");
    WriteBody(out, false);
    return 1;
}

// The handle comes before the subclass markers, and the linetype's own groups follow the marker of
// their subclass. R2000 readers assign groups by the marker above them, so this order must be
// kept.
int ACAD_LTYPE::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "LTYPE");
    out.Hex("  5", handle);
    out.Pair("100", "AcDbSymbolTableRecord");
    out.Pair("100", "AcDbLinetypeTableRecord");
    WriteBody(out, true);
    return 1;
}

// ---- LAYER -----------------------------------------------------------------

ACAD_LAYER::ACAD_LAYER() { handle = NewDxfHandle(); }

// The callback never breaks off. Groups it does not name are passed over, the handle in group 5
// among them, so reading leaves the handle member alone.
int ACAD_LAYER::ReadDxf(DxfReader& in) {
    return ReadDxfRecord(in, "LAYER", [&](int32_t& code, std::string_view& value) {
        if (code == 2)
            SetDxfField(name, value, kNameBytes);
        else if (code == 70)
            flags = DxfInt(value);
        else if (code == 62)
            color = DxfInt(value);
        else if (code == 6)
            SetDxfField(lineType, value, kNameBytes);
        return true;
    });
}

int ACAD_LAYER::WriteR12(DxfWriter& out) {
    out.Pair("  0", "LAYER");
    out.Pair("  2", name);
    out.Int(" 70", flags);
    // Written with its sign: in DXF a negative layer colour means that the layer is switched off,
    // so -7 is an off layer of colour 7.
    out.Int(" 62", color);
    out.Pair("  6", lineType);
    return 1;
}

int ACAD_LAYER::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "LAYER");
    out.Hex("  5", handle);
    out.Pair("100", "AcDbSymbolTableRecord");
    out.Pair("100", "AcDbLayerTableRecord");
    out.Pair("  2", name);
    out.Int(" 70", flags);
    out.Int(" 62", color);
    out.Pair("  6", lineType);
    // A constant for every layer. ReadDxf does not keep what a file held in this group, so there
    // is no field to write here.
    out.Pair(" 390", "F");
    return 1;
}

// ---- STYLE -----------------------------------------------------------------

ACAD_STYLE::ACAD_STYLE() { handle = NewDxfHandle(); }

// The 1000 text is taken without a look at the 1001 group that introduces it; if several come, the
// last one is kept. A record without one leaves trueTypeFace unchanged.
int ACAD_STYLE::ReadDxf(DxfReader& in) {
    return ReadDxfRecord(in, "STYLE", [&](int32_t& code, std::string_view& value) {
        if (code == 2)
            SetDxfField(name, value, kNameBytes);
        else if (code == 70)
            flags = DxfInt(value);
        else if (code == 40)
            height = DxfReal(value);
        else if (code == 41)
            widthFactor = DxfReal(value);
        else if (code == 50)
            obliqueAngle = DxfReal(value);
        else if (code == 71)
            generationFlags = DxfInt(value);
        else if (code == 42)
            lastHeight = DxfReal(value);
        else if (code == 3)
            SetDxfField(fontFile, value, kFontBytes);
        else if (code == 4)
            SetDxfField(bigFontFile, value, kFontBytes);
        else if (code == 1000)
            SetDxfField(trueTypeFace, value, kNameBytes);
        return true;
    });
}

// The caller chooses the decimals: R12 passes 2 and R2000 passes 6. A height of 0.125 therefore
// keeps its third decimal only in the R2000 form.
void ACAD_STYLE::WriteBody(DxfWriter& out, int decimals) const {
    out.Pair("  2", name);
    out.Int(" 70", flags);
    out.Real(" 40", height, decimals);
    out.Real(" 41", widthFactor, decimals);
    out.Real(" 50", obliqueAngle, decimals);
    out.Int(" 71", generationFlags);
    out.Real(" 42", lastHeight, decimals);
    out.Pair("  3", fontFile);
    out.Pair("  4", bigFontFile);
    // Only a style that relies on a TrueType face gets extended data. The default font "txt"
    // writes none, while "ARIAL.TTF" does, since case is ignored.
    if (fontFile.empty() || namesTrueTypeFile(fontFile)) {
        // Extended data has to close the record, and the 1001 application name must come before
        // the 1000 text that belongs to it.
        out.Pair("1001", "ACAD");
        out.Pair("1000", trueTypeFace);
    }
}

int ACAD_STYLE::WriteR12(DxfWriter& out) {
    out.Pair("  0", "STYLE");
    // The dimension styles name their text style by this handle (group
    // 340, in both forms): without it the name could not be read back, and
    // every R12 save and reopen made a dimension style's text style STANDARD.
    out.Hex("  5", handle);
    WriteBody(out, 2);
    return 1;
}

int ACAD_STYLE::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "STYLE");
    out.Hex("  5", handle);
    out.Pair("100", "AcDbSymbolTableRecord");
    out.Pair("100", "AcDbTextStyleTableRecord");
    WriteBody(out, 6);
    return 1;
}

// ---- DIMSTYLE --------------------------------------------------------------

namespace {

// Ties a group code, padded as it is written, to the member that holds its value. Reading turns
// the text into a number with DxfGroupCode, while writing uses it as it stands, so one new row
// makes a variable both read and written.
struct TextVariable {
    const char* code;
    std::string ACAD_DIMSTYLE::*field;
};
struct RealVariable {
    const char* code;
    double ACAD_DIMSTYLE::*field;
};
struct IntVariable {
    const char* code;
    int32_t ACAD_DIMSTYLE::*field;
};

// The variables in the order in which both forms write them.
const TextVariable kTextVariables[] = {
    {"  3", &ACAD_DIMSTYLE::DIMPOST}, {"  4", &ACAD_DIMSTYLE::DIMAPOST}, {"  5", &ACAD_DIMSTYLE::DIMBLK},
    {"  6", &ACAD_DIMSTYLE::DIMBLK1}, {"  7", &ACAD_DIMSTYLE::DIMBLK2}};

// No code occurs in more than one of the three tables, nor is 2 or 70 in any of them. The order in
// which ReadDxf searches them therefore does not affect the result; a new row must keep it so.
const RealVariable kRealVariables[] = {
    {" 40", &ACAD_DIMSTYLE::DIMSCALE}, {" 41", &ACAD_DIMSTYLE::DIMASZ},  {" 42", &ACAD_DIMSTYLE::DIMEXO},
    {" 43", &ACAD_DIMSTYLE::DIMDLI},   {" 44", &ACAD_DIMSTYLE::DIMEXE},  {" 45", &ACAD_DIMSTYLE::DIMRND},
    {" 46", &ACAD_DIMSTYLE::DIMDLE},   {" 47", &ACAD_DIMSTYLE::DIMTP},   {" 48", &ACAD_DIMSTYLE::DIMTM},
    {"140", &ACAD_DIMSTYLE::DIMTXT},   {"141", &ACAD_DIMSTYLE::DIMCEN},  {"142", &ACAD_DIMSTYLE::DIMTSZ},
    {"143", &ACAD_DIMSTYLE::DIMALTF},  {"144", &ACAD_DIMSTYLE::DIMLFAC}, {"145", &ACAD_DIMSTYLE::DIMTVP},
    {"146", &ACAD_DIMSTYLE::DIMTFAC},  {"147", &ACAD_DIMSTYLE::DIMGAP}};

const IntVariable kIntVariables[] = {
    {" 71", &ACAD_DIMSTYLE::DIMTOL},   {" 72", &ACAD_DIMSTYLE::DIMLIM},   {" 73", &ACAD_DIMSTYLE::DIMTIH},
    {" 74", &ACAD_DIMSTYLE::DIMTOH},   {" 75", &ACAD_DIMSTYLE::DIMSE1},   {" 76", &ACAD_DIMSTYLE::DIMSE2},
    {" 77", &ACAD_DIMSTYLE::DIMTAD},   {" 78", &ACAD_DIMSTYLE::DIMZIN},   {"170", &ACAD_DIMSTYLE::DIMALT},
    {"171", &ACAD_DIMSTYLE::DIMALTD},  {"172", &ACAD_DIMSTYLE::DIMTOFL},  {"173", &ACAD_DIMSTYLE::DIMSAH},
    {"174", &ACAD_DIMSTYLE::DIMTIX},   {"175", &ACAD_DIMSTYLE::DIMSOXD},  {"176", &ACAD_DIMSTYLE::DIMCLRD},
    {"177", &ACAD_DIMSTYLE::DIMCLRE},  {"178", &ACAD_DIMSTYLE::DIMCLRT},  {"270", &ACAD_DIMSTYLE::DIMUNIT},
    {"271", &ACAD_DIMSTYLE::DIMDEC},   {"272", &ACAD_DIMSTYLE::DIMTDEC},  {"273", &ACAD_DIMSTYLE::DIMALTU},
    {"274", &ACAD_DIMSTYLE::DIMALTTD}, {"275", &ACAD_DIMSTYLE::DIMAUNIT}, {"280", &ACAD_DIMSTYLE::DIMJUST},
    {"281", &ACAD_DIMSTYLE::DIMSD1},   {"282", &ACAD_DIMSTYLE::DIMSD2},   {"283", &ACAD_DIMSTYLE::DIMTOLJ},
    {"284", &ACAD_DIMSTYLE::DIMTZIN},  {"285", &ACAD_DIMSTYLE::DIMALTZ},  {"286", &ACAD_DIMSTYLE::DIMALTTZ},
    {"287", &ACAD_DIMSTYLE::DIMFIT},   {"288", &ACAD_DIMSTYLE::DIMUPT}};

}  // namespace

// Each new record gets its own handle, but copying a record copies the handle too, since the base
// class has default copying.
ACAD_DIMSTYLE::ACAD_DIMSTYLE() { handle = NewDxfHandle(); }

// Has to run before ReadDxf, which overwrites only the variables whose groups are present; run
// afterwards, it would wipe out what was read. The values differ from the member initialisers:
// DIMEXE, for instance, goes from 2.5 to 1.25.
void ACAD_DIMSTYLE::TakeDxfDefaults() {
    DIMALT = 0;
    DIMALTD = 3;
    DIMALTF = 0.03937007874;
    DIMALTTD = 3;
    DIMALTTZ = 0;
    DIMALTU = 2;
    DIMALTZ = 0;
    DIMAPOST.clear();
    DIMASZ = 2.5;
    DIMAUNIT = 0;
    DIMBLK.clear();
    DIMBLK1.clear();
    DIMBLK2.clear();
    DIMCEN = 2.5;
    DIMCLRD = 0;
    DIMCLRE = 0;
    DIMCLRT = 0;
    DIMDEC = 2;
    DIMDLE = 0.0;
    DIMDLI = 3.75;
    DIMEXE = 1.25;
    DIMEXO = 0.625;
    DIMFIT = 3;
    DIMGAP = 0.625;
    DIMJUST = 0;
    DIMLFAC = 1.0;
    DIMLIM = 0;
    DIMPOST.clear();
    DIMRND = 0.0;
    DIMSAH = 0;
    DIMSCALE = 1.0;
    DIMSD1 = 0;
    DIMSD2 = 0;
    DIMSE1 = 0;
    DIMSE2 = 0;
    DIMSOXD = 0;
    DIMTAD = 1;
    DIMTDEC = 2;
    DIMTFAC = 1.0;
    DIMTIH = 0;
    DIMTIX = 0;
    DIMTM = 0.0;
    DIMTOFL = 1;
    DIMTOH = 0;
    DIMTOL = 0;
    DIMTOLJ = 0;
    DIMTP = 0.0;
    DIMTSZ = 0.0;
    DIMTVP = 0.0;
    DIMTXSTY = "STANDARD";
    DIMTXT = 2.5;
    DIMTZIN = 8;
    DIMUNIT = 2;
    DIMUPT = 0;
    DIMZIN = 8;
}

int ACAD_DIMSTYLE::ReadDxf(DxfReader& in) {
    // A record that names no arrow block has DXF's default arrow, the closed
    // filled one: R2000 and later writers leave group 5 out for it. The
    // block of the styles this program makes is not taken for it.
    std::string arrowBlocks[3] = {DIMBLK, DIMBLK1, DIMBLK2};
    // Cleared before the reading and not after it, so that groups 5, 6 and 7 can still fill them.
    // What they held is saved above in case the record turns out to be of another kind.
    DIMBLK.clear();
    DIMBLK1.clear();
    DIMBLK2.clear();
    const int result = ReadDxfRecord(in, "DIMSTYLE", [&](int32_t& code, std::string_view& value) {
        if (code == 2) {
            SetDxfField(name, value, kNameBytes);
            return true;
        }
        if (code == 70) {
            flags = DxfInt(value);
            return true;
        }
        // Each pair is looked up by a linear search through the tables, and the first row with its
        // code takes the value.
        for (const TextVariable& v : kTextVariables)
            if (code == DxfGroupCode(v.code)) {
                SetDxfField(this->*v.field, value, kNameBytes);
                return true;
            }
        for (const RealVariable& v : kRealVariables)
            if (code == DxfGroupCode(v.code)) {
                this->*v.field = DxfReal(value);
                return true;
            }
        for (const IntVariable& v : kIntVariables)
            if (code == DxfGroupCode(v.code)) {
                this->*v.field = DxfInt(value);
                return true;
            }
        // Codes found in no table are skipped without ending the record. Group 340 is one of them,
        // so DIMTXSTY is not changed here.
        return true;
    });
    // Only the three arrow blocks were changed ahead of the reading, so only they need to be put
    // back.
    if (result == 0) {
        // Not a DIMSTYLE record: the record keeps what it held.
        DIMBLK = std::move(arrowBlocks[0]);
        DIMBLK1 = std::move(arrowBlocks[1]);
        DIMBLK2 = std::move(arrowBlocks[2]);
    }
    return result;
}

void ACAD_DIMSTYLE::WriteBody(DxfWriter& out) const {
    out.Pair("  2", name);
    out.Int(" 70", flags);
    // Empty texts are written as well. An empty DIMBLK thus reads back as empty, the default
    // arrow.
    for (const TextVariable& v : kTextVariables) out.Pair(v.code, this->*v.field);
    // The text style as entities find theirs: the very name first, then
    // whatever the case of its ASCII letters.
    const int textStyle = owner != nullptr ? owner->FindStyleIndexAnyCase(DIMTXSTY.c_str()) : -1;
    // Without an owner, or with a name that matches no style, the group is left out instead of
    // pointing at a wrong record. The handle written must be the one the style itself writes in
    // group 5, or the link cannot be resolved on reading.
    if (textStyle >= 0) out.Hex("340", owner->styles[std::size_t(textStyle)].handle);
    for (const RealVariable& v : kRealVariables) out.Real(v.code, this->*v.field, 6);
    for (const IntVariable& v : kIntVariables) out.Int(v.code, this->*v.field);
}

int ACAD_DIMSTYLE::WriteR12(DxfWriter& out) {
    out.Pair("  0", "DIMSTYLE");
    WriteBody(out);
    return 1;
}

int ACAD_DIMSTYLE::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "DIMSTYLE");
    // This record uses group 105 for its handle because group 5 is already DIMBLK here; a handle
    // written as 5 would be read back as the name of an arrow block.
    out.Hex("  105", handle);
    out.Pair("100", "AcDbSymbolTableRecord");
    out.Pair("100", "AcDbDimStyleTableRecord");
    WriteBody(out);
    return 1;
}

}  // namespace drawing
