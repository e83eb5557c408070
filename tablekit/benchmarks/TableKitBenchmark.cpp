// A full repaint of a definition-driven table of 2,000 rows and 6 columns
// with one state rule per row (every cell's text is asked, and every row's
// rule evaluated, at each paint). Budget: 30 ms per repaint in a Release
// build on the offscreen platform.

#include "tablekit/easytable/CEasyTableWnd.h"

#include "platform/ui/UiApplication.h"

#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kBenchRows = 2000;
constexpr int kBenchCols = 6;

class BenchPage : public tablekit::CEasyTableWnd {
public:
    std::vector<int> values = std::vector<int>(size_t(kBenchRows * kBenchCols), 1);

    int FillTable() override {
        ResetItems();
        int widths[] = {0, 50, 70, 70, 70, 70, 70, -1};
        AccumulateWidths(widths);
        SetColumns(0, 0, widths, nullptr);
        for (int row = 1; row <= kBenchRows; ++row) {
            AddLabelCell(row, 1, "%d", row);
            for (int col = 2; col <= kBenchCols; ++col) {
                tablekit::CEasyCell* cell = AddComboCell(row, col, &values[size_t((row - 1) * kBenchCols + col - 1)],
                                                         0, nullptr, nullptr, nullptr, 0);
                if (col == 2) cell->AddRule(6, row, 0, "V,==,0,?,GRAY,:,EDIT");
            }
        }
        m_nRowCount = kBenchRows;
        return 1;
    }
};

void BM_FullRepaint(benchmark::State& state) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::ensureApplication();
    QWidget owner;
    owner.resize(520, 420);
    auto* page = new BenchPage;
    page->Create(platform::draw::Rect{0, 0, 500, 400}, &owner, 1023);
    page->show();
    QImage image(page->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        page->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["budget_ms"] = 30;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
