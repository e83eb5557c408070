/*
 * Draws two charts of one monitoring point, its values and its rates over time, and shows them in
 * a drawing window laid over a hidden placeholder control. Redraw makes a fresh drawing, hands it
 * to the window and fills it by model point or by project point; the first way looks up the
 * project, data source and point number and then joins the second. DrawMonitorPointCurves turns
 * the database rows into three parallel arrays, and DrawCurveChart scales them over the frame and
 * grid of DrawCurveAxes. The window holds a plain pointer to the drawing that the dialog owns, so
 * the pointer has to be cleared before the drawing is freed.
 */
#include "cloud/dialogs/CDlgMonitorSee.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/datasets/CloudTableSet.h"
#include "cloud/schema/RkSnFields.h"
#include "platform/ui/WindowMessage.h"

#include <QPushButton>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// The messages of the table pages and the drawing window that the dialog answers with 0.
constexpr uint32_t kCurveDialogQuietMessages[] = {0x1617, 0x1601, 0x1611, drawing::kDxfWndNotify};

// The constants of both charts.
constexpr float kCurveChartWidth = 1000;
constexpr float kCurveChartHeight = 800;
constexpr int kCurveChartRows = 10;
// The first chart ends at x 1000; the 300 units up to here hold its labels on the right and the
// upright title of the second chart.
constexpr float kRateChartX = 1300;
// Lower limit of an axis range. Equal values give a range of 0 and an empty series a negative one;
// both would break the division that makes the scale.
constexpr float kCurveMinRange = 0.00001f;

// The step rounded to one significant digit, as printing it with "%.0e" and
// reading the text back does (C locale whatever the process locale is).
double curveStepOneDigit(double step) {
    // With precision 0 the mantissa keeps one digit: 0.37 becomes "4e-01" and reads back as 0.4,
    // and 12.3 becomes 10. If printing fails, the step is returned unrounded.
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, step, std::chars_format::scientific, 0);
    if (printed.ec != std::errc()) return step;
    double value = step;
    std::from_chars(text, printed.ptr, value);
    return value;
}

// The grid values of one axis: (j0 + j) * step for j = 0 ... 2 * divisions - 1
// that lie inside [lo, hi], with j0 = trunc(lo / step) - 1. The index is
// reckoned in double, so that a tiny step against a large minimum cannot
// overflow an integer; nothing for no division or a step that is not finite.
std::vector<double> curveGridValues(float lo, float hi, double range, int divisions) {
    std::vector<double> values;
    if (divisions < 1) return values;
    const double step = curveStepOneDigit(range / divisions);
    if (!std::isfinite(step) || step <= 0) return values;
    // Starting one step early covers the truncation toward zero on both sides of 0: for a step of
    // 1, a minimum of -2.5 starts at -3 and 2.5 starts at 1, and the range test drops what lies
    // outside.
    const double j0 = std::trunc(double(lo) / step) - 1;
    if (!std::isfinite(j0)) return values;
    // Rounding can shrink the step, so more lines than divisions may fit. A range of 14 in 10
    // divisions has step 1.4, rounded to 1, and needs 15 lines from 0 to 14; the 20 candidates
    // reach that far.
    for (int j = 0; j < 2 * divisions; ++j) {
        const double v = (j0 + j) * step;
        if (v < lo || v > hi) continue;
        values.push_back(v);
    }
    return values;
}

// The smallest and largest of the values, from 1e8 and -1e8.
std::pair<float, float> curveValueRange(const std::vector<float>& values) {
    // An empty list returns these start values, a minimum above the maximum. No grid value passes
    // the range test then, so the chart has no horizontal lines.
    float lo = 1e8f;
    float hi = -1e8f;
    for (float v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

}  // namespace

CDlgMonitorSee::CDlgMonitorSee(QWidget* parent) : tablekit::CRkBcgDialog(8041, parent) {
    setWindowTitle(QString::fromStdWString(L"监测点监测数据曲线"));
    // 9-point "宋体": about 6 by 12 pixels per base unit.
    setBaseUnits({6, 12});
    const platform::draw::Rect size = mapDialogRect({0, 0, 594, 368});
    resize(size.right - size.left, size.bottom - size.top);
    QPushButton* placeholder =
        addButton(kPlaceholder, QString(), mapDialogRect({7, 7, 7 + 580, 7 + 331}));
    // The button merely marks the place and size that PlaceDxfWndOnControl looks up by its id in
    // onInitDialog.
    placeholder->setEnabled(false);
    placeholder->hide();
    addButton(platform::IDOK, QString::fromStdWString(L"确认"), mapDialogRect({260, 341, 260 + 50, 341 + 17}), true);
}

// m_wnd is declared after m_pDrawing and is therefore destroyed first; clearing its pointer here
// means its destruction no longer meets the drawing, which the unique_ptr frees afterwards.
CDlgMonitorSee::~CDlgMonitorSee() { m_wnd.m_pDxf = nullptr; }

bool CDlgMonitorSee::onInitDialog() {
    AddBitmapButton(platform::IDOK, 32548, 0, "");
    tablekit::CRkBcgDialog::onInitDialog();
    // The window has to be in its place before Redraw, which ends by refreshing the view.
    drawing::PlaceDxfWndOnControl(this, &m_wnd, kPlaceholder, 1);
    m_wnd.m_crBackground = platform::draw::rgb(255, 255, 255);
    Redraw();
    return true;
}

bool CDlgMonitorSee::onWindowMessage(platform::ui::WindowMessageEvent& message) {
    for (uint32_t quiet : kCurveDialogQuietMessages) {
        if (message.message() != quiet) continue;
        // Answering here with true keeps these messages from the base class.
        message.setResult(0);
        return true;
    }
    return tablekit::CRkBcgDialog::onWindowMessage(message);
}

void CDlgMonitorSee::Redraw() {
    // The assignment to m_pDrawing frees the old drawing, so the window must let go of it first or
    // it would point to freed memory.
    m_wnd.m_pDxf = nullptr;
    m_pDrawing = drawing::CBase_SGT::NewLike(nullptr);
    m_wnd.m_pDxf = m_pDrawing.get();
    if (m_pDrawing) {
        // Mode 0 goes by model and point id; any other value is taken as a project's point.
        if (m_nMode == 0)
            DrawModelMonitorPointCurves(m_pDrawing.get(), m_strModelId, m_strMonId);
        else
            DrawMonitorPointCurves(m_pDrawing.get(), m_strProjectId, m_strVenderId, m_strMonBH);
    }
    m_wnd.RefreshView();
}

int ShowMonitorCurveDialogImpl(const std::string& modelId, const std::string& monId) {
    CDlgMonitorSee dialog;
    dialog.m_nMode = 0;
    dialog.m_strModelId = modelId;
    dialog.m_strMonId = monId;
    dialog.doModal();
    return 1;
}

void DrawModelMonitorPointCurves(drawing::CBase_SGT* drawing, const std::string& modelId, const std::string& monId) {
    RkSn_ModelRec model;
    std::string projectId;
    // A missing row does not end the drawing: the text stays empty, goes into the later conditions
    // as it is, and the frames are drawn even if no measurement matches.
    if (CloudDb::GetTopRkSn_ModelByCnd("ModelId=" + rkSnSqlText(modelId), &model)) projectId = model.ProjectId;
    RkSn_MonitorRec point;
    std::string venderId;
    std::string monBH;
    if (CloudDb::GetTopRkSn_MonitorByCnd("ModelId=" + rkSnSqlText(modelId) + " and MON_ID=" + rkSnSqlText(monId),
                                         &point)) {
        venderId = point.MonitorVenderID;
        monBH = point.MON_BH;
    }
    DrawMonitorPointCurves(drawing, projectId, venderId, monBH);
}

void DrawMonitorPointCurves(drawing::CBase_SGT* drawing, const std::string& projectId, const std::string& venderId,
                            const std::string& monBH) {
    if (!drawing) return;
    const std::string source = "ProjectId=" + rkSnSqlText(projectId) + " and MonitorVenderID =" + rkSnSqlText(venderId);
    CCloudTableSet set;
    // The time order matters: the points are joined in the order read, and the days count from the
    // first one kept.
    set.ReadRkSn_Monitor_Time(source + " order by TimeValue", 0);
    set.ReadRkSn_Monitor_Result(source + " and MON_BH = " + rkSnSqlText(monBH) + " order by TimeId", 0);

    std::vector<float> x, value, rate;
    int64_t firstTime = 0;
    for (int t = 0; t < set.m_nRkSn_Monitor_Time; ++t) {
        const RkSn_Monitor_TimeRec& time = set.m_pRkSn_Monitor_Time[t];
        const RkSn_Monitor_ResultRec* result = nullptr;
        // The search stops at the first match, so of several results with one TimeId the first
        // read is used.
        for (int r = 0; r < set.m_nRkSn_Monitor_Result && !result; ++r)
            if (set.m_pRkSn_Monitor_Result[r].TimeId == time.TimeId) result = &set.m_pRkSn_Monitor_Result[r];
        if (!result) continue;
        // The origin is the first time that has a result, not the first time row, so the curve
        // starts at x 0.
        if (x.empty()) firstTime = time.TimeValue;
        // The division is done in integers: a time 176400 seconds after the first (two days and an
        // hour) gives x 2, and measurements of the same day share an x.
        x.push_back(float((int64_t(time.TimeValue) - firstTime) / 86400));
        value.push_back(float(result->MaxValueAll));
        rate.push_back(float(result->MaxRatio));
    }

    const int n = int(x.size());
    // The x range reaches the last day + 1, so that points measured less
    // often than daily stay inside the frame; for daily points it is n + 1.
    const float xmax = std::max(float(n + 1), n > 0 ? x.back() + 1 : 0.0f);
    // The colour holds for both charts, because DrawCurveAxes changes it between PushSettings and
    // PopSettings.
    drawing->SetColor("1");
    const auto [valueMin, valueMax] = curveValueRange(value);
    // The point count also serves as the number of x divisions: three points on days 0, 7 and 14
    // give xmax 15, a step of 5 and grid lines at 0, 5, 10 and 15.
    DrawCurveChart(drawing, 0, 0, n, x.data(), value.data(), 0, xmax, valueMin, valueMax, kCurveChartWidth,
                   kCurveChartHeight, n, kCurveChartRows, "时间", "监测值");
    const auto [rateMin, rateMax] = curveValueRange(rate);
    DrawCurveChart(drawing, kRateChartX, 0, n, x.data(), rate.data(), 0, xmax, rateMin, rateMax, kCurveChartWidth,
                   kCurveChartHeight, n, kCurveChartRows, "时间", "变化率值");
}

void DrawCurveChart(drawing::CBase_SGT* drawing, float x0, float y0, int n, const float* x, const float* y, float xmin,
                    float xmax, float ymin, float ymax, float W, float H, int nx, int ny, const char* xTitle,
                    const char* yTitle) {
    if (!drawing) return;
    DrawCurveAxes(drawing, x0, y0, xmin, xmax, ymin, ymax, W, H, nx, ny, xTitle, yTitle);
    if (!x || !y) return;
    // These scales must stay the same as those in DrawCurveAxes, or the curve would no longer
    // agree with the grid. With x from 0 to 15 and W 1000, day 7 lies about 467 to the right of
    // x0.
    const float kx = W / std::max(xmax - xmin, kCurveMinRange);
    const float ky = H / std::max(ymax - ymin, kCurveMinRange);
    auto px = [&](int i) { return x0 + (x[i] - xmin) * kx; };
    auto py = [&](int i) { return y0 + (y[i] - ymin) * ky; };
    for (int i = 0; i + 1 < n; ++i) {
        drawing->MoveTo(px(i), py(i));
        drawing->LineTo(px(i + 1), py(i + 1));
        // The first point gets its circle in the first pass; after that a pass marks just the end
        // of its segment, so no point is circled twice.
        if (i == 0) drawing->Circle(px(i), py(i), W / 100, 1);
        drawing->Circle(px(i + 1), py(i + 1), W / 100, 1);
    }
}

void DrawCurveAxes(drawing::CBase_SGT* drawing, float x0, float y0, float xmin, float xmax, float ymin, float ymax,
                   float W, float H, int nx, int ny, const char* topTitle, const char* leftTitle) {
    if (!drawing) return;
    const float dx = std::max(xmax - xmin, kCurveMinRange);
    const float dy = std::max(ymax - ymin, kCurveMinRange);
    const float kx = W / dx;
    const float ky = H / dy;
    // Text height is 0.3 of a row of the shorter side: 0.3 * 800 / 10 = 24 for the charts here.
    // The lower limit of 1 avoids a division by zero.
    const float th = 0.3f * (H > W ? W : H) / float(std::max(ny, 1));

    for (double v : curveGridValues(xmin, xmax, dx, nx)) {
        // The difference is taken in double and narrowed afterwards, so a small offset from a
        // large minimum is not lost.
        const float at = x0 + float(v - xmin) * kx;
        drawing->PushSettings();
        drawing->SetColor("0");
        drawing->Line(at, y0, at, y0 + H, 1);
        drawing->Text(at, y0 - 2 * th, th, 0, drawing::CBase_SGT::FormatNumber(v, 0).c_str());
        drawing->PopSettings();
    }
    for (double v : curveGridValues(ymin, ymax, dy, ny)) {
        const float at = y0 + float(v - ymin) * ky;
        drawing->PushSettings();
        drawing->SetColor("0");
        drawing->Line(x0, at, x0 + W, at, 1);
        drawing->Text(x0 + W + th, at, th, 0, drawing::CBase_SGT::FormatNumber(v, 2).c_str());
        drawing->PopSettings();
    }

    // The frame starts at the lower left corner and runs right, up, left and down back to it, in
    // the caller's colour that the last PopSettings restored.
    drawing->MoveTo(x0, y0);
    drawing->LineRel(W, 0);
    drawing->LineRel(0, H);
    drawing->LineRel(-W, 0);
    drawing->LineRel(0, -H);

    drawing->PushSettings();
    drawing->SetTextStyle("HZ");
    drawing->SetColor("0");
    // strlen counts bytes, and a Chinese character has two in GBK: "监测值" counts 6. Half the
    // title's length is reckoned as 0.4 * th per byte, 57.6 at th 24, and taken off the middle to
    // centre it.
    const float top = topTitle ? float(std::strlen(topTitle)) : 0.0f;
    const float left = leftTitle ? float(std::strlen(leftTitle)) : 0.0f;
    if (topTitle) drawing->Text(x0 + 0.5f * W - 0.4f * th * top, y0 + H + th, 2 * th, 0, topTitle);
    // Turned by 90 degrees, this title runs along y, so the centring shift is applied to y instead
    // of x.
    if (leftTitle) drawing->Text(x0 - th, y0 + 0.5f * H - 0.4f * th * left, 2 * th, 90, leftTitle);
    drawing->PopSettings();
}
