#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

#include "platform/ui/UiApplication.h"

#include <functional>
#include <utility>
#include <vector>

namespace easytest {

// A page whose FillTable resets the cells and runs the test's builder, and
// that records the hooks it receives.
class EasyTestPage : public tablekit::CEasyTableWnd {
public:
    std::function<void(EasyTestPage&)> build;
    std::function<void(int, int)> valueChanged;  // runs inside OnValueChanged when set
    int fills = 0;
    std::vector<std::pair<int, int>> changes;  // (row, cell column) of every OnValueChanged

    int FillTable() override {
        ++fills;
        ResetItems();
        if (build) build(*this);
        return 1;
    }
    void OnValueChanged(int row, int cellCol) override {
        changes.emplace_back(row, cellCol);
        if (valueChanged) valueChanged(row, cellCol);
    }

    // Columns from a width list (0 first, -1 last) with the header texts, or none.
    void Columns(std::vector<int> widths, const std::string* headers = nullptr) {
        widths.push_back(-1);
        AccumulateWidths(widths.data());
        SetColumns(0, 0, widths.data(), headers);
    }
};

}  // namespace easytest
