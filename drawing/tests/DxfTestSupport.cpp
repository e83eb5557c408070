#include "DxfTestSupport.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"
#include "platform/os/ChildProcess.h"

void DxfTest::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_boxes);
    drawing::ShowPrompt(-8888, "TRUE");
    drawing::ShowPrompt(-8899, "");
}

void DxfTest::TearDown() {
    drawing::ShowPrompt(-8899, "");
    m_sink.reset();
}

std::vector<std::string> DxfTest::Errors() const {
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& box : m_boxes->messageBoxes())
        texts.push_back(platform::wideToGbk(box.text));
    return texts;
}

std::string DxfTest::Notes() const {
    drawing::CDlgPrompt* prompt = drawing::CurrentPrompt();
    if (prompt == nullptr || prompt->Window() == nullptr) return "";
    return platform::wideToGbk(prompt->Window()->plainText());
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Fills a drawing with one entity of every kind the model builds.
void buildSample(drawing::DXF& drawing) {
    ASSERT_EQ(drawing.NewDxf(), 1);
    const float dashes[2] = {0.5f, -0.25f};
    drawing.AddLType("DASHED", "Dashed __ __", 2, 0.75f, dashes, 1.0f);
    drawing.AddLayer("WALLS", 1, "DASHED");
    drawing.AddLayer("墙体", 3, "CONTINUOUS");
    drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    drawing.AddDimStyle("DIM1", 0, 2, 1, 0.5, 2.5, 2, "HZ", 3, "", 1, 1, 0, 7);
    drawing.AddArrowBlock("ARROW", 0, 2, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    drawing.AddPoint(1, 2, 3, "0");
    drawing.AddLine(0, 0, 0, 10, 5, 0, 1, "WALLS", "BYLAYER", "BYLAYER");
    drawing::ACAD_TEXT* text = drawing.AddText(1, 1, 0, 2.5, 30, "标高 \x87 12.5", "HZ", "墙体", "2", "BYLAYER");
    text->SetExValue1(11);
    text->SetExValue3(1, 2, 3, 4);
    drawing.AddCircle(5, 5, 0, 2, 1, "0", "1", "DASHED");
    drawing.AddArc(5, 5, 0, 3, 350, 10, 1, "0", "BYLAYER", "BYLAYER");
    drawing.AddWideLine(0, 0, 0, 4, 0, 0, 0.5, 0.5, 1, "0", "4", "BYLAYER");
    const double x[3] = {0, 5, 5}, y[3] = {0, 0, 5}, b[3] = {0, 0.4, 0};
    drawing.AddPolylineD(3, x, y, nullptr, b, 1, nullptr, nullptr, 1, "WALLS", "BYLAYER", "BYLAYER");
    drawing.AddSolid(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, "0", "5", "BYLAYER");
    drawing.Add3DFace(0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, "0", "6", "BYLAYER");
    auto insert = std::make_unique<drawing::ACAD_INSERT>();
    insert->blockName = "ARROW";
    insert->insertPoint = {10, 5, 0};
    insert->rotation = 45;
    drawing.entities.push_back(std::move(insert));
}

// Runs ezdxf's reader and audit on the file: 0 passed, 1 failed, 77 when
// ezdxf is not installed (or python3 is missing).
int ezdxfCheck(const std::filesystem::path& file) {
    static const char kScript[] =
        "import sys\n"
        "try:\n"
        "    import ezdxf\n"
        "except ImportError:\n"
        "    sys.exit(77)\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "auditor = doc.audit()\n"
        "for e in auditor.errors: print(e, file=sys.stderr)\n"
        "sys.exit(1 if auditor.has_errors else 0)\n";
    // Debian's package goes with the system's interpreter, which need not be
    // the first python3 on the path.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        auto child = platform::ChildProcess::start(python, {"-c", kScript, file.string()});
        if (!child) continue;
        if (!child->wait(60000)) return 1;
        int code = child->exitCode().value_or(1);
        if (code != 77) return code;
    }
    return 77;
}


std::string lf(std::string text) {
    std::erase(text, '\r');
    return text;
}

uint32_t handleAfter(const std::string& text, const std::string& marker) {
    std::size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    at += marker.size();
    return uint32_t(std::stoul(text.substr(at, text.find('\n', at) - at), nullptr, 16));
}

std::string dataFile(const char* name) {
    const char* folder = std::getenv("STRATA_TEST_DATA");
    return std::string(folder != nullptr ? folder : "data") + "/" + name;
}
