// Drawing objects and layers: ids, drawings by state, visibility, grips,
// snap points and the packed records.

#include "drawing/construction/CGouJian.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/tests/GouJianTestSupport.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CFCoor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using drawing::CFPoint;
using drawing::CFPointArray;
using drawing::CGouJian;
using drawing::CGouJianLayer;

namespace {

// The 82-byte record of a layer "0" on layer "0" (id 153 << 24 | 1, tag 7).
std::string layerZeroRecord() {
    // Header first: id (4 bytes), tag (4), state (1), layer-name length (4) and the one name byte
    // make 14. The layer's own part follows: name (30), colour (4), on flag (4) and line type
    // (30), which brings the total to 82.
    std::string r;
    viewtest::putU32(r, (153u << 24) | 1u);
    viewtest::putU32(r, 7);
    r.push_back('\0');
    viewtest::putU32(r, 1);
    r += "0";
    std::string name = "0";
    // Zero padding to the full 30 bytes keeps every later field at a fixed offset, so the
    // comparison with the written bytes is exact.
    name.resize(30, '\0');
    r += name;
    viewtest::putU32(r, 3);
    viewtest::putU32(r, 1);
    std::string lineType = "CONTINUOUS";
    lineType.resize(30, '\0');
    r += lineType;
    return r;
}

// The tolerance is absolute and applies to each axis on its own; it absorbs float rounding such as
// that of 70.7107 for the arc middle.
bool samePoint(const CFPoint& p, float x, float y, float z) {
    return std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f && std::fabs(p.z - z) < 1e-3f;
}

}  // namespace

class CGouJianTest : public viewtest::PinnedScreenTest {
protected:
    // The current layer name is a global that new objects copy, so a test that changes it must not
    // leave it set for the next one.
    void TearDown() override {
        drawing::g_strCurLayer = "0";
        viewtest::PinnedScreenTest::TearDown();
    }
};

TEST_F(CGouJianTest, NewObjectsTakeTheCurrentLayerNameAndCopiesOnlyIdTagAndState) {
    TestComponent first;
    EXPECT_EQ(first.m_strLayerName, "0");
    EXPECT_EQ(first.m_nId, 0u);
    EXPECT_EQ(first.m_nTag, 0u);
    EXPECT_EQ(first.m_nState, 0);
    EXPECT_EQ(first.IsVisible(), 1);

    // The top byte of an id holds the type and the low 24 bits a counter: here type 5, counter 42.
    first.m_nId = (5u << 24) | 42u;
    first.m_nTag = 9;
    first.SetState(1);
    // Changing the current layer between construction and Clone shows where the copy's layer name
    // comes from: it takes "墙" as a new object would, not the "0" of its source.
    drawing::g_strCurLayer = "墙";
    CGouJianLayer layer;
    first.m_pLayer = &layer;
    auto copy = first.Clone();
    EXPECT_EQ(copy->m_nId, first.m_nId);
    EXPECT_EQ(copy->m_nTag, 9u);
    EXPECT_EQ(copy->m_nState, 1);
    EXPECT_EQ(copy->m_strLayerName, "墙");
    // The link to the layer is not carried over either, so a copy belongs to no layer object until
    // someone sets the pointer.
    EXPECT_EQ(copy->m_pLayer, nullptr);

    // SetType replaces just the top byte and returns the new id; counter 42 survives the change
    // from type 5 to 7.
    EXPECT_EQ(first.SetType(7), (7u << 24) | 42u);
    EXPECT_EQ(first.GetType(), 7);
}

TEST_F(CGouJianTest, DrawingsAreBuiltOncePerStateAndNoneIsUsedInStateTwo) {
    TestComponent object;
    drawing::CDXF_3D* normal = object.GetDrawing();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(object.GetDrawing(), normal);
    EXPECT_GE(normal->FindLTypeIndex("DASHED"), 0);
    object.SetState(1);
    drawing::CDXF_3D* selected = object.GetDrawing();
    EXPECT_NE(selected, normal);
    // Two builds for three GetDrawing calls: the second call in state 0 reused the first drawing,
    // and state 1 needed its own.
    EXPECT_EQ(object.builds, 2);
    object.SetState(2);
    EXPECT_EQ(object.GetDrawing(), nullptr);
    object.SetState(0);
    // State 0 already has a cached drawing, so without this reset the next GetDrawing would return
    // it and the build count would stay at 2.
    object.ResetDrawings();
    object.GetDrawing();
    EXPECT_EQ(object.builds, 3);
}

TEST_F(CGouJianTest, LayerColourGoesIntoTheDrawingExceptOnLayerZero) {
    TestComponent object;
    auto drawing = drawing::CreateDxf3D();
    EXPECT_EQ(object.ApplyLayerColor(drawing.get()), -1);
    CGouJianLayer layer;
    layer.m_nColor = 5;
    object.m_pLayer = &layer;
    // A default layer is named "0", so its colour 5 is ignored and -1 comes back, just as with no
    // layer at all. The drawing keeps its "7" until the layer is renamed.
    EXPECT_EQ(object.ApplyLayerColor(drawing.get()), -1);
    EXPECT_EQ(drawing->colourText, "7");
    layer.SetName("梁");
    EXPECT_EQ(object.ApplyLayerColor(drawing.get()), 5);
    EXPECT_EQ(drawing->colourText, "5");
}

TEST_F(CGouJianTest, AnObjectOnAHiddenLayerIsNeitherDrawnNorPickedNorSnapped) {
    TestComponent object;
    object.build = [](drawing::CDXF_3D& d) { d.Line(0, 0, 0, 100, 0, 0, 1); };
    object.grips = {{0, 0, 0}};
    // Grips answer only while the object is in state 1; in state 0 HitGrip gives -1 even on a
    // grip, and the hidden-layer check below would prove nothing.
    object.SetState(1);
    CGouJianLayer layer;
    layer.SetName("梁");
    object.m_pLayer = &layer;
    drawing::CFCoor view;
    auto dc = platform::draw::DrawContext::createRecording(platform::draw::DeviceKind::Image, {1920, 1080});
    CFPointArray snaps;

    EXPECT_EQ(object.Draw(dc.get(), &view), 1);
    EXPECT_FALSE(dc->records().empty());
    EXPECT_EQ(object.IsInRect(drawing::CFRect(-10, -10, 200, 10), 0, view), 1);
    EXPECT_EQ(object.HitGrip({0, 0}, view), 0);
    EXPECT_EQ(object.CollectSnapPoints(drawing::kSnapEnds, snaps), 1);

    layer.m_bOn = 0;
    // Output of the visible pass has to go first, so that anything found afterwards can come only
    // from the pass with the layer off.
    dc->clearRecords();
    snaps.clear();
    EXPECT_EQ(object.Draw(dc.get(), &view), 0);
    EXPECT_TRUE(dc->records().empty());
    EXPECT_EQ(object.IsInRect(drawing::CFRect(-10, -10, 200, 10), 0, view), 0);
    EXPECT_EQ(object.HitGrip({0, 0}, view), -1);
    EXPECT_EQ(object.CollectSnapPoints(drawing::kSnapEnds, snaps), 0);
    EXPECT_TRUE(snaps.empty());
}

TEST_F(CGouJianTest, GripMarksAreDrawnOnlyInsideTheDeviceBounds) {
    TestComponent object;
    // The plan view maps world (x, y) to device (x, -y).
    object.grips = {{2001, -10, 0}, {-2, -10, 0}, {2000, -2000, 0}};  // -2 rounds to pixel -1
    object.SetState(1);
    drawing::CFCoor view;
    auto dc = platform::draw::DrawContext::createRecording(platform::draw::DeviceKind::Image, {1920, 1080});
    object.Draw(dc.get(), &view);
    const auto marks = viewtest::recordsOf(*dc, "rectangle");
    // World (2000, -2000) lands on device (2000, 2000) and is marked, though the recording is 1920
    // by 1080; x = 2001 and pixel -1 are left out.
    ASSERT_EQ(marks.size(), 1u);
    // The mark's first corner lies three pixels left of and above the grip: 2000 - 3 = 1997.
    EXPECT_EQ(marks[0].points[0].x, 1997);
    EXPECT_EQ(marks[0].points[0].y, 1997);
}

TEST_F(CGouJianTest, AGripIsHitFromThreeUnitsRightOrBelowButNotLeftOrAbove) {
    TestComponent object;
    // The plan view negates y, so these grips sit at device (50, 50) and (100, 100). HitGrip
    // returns the index, hence 1 for the second.
    object.grips = {{50, -50, 0}, {100, -100, 0}};
    object.SetState(1);
    drawing::CFCoor view;
    // The catch range is lopsided: an offset of 3 hits and 4 misses, while -3 misses. An offset of
    // -2 still hits, as the last case shows with pixel (102, 98).
    const struct {
        int dx, dy, expected;
    } cases[] = {{0, 0, 1}, {3, 0, 1}, {0, 3, 1}, {3, 3, 1}, {-3, 0, -1}, {0, -3, -1}, {4, 0, -1}, {2, -2, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(object.HitGrip({100 + c.dx, 100 + c.dy}, view), c.expected) << c.dx << "," << c.dy;
    object.SetState(0);
    EXPECT_EQ(object.HitGrip({100, 100}, view), -1);
}

TEST_F(CGouJianTest, LineAndArcRulesGiveEndsMiddlesAndThirds) {
    CFPointArray points;
    drawing::AddLineSnapPoints({0, 0, 0}, {9, 3, 6}, drawing::kSnapEnds | drawing::kSnapMiddle | drawing::kSnapThirds,
                               points);
    // The order is fixed, whatever the flags' order: both ends, then the middle, then the thirds.
    // The third of (9, 3, 6) is (3, 1, 2).
    ASSERT_EQ(points.size(), 5u);
    EXPECT_TRUE(samePoint(points[1], 9, 3, 6));
    EXPECT_TRUE(samePoint(points[2], 4.5f, 1.5f, 3));
    EXPECT_TRUE(samePoint(points[3], 3, 1, 2));
    EXPECT_TRUE(samePoint(points[4], 6, 2, 4));

    points.clear();
    // Angles are in degrees. The middle of 0 to 90 is 45, and 100 x cos 45 = 70.7107 is added to
    // the centre (10, 20) on both axes.
    drawing::AddArcSnapPoints(10, 20, 100, 0, 90, drawing::kSnapMiddle, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(samePoint(points[0], 10 + 70.7107f, 20 + 70.7107f, 0));

    points.clear();
    drawing::AddArcSnapPoints(0, 0, 10, 0, 90, drawing::kSnapEnds, points);
    // The ends rule gives an arc three points: its centre first, then the start and the end.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(samePoint(points[0], 0, 0, 0));
    EXPECT_TRUE(samePoint(points[1], 10, 0, 0));
    EXPECT_TRUE(samePoint(points[2], 0, 10, 0));
}

TEST_F(CGouJianTest, PolylineSnapPointsFollowClosureBulgeAndFitFlags) {
    auto polylineOf = [](drawing::CDXF_3D& d, std::vector<float> xs, std::vector<float> ys, std::vector<float> bulges,
                         int flags) {
        std::vector<float> zs(xs.size(), 0.0f);
        return d.AddPolyline(int(xs.size()), xs.data(), ys.data(), zs.data(), bulges.data(), flags, nullptr, nullptr,
                             1.0f, "0", "7", "BYLAYER");
    };
    auto d = drawing::CreateDxf3D();
    CFPointArray points;

    auto* open = polylineOf(*d, {0, 10, 10}, {0, 0, 10}, {0, 0, 0}, 0);
    drawing::AddPolylineSnapPoints(*open, drawing::kSnapMiddle, points);
    EXPECT_EQ(points.size(), 2u) << "no closing segment with flag word 0";
    points.clear();
    // Bit 1 of the flag word closes the polyline, which adds the segment from (10, 10) back to (0,
    // 0) with its middle at (5, 5).
    open->flags = 1;
    drawing::AddPolylineSnapPoints(*open, drawing::kSnapMiddle, points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(samePoint(points[2], 5, 5, 0));

    points.clear();
    // A bulge of 0.00009 over a chord of 10 rises just 0.00045, which is within samePoint's
    // tolerance, so the middle is expected on the chord.
    auto* flat = polylineOf(*d, {0, 10}, {0, 0}, {0.00009f, 0}, 0);
    drawing::AddPolylineSnapPoints(*flat, drawing::kSnapMiddle, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(samePoint(points[0], 5, 0, 0));

    points.clear();
    // Bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle. Running
    // counter-clockwise from (0, 0) to (10, 0), it passes below the chord, through (5, -5).
    auto* half = polylineOf(*d, {0, 10}, {0, 0}, {1, 0}, 0);
    drawing::AddPolylineSnapPoints(*half, drawing::kSnapEnds | drawing::kSnapMiddle, points);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(samePoint(points[0], 5, 0, 0)) << "centre at the chord's middle";
    EXPECT_TRUE(samePoint(points[1], 0, 0, 0));
    EXPECT_TRUE(samePoint(points[2], 10, 0, 0));
    EXPECT_TRUE(samePoint(points[3], 5, -5, 0)) << "radius half the chord";

    points.clear();
    auto* fitted = polylineOf(*d, {0, 10, 20, 30}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2);
    fitted->vertices[0].flags = 1;
    fitted->vertices[1].flags = 1;
    // The vertex flagged 16 takes both segments that touch it, 1-2 and 2-3, out of the result.
    fitted->vertices[2].flags = 16;
    fitted->vertices[3].flags = 1;
    drawing::AddPolylineSnapPoints(*fitted, drawing::kSnapMiddle, points);
    // Flags 2 without the closed bit: an open polyline, no pair 3-0.
    ASSERT_EQ(points.size(), 1u) << "only pairs of fit vertices: 0-1";
    EXPECT_TRUE(samePoint(points[0], 5, 0, 0));
}

TEST_F(CGouJianTest, SnapPointsWalkTheDrawingByEntityKind) {
    TestComponent object;
    object.build = [](drawing::CDXF_3D& d) {
        d.Point(1, 2, 3);
        d.Circle(5, 5, 0, 2, 1);
        d.Solid(0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0);
        d.Text(0, 0, 0, 3, 0, "A");
    };
    CFPointArray points;
    EXPECT_EQ(object.CollectSnapPoints(drawing::kSnapEnds, points), 1);
    // With the ends flag a circle yields its centre alone. The solid's 8 points equal four sides
    // with two ends each.
    ASSERT_EQ(points.size(), 2u + 8u) << "point, centre, each solid corner twice, nothing for text";
    EXPECT_TRUE(samePoint(points[0], 1, 2, 3));
    EXPECT_TRUE(samePoint(points[1], 5, 5, 0));
    points.clear();
    // State 2 has no drawing to walk, so the call reports 0 and adds nothing.
    object.SetState(2);
    EXPECT_EQ(object.CollectSnapPoints(drawing::kSnapEnds, points), 0);
}

TEST_F(CGouJianTest, ALayerRecordIsEightyTwoBytesAndReadsBack) {
    CGouJianLayer layer;
    layer.m_nId = (153u << 24) | 1u;
    layer.m_nTag = 7;
    layer.m_nColor = 3;
    layer.m_bCurrent = 1;
    RecordStream stream;
    ASSERT_EQ(layer.Write(stream.file()), 1);
    const std::string bytes = stream.bytes();
    EXPECT_EQ(bytes, layerZeroRecord());

    EXPECT_EQ(CGouJian::PeekType(stream.file()), 153);
    // PeekType must leave the file position where it was, because Read expects to start at the id
    // it has just looked at.
    EXPECT_EQ(std::ftell(stream.file()), 0L);
    CGouJianLayer back;
    // A different name beforehand makes sure that the "0" found later was read and is not the
    // constructor's default.
    back.SetName("x");
    ASSERT_EQ(back.Read(stream.file()), 1);
    EXPECT_EQ(back.m_nId, layer.m_nId);
    EXPECT_EQ(back.m_nTag, 7u);
    EXPECT_STREQ(back.m_szName, "0");
    EXPECT_EQ(back.m_nColor, 3);
    EXPECT_EQ(back.m_bOn, 1);
    EXPECT_STREQ(back.m_szLineType, "CONTINUOUS");
    EXPECT_EQ(back.m_bCurrent, 0) << "the current mark is not part of the record";
}

TEST_F(CGouJianTest, ShortRecordsAreRefusedWithTheObjectUnchanged) {
    const std::string whole = layerZeroRecord();
    // The cuts fall in different fields: 3 inside the id, 8 before the state, 12 inside the name
    // length, 13 before the name byte, 40 inside the layer's name, 50 inside the on flag, and 81
    // one byte short.
    for (std::size_t cut : {0u, 3u, 8u, 12u, 13u, 40u, 50u, 81u}) {
        RecordStream stream;
        stream.load(whole.substr(0, cut));
        CGouJianLayer layer;
        layer.SetName("keep");
        layer.m_nColor = 9;
        EXPECT_EQ(layer.Read(stream.file()), 0) << cut;
        EXPECT_STREQ(layer.m_szName, "keep") << cut;
        // At cut 50 the name and the colour are complete in the file, yet neither may be taken
        // over: a record counts as a whole or not at all.
        EXPECT_EQ(layer.m_nColor, 9) << cut;
        EXPECT_EQ(layer.m_nId, 0u) << cut;
    }
    RecordStream empty;
    EXPECT_EQ(CGouJian::PeekType(empty.file()), -1);

    // A stream opened for reading makes the write fail without needing a full disk.
    FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(CGouJianLayer().Write(readOnly), 0) << "a refused write is reported";
    std::fclose(readOnly);
}

TEST_F(CGouJianTest, NameFieldsWithoutTerminatorAndOddLengthsReadSafely) {
    std::string record = layerZeroRecord();
    std::memset(&record[14], 'N', 30);  // the layer's name field, no terminator
    // A second record whose layer name length is negative follows.
    std::string second;
    viewtest::putU32(second, (4u << 24) | 2u);
    viewtest::putU32(second, 0);
    second.push_back('\1');
    // Read as a signed number this length is -16. The record ends here, and Read must take it as
    // an empty name rather than ask for that many bytes.
    viewtest::putU32(second, 0xFFFFFFF0u);
    RecordStream stream;
    stream.load(record + second);
    CGouJianLayer layer;
    ASSERT_EQ(layer.Read(stream.file()), 1);
    // The field has 30 bytes and the last is kept for the terminator, so 29 of the letters remain.
    EXPECT_EQ(std::string(layer.m_szName), std::string(29, 'N'));
    TestComponent component;
    component.m_strLayerName = "was";
    ASSERT_EQ(component.Read(stream.file()), 1);
    EXPECT_EQ(component.m_strLayerName, "");
    EXPECT_EQ(component.m_nState, 1);
}

TEST_F(CGouJianTest, ALongLayerNameIsCutAndTheNextRecordStaysReadable) {
    TestComponent writer;
    writer.m_strLayerName = std::string(1500, 'L');
    writer.m_nId = 1;
    TestComponent next;
    next.m_nId = 2;
    next.m_strLayerName = "after";
    RecordStream stream;
    ASSERT_EQ(writer.Write(stream.file()), 1);
    ASSERT_EQ(next.Write(stream.file()), 1);
    // Called for its effect on the file, not its result: afterwards the reads start at the first
    // record.
    stream.bytes();
    TestComponent first, second;
    ASSERT_EQ(first.Read(stream.file()), 1);
    EXPECT_EQ(first.m_strLayerName.size(), CGouJian::kMaxLayerNameBytes);
    ASSERT_EQ(second.Read(stream.file()), 1);
    // The second read finds its id only if the first consumed exactly what was written for the cut
    // name.
    EXPECT_EQ(second.m_nId, 2u);
    EXPECT_EQ(second.m_strLayerName, "after");
}

TEST_F(CGouJianTest, LayerNamesAreCutToTheFieldAtACharacterBoundary) {
    CGouJianLayer layer;
    // Each 层 counts two bytes here: 27 + 2 = 29 fills the field up to its terminator, and a plain
    // byte cut could split a character.
    layer.SetName(std::string(27, 'a') + "层层");  // 31 bytes: the second character does not fit
    EXPECT_EQ(std::string(layer.m_szName), std::string(27, 'a') + "层");
    auto copy = layer.Clone();
    // A layer's own name is copied by Clone, unlike the name of the layer an object lies on.
    EXPECT_STREQ(static_cast<CGouJianLayer&>(*copy).m_szName, layer.m_szName);
}
