// Hostile metafiles: coordinates at the ends of the range, the reproducers
// of the shared hostile fixtures, and structured mutations of real pictures.
// Each must parse or be refused and play to its end quickly, under the
// sanitizers, without touching what lies outside the records.

#include "platform/draw/DrawContext.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/Screen.h"

#include "DrawTestSupport.h"
#include "MetafileTestSupport.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/SharedFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace platform::draw;
using drawtest::appendBytes;
using drawtest::appendDword;
using drawtest::dibOf;
using drawtest::wmfOf;

namespace {

// Answers the whole file as bytes, or an empty string when the fixture folder is absent or the
// file cannot be opened. Callers read empty as "not available" and skip it.
std::string hostileFixture(const std::string& name) {
    const std::filesystem::path folder = sharedFixture("hostile");
    if (folder.empty()) return {};
    const std::filesystem::path path = folder / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays the bytes, when they parse, onto a small image at a plain target and
// at a target far larger than the image; answers whether they parsed.
bool playEverywhere(const std::string& bytes) {
    // Refusal by the parser is an acceptable end for damaged bytes, so it is reported to the
    // caller and not treated as a failure.
    const std::optional<Metafile> picture = Metafile::parse(bytes);
    if (!picture) return false;
    QImage image = drawtest::whiteImage(64, 64);
    DrawContext dc(&image);
    picture->play(dc, Rect{0, 0, 64, 64});
    // The sides are 2 000 000 000 long, just under the 32-bit limit of 2 147 483 647, so sums made
    // with them overflow easily. No pixel is checked: the play has to return.
    picture->play(dc, Rect{-1000000000, -1000000000, 1000000000, 1000000000});
    return true;
}

// Parameters are 16-bit words, so the colour takes two of them, between the style and the hatch.
MetafileRecord brushOf(ColorRef color) {
    std::vector<int32_t> params{BS_SOLID};
    appendDword(params, color);
    params.push_back(0);
    return {META_CREATEBRUSHINDIRECT, params};
}

// Pictures of every kind the player draws, as seeds for the mutations.
std::vector<std::string> seedPictures() {
    // Six pixels of 24 bits take 18 bytes, which a DIB row pads to 20; the odd shape brings row
    // padding into the seeds.
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 120, 200));
    std::vector<int32_t> blit;
    appendDword(blit, SRCCOPY);
    // The words run backwards from the call's arguments: source y and x, height 3, width 6, then y
    // 5 and x 5.
    for (int v : {0, 0, 3, 6, 5, 5}) blit.push_back(v);
    appendBytes(blit, dibOf(picture, 24));
    std::vector<int32_t> stretch;
    appendDword(stretch, SRCCOPY);
    // A stretched copy has a colour usage word first, then source height 3 and width 6, source y
    // and x, and the target's height, width, y and x.
    for (int v : {0, 3, 6, 0, 0, 20, 20, 50, 50}) stretch.push_back(v);
    appendBytes(stretch, dibOf(picture.convertToFormat(QImage::Format_Indexed8), 8));
    std::vector<int32_t> runs;
    appendDword(runs, SRCCOPY);
    for (int v : {0, 3, 6, 0, 0, 30, 30, 60, 10}) runs.push_back(v);
    appendBytes(runs, drawtest::runLengthDib(picture.convertToFormat(QImage::Format_Indexed8), 4));
    std::vector<int32_t> pattern{6, 0};
    appendBytes(pattern, dibOf(picture, 24));
    std::vector<int32_t> patBlt;
    appendDword(patBlt, PATCOPY);
    for (int v : {20, 20, 70, 70}) patBlt.push_back(v);

    // This context records its calls, so the seed also covers the records our own writer produces.
    // The bytes are fetched below, after the last call.
    auto writer = DrawContext::createMetafile();
    writer->setMetafileWindow(Point{0, 0}, Size{100, 100});
    writer->selectPen(Pen::solid(3, rgb(200, 0, 0)));
    writer->selectBrush(Brush::hatched(HS_DIAGCROSS, rgb(0, 0, 200)));
    writer->polygon(std::vector<Point>{{5, 5}, {60, 10}, {30, 70}});
    writer->ellipse(Rect{40, 40, 90, 80});
    writer->roundRect(Rect{10, 60, 50, 95}, Size{8, 6});
    // One double-byte GBK character, a space and a letter: four bytes, three characters.
    writer->textOut(20, 20, std::string("\xD6\xD0 A", 4));
    writer->fillRegion(Region::fromPolygon(std::vector<Point>{{60, 0}, {90, 0}, {90, 40}}, WINDING), BLACK_BRUSH);
    writer->moveTo(Point{0, 99});
    writer->lineTo(Point{99, 0});

    // Objects take slots in order of creation: the region is 0, the brush 1 and the pattern brush
    // 2, and later records name them by slot. Adding a creating record in between would shift
    // these numbers. The last two entries are empty strings when the fixtures are absent.
    return {
        writer->metafileData(),
        wmfOf({{META_SETWINDOWEXT, {100, 100}},
               {META_CREATEREGION, {0, 6, 1, 0, 0, 1, 4, 10, 10, 90, 90, 2, 10, 90, 10, 90, 2}},
               brushOf(rgb(0, 150, 0)),
               {META_SAVEDC, {}},
               {META_SELECTCLIPREGION, {0}},
               {META_INTERSECTCLIPRECT, {80, 80, 20, 20}},
               {META_EXCLUDECLIPRECT, {50, 50, 40, 40}},
               {META_OFFSETCLIPRGN, {3, -2}},
               {META_FILLREGION, {0, 1}},
               {META_FRAMEREGION, {0, 1, 2, 2}},
               {META_DIBBITBLT, blit},
               {META_RESTOREDC, {-1}},
               {META_STRETCHDIB, stretch},
               {META_STRETCHDIB, runs},
               {META_DIBCREATEPATTERNBRUSH, pattern},
               {META_SELECTOBJECT, {2}},
               {META_PATBLT, patBlt},
               {META_INVERTREGION, {0}},
               {META_SETVIEWPORTEXT, {50, 50}},
               {META_OFFSETVIEWPORTORG, {5, 5}},
               {META_PIE, {0, 50, 50, 0, 90, 90, 10, 10}},
               {META_CHORD, {50, 0, 0, 50, 80, 80, 20, 20}}}),
        hostileFixture("wmf_scale_overflow.wmf"),
        hostileFixture("wmf_slow_qregion.wmf"),
    };
}

// One structured change: a parameter set to an extreme or random value, a
// record repeated, dropped or cut short, or its function changed.
void mutateRecords(std::vector<MetafileRecord>& records, std::mt19937& random) {
    if (records.empty()) return;
    // The ends of a signed 16-bit word, half of them, the values around zero and the step from one
    // byte to two.
    static constexpr int32_t kExtremes[] = {0, 1, -1, 2, 0x7FFF, -0x8000, 0x4000, -0x4000, 255, 256};
    // This reference points into the vector, so it must not be used after the push_back in case 3,
    // which may move the records.
    MetafileRecord& r = records[random() % records.size()];
    switch (random() % 6) {
    // Two of the six outcomes lead here, so extreme values are twice as likely as any other
    // change.
    case 0:
    case 1:
        if (!r.params.empty()) r.params[random() % r.params.size()] = kExtremes[random() % std::size(kExtremes)];
        break;
    case 2:
        // The cast keeps the value within -32768 to 32767, what one parameter word can hold.
        if (!r.params.empty()) r.params[random() % r.params.size()] = int32_t(int16_t(random()));
        break;
    case 3: records.push_back(records[random() % records.size()]); break;
    case 4:
        // The remainder is below the present size, so the list gets shorter by at least one and
        // may end up empty.
        if (!r.params.empty()) r.params.resize(random() % r.params.size());
        break;
    default: {
        // The parameters stay as they were, so the new function meets a list of the wrong length
        // and meaning, such as a bitmap copy with no bitmap.
        static constexpr uint16_t kFunctions[] = {META_DIBBITBLT, META_STRETCHDIB, META_CREATEREGION, META_FILLREGION,
                                                  META_SELECTCLIPREGION, META_SCALEWINDOWEXT, META_SCALEVIEWPORTEXT,
                                                  META_PIE, META_ELLIPSE, META_POLYPOLYGON, META_DIBCREATEPATTERNBRUSH,
                                                  META_SETPALENTRIES, META_TEXTOUT, META_FRAMEREGION, META_BITBLT};
        r.function = kFunctions[random() % std::size(kFunctions)];
        break;
    }
    }
}

// Bit flips anywhere after the header, record sizes included.
void flipBytes(std::string& bytes, std::mt19937& random) {
    // The header takes 18 bytes. Returning here also keeps the remainder below from dividing by
    // zero.
    if (bytes.size() <= 18) return;
    const int flips = 1 + int(random() % 4);
    for (int i = 0; i < flips; ++i) bytes[18 + random() % (bytes.size() - 18)] ^= char(1u << (random() % 8));
}

using MetafileHostile = drawtest::PinnedScreenTest;

}  // namespace

TEST_F(MetafileHostile, SharedReproducersPlayToTheirEnd) {
    for (const char* name : {"wmf_scale_overflow.wmf", "wmf_slow_qregion.wmf"}) {
        const std::string bytes = hostileFixture(name);
        // A missing fixture skips the test, but one that is present has to parse.
        if (bytes.empty()) GTEST_SKIP() << "no hostile fixtures";
        EXPECT_TRUE(playEverywhere(bytes)) << name;
    }
}

TEST_F(MetafileHostile, ShapesAtTheEndsOfTheRangeDrawTheirVisiblePart) {
    // A window one unit wide maps the records' extreme coordinates some
    // 2 000 000 000 pixels apart; the extents are scaled up until they
    // overflow 32 bits on the way.
    const MetafileRecord window{META_SETWINDOWEXT, {1, 1}};
    // With no outline, a blue pixel can come from the fill alone.
    const MetafileRecord nullPen{META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0}};
    // Box parameters run bottom, right, top, left, while the polygon has its count and then x, y
    // pairs. Each point is chosen well inside its shape: the pie fills the right half, so it is
    // probed at x = 50, right of the centre at 32.
    const struct {
        const char* name;
        MetafileRecord shape;
        QPoint inside;
    } cases[] = {
        {"ellipse", {META_ELLIPSE, {0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}, {32, 32}},
        {"round rectangle", {META_ROUNDRECT, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}, {32, 32}},
        {"rectangle", {META_RECTANGLE, {0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}, {32, 32}},
        // From straight down round through the right to straight up: the right half.
        {"pie", {META_PIE, {-0x7FFF, 0, 0x7FFF, 0, 0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}, {50, 32}},
        // Three quarters of the turn, from lower left round to upper left.
        {"chord", {META_CHORD, {-0x7FFF, -0x7FFF, 0x7FFF, -0x7FFF, 0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}, {40, 40}},
        {"polygon", {META_POLYGON, {3, -0x7FFF, -0x7FFF, 0x7FFF, -0x7FFF, 0, 0x7FFF}}, {32, 10}},
    };
    for (const auto& c : cases) {
        // The pen becomes object 0 and the brush object 1, as the two select records expect.
        const std::string bytes = wmfOf({window, nullPen, {META_SELECTOBJECT, {0}}, brushOf(rgb(0, 0, 255)),
                                         {META_SELECTOBJECT, {1}}, c.shape});
        const std::optional<Metafile> picture = Metafile::parse(bytes);
        ASSERT_TRUE(picture) << c.name;
        QImage image = drawtest::whiteImage(64, 64);
        {
            // The block ends the context before the image is read, so its painting is over by
            // then.
            DrawContext dc(&image);
            // The window's origin lands on the image's centre, one unit 30 000 pixels.
            picture->play(dc, Rect{32, 32, 30032, 30032});
        }
        EXPECT_EQ(drawtest::pixelAt(image, c.inside.x(), c.inside.y()), rgb(0, 0, 255)) << c.name;
    }
    std::vector<int32_t> thinPen{PS_SOLID, 1, 0};
    appendDword(thinPen, rgb(255, 0, 0));
    // Scaling 100 by 32767 gives 3 276 700, and a second time 107 367 628 900, far past 32 bits.
    // The window is then set back to 1 x 1, so the line and the arc are mapped as in the cases
    // above. The arc's curve lies far outside the image and has only to return.
    const std::string lines = wmfOf({{META_SETWINDOWEXT, {100, 100}}, {META_SCALEWINDOWEXT, {1, 0x7FFF, 1, 0x7FFF}},
                                     {META_SCALEWINDOWEXT, {1, 0x7FFF, 1, 0x7FFF}}, {META_SETWINDOWEXT, {1, 1}},
                                     {META_CREATEPENINDIRECT, thinPen}, {META_SELECTOBJECT, {0}},
                                     {META_MOVETO, {0, -0x7FFF}}, {META_LINETO, {0, 0x7FFF}},
                                     {META_ARC, {0, 0x7FFF, 0, -0x7FFF, 0x7FFF, 0x7FFF, -0x7FFF, -0x7FFF}}});
    const std::optional<Metafile> picture = Metafile::parse(lines);
    ASSERT_TRUE(picture);
    QImage image = drawtest::whiteImage(64, 64);
    {
        DrawContext dc(&image);
        picture->play(dc, Rect{32, 32, 30032, 30032});
    }
    // The line runs from -32767 to 32767 at y 0, which lands on row 32. Column 10 shows that the
    // long line was cut to the image and not dropped.
    EXPECT_EQ(drawtest::pixelAt(image, 10, 32), rgb(255, 0, 0)) << "the line across the middle";
}

TEST_F(MetafileHostile, MutatedPicturesParseOrAreRefusedAndPlayToTheirEnd) {
    // One generator makes every choice, so the same seed and round count repeat the same mutants.
    std::mt19937 random(fuzzSeed(20261218));
    int parsed = 0;
    int played = 0;
    for (const std::string& seed : seedPictures()) {
        if (seed.empty()) continue;
        const std::optional<Metafile> original = Metafile::parse(seed);
        // The seeds themselves must parse; only their mutants may be refused.
        ASSERT_TRUE(original);
        ++parsed;
        for (int i = 0, rounds = fuzzRounds(200); i < rounds; ++i) {
            Metafile mutant = *original;
            // One to three changes are made on a fresh copy, so damage does not pile up from round
            // to round.
            const int changes = 1 + int(random() % 3);
            for (int c = 0; c < changes; ++c) mutateRecords(mutant.records(), random);
            std::string bytes = mutant.toBytes();
            // Flips come after the records are written out, so they can spoil the record sizes,
            // which changes to the parsed records cannot do.
            if (i % 3 == 0) flipBytes(bytes, random);
            // The new length lies between 18 and the present size: the header stays and the bytes
            // do not grow. This needs at least 18 bytes to start with. In rounds 0, 21, 42 and so
            // on the bytes are both flipped and cut.
            if (i % 7 == 0) bytes.resize(18 + random() % (bytes.size() - 17));
            if (playEverywhere(bytes)) ++played;
        }
    }
    // The two seeds built in code are there even without the fixtures. The check on played keeps
    // the test from passing when every mutant was refused.
    EXPECT_GE(parsed, 2);
    EXPECT_GT(played, 0);
}
