#pragma once

#include "drawing/construction/CBase_SGT.h"
#include "drawing/view/CDxfWnd.h"
#include "tablekit/widgets/CRkBcgDialog.h"

#include <memory>
#include <string>

// The curves of one monitoring point: two charts over the measurement times
// of its data source, the monitored value ("监测值") and the rate of change
// ("变化率值"), written as a construction drawing and shown in a drawing
// window with its own zoom, pan, save and print commands. The point is a
// model's point (mode 0: model id and point id) or a project's point (mode
// 1: project id, data-source id and point number). Each Redraw reads the
// rows as they are then. Texts are GBK.
class CDlgMonitorSee : public tablekit::CRkBcgDialog {
public:
    // The control whose place the drawing window takes.
    static constexpr int kPlaceholder = 3015;

    explicit CDlgMonitorSee(QWidget* parent = nullptr);
    ~CDlgMonitorSee() override;

    int m_nMode = 0;
    std::string m_strModelId;    // mode 0
    std::string m_strMonId;      // mode 0
    std::string m_strProjectId;  // mode 1
    std::string m_strVenderId;   // mode 1
    std::string m_strMonBH;      // mode 1

    // The drawing shown (owned here; made by Redraw) and the window showing it.
    std::unique_ptr<drawing::CBase_SGT> m_pDrawing;
    drawing::CDxfWnd m_wnd;

    // Replaces the drawing by a new one with the point's charts and refits the window.
    void Redraw();

protected:
    bool onInitDialog() override;
    bool onWindowMessage(platform::ui::WindowMessageEvent& message) override;
};

// Runs the curve dialog of the point `monId` of the model; 1.
int ShowMonitorCurveDialogImpl(const std::string& modelId, const std::string& monId);

// The two charts of a model's point: its project from the model row, its
// data source and number from the point row (texts left empty when a row
// is missing), then DrawMonitorPointCurves.
void DrawModelMonitorPointCurves(drawing::CBase_SGT* drawing, const std::string& modelId, const std::string& monId);
// The two charts of a project's point: the source's times in time order,
// each with the point's first result of the same time id (times without
// one are left out), x in whole days from the first, the value chart at x
// 0 and the rate chart at x 1300, each 1000 x 800, in colour "1".
void DrawMonitorPointCurves(drawing::CBase_SGT* drawing, const std::string& projectId, const std::string& venderId,
                            const std::string& monBH);
// A chart frame (DrawCurveAxes), then the n points joined by lines with a
// circle of W / 100 on each, in the drawing's current colour; nothing is
// clipped to the frame.
void DrawCurveChart(drawing::CBase_SGT* drawing, float x0, float y0, int n, const float* x, const float* y, float xmin,
                    float xmax, float ymin, float ymax, float W, float H, int nx, int ny, const char* xTitle,
                    const char* yTitle);
// A W x H frame at (x0, y0) in the current colour with grid lines and labels
// in colour "0" at steps of one significant digit ("%.0f" below the frame,
// "%.2f" right of it) and the two titles in style "HZ".
void DrawCurveAxes(drawing::CBase_SGT* drawing, float x0, float y0, float xmin, float xmax, float ymin, float ymax,
                   float W, float H, int nx, int ny, const char* topTitle, const char* leftTitle);
