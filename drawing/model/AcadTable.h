#pragma once

// The records of a drawing's four symbol tables: linetypes, layers, text
// styles and dimension styles. Each record reads itself from a DXF text and
// writes its R12 and R2000 forms. Names are GBK texts of at most 99 bytes
// (font files 254), compared byte for byte, case-sensitive.
//
// Reading follows one pattern for every record of the drawing model: the
// first pair must be "  0" and the record's name; pairs are then read until
// the "  0" pair of the next record, where the reader sets the cursor back so
// that the caller's next read meets it; the end of the text also ends the
// record. Texts are stored without their line end, integers by atoi, reals
// in double precision; pairs of other codes are skipped.

#include <array>
#include <cstdint>
#include <string>

namespace drawing {

class DXF;
class DxfReader;
class DxfWriter;

// Base of the four records: the handle and the owning drawing.
class ACAD_TABLE {
public:
    ACAD_TABLE() = default;
    virtual ~ACAD_TABLE() = default;
    ACAD_TABLE(const ACAD_TABLE&) = default;
    ACAD_TABLE& operator=(const ACAD_TABLE&) = default;

    // Reads one record; the base reads nothing and answers 1.
    virtual int ReadDxf(DxfReader& in);
    // Writes the R12 form; the base writes nothing. Always 1.
    virtual int WriteR12(DxfWriter& out);

    uint32_t handle = 0xFFFFFFFFu;  // written "%X" by the R2000 forms
    DXF* owner = nullptr;           // owning drawing, not owned; read by the DIMSTYLE writers
};

// Linetype record: a dash pattern of at most 30 elements.
class ACAD_LTYPE : public ACAD_TABLE {
public:
    static constexpr int kMaxElements = 30;

    ACAD_LTYPE();
    // Reads "  0" "LTYPE" and its groups; 0 when the text does not start
    // with it, or when a 49 group comes beyond the count or the 30th element.
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out);

    std::string name = "CONTINUOUS";      // 2; "BYBLOCK" and "BYLAYER" are read as "CONTINUOUS"
    std::string description = "Solid Line";  // 3
    int32_t alignment = 65;               // 72, read only: the writers write 65
    int32_t elementCount = 0;             // 73, 0..30
    double patternLength = 0.0;           // 40
    std::array<double, 100> elements{};   // 49 each: dash > 0, gap < 0, dot 0
    double scale = 1.0;                   // not in DXF: multiplied into built lines' scale

private:
    // Writes the groups common to both forms; `r2000` adds " 74" "0".
    void WriteBody(DxfWriter& out, bool r2000) const;
};

// Layer record.
class ACAD_LAYER : public ACAD_TABLE {
public:
    ACAD_LAYER();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out);

    std::string name = "0";                // 2
    int32_t flags = 64;                    // 70
    int32_t color = 7;                     // 62
    std::string lineType = "CONTINUOUS";   // 6
};

// Text-style record.
class ACAD_STYLE : public ACAD_TABLE {
public:
    ACAD_STYLE();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out);

    std::string name = "STANDARD";              // 2
    int32_t flags = 64;                         // 70
    double height = 0.0;                        // 40; 0 = not fixed
    double widthFactor = double(0.85f);         // 41
    double obliqueAngle = 0.0;                  // 50
    int32_t generationFlags = 0;                // 71
    double lastHeight = double(0.2f);           // 42
    std::string fontFile = "txt";               // 3 (254 bytes)
    std::string bigFontFile;                    // 4 (254 bytes)
    std::string trueTypeFace;                   // 1000 of the "ACAD" extended data

private:
    void WriteBody(DxfWriter& out, int decimals) const;
};

// Dimension-style record: one field per dimension variable.
class ACAD_DIMSTYLE : public ACAD_TABLE {
public:
    ACAD_DIMSTYLE();
    int ReadDxf(DxfReader& in) override;
    int WriteR12(DxfWriter& out) override;
    int WriteR2000(DxfWriter& out);
    // Gives every dimension variable the value DXF means when a record
    // leaves its group out, as R2000 and later writers do for each variable
    // at its default: the metric defaults of a drawing in millimetres (the
    // text style STANDARD, no arrow block (the filled arrow), text and
    // arrows 2.5, extension lines 1.25 beyond and 0.625 off, gap 0.625,
    // text colour by block, text above the line (DIMTAD 1), two decimals,
    // trailing zeros left out (DIMZIN 8) and so on). The file reader sets
    // them before it reads a record of a file; the name, flags, handle and
    // owner stay.
    void TakeDxfDefaults();

    std::string name = "STANDARD";  // 2
    int32_t flags = 0;              // 70
    int32_t DIMALT = 0;
    int32_t DIMALTD = 0;
    double DIMALTF = 1.0;
    int32_t DIMALTTD = 0;
    int32_t DIMALTTZ = 0;
    int32_t DIMALTU = 0;
    int32_t DIMALTZ = 0;
    std::string DIMAPOST;
    double DIMASZ = 1.0;
    int32_t DIMAUNIT = 0;
    std::string DIMBLK = "ARCHITECTURE";
    std::string DIMBLK1;
    std::string DIMBLK2;
    double DIMCEN = 0.0;
    int32_t DIMCLRD = 256;
    int32_t DIMCLRE = 256;
    int32_t DIMCLRT = 7;
    int32_t DIMDEC = 0;
    double DIMDLE = 0.0;
    double DIMDLI = 100.0;
    double DIMEXE = 2.5;
    double DIMEXO = 0.0;
    int32_t DIMFIT = 5;
    double DIMGAP = 0.5;
    int32_t DIMJUST = 0;
    double DIMLFAC = 1.0;
    int32_t DIMLIM = 0;
    std::string DIMPOST;
    double DIMRND = 0.0;
    int32_t DIMSAH = 0;
    double DIMSCALE = 1.0;
    int32_t DIMSD1 = 0;
    int32_t DIMSD2 = 0;
    int32_t DIMSE1 = 0;
    int32_t DIMSE2 = 0;
    int32_t DIMSOXD = 0;
    int32_t DIMTAD = 1;
    int32_t DIMTDEC = 0;
    double DIMTFAC = 1.0;
    int32_t DIMTIH = 0;
    int32_t DIMTIX = 1;
    double DIMTM = 0.0;
    int32_t DIMTOFL = 1;
    int32_t DIMTOH = 1;
    int32_t DIMTOL = 0;
    int32_t DIMTOLJ = 0;
    double DIMTP = 0.0;
    double DIMTSZ = 0.0;
    double DIMTVP = 0.0;
    // Written as 340, the handle of that style. The record does not read it;
    // the file reader gives it the name of the style whose handle a 340
    // group gives.
    std::string DIMTXSTY = "STANDARD";
    double DIMTXT = 0.0;
    int32_t DIMTZIN = 0;
    int32_t DIMUNIT = 2;
    int32_t DIMUPT = 0;
    int32_t DIMZIN = 0;

private:
    void WriteBody(DxfWriter& out) const;
};

}  // namespace drawing
