// The monitoring curves: the charts as drawing entities, from rows of the collaboration server.
#include "DialogPeerTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgMonitorSee.h"
#include "cloud/session/ManagementDialogs.h"
#include "drawing/model/AcadEntities.h"

#include <QDialog>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDayZero = 1699920000;  // 2023-11-14 00:00:00 UTC

using CurveSegment = std::vector<double>;  // x1, y1, x2, y2

// Rounds to two decimals, so 909.0909 compares as 909.09. Adding 0.0 turns a negative zero, such
// as -0.001 rounded, into plain 0; the comparison would accept both, but a failure then prints no
// "-0".
double curveRound(double v) { return std::round(v * 100) / 100 + 0.0; }

// What one chart of a drawing holds: chart 1 lies left of x = 1200, chart 2 right of it.
struct ChartContents {
    // The lists keep the order in which the entities stand in the drawing, and the tests index
    // into them and compare them whole.
    std::vector<CurveSegment> gridLines;  // colour 0
    std::vector<CurveSegment> penLines;   // colour 1: the frame's four sides first, then the curve
    std::vector<std::string> texts;
    std::vector<double> circleRadii;
};

// Sorts the entities into lines, texts and circles by their dynamic type and skips other kinds.
// Everything is copied, so the result stays valid after a temporary drawing passed in has gone.
ChartContents chartOf(const drawing::CBase_SGT& sgt, int chart) {
    ChartContents contents;
    // Both comparisons must agree: x = 1300 with chart 2 gives false == false and is kept. A chart
    // number other than 1 counts as chart 2.
    auto inChart = [&](double x) { return (x < 1200) == (chart == 1); };
    for (const auto& entity : sgt.entities) {
        if (auto* line = dynamic_cast<const drawing::ACAD_LINE*>(entity.get())) {
            // The smaller x decides, so the direction of drawing does not matter. Frame 1 ends at
            // x = 1000 and frame 2 starts at 1300, which leaves 1200 in the gap between them.
            if (!inChart(std::min(line->start.x, line->end.x))) continue;
            // Start and end are not swapped into a fixed order: the same line drawn the other way
            // round would compare as different.
            CurveSegment s = {curveRound(line->start.x), curveRound(line->start.y), curveRound(line->end.x),
                              curveRound(line->end.y)};
            (line->color == 0 ? contents.gridLines : contents.penLines).push_back(s);
        } else if (auto* text = dynamic_cast<const drawing::ACAD_TEXT*>(entity.get())) {
            if (inChart(text->insertion.x)) contents.texts.push_back(text->text);
        } else if (auto* circle = dynamic_cast<const drawing::ACAD_CIRCLE*>(entity.get())) {
            if (inChart(circle->centre.x)) contents.circleRadii.push_back(circle->radius);
        }
    }
    return contents;
}

// Lets a test write the expected texts as plain literals. The iterator pair selects the range
// constructor, which makes one string of each literal.
std::vector<std::string> curveTexts(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

// The helpers write rows for one project, source and point, and drawPoint() asks for the same
// three keys. The apostrophe in V'1 means that a query without proper quoting would fail in the
// drawing tests too.
class CDlgMonitorSeeTest : public DialogPeerFixture {
protected:
    // A measurement time of source "V'1" of project P1, `day` days and `hour` hours after day zero.
    void addTime(int32_t timeId, int day, int hour = 0) {
        RkSn_Monitor_TimeRec rec;
        std::snprintf(rec.ItemID, sizeof rec.ItemID, "T%d", timeId);
        std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "P1");
        std::snprintf(rec.MonitorVenderID, sizeof rec.MonitorVenderID, "V'1");
        rec.TimeId = timeId;
        // Day 1 with hour 1 gives 1699920000 + 86400 + 3600 = 1700010000.
        rec.TimeValue = kDayZero + day * 86400 + hour * 3600;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor_Time(&rec), 1);
    }
    // A result belongs to the time with the same TimeId. `value` is what chart 1 draws and `ratio`
    // what chart 2 draws. The point's number is part of ItemID, so two points can each have a
    // result at one time: R3-J1-1 and R3-J9.
    void addResult(int32_t timeId, double value, double ratio, const char* number = "J1-1") {
        RkSn_Monitor_ResultRec rec;
        std::snprintf(rec.ItemID, sizeof rec.ItemID, "R%d-%s", timeId, number);
        std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "P1");
        std::snprintf(rec.MonitorVenderID, sizeof rec.MonitorVenderID, "V'1");
        std::snprintf(rec.MON_BH, sizeof rec.MON_BH, "%s", number);
        rec.TimeId = timeId;
        rec.MaxValueAll = value;
        rec.MaxRatio = ratio;
        ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor_Result(&rec), 1);
    }
    // Draws both charts into one new drawing, which the caller owns. The rows must have been added
    // before, since they are read during this call.
    std::unique_ptr<drawing::CBase_SGT> drawPoint() {
        std::unique_ptr<drawing::CBase_SGT> sgt = drawing::CBase_SGT::NewLike(nullptr);
        DrawMonitorPointCurves(sgt.get(), "P1", "V'1", "J1-1");
        return sgt;
    }
    static const std::vector<CurveSegment> kFrame1;
};

// Bottom, right, top and left side, drawn as one closed run from the origin. The curve's segments
// follow these four in penLines.
const std::vector<CurveSegment> CDlgMonitorSeeTest::kFrame1 = {
    {0, 0, 1000, 0}, {1000, 0, 1000, 800}, {1000, 800, 0, 800}, {0, 800, 0, 0}};

// Each table has a row, but the two share no TimeId, so there is no value to plot.
TEST_F(CDlgMonitorSeeTest, WithoutPointsBothChartsShowOnlyTheirFramesAndTitles) {
    addTime(1, 0);  // a time without a result of the point
    addResult(7, 3, 1);  // a result of no time
    const auto sgt = drawPoint();
    for (int chart : {1, 2}) {
        const ChartContents c = chartOf(*sgt, chart);
        EXPECT_TRUE(c.gridLines.empty()) << chart;
        EXPECT_TRUE(c.circleRadii.empty()) << chart;
        EXPECT_EQ(c.texts, curveTexts({"时间", chart == 1 ? "监测值" : "变化率值"})) << chart;
        ASSERT_EQ(c.penLines.size(), 4u) << chart;
    }
    EXPECT_EQ(chartOf(*sgt, 1).penLines, kFrame1);
    // Chart 2 has a frame of the same width, shifted right by 1300.
    EXPECT_EQ(chartOf(*sgt, 2).penLines[0], (CurveSegment{1300, 0, 2300, 0}));
}

// A curve needs two points, so a single one leaves only the frame in the pen colour, and no circle
// either. Its time is 5 o'clock, yet the first grid line and label stand at day 0.
TEST_F(CDlgMonitorSeeTest, OnePointGivesOneGridLineAtDayZeroAndNoCurve) {
    addTime(1, 0, 5);
    addResult(1, 0, 0);
    const ChartContents c = chartOf(*drawPoint(), 1);
    EXPECT_EQ(c.gridLines[0], (CurveSegment{0, 0, 0, 800}));
    EXPECT_EQ(c.texts[0], "0");
    EXPECT_EQ(c.penLines, kFrame1);
    EXPECT_TRUE(c.circleRadii.empty());
}

TEST_F(CDlgMonitorSeeTest, FourDailyPointsFromZeroToForty) {
    // Inserted out of order, with a time without a result and a result of another point.
    for (int day : {2, 0, 3, 1}) addTime(day + 1, day, day);
    // Time 9 has no result, so it must add neither a point nor a circle.
    addTime(9, 4);
    const double values[] = {0, 40, 10, 20};
    for (int day = 0; day < 4; ++day) addResult(day + 1, values[day], 4 - day);
    // If the other point's 1000 got in, the y range would no longer end at 40.
    addResult(3, 1000, 1000, "J9");
    const auto sgt = drawPoint();
    const ChartContents c = chartOf(*sgt, 1);

    // x runs 0 ... 5 at steps of 1 (5 / 4 = 1.25 rounded), y 0 ... 40 at steps of 4.
    std::vector<CurveSegment> grid;
    // Five days share the width of 1000, which makes 200 a day; the upright lines come before the
    // level ones.
    for (int x = 0; x <= 5; ++x) grid.push_back({x * 200.0, 0, x * 200.0, 800});
    // Ten steps share the height of 800, so each step of 4 in value is 80 high.
    for (int y = 0; y <= 10; ++y) grid.push_back({0, y * 80.0, 1000, y * 80.0});
    EXPECT_EQ(c.gridLines, grid);
    // Days are labelled as whole numbers and values with two decimals; the two titles come last.
    EXPECT_EQ(c.texts, curveTexts({"0", "1", "2", "3", "4", "5", "0.00", "4.00", "8.00", "12.00", "16.00", "20.00", "24.00",
                               "28.00", "32.00", "36.00", "40.00", "时间", "监测值"}));
    std::vector<CurveSegment> pen = kFrame1;
    // A value v lies at v / 40 * 800, so 40, 10 and 20 give 800, 200 and 400. Day n was measured
    // at hour n, yet the points lie at exactly 200, 400 and 600: the hour does not move them. With
    // it, day 1 would lie at 208.33.
    pen.insert(pen.end(), {{0, 0, 200, 800}, {200, 800, 400, 200}, {400, 200, 600, 400}});
    EXPECT_EQ(c.penLines, pen);
    EXPECT_EQ(c.circleRadii, std::vector<double>(4, 10.0));

    // Labels are 24 high and titles 48; the rate chart has its own range (1 ... 4).
    for (const auto& entity : sgt->entities) {
        if (auto* text = dynamic_cast<const drawing::ACAD_TEXT*>(entity.get())) {
            // The length is counted in bytes. Labels such as "40.00" have at most 5, while the y
            // titles have at least 6 in GBK as well as UTF-8. The x title may have only 4, so it
            // is compared by its text.
            EXPECT_NEAR(text->height, text->text == "时间" || text->text.size() > 5 ? 48 : 24, 1e-4) << text->text;
        }
    }
    const ChartContents rate = chartOf(*sgt, 2);
    ASSERT_GT(rate.penLines.size(), 4u);
    // The rates are 4, 3, 2, 1. The first lies at the top, the second at (3 - 1) / (4 - 1) * 800 =
    // 533.33. Index 4 is the first segment after the frame.
    EXPECT_EQ(rate.penLines[4], (CurveSegment{1300, 800, 1500, 533.33}));
}

// With equal values the range is zero, so there is nothing to scale by; the points must then lie
// at y = 0.
TEST_F(CDlgMonitorSeeTest, EqualValuesLieOnTheLowerEdgeAndSparsePointsStayInsideTheFrame) {
    struct Case {
        std::vector<int> days;
        std::vector<double> values;
        std::vector<CurveSegment> curve;
    };
    // Three points on consecutive days give an axis of n + 1 = 4 days, 250 each. In the second
    // case day 10 lies at 10 / 11 * 1000 = 909.09.
    const Case cases[] = {
        {{0, 1, 2}, {7, 7, 7}, {{0, 0, 250, 0}, {250, 0, 500, 0}}},
        // Days 0 and 10: the x range reaches day 11, not only n + 1 = 3.
        {{0, 10}, {1, 2}, {{0, 0, 909.09, 800}}},
    };
    for (const Case& c : cases) {
        // Time ids start at 1 again in each case, so rows left from the case before would mix with
        // the new ones.
        ServerExecute("delete from RkSn_Monitor_Time");
        ServerExecute("delete from RkSn_Monitor_Result");
        for (size_t i = 0; i < c.days.size(); ++i) {
            addTime(int32_t(i + 1), c.days[i]);
            addResult(int32_t(i + 1), c.values[i], 0);
        }
        const ChartContents chart = chartOf(*drawPoint(), 1);
        // Must hold before the first four lines are cut off below, or the iterator range could be
        // invalid.
        ASSERT_EQ(chart.penLines.size(), 4 + c.curve.size());
        const std::vector<CurveSegment> curve(chart.penLines.begin() + 4, chart.penLines.end());
        EXPECT_EQ(curve, c.curve);
    }
}

TEST_F(CDlgMonitorSeeTest, TheRowsAreAskedForWithTheirConditionsAndQuotedValues) {
    auto recording = std::make_shared<RecordingExecutor>();
    // The recorder takes the place of the real executor, which is put back before the first
    // assertion. A failed ASSERT leaves the test at once and would otherwise keep the recorder in
    // place for later tests.
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    std::unique_ptr<drawing::CBase_SGT> sgt = drawing::CBase_SGT::NewLike(nullptr);
    DrawMonitorPointCurves(sgt.get(), "P'1", "V'1", "J'1");
    DrawModelMonitorPointCurves(sgt.get(), "M'1", "{P'T}");
    CloudDb::SetSqlExecutor(previous);
    // Two statements come from the first call and four from the second, which looks up the model
    // and the point before it asks for times and results. Only the endings are compared, which
    // leaves the column lists free; each quote must arrive doubled.
    const std::vector<std::string> endings = {
        "where ProjectId='P''1' and MonitorVenderID ='V''1' order by TimeValue",
        "where ProjectId='P''1' and MonitorVenderID ='V''1' and MON_BH = 'J''1' order by TimeId",
        "where  ModelId='M''1'",
        "where  ModelId='M''1' and MON_ID='{P''T}'",
        // The model and the point were not found: their texts stay empty.
        "where ProjectId='' and MonitorVenderID ='' order by TimeValue",
        "where ProjectId='' and MonitorVenderID ='' and MON_BH = '' order by TimeId",
    };
    ASSERT_EQ(recording->sent.size(), endings.size());
    for (size_t i = 0; i < endings.size(); ++i) {
        const std::string& sql = recording->sent[i].sql;
        // The length is tested first, since the unsigned difference would wrap for a shorter
        // statement and compare() would throw.
        EXPECT_TRUE(sql.size() >= endings[i].size() && sql.compare(sql.size() - endings[i].size(),
                                                                    endings[i].size(), endings[i]) == 0)
            << sql;
    }
}

// The dialog gets only a model and a point id. The model's row leads to the project P1, the
// point's row to the source and the number, and these to the times and results.
TEST_F(CDlgMonitorSeeTest, TheDialogShowsAModelsPointOnWhite) {
    RkSn_ModelRec model;
    std::snprintf(model.ItemID, sizeof model.ItemID, "IM1");
    std::snprintf(model.ProjectId, sizeof model.ProjectId, "P1");
    std::snprintf(model.ModelID, sizeof model.ModelID, "M1");
    ASSERT_EQ(CloudDb::InsertOneRkSn_Model(&model), 1);
    RkSn_MonitorRec point;
    std::snprintf(point.ItemID, sizeof point.ItemID, "IP1");
    std::snprintf(point.ModelID, sizeof point.ModelID, "M1");
    std::snprintf(point.MON_ID, sizeof point.MON_ID, "{PT}");
    std::snprintf(point.MonitorVenderID, sizeof point.MonitorVenderID, "V'1");
    std::snprintf(point.MON_BH, sizeof point.MON_BH, "J1-1");
    ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor(&point), 1);
    for (int day = 0; day < 3; ++day) {
        addTime(day + 1, day);
        addResult(day + 1, day * 3.0, 5.0 - day);
    }

    size_t circles = 0;
    QImage shot;
    // Runs while the dialog is open, inside ShowMonitorCurveDialog below. What the test needs
    // later is copied into locals, as the dialog is no longer there afterwards.
    m_modal->queueAction([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CDlgMonitorSee&>(shown);
        ASSERT_NE(dialog.m_pDrawing, nullptr);
        // The window draws from the drawing that the dialog owns, not from a copy.
        EXPECT_EQ(dialog.m_wnd.m_pDxf, dialog.m_pDrawing.get());
        circles = chartOf(*dialog.m_pDrawing, 1).circleRadii.size() + chartOf(*dialog.m_pDrawing, 2).circleRadii.size();
        shot = dialog.m_wnd.grab().toImage();
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    EXPECT_EQ(ShowMonitorCurveDialog("M1", "{PT}"), 1);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 8041);
    EXPECT_EQ(m_modal->shown()[0].caption, L"监测点监测数据曲线");
    EXPECT_EQ(m_modal->shown()[0].result, platform::IDOK);
    // Three points, each with a circle in both charts.
    EXPECT_EQ(circles, 6u);

    // White, with the red frames of both charts (left and right half).
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(255, 255, 255));
    int redLeft = 0, redRight = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The limits are loose so that blended edge pixels of the red lines still count.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++(x < shot.width() / 2 ? redLeft : redRight);
        }
    EXPECT_GT(redLeft, 100);
    EXPECT_GT(redRight, 100);
}

}  // namespace
