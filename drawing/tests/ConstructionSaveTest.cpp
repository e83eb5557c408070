// Construction drawings and drawing objects as their callers make them,
// saved as DXF files in both forms and read back with the drawing's reader.

#include "drawing/construction/CBase_SGT.h"
#include "drawing/construction/CObjectUndoContain.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/CDxf3D.h"
#include "drawing/tests/ConstructionTestSupport.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/GouJianTestSupport.h"
#include "drawing/tests/TestFiles.h"
#include "platform/os/tests/FileSizeLimit.h"
#include "platform/os/tests/ProgramRun.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Each entity's text in one DXF form, without the handle groups (5, and
// 330 of the owner), which a save numbers afresh.
std::vector<std::string> entityTexts(drawing::DXF& d, bool r2000) {
    std::vector<std::string> out;
    for (auto& e : d.entities) {
        const std::string t = r2000 ? R2000Of(*e) : R12Of(*e);
        std::string kept;
        bool skipValue = false;
        std::size_t p = 0;
        for (int line = 0; p < t.size(); ++line) {
            std::size_t q = t.find('\n', p);
            if (q == std::string::npos) q = t.size();
            const std::string text = t.substr(p, q - p);
            p = q + 1;
            if (skipValue) {
                skipValue = false;
            } else if (line % 2 == 0 && (trimmed(text) == "5" || trimmed(text) == "330")) {
                skipValue = true;
            } else {
                kept += text + "\n";
            }
        }
        out.push_back(kept);
    }
    return out;
}

// Saves `d` in both forms into `folder` and expects each file to read back
// with the same entities in the same order, and the same blocks (the R2000
// form adds the layouts' three blocks).
void expectSavedAndReadBack(drawing::DXF& d, const std::filesystem::path& folder) {
    for (bool r2000 : {false, true}) {
        const std::vector<std::string> written = entityTexts(d, r2000);
        ASSERT_FALSE(written.empty());
        const auto path = folder / (r2000 ? "r2000.dxf" : "r12.dxf");
        ASSERT_EQ(r2000 ? d.SaveDxfR2000(path.string().c_str()) : d.SaveDxfR12(path.string().c_str(), 0), 1);
        drawing::DXF back;
        back.NewDxf();
        ASSERT_EQ(back.ReadDxfFile(path.string().c_str()), 1) << r2000;
        EXPECT_EQ(entityTexts(back, r2000), written) << (r2000 ? "R2000" : "R12");
        std::vector<std::string> blocks, blocksBack;
        for (auto& b : d.blocks) blocks.push_back(b->name);
        for (auto& b : back.blocks)
            if (b->name.rfind("*Model_Space", 0) != 0 && b->name.rfind("*Paper_Space", 0) != 0)
                blocksBack.push_back(b->name);
        EXPECT_EQ(blocksBack, blocks) << (r2000 ? "R2000" : "R12");
    }
}

class ConstructionSaveTest : public ConstructionDrawingTest {};

}  // namespace

TEST_F(ConstructionSaveTest, ASheetWithFrameTitleDimensionsAndMarksReadsBackAsWritten) {
    m_sgt->DrawingFrame(0, 0, 3, 0, 0);
    m_sgt->TitleBlock(400, 10, 0.5f);
    m_sgt->SetColor("1");
    m_sgt->Line(10, 10, 100, 50, 1);
    m_sgt->Circle(50, 50, 20, 1);
    m_sgt->Arc(80, 80, 10, 0, 90, 1);
    m_sgt->Text(30, 30, 5, 30, "标题ABC");
    m_sgt->DimLinear(10, 100, 80, "800", 0, 0, 0);
    m_sgt->DimEntity(10, 150, 90, 150, 50, 170, nullptr, "RK");
    m_sgt->RebarDot(200, 200, 1, 3);
    m_sgt->WideRect(50, 20, 300, 100, 15, 1);
    m_sgt->HatchedLine(10, 250, 100, 250, 3, 1);
    m_sgt->ElevationMark(150, 250, 0, 0);
    m_sgt->SectionMarkStd(200, 250, 260, 250, "1", 0, 0);
    float xs[] = {0, 1, 2, 3}, ys[] = {1, 3, 2, 5};
    m_sgt->ChartCurve(300, 300, 4, xs, ys, 0, 3, 0, 5, 100, 60, 3, 5, "x", "y", 1, 1, 0);
    TestFolder folder;
    expectSavedAndReadBack(*m_sgt, folder.path());
    EXPECT_TRUE(Errors().empty());

    // A disk that fills part way through either form, and a folder that is
    // not there: the save fails and the file saved before stays whole, with
    // nothing left beside it.
    const std::string r12 = ReadBytes(folder.path() / "r12.dxf"), r2000 = ReadBytes(folder.path() / "r2000.dxf");
    for (bool r2000Form : {false, true}) {
        SCOPED_TRACE(r2000Form ? "R2000" : "R12");
        const auto path = folder.path() / (r2000Form ? "r2000.dxf" : "r12.dxf");
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            EXPECT_EQ(r2000Form ? m_sgt->SaveDxfR2000(path.string().c_str()) : m_sgt->SaveDxfR12(path.string().c_str(), 0), 0);
        }
        const auto missing = folder.path() / "missing" / "plan.dxf";
        EXPECT_EQ(r2000Form ? m_sgt->SaveDxfR2000(missing.string().c_str()) : m_sgt->SaveDxfR12(missing.string().c_str(), 0), 0);
    }
    EXPECT_EQ(ReadBytes(folder.path() / "r12.dxf"), r12);
    EXPECT_EQ(ReadBytes(folder.path() / "r2000.dxf"), r2000);
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"r12.dxf", "r2000.dxf"}));
}

TEST_F(ConstructionSaveTest, DrawingObjectsAfterUndoAndRedoAreSavedAsTheyStand) {
    drawing::CObjectUndoContain contain;
    drawing::CFCoor view;
    // Three user steps, each adding one object with a drawing of its own on
    // a layer of its own; the fourth deletes the second.
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        contain.m_nGroupState = 0;
        auto* beam = new TestComponent(contain.NewId(5));
        beam->m_strLayerName = "梁" + std::to_string(i);
        beam->build = [i](drawing::CDXF_3D& d) {
            d.Line(i * 10, 0, 0, i * 10 + 5, 20, 0, 1);
            d.Circle(i * 10, 30, 0, 2 + i, 1);
        };
        contain.AddWithUndo(beam);
        ids.push_back(beam->m_nId);
    }
    contain.m_nGroupState = 0;
    ASSERT_EQ(contain.DeleteWithUndo(ids[1]), 1);
    const auto mergedCount = [&] {
        auto target = drawing::CreateDxf3D();
        contain.MergeInto(target.get());
        return target->entities.size();
    };
    ASSERT_EQ(mergedCount(), 4u);
    // Undo brings the second back, redo takes it again, undo once more.
    contain.Undo(nullptr, view);
    EXPECT_NE(contain.FindById(ids[1]), nullptr);
    EXPECT_EQ(mergedCount(), 6u);
    contain.Redo(nullptr, view);
    EXPECT_EQ(contain.FindById(ids[1]), nullptr);
    EXPECT_EQ(mergedCount(), 4u);
    contain.Undo(nullptr, view);
    ASSERT_NE(contain.FindById(ids[1]), nullptr);

    auto target = drawing::CreateDxf3D();
    contain.MergeInto(target.get());
    ASSERT_EQ(target->entities.size(), 6u);
    TestFolder folder;
    expectSavedAndReadBack(*target, folder.path());
    EXPECT_TRUE(Errors().empty());
}
