// DXF line reading and writing, and the four table records.

#include "DxfTestSupport.h"

#include "drawing/NumericLocale.h"
#include "drawing/model/AcadTable.h"
#include "platform/os/CrtRandom.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <random>

using namespace drawing;

namespace {

// ReadPair's result is ignored here, so tests that check the end of input call ReadPair
// themselves. The view is copied into the returned string.
std::string readValue(DxfReader& in) {
    int32_t code = 0;
    std::string_view value;
    in.ReadPair(code, value);
    return std::to_string(code) + "|" + std::string(value);
}

}  // namespace

TEST(DxfLineIo, CrLfReadsAsLfAndLongLinesAreCut) {
    std::string longValue(400, 'a');
    // Both line endings are mixed and the last value has no line end at all; it must still come
    // back as a full pair before AtEnd turns true.
    DxfReader in("  0\r\nLINE\r\n  8\n" + longValue + "\r\n 10\n1.5");
    EXPECT_EQ(readValue(in), "0|LINE");
    int32_t code = 0;
    std::string_view value;
    ASSERT_TRUE(in.ReadPair(code, value));
    EXPECT_EQ(code, 8);
    EXPECT_EQ(value.size(), kDxfLineLimit - 1);
    // The tail of the cut line has to be skipped. If it stayed in the stream it would be taken for
    // the next group code, and every later pair would be out of step.
    EXPECT_EQ(readValue(in), "10|1.5");
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.ReadPair(code, value));
}

TEST(DxfLineIo, LongLinesAreNotCutInsideADoubleByteCharacter) {
    std::string value(287, 'a');
    value += "\xD6\xD0\xCE\xC4";  // two GBK characters across the limit
    // The value is 291 bytes long and 287 come back: a cut that would keep only the first byte of
    // a two-byte character drops that byte as well.
    DxfReader in("  1\n" + value + "\n");
    int32_t code = 0;
    std::string_view read;
    ASSERT_TRUE(in.ReadPair(code, read));
    EXPECT_EQ(read, std::string(287, 'a'));
}

TEST(DxfLineIo, FindsAWholeLineAfterAGroupCode) {
    struct Case {
        std::string text;
        std::size_t found;
    };
    // The expected offset is the start of the line after the match: 4 bytes for the code line and
    // 7 for BLOCKS with its line end give 11. Codes match by number, so "2" and "  2" are equal
    // but " 20" is not. Only one CR before the LF belongs to the line end, so a second one makes
    // the text differ.
    const Case cases[] = {
        {"  2\nBLOCKS\n  0\n", 11},
        {"  8\nBLOCKS\n2\r\nBLOCKS\r\n", 22},   // a layer named BLOCKS comes first
        {"BLOCKS\n  2\nBLOCKS", 17},             // the first line has no line before it
        {"  2\nBLOCKSX\n  2\nXBLOCKS\n", DxfReader::kNotFound},
        {" 20\nBLOCKS\n", DxfReader::kNotFound},
        {"  2\nBLOCKS\r\r\n", DxfReader::kNotFound},
    };
    for (const Case& c : cases) {
        DxfReader in(c.text);
        EXPECT_EQ(in.FindLineAfterCode(2, "BLOCKS"), c.found) << c.text;
        // The search reports an offset and leaves the cursor alone, so a caller has to move there
        // itself.
        EXPECT_EQ(in.Tell(), 0u);
    }
}

TEST(DxfLineIo, FindsASectionHeadByItsThreeLinesBefore) {
    struct Case {
        std::string text;
        std::size_t found;
    };
    // All four lines must agree: code 0, SECTION, code 2, then the name. The plain form takes 4 +
    // 8 + 4 + 7 = 23 bytes. In the layer case the first 21 bytes are passed over, which gives 21 +
    // 23 = 44.
    const Case cases[] = {
        {"  0\nSECTION\n  2\nBLOCKS\n", 23},
        {"0\r\nSECTION\r\n2\r\nBLOCKS\r\n  0\n", 23},
        {"\xEF\xBB\xBF  0\nSECTION\n  2\nBLOCKS\n", 26},  // a byte order mark before the first code
        {"  0\nLAYER\n  2\nBLOCKS\n  0\nSECTION\n  2\nBLOCKS\n", 44},  // a layer named BLOCKS comes first
        {"  0\nBLOCK\n  2\nBLOCKS\n", DxfReader::kNotFound},
        {"SECTION\n  2\nBLOCKS\n", DxfReader::kNotFound},  // no code line before SECTION
        {"  8\nSECTION\n  2\nBLOCKS\n", DxfReader::kNotFound},
        {"  0\nSECTION\n  8\nBLOCKS\n", DxfReader::kNotFound},
    };
    for (const Case& c : cases) {
        DxfReader in(c.text);
        EXPECT_EQ(in.FindSectionHead("BLOCKS"), c.found) << c.text;
        EXPECT_EQ(in.Tell(), 0u);
    }
}

TEST(DxfLineIo, NumbersAreReadAtDoublePrecisionAndClamped) {
    EXPECT_EQ(DxfReal("0.1"), 0.1);
    // A survey easting with its zone: single precision would keep steps of 4.
    EXPECT_EQ(DxfReal("39500001.123"), 39500001.123);
    // Values outside the float range are held at plus or minus FLT_MAX although the result is a
    // double. Text that is no number, and nan, give 0.
    EXPECT_EQ(DxfReal("-1e300"), -double(FLT_MAX));
    EXPECT_EQ(DxfReal("junk"), 0.0);
    EXPECT_EQ(DxfReal("1e300"), double(FLT_MAX));
    EXPECT_EQ(DxfReal("nan"), 0.0);
    EXPECT_EQ(DxfInt("  42"), 42);
    // Integers are clamped instead of wrapping: 99999999999 does not fit in 32 bits and becomes
    // the largest int32_t.
    EXPECT_EQ(DxfInt("99999999999"), INT32_MAX);
    EXPECT_EQ(DxfInt("x"), 0);
}

TEST(DxfLineIo, RealsReadAsStrtodReadsThem) {
    // Whatever a value line holds, the reader's conversion gives strtod's
    // value in the C locale, to the last bit.
    auto same = [](const std::string& text) {
        const double ours = DxfDouble(text);
        const double theirs = StrToDoubleC(text.c_str());
        // NaNs can differ in their bits, so it is enough that both sides are NaN. All other values
        // are compared by bytes, which also tells -0 from 0; a plain == would not.
        if (std::isnan(theirs)) return std::isnan(ours);
        return std::memcmp(&ours, &theirs, sizeof ours) == 0;
    };
    // These are the edges of the grammar: signs, missing digits, overflow and underflow, hex,
    // infinities, and text where the number stops early. "1,5" has to stop at the comma and "1.5e"
    // before the unfinished exponent. EXPECT lets the loop go on, so every differing text is
    // listed.
    for (const char* text : {"0", "-0", "0.0", "-0.000000", "12.50", "+3.25", " \t7.5", "1.", ".5", "-.5", "1e3",
                             "2.5E-3", "1e400", "-1e400", "1e-400", "4.9e-324", "0x1A", "-0x1p3", "inf", "-Infinity",
                             "nan", "+-5", "-+5", "--5", "+", "-", ".", "junk", "12abc", "1,5", "1.5 ", "1.5e",
                             "-566.1685822008870446", "1852.1856335495920121", "123456789012345", "1234567890123456",
                             "0.000000000000001", "999999999999999.9", ""})
        EXPECT_TRUE(same(text)) << '"' << text << '"';
    // The forms the writers use, and the full precision of a double.
    std::mt19937_64 random(91);
    std::uniform_real_distribution<double> coordinate(-4e6, 4e6);
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        // The divisor runs through the powers of two from 1 to 524288, so the largest possible
        // size falls from 4e6 to about 7.6 and the number of leading digits varies.
        const double value = coordinate(random) / double(1 << (i % 20));
        for (const char* format : {"%.2f", "%.6f", "%.17g"}) {
            // snprintf follows the process locale, so this loop needs LC_NUMERIC to be one with a
            // decimal point.
            std::snprintf(text, sizeof text, format, value);
            ASSERT_TRUE(same(text)) << text;
        }
    }
}

TEST(DxfLineIo, WritersUseTheCLocaleAndCrLfForFiles) {
    // A locale with a decimal comma must not reach the files.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string it returned earlier, so the name is copied
    // before the switch.
    std::string saved = previous != nullptr ? previous : "C";
    // When the locale is not installed, setlocale returns null and changes nothing; the checks
    // below then run in the locale already set.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(FormatReal(2.5, 2), "2.50");
    EXPECT_EQ(FormatReal(-0.125001, 6), "-0.125001");
    EXPECT_EQ(DxfReal("2.5"), 2.5);
    // The locale belongs to the whole process, so it must be put back for the other tests. The
    // checks before this line are EXPECTs, which do not leave the test early, so the restore is
    // reached even when one fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed: checked in the C locale only";

    EXPECT_EQ(FormatHex(0x1f4a), "1F4A");
    std::string text;
    DxfWriter lf(&text);
    // The code is written just as it is passed, leading blank included. LF is the default line
    // end; CRLF has to be asked for.
    lf.Int(" 70", -512);
    EXPECT_EQ(text, " 70\n-512\n");
    text.clear();
    DxfWriter crlf(&text, DxfWriter::LineEnd::CrLf);
    crlf.Pair("  0", "EOF");
    EXPECT_EQ(text, "  0\r\nEOF\r\n");
}

TEST(DxfLineIo, KeywordsAndTrimmedCompare) {
    // The result is an int that is nonzero for a keyword. The match is case sensitive, and EOF
    // does not count as a keyword.
    for (const char* word : {"LINE", "VIEWPORT", "ENDTAB", "SEQEND", "3DFACE", "DIMSTYLE"})
        EXPECT_NE(IsDxfKeyword(word), 0) << word;
    for (const char* word : {"APPID", "MTEXT", "LWPOLYLINE", "line", "EOF"}) EXPECT_EQ(IsDxfKeyword(word), 0) << word;
    EXPECT_EQ(CompareTrimmed(" 48\n", "48"), 0);
    // Zero means equal, as with strcmp, so the result must not be used as a plain "matches" flag.
    // Blanks, tabs and line ends are trimmed from both arguments.
    EXPECT_EQ(CompareTrimmed("48", "49"), 1);
    EXPECT_EQ(CompareTrimmed("\t62 \r\n", " 62"), 0);
}

TEST(DxfLineIo, HandlesFollowTheSeededRunTimeSequence) {
    platform::crtSrand(1);
    uint32_t first = NewDxfHandle();
    platform::crtSrand(1);
    EXPECT_EQ(NewDxfHandle(), first);
    EXPECT_EQ(first, 41u + 5000u);  // the run-time's first value after seed 1
    for (int i = 0; i < 1000; ++i) {
        // A handle is 5000 plus one draw from 0 to 32767, so both bounds are inclusive.
        uint32_t handle = NewDxfHandle();
        EXPECT_GE(handle, 5000u);
        EXPECT_LE(handle, 5000u + 32767u);
    }
}

// ---- records ----------------------------------------------------------------

TEST(DxfTableRecords, DefaultRecordsWriteTheirExactR12Forms) {
    ACAD_LAYER layer;
    // The whole text is compared, so the order of the groups, the padding of the codes and the
    // number of decimals are all fixed by these lists.
    EXPECT_EQ(R12Of(layer), Lines({"  0", "LAYER", "  2", "0", " 70", "64", " 62", "7", "  6", "CONTINUOUS"}));

    ACAD_LTYPE ltype;
    EXPECT_EQ(R12Of(ltype), Lines({"  0", "LTYPE", "  2", "CONTINUOUS", " 70", "64", "  3", "Solid Line", " 72", "65",
                                   " 73", "0", " 40", "0.00"}));
    // A 74 group is written only along with an element's 49 group, and a default linetype has no
    // elements.
    EXPECT_FALSE(Contains(R2000Of(ltype), " 74"));

    // A text style carries its handle, which the dimension styles name it by.
    ACAD_STYLE style;
    style.handle = 0x1A3;
    EXPECT_EQ(R12Of(style), Lines({"  0", "STYLE", "  5", "1A3", "  2", "STANDARD", " 70", "64", " 40", "0.00", " 41",
                                   "0.85", " 50", "0.00", " 71", "0", " 42", "0.20", "  3", "txt", "  4", ""}));
}

TEST(DxfTableRecords, R2000FormsCarryHandlesAndMarkers) {
    ACAD_LTYPE ltype;
    ltype.handle = 0x1A2;
    ltype.elementCount = 2;
    ltype.elements[0] = 0.5;
    ltype.elements[1] = -0.25;
    EXPECT_EQ(R2000Of(ltype),
              Lines({"  0", "LTYPE", "  5", "1A2", "100", "AcDbSymbolTableRecord", "100", "AcDbLinetypeTableRecord",
                     "  2", "CONTINUOUS", " 70", "64", "  3", "Solid Line", " 72", "65", " 73", "2", " 40", "0.00",
                     " 49", "0.50", " 74", "0", " 49", "-0.25", " 74", "0"}));

    ACAD_LAYER layer;
    layer.handle = 0x20;
    std::string text = R2000Of(layer);
    EXPECT_TRUE(text.starts_with(Lines({"  0", "LAYER", "  5", "20", "100", "AcDbSymbolTableRecord", "100",
                                        "AcDbLayerTableRecord", "  2", "0"})));
    EXPECT_TRUE(text.ends_with("  6\nCONTINUOUS\n 390\nF\n"));

    ACAD_STYLE style;
    // The same default width is written as 0.85 in the R12 form; this form uses six decimals.
    EXPECT_TRUE(Contains(R2000Of(style), " 41\n0.850000\n"));

    ACAD_DIMSTYLE dimStyle;
    dimStyle.handle = 0xABC;
    // A dimension style writes its handle under code 105, where the other three records use 5.
    EXPECT_TRUE(R2000Of(dimStyle).starts_with(
        Lines({"  0", "DIMSTYLE", "  105", "ABC", "100", "AcDbSymbolTableRecord", "100", "AcDbDimStyleTableRecord"})));
}

TEST(DxfTableRecords, StyleWritesTrueTypeExtendedDataOnlyForTrueTypeOrEmptyFonts) {
    struct Case {
        const char* font;
        bool xdata;
    } cases[] = {{"txt", false}, {"", true}, {"SIMHEI.TTF", true}, {"simsun.ttf", true}, {"hztxt.shx", false}};
    for (const Case& c : cases) {
        ACAD_STYLE style;
        style.fontFile = c.font;
        style.trueTypeFace = c.xdata && *c.font ? "SimHei" : "";
        std::string expected = std::string("1001\nACAD\n1000\n") + style.trueTypeFace + "\n";
        // One comparison covers both directions: the extended data must close the record when it
        // is due and must be missing otherwise. The .ttf ending counts in either case of letters.
        EXPECT_EQ(R12Of(style).ends_with(expected), c.xdata) << c.font;
    }
}

TEST(DxfTableRecords, DimStyleWritesTheTextStyleHandleOnlyWhenItResolves) {
    ACAD_DIMSTYLE orphan;
    std::string text = R12Of(orphan);
    EXPECT_TRUE(Contains(text, "  7\n\n 40\n1.000000\n"));
    EXPECT_FALSE(Contains(text, "340"));

    DXF drawing;
    ASSERT_EQ(drawing.NewDxf(), 1);
    drawing.styles[0].handle = 0x2B;
    ACAD_DIMSTYLE owned;
    // The style finds text styles through this pointer. The drawing is declared first, so it is
    // destroyed after the style that points to it.
    owned.owner = &drawing;
    // The default DIMTXSTY resolves to styles[0], so its handle 0x2B appears as a 340 group
    // between groups 7 and 40. A name that matches no style drops the group, as below.
    EXPECT_TRUE(Contains(R12Of(owned), "  7\n\n340\n2B\n 40\n"));
    owned.DIMTXSTY = "NOSUCH";
    EXPECT_FALSE(Contains(R12Of(owned), "340"));
}

TEST(DxfTableRecords, DimStyleRoundTripKeepsEveryVariableButTheTextStyle) {
    ACAD_DIMSTYLE written;
    written.name = "ISO";
    written.DIMSCALE = 0.1;
    written.DIMGAP = 0.625;
    written.DIMUPT = 3;
    written.DIMTAD = 2;
    written.DIMBLK = "";
    written.DIMPOST = "<>mm";
    written.DIMCLRT = 256;
    written.DIMTXSTY = "HZ";
    for (int form = 0; form < 2; ++form) {
        std::string text = form == 0 ? R12Of(written) : R2000Of(written);
        DxfReader in(text);
        ACAD_DIMSTYLE read;
        // This differs from the written "HZ", so the check below would notice if the reader either
        // took over a name or reset the field.
        read.DIMTXSTY = "KEPT";
        ASSERT_EQ(read.ReadDxf(in), 1);
        EXPECT_EQ(read.name, "ISO");
        // Exact comparison works because the decimal text of 0.1 is converted back to the nearest
        // double, which is the one the literal gives.
        EXPECT_EQ(read.DIMSCALE, 0.1);
        EXPECT_EQ(read.DIMGAP, 0.625);
        EXPECT_EQ(read.DIMUPT, 3);
        EXPECT_EQ(read.DIMTAD, 2);
        EXPECT_EQ(read.DIMBLK, "");
        EXPECT_EQ(read.DIMPOST, "<>mm");
        EXPECT_EQ(read.DIMCLRT, 256);
        EXPECT_EQ(read.DIMTXSTY, "KEPT");
        EXPECT_EQ(read.DIMDLI, 100.0);
        EXPECT_EQ(read.DIMFIT, 5);
    }
}

TEST(DxfTableRecords, LinetypeReadMapsReservedNamesAndChecksItsCount) {
    // One reader serves all three records in turn, so each ReadDxf call has to stop in front of
    // the next 0 group for the following call to work.
    DxfReader in(Lines({"  0", "LTYPE", "  2", "BYBLOCK", " 72", "66", " 73", "2", " 40", "0.75", " 49", "0.5", " 49",
                        "-0.25", "  0", "LTYPE", "  2", "BYLAYER", "  0", "LTYPE", "  2", "DOT", " 73", "1", " 49", "0",
                        " 49", "1"}));
    ACAD_LTYPE ltype;
    ASSERT_EQ(ltype.ReadDxf(in), 1);
    EXPECT_EQ(ltype.name, "CONTINUOUS");
    EXPECT_EQ(ltype.alignment, 66);
    EXPECT_EQ(ltype.elementCount, 2);
    EXPECT_EQ(ltype.elements[1], -0.25);
    // The alignment read was 66, but the writer puts out 65 whatever the field holds.
    EXPECT_TRUE(Contains(R12Of(ltype), " 72\n65\n"));

    ACAD_LTYPE second;
    ASSERT_EQ(second.ReadDxf(in), 1);
    EXPECT_EQ(second.name, "CONTINUOUS");

    // A 49 group beyond the count ends the read with 0; the elements read stay.
    ACAD_LTYPE third;
    EXPECT_EQ(third.ReadDxf(in), 0);
    EXPECT_EQ(third.name, "DOT");
    EXPECT_EQ(third.elementCount, 1);
}

TEST(DxfTableRecords, LinetypeCountIsCutToTheElementsThatCame) {
    DxfReader in(Lines({"  0", "LTYPE", "  2", "X", " 73", "500", " 49", "1.0", " 49", "-1.0"}));
    ACAD_LTYPE ltype;
    ASSERT_EQ(ltype.ReadDxf(in), 1);
    EXPECT_EQ(ltype.elementCount, 2);
    std::string text = R12Of(ltype);
    // A linetype without elements takes 14 lines in the R12 form, seven pairs. Two elements add
    // one 49 pair each, which makes 18; the declared 500 leaves no trace.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14 + 4);
}

TEST(DxfTableRecords, RecordEndsAtTheNextRecordAndLeavesTheCursorThere) {
    DxfReader in(Lines({"  0", "LAYER", "  2", "WALLS", " 62", "3", "  6", "BYBLOCK", "  0", "ENDTAB"}));
    ACAD_LAYER layer;
    ASSERT_EQ(layer.ReadDxf(in), 1);
    EXPECT_EQ(layer.name, "WALLS");
    EXPECT_EQ(layer.color, 3);
    // BYBLOCK stays as it is in a layer's line type, while a linetype record of that name is read
    // as CONTINUOUS.
    EXPECT_EQ(layer.lineType, "BYBLOCK");
    EXPECT_EQ(readValue(in), "0|ENDTAB");

    DxfReader wrong(Lines({"  0", "STYLE", "  2", "X"}));
    EXPECT_EQ(layer.ReadDxf(wrong), 0);
    // On a wrong record type the read fails, but its 0 group is already consumed. A caller that
    // wants to try another type must move the cursor back first.
    EXPECT_EQ(readValue(wrong), "2|X");
}

TEST(DxfTableRecords, LongNamesAreCutToTheirFields) {
    std::string longName(250, 'N');
    DxfReader in("  0\nSTYLE\n  2\n" + longName + "\n  3\n" + longName + "\n");
    ACAD_STYLE style;
    ASSERT_EQ(style.ReadDxf(in), 1);
    // The name is cut by its own field to 99 bytes, not by the line reader, since the font file of
    // the same 250 bytes comes through whole.
    EXPECT_EQ(style.name.size(), 99u);
    EXPECT_EQ(style.fontFile.size(), 250u);
}
