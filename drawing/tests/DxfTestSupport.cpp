#include "DxfTestSupport.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"
#include "platform/os/ChildProcess.h"
#include "TestFiles.h"

#include <algorithm>
#include <sstream>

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

std::string polylineGeometry(const drawing::ACAD_POLYLINE& polyline) {
    using drawing::FormatReal;
    std::string text = "flags " + std::to_string(polyline.flags) + " mesh " + std::to_string(polyline.meshCountM) +
                       " " + std::to_string(polyline.meshCountN) + "\n";
    for (const auto& v : polyline.vertices) {
        for (double value : {v.x, v.y, v.z, v.startWidth, v.endWidth, v.bulge}) text += FormatReal(value, 6) + " ";
        text += std::to_string(v.flags);
        for (int32_t corner : v.faceCorners) text += " " + std::to_string(corner);
        text += "\n";
    }
    return text;
}

std::vector<std::string> polylineGeometries(const std::vector<std::unique_ptr<drawing::ACAD_ENTITY>>& entities) {
    std::vector<std::string> geometries;
    for (const auto& entity : entities)
        if (auto* polyline = dynamic_cast<const drawing::ACAD_POLYLINE*>(entity.get()))
            geometries.push_back(polylineGeometry(*polyline));
    return geometries;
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

std::optional<std::vector<std::string>> ezdxfRejected(const std::vector<std::filesystem::path>& files) {
    static const char kScript[] =
        "import sys\n"
        "try:\n"
        "    import ezdxf\n"
        "except ImportError:\n"
        "    sys.exit(77)\n"
        "with open(sys.argv[1], 'w') as out:\n"
        "    for path in sys.argv[2:]:\n"
        "        try:\n"
        "            auditor = ezdxf.readfile(path).audit()\n"
        "            if auditor.has_errors: out.write('%s: %s\\n' % (path, auditor.errors[0]))\n"
        "        except Exception as error:\n"
        "            out.write('%s: %s\\n' % (path, error))\n";
    TestFolder folder;
    const std::filesystem::path result = folder.path() / "rejected.txt";
    std::vector<std::string> arguments = {"-c", kScript, result.string()};
    for (const auto& file : files) arguments.push_back(file.string());
    // Debian's ezdxf goes with the system's interpreter.
    auto child = platform::ChildProcess::start("/usr/bin/python3", arguments);
    if (!child) return std::nullopt;
    if (!child->wait(300000)) return std::vector<std::string>{"ezdxf did not finish"};
    const int code = child->exitCode().value_or(1);
    if (code == 77) return std::nullopt;
    if (code != 0) return std::vector<std::string>{"ezdxf failed to run"};
    std::vector<std::string> rejected;
    std::istringstream lines(ReadBytes(result));
    for (std::string line; std::getline(lines, line);) rejected.push_back(line);
    return rejected;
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

std::filesystem::path dxfFixtureFolder() {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    if (source == nullptr) return {};
    std::filesystem::path folder = std::filesystem::absolute(source);
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        const std::filesystem::path candidate = folder.parent_path() / "shared" / "fixtures" / "dxf";
        if (std::filesystem::is_directory(candidate)) return candidate;
    }
    return {};
}

std::vector<std::filesystem::path> dxfFixtureFiles() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = dxfFixtureFolder();
    if (folder.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".dxf" || extension == ".DXF") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::map<std::string, std::map<std::string, int>>> ezdxfEntityCounts(
    const std::vector<std::filesystem::path>& files) {
    static const char kScript[] =
        "import sys, collections\n"
        "try:\n"
        "    import ezdxf\n"
        "    from ezdxf.lldxf.tagger import ascii_tags_loader\n"
        "except ImportError:\n"
        "    sys.exit(77)\n"
        "def blank(e):\n"
        "    return e.dxftype() == 'TEXT' and e.dxf.get('text', '').strip(' ') == ''\n"
        "def by_document(path):\n"
        "    try:\n"
        "        doc = ezdxf.readfile(path)\n"
        "    except Exception:\n"
        "        doc, _ = ezdxf.recover.readfile(path)\n"
        "    counts = collections.Counter()\n"
        "    for layout in (doc.modelspace(), doc.layouts.active_layout()):\n"
        "        counts.update(e.dxftype() for e in layout if not blank(e))\n"
        "    return counts\n"
        "def by_tags(path):\n"
        "    counts, section, kind, text = collections.Counter(), None, None, None\n"
        "    def close():\n"
        "        if section == 'ENTITIES' and kind and not (kind == 'TEXT' and (text or '').strip(' ') == ''):\n"
        "            counts[kind] += 1\n"
        "    with open(path, 'rt', encoding='cp1252', errors='replace') as f:\n"
        "        tags = list(ascii_tags_loader(f))\n"
        "    for i, (code, value) in enumerate(tags):\n"
        "        if code == 0:\n"
        "            close()\n"
        "            kind, text = value, None\n"
        "            if value == 'ENDSEC': section, kind = None, None\n"
        "        elif code == 2 and i > 0 and tags[i - 1] == (0, 'SECTION'):\n"
        "            section, kind = value, None\n"
        "        elif code == 1:\n"
        "            text = value\n"
        "    return counts\n"
        "ezdxf.options.load_proxy_graphics = False\n"
        "with open(sys.argv[1], 'w') as out:\n"
        "    for path in sys.argv[2:]:\n"
        "        try:\n"
        "            counts = by_document(path)\n"
        "        except Exception:\n"
        "            counts = by_tags(path)\n"
        "        for kind, n in sorted(counts.items()):\n"
        "            out.write('%s\\t%s\\t%d\\n' % (path, kind, n))\n";
    std::map<std::string, std::map<std::string, int>> counts;
    TestFolder folder;
    const std::filesystem::path result = folder.path() / "counts.txt";
    std::vector<std::string> arguments = {"-c", kScript, result.string()};
    for (const auto& file : files) arguments.push_back(file.string());
    // Debian's ezdxf goes with the system's interpreter.
    auto child = platform::ChildProcess::start("/usr/bin/python3", arguments);
    if (!child) return std::nullopt;
    // A run that fails otherwise gives no counts, which the caller sees.
    if (!child->wait(300000)) return counts;
    if (child->exitCode().value_or(1) == 77) return std::nullopt;
    std::istringstream lines(ReadBytes(result));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        counts[line.substr(0, first)][line.substr(first + 1, second - first - 1)] = std::stoi(line.substr(second + 1));
    }
    return counts;
}
