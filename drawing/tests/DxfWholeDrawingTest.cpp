// Measuring and drawing whole drawings through a view.

#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/ViewTestSupport.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CRKCADPlatOption.h"
#include "drawing/view/CRkQuadTree.h"

#include <memory>

using drawing::CFCoor;
using drawing::CFRect;
using platform::draw::DeviceKind;
using platform::draw::DrawContext;
using viewtest::recordsOf;

namespace {

// A new drawing with layers "0" (on) and "OFF" (off), g_clipDC on a
// recording window of 800 x 600, and a view of 10 pixels per unit whose
// top-left pixel is the view point (0, 60).
class DXFDrawing : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        viewtest::ensureGuiApplication();
        platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 1920);
        platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 1080);
        ASSERT_EQ(m_drawing.NewDxf(), 1);
        ASSERT_NE(m_drawing.AddLayer("OFF", -3, "CONTINUOUS"), nullptr);
        m_dc = DrawContext::createRecording(DeviceKind::Window, {800, 600});
        m_coor.scale = 10.0f;
        m_coor.origin[1] = 60.0f;
        m_coor.client = {0, 0, 800, 600};
    }
    void TearDown() override {
        drawing::g_clipDC.m_pDC = nullptr;
        drawing::g_cadPlatOption = drawing::CRKCADPlatOption();
        platform::ui::unpinSystemMetrics();
        DxfTest::TearDown();
    }
    drawing::ACAD_LINE* line(double x1, double y1, double x2, double y2, const char* layer = "0") {
        return m_drawing.AddLine(x1, y1, 0, x2, y2, 0, 1, layer, "BYLAYER", "CONTINUOUS");
    }
    size_t drawnLines() const { return recordsOf(*m_dc, "lineTo").size(); }

    drawing::DXF m_drawing;
    std::unique_ptr<DrawContext> m_dc;
    CFCoor m_coor;
};

void expectRect(const CFRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.xMin, x0, 1e-4f);
    EXPECT_NEAR(r.yMin, y0, 1e-4f);
    EXPECT_NEAR(r.xMax, x1, 1e-4f);
    EXPECT_NEAR(r.yMax, y1, 1e-4f);
}

}  // namespace

TEST_F(DXFDrawing, PlanViewSkipsFrozenLayers) {
    // Other programs freeze a layer by flag 1 of its group 70; a locked
    // layer (4) is drawn.
    drawing::ACAD_LAYER* frozen = m_drawing.AddLayer("FROZEN", 3, "CONTINUOUS");
    drawing::ACAD_LAYER* locked = m_drawing.AddLayer("LOCKED", 3, "CONTINUOUS");
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(locked, nullptr);
    frozen->flags = 64 | 1;
    locked->flags = 64 | 4;
    line(1, 10, 5, 10, "FROZEN");
    line(1, 20, 5, 20, "LOCKED");
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 0, 0});
    EXPECT_EQ(drawnLines(), 1u);
}

TEST_F(DXFDrawing, ExtentsAreTheUnionOfTheEntities) {
    expectRect(m_drawing.GetExtents(), 0, 0, 0, 0);
    line(5, 5, 6, 6);
    expectRect(m_drawing.GetExtents(), 5, 5, 6, 6);
    line(-1, 2, 3, 8);
    expectRect(m_drawing.GetExtents(), -1, 2, 6, 8);
    // The plan view's angles see the same.
    expectRect(m_drawing.GetViewExtents(0, 1.5707963267948966), -1, 2, 6, 8);
}

TEST_F(DXFDrawing, PlanViewSkipsLayersThatAreOffAndCullsOutsideTheClip) {
    line(1, 10, 5, 10);
    line(1, 20, 5, 20, "OFF");
    line(100, 10, 105, 10);
    // Without a clip rectangle everything on a layer that is on is drawn.
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 0, 0});
    EXPECT_EQ(drawnLines(), 2u);
    EXPECT_EQ(m_drawing.coor, &m_coor);
    EXPECT_EQ(m_dc->bkMode(), platform::draw::TRANSPARENT);

    m_dc->clearRecords();
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 800, 600});
    ASSERT_EQ(drawnLines(), 1u);
    // The horizontal line (zero-height extents) inside the view is drawn.
    EXPECT_EQ(recordsOf(*m_dc, "lineTo")[0].points[0].y, 500);
}

TEST_F(DXFDrawing, EntitiesNearTheOriginAreNotCulled) {
    m_coor.scale = 100000.0f;
    m_coor.origin[0] = -0.001f;
    m_coor.origin[1] = 0.001f;
    line(-0.0002, 0.0001, 0.0003, 0.0002);
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 800, 600});
    EXPECT_EQ(drawnLines(), 1u);
}

TEST_F(DXFDrawing, OpaqueTextsComeLast) {
    drawing::g_cadPlatOption.simplifyTexts = 1;
    drawing::g_cadPlatOption.tinyPixels = 1000;
    auto* text = m_drawing.AddText(2, 2, 0, 1, 0, "A", "STANDARD", "0", "BYLAYER", "CONTINUOUS");
    ASSERT_NE(text, nullptr);
    text->opaque = 1;
    line(1, 10, 5, 10);
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 0, 0});
    const auto& records = m_dc->records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.back().op, "setPixel");
    EXPECT_EQ(records.front().op, "lineTo");
}

TEST_F(DXFDrawing, StreamingDrawingsDrawNothingButKeepTheView) {
    drawing::DXF streaming;
    streaming.Draw(m_dc.get(), &m_coor, 0.2, 0.3);
    streaming.DrawInRect(m_dc.get(), &m_coor, {0, 0, 800, 600});
    EXPECT_EQ(streaming.coor, &m_coor);
    EXPECT_TRUE(m_dc->records().empty());
}

TEST_F(DXFDrawing, AngleViewDrawsEveryEntitySeenAtTheAngles) {
    line(0, 0, 10, 0);
    line(0, 0, 0, 10, "OFF");
    m_drawing.Draw(m_dc.get(), &m_coor, 0.5, 0.7);
    EXPECT_EQ(drawnLines(), 2u);
}

TEST_F(DXFDrawing, QuadTreeCellsThatMeetTheClipAreDrawn) {
    for (int i = 0; i < 40; ++i) line(i * 20.0, 10, i * 20.0 + 5, 12);
    drawing::CRkQuadTree* tree = m_drawing.BuildQuadTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(m_drawing.quadTree.get(), tree);
    m_drawing.DrawInRect(m_dc.get(), &m_coor, {0, 0, 800, 600});
    const size_t visible = drawnLines();
    // The view shows x 3 to 77 after the query margin: four lines, give or
    // take the cells' widening, and never the far ones.
    EXPECT_GE(visible, 4u);
    EXPECT_LT(visible, 40u);
    for (const auto& r : recordsOf(*m_dc, "lineTo")) EXPECT_LT(r.points[0].x, 2000);
}
