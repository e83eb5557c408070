// The pipeline import: rows paired into runs, section sizes, colours by
// sheet name order, extended data, the classification, and workbooks that
// stop the import.
#include "PipelineWorkbooks.h"
#include "../../common/tests/ViewerDocumentTest.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"
#include "shapes/HvSpSectPline.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/pipeline/PipelineData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// What a created pipe shows its users.
struct PipeView {
    std::wstring key;
    std::wstring node;
    uint32_t colour = 0;  // red in the lowest byte
    std::vector<std::array<double, 3>> path;
    size_t sectionPoints = 0;
    double sectionWidth = 0;
    double sectionHeight = 0;
    bool operator==(const PipeView& other) const {
        auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
        if (key != other.key || node != other.node || colour != other.colour || path.size() != other.path.size() ||
            sectionPoints != other.sectionPoints || !near(sectionWidth, other.sectionWidth) ||
            !near(sectionHeight, other.sectionHeight)) {
            return false;
        }
        for (size_t i = 0; i < path.size(); ++i)
            for (int k = 0; k < 3; ++k)
                if (!near(path[i][k], other.path[i][k])) return false;
        return true;
    }
};

std::ostream& operator<<(std::ostream& out, const PipeView& pipe) {
    out << platform::wideToUtf8(pipe.key) << " " << platform::wideToUtf8(pipe.node) << " colour " << pipe.colour
        << " section " << pipe.sectionPoints << " " << pipe.sectionWidth << "x" << pipe.sectionHeight << " path";
    for (const auto& p : pipe.path) out << " (" << p[0] << "," << p[1] << "," << p[2] << ")";
    return out;
}

class PipelineImportTest : public ViewerDocumentTest {
protected:
    void SetUp() override {
        ViewerDocumentTest::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        EntityGuidIndex::Instance().ClearGuidMap();
        responder = std::make_shared<platform::ScriptedPromptResponder>();
        m_sink = std::make_unique<platform::ScopedPromptSink>(responder);
        pane = std::make_unique<CClassView>();
    }
    void TearDown() override {
        pane.reset();
        m_sink.reset();
        EntityGuidIndex::Instance().ClearGuidMap();
        ViewerDocumentTest::TearDown();
    }

    static std::wstring xdata(const DbObjectId& id, const wchar_t* application) {
        std::wstring text;
        GetEntityXDataText(id, application, text);
        return text;
    }
    static PipeView view(const DbObjectId& id) {
        PipeView pipe;
        pipe.key = xdata(id, kNameApplication);
        pipe.node = xdata(id, kNodeNameApplication);
        RkDbObject* object = nullptr;
        EXPECT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false), Vand::eOk);
        auto* shape = HvSpSectPline::cast(object);
        EXPECT_NE(shape, nullptr);
        if (!shape) return pipe;
        const HvDbCmColor& colour = shape->color();
        pipe.colour = colour.red() | colour.green() << 8 | colour.blue() << 16;
        for (int32_t i = 0; i < shape->Path().length(); ++i)
            pipe.path.push_back({shape->Path()[i].x, shape->Path()[i].y, shape->Path()[i].z});
        const KtArray<RkGePoint>& section = shape->Section();
        pipe.sectionPoints = size_t(section.length());
        double minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
        for (int32_t i = 0; i < section.length(); ++i) {
            minY = std::min(minY, section[i].y);
            maxY = std::max(maxY, section[i].y);
            minZ = std::min(minZ, section[i].z);
            maxZ = std::max(maxZ, section[i].z);
        }
        pipe.sectionWidth = maxY - minY;
        pipe.sectionHeight = maxZ - minZ;
        shape->close();
        return pipe;
    }
    static int32_t entityCount() {
        HvDbObjectIdArray ids;
        CollectAllEntityIds(ids);
        return ids.length();
    }
    // Imports `path` and expects the import refused with the one message
    // `message`: no entity made, no class added.
    void expectImportRefused(const std::filesystem::path& path, const std::wstring& message) {
        responder->clear();
        const int32_t before = entityCount();
        EXPECT_EQ(ImportPipelineWorkbook(path.wstring(), RkGeMatrix(), pane.get()), 0);
        EXPECT_EQ(entityCount(), before);
        EXPECT_EQ(pane->ClassTree().topLevelItemCount(), 0);
        const auto boxes = responder->messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message);
    }
    // Reads and pairs a workbook without making entities.
    static void readRuns(PipelineData& data, const std::filesystem::path& path) {
        ASSERT_TRUE(data.Open(path.wstring()));
        ASSERT_TRUE(data.ReadSheets());
        data.BuildPolylines();
    }

    TestFolder folder;
    std::shared_ptr<platform::ScriptedPromptResponder> responder;
    std::unique_ptr<CClassView> pane;

private:
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

// A sheet of data rows from index 4: point, partner, size, y, x, elevation, depth.
WorkbookSheet dataSheet(const std::string& name,
                        std::vector<std::tuple<std::string, std::string, std::string, double, double, double, double>> rows) {
    WorkbookSheet sheet{name, {}};
    int index = 4;
    for (const auto& [point, partner, size, y, x, elevation, depth] : rows) {
        const WorkbookCell _;
        auto text = [&](const std::string& value) { return value.empty() ? _ : WorkbookCell(value); };
        sheet.rows.push_back({index++, {text(point), _, text(partner), _, _, text(size), _, _, y, x, elevation, _, _, depth}});
    }
    return sheet;
}

TEST_F(PipelineImportTest, TheSameWorkbookAsXlsxAndXlsGivesTheSamePipes) {
    ASSERT_TRUE(writeXlsxWorkbook(folder / "pipes.xlsx", twinWorkbook()));
    const std::vector<PipeView> expected = {
        // 污水 sorts before 雨水 (U+6C61 < U+96E8): red, then green.
        {L"W1_W2", L"污水", 0x0000FF, {{400, 300, 8.4}, {410, 310, 8.65}}, 4, 0.8, 0.6},
        {L"P1_P2", L"雨水", 0x00FF00, {{100, 200, 8.2}, {110, 210, 8.2}}, 12, 0.6, 0.6},
        // The point repeats P2 from above; no P3 row: a single point. The
        // later P2→P3 row is a repeated key and is dropped.
        {L"P2_P3", L"雨水", 0x00FF00, {{120, 220, 8.0}}, 4, 1.2, 0.6},
    };
    RkGeMatrix placement;
    placement(0, 3) = 1000;
    for (const std::filesystem::path& path : {folder / "pipes.xlsx", storedTwinXls()}) {
        SCOPED_TRACE(path.string());
        pane->ClearTree();
        takeCommands();
        const int32_t before = entityCount();
        ASSERT_EQ(ImportPipelineWorkbook(path.wstring(), placement, pane.get()), 3);
        EXPECT_EQ(entityCount(), before + 3);
        EXPECT_EQ(takeCommands(), std::vector<std::wstring>{L"redrawall"});
        QTreeWidgetItem* root = pane->ClassTree().topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), QStringLiteral("工程"));
        ASSERT_EQ(root->childCount(), 1);
        QTreeWidgetItem* model = root->child(0);
        EXPECT_EQ(model->text(0), QStringLiteral("管线"));
        ASSERT_EQ(model->childCount(), 2);
        EXPECT_EQ(model->child(0)->text(0), QStringLiteral("污水"));
        EXPECT_EQ(model->child(1)->text(0), QStringLiteral("雨水"));
        std::vector<DbObjectId> ids(RecordOfItem(model->child(0))->entities.begin(),
                                    RecordOfItem(model->child(0))->entities.end());
        ids.insert(ids.end(), RecordOfItem(model->child(1))->entities.begin(), RecordOfItem(model->child(1))->entities.end());
        ASSERT_EQ(ids.size(), 3u);
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(view(ids[i]), expected[i]);
            EXPECT_TRUE(IsGuidText(xdata(ids[i], kGuidApplication)));
            EXPECT_EQ(EntityGuidIndex::Instance().FindEntity(xdata(ids[i], kGuidApplication)), ids[i]);
            RkDbObject* object = nullptr;
            ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false), Vand::eOk);
            EXPECT_DOUBLE_EQ(HvSpSectPline::cast(object)->GetHvDbShapeEntityMartix()(0, 3), 1000);
            object->close();
        }
    }
    EXPECT_TRUE(responder->messageBoxes().empty());
}

TEST_F(PipelineImportTest, SizesGiveTheSectionAndLowerThePipe) {
    const struct {
        const char* size;
        double width;
        double size_;
        double z;
    } cases[] = {
        {"600", 0, 0.3, 8.7},          // diameter: radius 0.3, lowered by the radius
        {"1200×600", 1.2, 0.6, 8.4},   // width by height, lowered by the height
        {"800×600", 0.8, 0.6, 8.4},    // two sizes always make a rectangle
        {"×500×", 0, 0.25, 8.75},      // empty tokens are dropped
        {"300×200×100", 0.3, 0.2, 8.8},  // further sizes are ignored
        {" 450mm", 0, 0.225, 8.775},   // the leading number counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::filesystem::path path = folder / "size.xlsx";
        ASSERT_TRUE(writeXlsxWorkbook(path, {dataSheet("S", {{"A", "B", c.size, 0, 0, 10, 1}})}));
        PipelineData data;
        readRuns(data, path);
        const PipeRun& run = data.Runs().at(L"S").at(1);
        EXPECT_DOUBLE_EQ(run.width, c.width);
        EXPECT_DOUBLE_EQ(run.size, c.size_);
        EXPECT_NEAR(run.start.z, c.z, 1e-12);
    }
}

TEST_F(PipelineImportTest, RowsThatNameEachOtherMakeOneRun) {
    ASSERT_TRUE(writeXlsxWorkbook(folder / "runs.xlsx", {dataSheet("S", {{"B", "A", "600", 2, 1, 10, 1},
                                                                      {"A", "B", "800", 4, 3, 10, 1},
                                                                      {"C", "D", "600", 6, 5, 10, 1},
                                                                      {"E", "E", "600", 8, 7, 10, 1}})}));
    PipelineData data;
    readRuns(data, folder / "runs.xlsx");
    const PipeRunMap& runs = data.Runs().at(L"S");
    ASSERT_EQ(runs.size(), 2u);  // a row naming itself makes none
    EXPECT_EQ(runs.at(1).key, L"A_B");  // opened by the key that sorts first
    EXPECT_TRUE(runs.at(1).start.isEqualTo(RkGePoint(3, 4, 8.6)));
    EXPECT_TRUE(runs.at(1).end.isEqualTo(RkGePoint(1, 2, 8.7)));
    EXPECT_DOUBLE_EQ(runs.at(1).size, 0.4);
    EXPECT_EQ(runs.at(2).key, L"C_D");
    EXPECT_TRUE(runs.at(2).end.isEqualTo(RkGePoint(0, 0, 0)));
    data.Clear();
    EXPECT_TRUE(data.Runs().empty());
    EXPECT_TRUE(data.Nodes().empty());
    EXPECT_EQ(data.GetEntityIds().length(), 0);
}

TEST_F(PipelineImportTest, SheetsAreColouredByNameOrder) {
    std::vector<WorkbookSheet> sheets;
    for (const char* name : {"g", "a", "f", "b", "e", "c", "d"}) sheets.push_back(dataSheet(name, {{"A", "B", "600", 1, 1, 10, 1}}));
    ASSERT_TRUE(writeXlsxWorkbook(folder / "seven.xlsx", sheets));
    PipelineData data;
    readRuns(data, folder / "seven.xlsx");
    data.CreateSectionEntities();
    const HvDbObjectIdArray ids = data.GetEntityIds();
    ASSERT_EQ(ids.length(), 7);
    const std::pair<const wchar_t*, uint32_t> expected[] = {{L"a", 0x0000FF}, {L"b", 0x00FF00}, {L"c", 0xFFFFFF},
                                                            {L"d", 0xFF0000}, {L"e", 0xFF00FF}, {L"f", 0x00FFFF},
                                                            {L"g", 0x00FFFF}};
    for (int32_t i = 0; i < 7; ++i) {
        const PipeView pipe = view(ids[i]);
        EXPECT_EQ(pipe.node, expected[i].first);
        EXPECT_EQ(pipe.colour, expected[i].second) << i;
    }
}

TEST_F(PipelineImportTest, BadWorkbooksStopTheImportWithAMessage) {
    const WorkbookCell _;
    WorkbookSheet shortRow = dataSheet("S", {{"A", "B", "600", 1, 1, 10, 1}});
    shortRow.rows.push_back({5, {std::string("B"), _, std::string("A"), _, _, std::string("600"), _, _, 1.0, 1.0, 10.0}});
    const struct Case {
        const char* what;
        std::vector<WorkbookSheet> sheets;  // empty: a text file
        std::wstring message;
    } cases[] = {
        {"a row without its depth cell", {dataSheet("好", {{"A", "B", "600", 1, 1, 10, 1}}), shortRow},
         L"工作表“S”第6行的数据不完整或不是数字，管线数据未导入。"},
        {"a size without a number", {dataSheet("S", {{"A", "B", "DN", 1, 1, 10, 1}})},
         L"工作表“S”第5行的数据不完整或不是数字，管线数据未导入。"},
        {"a size only on a row without partner above", {dataSheet("S", {{"A", "", "900", 1, 1, 10, 1}, {"", "B", "", 1, 1, 10, 1}})},
         L"工作表“S”第6行的数据不完整或不是数字，管线数据未导入。"},
        {"not a workbook", {}, L"文件被占用或者不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = folder / "bad.xlsx";
        std::filesystem::remove(path);
        if (c.sheets.empty())
            writeTestFile(path, "not a workbook");
        else
            ASSERT_TRUE(writeXlsxWorkbook(path, c.sheets));
        expectImportRefused(path, c.message);
    }
    expectImportRefused(folder / "missing.xlsx", L"文件被占用或者不存在");
}

TEST_F(PipelineImportTest, DamagedXlsWorkbooksStopTheImportWithAMessage) {
    // Five that FreeXL read or freed past its blocks on, refused before it
    // is given them; and one whose cells lie below the rows its first sheet
    // declares, which FreeXL gives up on after the check.
    std::string outside = readTestFile(storedTwinXls());
    rewriteXlsRecord(outside, storedXlsRecord(outside, 1, 0x0200), 0x0200, xlsDimensionRecord(2, 15));
    writeTestFile(folder / "outside.xls", outside);
    const std::filesystem::path data = storedTwinXls().parent_path();
    for (const std::filesystem::path& path :
         {data / "xls_freexl_iconv_overread.xls", data / "xls_freexl_bad_free.xls",
          data / "xls_freexl_mini_stream_overread.xls", data / "xls_freexl_cut_off_overread.xls",
          data / "xls_freexl_mini_stream_end_overread.xls", folder / "outside.xls"}) {
        SCOPED_TRACE(path.string());
        expectImportRefused(path, L"文件被占用或者不存在");
    }
}

// Damaged copies of the stored pipeline workbook through the import: cut
// short at a sample of lengths they are refused with one message and make
// nothing; with bytes flipped or set at random (seeded) each either imports
// as a whole, every pipe with its class, or is refused with one message,
// the model and the class tree as they were (or, read whole without a pipe
// run left, adds its model's class empty, as a workbook of no runs does).
TEST_F(PipelineImportTest, DamagedCopiesOfAWorkbookImportWholeOrNotAtAll) {
    const std::string sound = readTestFile(storedTwinXls());
    ASSERT_GT(sound.size(), 1024u);
    const std::filesystem::path path = folder / "damaged.xls";
    for (size_t keep = 0; keep < sound.size(); keep += sound.size() / 24 + 1) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        writeTestFile(path, sound.substr(0, keep));
        expectImportRefused(path, L"文件被占用或者不存在");
    }
    std::mt19937 random(fuzzSeed(20261221u));
    int imported = 0, refused = 0;
    for (int round = 0, rounds = fuzzRounds(40); round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = sound;
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            const size_t at = random() % bytes.size();
            if (random() % 2)
                bytes[at] ^= static_cast<char>(1u << (random() % 8));
            else
                bytes[at] = static_cast<char>(random());
        }
        writeTestFile(path, bytes);
        pane->ClearTree();
        responder->clear();
        const int32_t before = entityCount();
        const int pipes = ImportPipelineWorkbook(path.wstring(), RkGeMatrix(), pane.get());
        if (pipes > 0) {
            ++imported;
            EXPECT_EQ(entityCount(), before + pipes);
            EXPECT_TRUE(responder->messageBoxes().empty());
            QTreeWidgetItem* root = pane->ClassTree().topLevelItem(0);
            ASSERT_NE(root, nullptr);
            size_t filed = 0;
            for (int i = 0; i < root->child(0)->childCount(); ++i)
                filed += RecordOfItem(root->child(0)->child(i))->entities.size();
            EXPECT_EQ(filed, static_cast<size_t>(pipes));
            continue;
        }
        EXPECT_EQ(pipes, 0);
        EXPECT_EQ(entityCount(), before);
        if (responder->messageBoxes().empty()) {
            // Read whole, but no two rows name each other any more: the
            // model's class is added empty, as for a workbook of no runs.
            QTreeWidgetItem* root = pane->ClassTree().topLevelItem(0);
            ASSERT_NE(root, nullptr);
            for (int i = 0; i < root->childCount(); ++i) EXPECT_EQ(root->child(i)->childCount(), 0);
            continue;
        }
        ++refused;
        EXPECT_EQ(pane->ClassTree().topLevelItemCount(), 0);
        EXPECT_EQ(responder->messageBoxes().size(), 1u);
    }
    EXPECT_GT(imported, 0);
    EXPECT_GT(refused, 0);
}

// Depths that the workbook computes from the elevations (formula cells, as
// Excel saves them with their results; tests/data/make_formula_results_xls.py)
// lower the pipes as typed depths do; before, such a row read as incomplete
// and stopped the import.
TEST_F(PipelineImportTest, DepthsComputedByFormulasLowerThePipes) {
    PipelineData data;
    readRuns(data, storedTwinXls().parent_path() / "pipeline_formulas.xls");
    ASSERT_EQ(data.Nodes().size(), 1u);
    const PipelineNode& node = *data.Nodes()[0];
    EXPECT_EQ(node.m_name, L"雨水");
    const PipeSegment* first = node.FindSegment(L"P1_P2");
    const PipeSegment* second = node.FindSegment(L"P2_P1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(first->x, 100);
    EXPECT_DOUBLE_EQ(first->y, 200);
    EXPECT_NEAR(first->z, 10.5 - 1.5 - 0.3, 1e-12);
    EXPECT_NEAR(second->z, 10.0 - 1.25 - 0.3, 1e-12);
    EXPECT_TRUE(responder->messageBoxes().empty());
}

TEST_F(PipelineImportTest, RowsAboveTheDataAndRowsWithoutPartnerAreSkipped) {
    WorkbookSheet sheet = dataSheet("S", {{"A", "", "900", 1, 1, 10, 1}, {"", "B", "600", 2, 2, 10, 1}});
    const WorkbookCell _;
    sheet.rows.insert(sheet.rows.begin(), {3, {std::string("X"), _, std::string("Y"), _, _, 600.0, _, _, 1.0, 1.0, 1.0, _, _, 1.0}});
    ASSERT_TRUE(writeXlsxWorkbook(folder / "skip.xlsx", {sheet}));
    PipelineData data;
    readRuns(data, folder / "skip.xlsx");
    ASSERT_EQ(data.Nodes().size(), 1u);
    const PipelineNode& node = *data.Nodes()[0];
    EXPECT_EQ(node.m_name, L"S");
    ASSERT_EQ(node.m_segments.size(), 1u);
    // The second row repeats point A from the partnerless row above.
    const PipeSegment* segment = node.FindSegment(L"A_B");
    ASSERT_NE(segment, nullptr);
    EXPECT_DOUBLE_EQ(segment->size, 0.3);
    EXPECT_EQ(node.FindSegment(L"B_A"), nullptr);
    EXPECT_EQ(segment->used, 1);
}

}  // namespace
