// DxfRender's images beside ezdxf's drawing add-on (matplotlib) drawing the
// same files in the same view and size: every drawn pixel of either lies
// within 2 pixels of one of the other. Texts, points and linetype patterns
// are left out of both, and faint edge pixels of the reference's smoothing
// do not count. Where the segments of a wide polyline meet, the reference
// fills the join and the drawing library draws each segment's band alone:
// the reference's pixels around those vertices are not held against this
// side. Skipped without the add-on.

#include "drawing/model/AcadEntities.h"
#include "drawing/model/Dxf.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "drawing/view/CFCoor.h"
#include "platform/os/ChildProcess.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRenderWidth = 800;
constexpr int kRenderHeight = 600;
constexpr int kPixelTolerance = 2;

std::filesystem::path referenceScript() {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "drawing" / "tests" / "data" / "ezdxf_view.py";
}

int runQuietly(const std::string& program, const std::vector<std::string>& arguments) {
    platform::ChildProcess::Options options;
    options.quiet = true;
    auto child = platform::ChildProcess::start(program, arguments, options);
    if (!child) return -1;
    if (!child->wait(300000)) return -1;
    return child->exitCode().value_or(-1);
}

// Clearly drawn pixels, and pixels drawn at all (the reference smooths its
// edges): a clearly drawn pixel of either side needs a pixel drawn at all
// on the other.
constexpr int kClearlyDrawn = 96;
constexpr int kDrawnAtAll = 24;

// Pixels brighter than `threshold` on the black background.
std::vector<uint8_t> inkOf(const QImage& source, int threshold) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> ink(size_t(image.width()) * size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ink[size_t(y) * size_t(image.width()) + size_t(x)] = std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) > threshold;
    }
    return ink;
}

// Device discs around the vertices of wide polylines: centre and radius.
struct JoinArea {
    float x, y, r;
};

std::vector<JoinArea> wideJoins(drawing::DXF& drawing, const drawing::CFCoor& view) {
    std::vector<JoinArea> joins;
    for (const auto& entity : drawing.entities) {
        if (entity->GetType() != drawing::kAcadPolyline) continue;
        const auto& polyline = static_cast<const drawing::ACAD_POLYLINE&>(*entity);
        double width = 0;
        for (const auto& v : polyline.vertices) width = std::max({width, v.startWidth, v.endWidth});
        if (width <= 0) continue;
        for (const auto& v : polyline.vertices) {
            const float p[2] = {float(v.x), float(v.y)};
            platform::draw::Point d;
            view.ViewToScreen(p, d);
            joins.push_back({float(d.x), float(d.y), float(2 * view.LenToScreen(width)) + kPixelTolerance});
        }
    }
    return joins;
}

bool inJoin(const std::vector<JoinArea>& joins, int x, int y) {
    for (const auto& j : joins) {
        if ((x - j.x) * (x - j.x) + (y - j.y) * (y - j.y) <= j.r * j.r) return true;
    }
    return false;
}

// The drawn pixels of `a` with no drawn pixel of `b` within the tolerance,
// those in `excused` left out.
int strayPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h,
                const std::vector<JoinArea>& excused = {}) {
    int stray = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!a[size_t(y) * size_t(w) + size_t(x)] || inJoin(excused, x, y)) continue;
            bool near = false;
            for (int dy = -kPixelTolerance; dy <= kPixelTolerance && !near; ++dy) {
                for (int dx = -kPixelTolerance; dx <= kPixelTolerance && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < w && v < h && b[size_t(v) * size_t(w) + size_t(u)];
                }
            }
            stray += near ? 0 : 1;
        }
    }
    return stray;
}

class DxfRenderPixels : public DxfTest {};

}  // namespace

TEST_F(DxfRenderPixels, MatchTheReferenceRendererWithinTwoPixels) {
    const std::filesystem::path script = referenceScript();
    if (runQuietly("/usr/bin/python3", {script.string(), "check"}) != 0)
        GTEST_SKIP() << "ezdxf's drawing add-on or matplotlib is not installed";
    const std::filesystem::path fixtures = dxfFixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no shared DXF fixtures";
    const char* bin = std::getenv("STRATA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    TestFolder folder;
    for (const char* name : {"POLI-ALL210_12.DXF", "sample_AC1009_ascii.dxf"}) {
        const auto stripped = folder.path() / (std::string("plain_") + name);
        ASSERT_EQ(runQuietly("/usr/bin/python3", {script.string(), "strip", (fixtures / name).string(), stripped.string()}), 0)
            << name;
        // The view the window fits the drawing into.
        drawing::DXF drawing;
        ASSERT_EQ(drawing.NewDxf(), 1);
        ASSERT_EQ(drawing.ReadDxfFile(stripped.string().c_str()), 1) << name;
        drawing::CFCoor view;
        view.client = {0, 0, kRenderWidth, kRenderHeight};
        ASSERT_TRUE(view.FitToRect(drawing.GetExtents(), 1.02f)) << name;
        drawing::CFRect shown;
        view.ScreenRectToView(view.client, shown);

        const auto ours = folder.path() / "ours.png", theirs = folder.path() / "theirs.png";
        ASSERT_EQ(runQuietly(std::string(bin) + "/DxfRender",
                             {stripped.string(), ours.string(), std::to_string(kRenderWidth),
                              std::to_string(kRenderHeight)}),
                  0)
            << name;
        char box[4][32];
        const float corners[4] = {shown.xMin, shown.yMin, shown.xMax, shown.yMax};
        for (int i = 0; i < 4; ++i) std::snprintf(box[i], sizeof box[i], "%.9g", double(corners[i]));
        ASSERT_EQ(runQuietly("/usr/bin/python3", {script.string(), "render", stripped.string(), theirs.string(),
                                                  std::to_string(kRenderWidth), std::to_string(kRenderHeight), box[0],
                                                  box[1], box[2], box[3]}),
                  0)
            << name;
        const QImage a(QString::fromStdString(ours.string())), b(QString::fromStdString(theirs.string()));
        ASSERT_EQ(a.size(), QSize(kRenderWidth, kRenderHeight)) << name;
        ASSERT_EQ(b.size(), QSize(kRenderWidth, kRenderHeight)) << name;
        EXPECT_EQ(strayPixels(inkOf(a, kClearlyDrawn), inkOf(b, kDrawnAtAll), kRenderWidth, kRenderHeight), 0)
            << name << ": drawn here only";
        EXPECT_EQ(strayPixels(inkOf(b, kClearlyDrawn), inkOf(a, kDrawnAtAll), kRenderWidth, kRenderHeight,
                              wideJoins(drawing, view)),
                  0)
            << name << ": drawn by the reference only";
    }
}
