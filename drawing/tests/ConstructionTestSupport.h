#pragma once

// Shared fixture of the construction-drawing tests: a drawing made by
// NewLike with the current colour "7", and readers of what was drawn.

#include "drawing/construction/CBase_SGT.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/tests/DxfTestSupport.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Segment = std::array<double, 4>;

class ConstructionDrawingTest : public DxfTest {
protected:
    void SetUp() override {
        DxfTest::SetUp();
        m_sgt = drawing::CBase_SGT::NewLike(nullptr);
        ASSERT_NE(m_sgt, nullptr);
        m_sgt->SetColor("7");
        m_before = *m_sgt;
    }
    // The entities of one class, in drawing order.
    template <class T>
    std::vector<T*> entitiesOf() {
        std::vector<T*> found;
        for (auto& e : m_sgt->entities) {
            if (auto* typed = dynamic_cast<T*>(e.get())) found.push_back(typed);
        }
        return found;
    }
    // Rounded to 1e-3 (and -0 made 0) so that segments compare exactly.
    static double r3(double v) { return std::round(v * 1000) / 1000 + 0.0; }
    // The lines, of every colour or of one.
    std::vector<Segment> lines(int colour = -1) {
        std::vector<Segment> found;
        for (auto* l : entitiesOf<drawing::ACAD_LINE>()) {
            if (colour < 0 || l->color == colour)
                found.push_back({r3(l->start.x), r3(l->start.y), r3(l->end.x), r3(l->end.y)});
        }
        return found;
    }
    // The texts of the text entities.
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        for (auto* t : entitiesOf<drawing::ACAD_TEXT>()) found.push_back(t->text);
        return found;
    }
    // The settings are as they were after SetUp (or the last snapshot).
    void expectSettingsKept() {
        EXPECT_TRUE(static_cast<const drawing::SgtSettings&>(*m_sgt) == m_before);
        EXPECT_EQ(m_sgt->SettingsDepth(), 0u);
    }

    std::unique_ptr<drawing::CBase_SGT> m_sgt;
    drawing::SgtSettings m_before;
};
