/*
 * Support for the DXF tests: a fixture that collects message boxes and prompt text, a sample
 * drawing, small text and path helpers, and checks made by ezdxf. Each ezdxf check hands a Python
 * script to runEzdxfScript, which runs it in a child process and brings its output back through a
 * temporary file; the check then splits that text into lines or values. An empty optional tells
 * the caller that ezdxf is missing, so that a test can skip; some checks also use it for a failed
 * run.
 */
#include "DxfTestSupport.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"
#include "platform/os/ChildProcess.h"
#include "TestFiles.h"
#include "platform/os/tests/SharedFixtures.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

// The application has to exist before the prompt is used, and the sink has to be in place before
// ShowPrompt can raise a box. If the assertion fails, the test body is not run but TearDown still
// is; resetting the empty m_sink then does nothing.
void DxfTest::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_boxes);
    drawing::ShowPrompt(-8888, "TRUE");
    drawing::ShowPrompt(-8899, "");
}

void DxfTest::TearDown() {
    // This call comes before the reset, so the sink is still in place while it runs.
    drawing::ShowPrompt(-8899, "");
    m_sink.reset();
}

// Gives the texts in the order the recorder lists them, as GBK bytes, so expected strings have to
// be in GBK too.
std::vector<std::string> DxfTest::Errors() const {
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& box : m_boxes->messageBoxes())
        texts.push_back(platform::wideToGbk(box.text));
    return texts;
}

// An empty result can mean no prompt, no window or a window without text; a test cannot tell these
// apart.
std::string DxfTest::Notes() const {
    drawing::CDlgPrompt* prompt = drawing::CurrentPrompt();
    if (prompt == nullptr || prompt->Window() == nullptr) return "";
    return platform::wideToGbk(prompt->Window()->plainText());
}

// The last line gets its line feed too: {"  0", "EOF"} becomes "  0\nEOF\n". File text has to go
// through lf() before it is compared with this.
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
    // ASSERT_EQ needs a function that returns void, and on failure it leaves only this helper, not
    // the test that called it.
    ASSERT_EQ(drawing.NewDxf(), 1);
    const float dashes[2] = {0.5f, -0.25f};
    // The pattern length 0.75 is the sum of the two dashes without their signs, 0.5 + 0.25. Tables
    // are filled before the entities that name their records.
    drawing.AddLType("DASHED", "Dashed __ __", 2, 0.75f, dashes, 1.0f);
    drawing.AddLayer("WALLS", 1, "DASHED");
    drawing.AddLayer("墙体", 3, "CONTINUOUS");
    drawing.AddStyle("HZ", "txt", "hztxt", 0, 0.75);
    drawing.AddDimStyle("DIM1", 0, 2, 1, 0.5, 2.5, 2, "HZ", 3, "", 1, 1, 0, 7);
    drawing.AddArrowBlock("ARROW", 0, 2, 0, 0, 0, 0, 0, "0", "BYLAYER", "BYLAYER");
    drawing.AddPoint(1, 2, 3, "0");
    drawing.AddLine(0, 0, 0, 10, 5, 0, 1, "WALLS", "BYLAYER", "BYLAYER");
    // The blank after \x87 ends the escape; without it the digits 1 and 2 would be read as part of
    // the same hex number.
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
    // Built by hand and moved into the list, which then owns it. The name has to match the ARROW
    // block added above; fields not set here keep their defaults.
    auto insert = std::make_unique<drawing::ACAD_INSERT>();
    insert->blockName = "ARROW";
    insert->insertPoint = {10, 5, 0};
    insert->rotation = 45;
    drawing.entities.push_back(std::move(insert));
}

std::string polylineGeometry(const drawing::ACAD_POLYLINE& polyline) {
    using drawing::FormatReal;
    // Turns a polyline into text so that two can be compared as strings: one line for flags and
    // mesh counts, then one per vertex with six reals, the flags and the face corners. Order
    // matters, and a difference that FormatReal drops does not show.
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

// Keeps the order of the entities and passes over those that are not polylines. A null entry is
// passed over too, since a dynamic_cast of null gives null.
std::vector<std::string> polylineGeometries(const std::vector<std::unique_ptr<drawing::ACAD_ENTITY>>& entities) {
    std::vector<std::string> geometries;
    for (const auto& entity : entities)
        if (auto* polyline = dynamic_cast<const drawing::ACAD_POLYLINE*>(entity.get()))
            geometries.push_back(polylineGeometry(*polyline));
    return geometries;
}

namespace {

// What a run of an ezdxf script gave.
struct EzdxfRun {
    bool installed = true;  // false: ezdxf (or the system's Python) is missing
    bool ended = false;     // true: the script ran to its end
    std::string result;     // the text the script wrote
};

// Runs `script` with the system's Python (Debian's ezdxf goes with it, which
// need not be the first python3 on the path): argv[1] is a file the script
// writes its result to, argv[2...] the files. It runs with sys and ezdxf
// imported; where ezdxf cannot be imported the run exits with 77.
EzdxfRun runEzdxfScript(const char* script, const std::vector<std::filesystem::path>& files) {
    EzdxfRun run;
    TestFolder folder;
    const std::filesystem::path result = folder.path() / "result.txt";
    // The script follows the import at the top level, so it must start without indentation. Python
    // ends with 1 on an uncaught exception, so 77 keeps a missing ezdxf apart from a script that
    // failed.
    const std::string program = std::string(
                                    "import sys\n"
                                    "try:\n"
                                    "    import ezdxf\n"
                                    "except ImportError:\n"
                                    "    sys.exit(77)\n") +
                                script;
    // With -c, Python sets argv[0] to "-c", so the result file becomes argv[1] and the first file
    // argv[2].
    std::vector<std::string> arguments = {"-c", program, result.string()};
    for (const auto& file : files) arguments.push_back(file.string());
    auto child = platform::ChildProcess::start("/usr/bin/python3", arguments);
    if (!child) {
        run.installed = false;
        return run;
    }
    // A child that does not finish in time leaves installed true, ended false and the result
    // empty, so callers see a failed run and not a missing ezdxf.
    if (!child->wait(300000)) return run;
    const int code = child->exitCode().value_or(1);
    // Exit code 0 gives installed and ended, 77 gives neither, and 1 gives installed only. A child
    // without an exit code counts as 1. The result is read in each case, so what a failing script
    // wrote first is kept.
    run.installed = code != 77;
    run.ended = code == 0;
    run.result = ReadBytes(result);
    return run;
}

}  // namespace

// Boils ezdxfRejected down to one number for a single file: 77 when ezdxf is missing, 0 when
// nothing was reported, 1 otherwise, with the messages printed to stderr.
int ezdxfCheck(const std::filesystem::path& file) {
    const auto rejected = ezdxfRejected({file});
    if (!rejected) return 77;
    for (const std::string& line : *rejected) std::fprintf(stderr, "%s\n", line.c_str());
    return rejected->empty() ? 0 : 1;
}

// An empty list means that ezdxf accepted the files; otherwise there is a line "path: message" for
// each error, so one file can give several. The script catches exceptions file by file, so an
// unreadable file does not stop the rest. With resave, ezdxf also writes the document to memory,
// which brings out errors that show only on export.
std::optional<std::vector<std::string>> ezdxfRejected(const std::vector<std::filesystem::path>& files, bool resave) {
    static const char kScript[] =
        "import io\n"
        "resave = sys.argv[2] == 'resave'\n"
        "with open(sys.argv[1], 'w') as out:\n"
        "    for path in sys.argv[3:]:\n"
        "        try:\n"
        "            doc = ezdxf.readfile(path)\n"
        "            auditor = doc.audit()\n"
        "            for error in auditor.errors:\n"
        "                out.write('%s: %s\\n' % (path, getattr(error, 'message', error)))\n"
        "            if resave:\n"
        "                doc.write(io.StringIO())\n"
        "        except Exception as error:\n"
        "            out.write('%s: %s\\n' % (path, error))\n";
    // The mode travels in the list of paths because runEzdxfScript takes nothing else. It lands in
    // argv[2], and the files start at argv[3].
    std::vector<std::filesystem::path> arguments = {resave ? "resave" : "read"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const EzdxfRun run = runEzdxfScript(kScript, arguments);
    if (!run.installed) return std::nullopt;
    // A line of its own keeps a failed run from looking like an empty list, which would mean
    // success.
    if (!run.ended) return std::vector<std::string>{"ezdxf did not run to its end"};
    std::vector<std::string> rejected;
    std::istringstream lines(run.result);
    for (std::string line; std::getline(lines, line);) rejected.push_back(line);
    return rejected;
}

// Gives a line for each dimension of type 3 (diameter) or 4 (radius) in model space: the type,
// then x and y of the definition point, of the second definition point and of the text's middle,
// then the style overrides. Two decimals and overrides sorted by name make the lines fit for
// comparison as text. An unreadable file gives its message as a line.
std::optional<std::vector<std::string>> ezdxfRadialDimensions(const std::vector<std::filesystem::path>& files) {
    static const char kScript[] =
        "from ezdxf.entities import DimStyleOverride\n"
        "def value(v):\n"
        "    return '%.2f' % v if isinstance(v, float) else str(v)\n"
        "with open(sys.argv[1], 'w') as out:\n"
        "    for path in sys.argv[2:]:\n"
        "        try:\n"
        "            doc = ezdxf.readfile(path)\n"
        "        except Exception as error:\n"
        "            out.write('%s: %s\\n' % (path, error))\n"
        "            continue\n"
        "        for dim in doc.modelspace().query('DIMENSION'):\n"
        "            if dim.dimtype not in (3, 4):\n"
        "                continue\n"
        "            p10, p15, p11 = dim.dxf.defpoint, dim.dxf.defpoint4, dim.dxf.text_midpoint\n"
        "            line = '%d %.2f %.2f %.2f %.2f %.2f %.2f' % (dim.dimtype, p10.x, p10.y, p15.x, p15.y, p11.x, p11.y)\n"
        "            overrides = DimStyleOverride(dim).dimstyle_attribs\n"
        "            for name in sorted(overrides):\n"
        "                line += ' %s=%s' % (name, value(overrides[name]))\n"
        "            out.write(line + '\\n')\n";
    const EzdxfRun run = runEzdxfScript(kScript, files);
    if (!run.installed) return std::nullopt;
    std::vector<std::string> lines;
    if (!run.ended) lines.push_back("ezdxf did not run to its end");
    std::istringstream text(run.result);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Reads the named attributes of one dimension style. An attribute without a value is missing from
// the map instead of being 0. An unreadable file or unknown style ends the script early and gives
// nullopt, the same as a missing ezdxf.
std::optional<std::map<std::string, double>> ezdxfDimStyleValues(const std::filesystem::path& file,
                                                                 const std::string& style,
                                                                 const std::vector<std::string>& names) {
    // %r writes a float with enough digits to read the same double back.
    static const char kScript[] =
        "doc = ezdxf.readfile(sys.argv[2])\n"
        "record = doc.dimstyles.get(sys.argv[3])\n"
        "with open(sys.argv[1], 'w') as out:\n"
        "    for name in sys.argv[4:]:\n"
        "        value = getattr(record.dxf, name)\n"
        "        if value is not None:\n"
        "            out.write('%s %r\\n' % (name, float(value)))\n";
    std::vector<std::filesystem::path> arguments = {file, style};
    for (const std::string& name : names) arguments.emplace_back(name);
    const EzdxfRun run = runEzdxfScript(kScript, arguments);
    if (!run.installed || !run.ended) return std::nullopt;
    std::map<std::string, double> values;
    std::istringstream lines(run.result);
    std::string name;
    double value = 0.0;
    while (lines >> name >> value) values[name] = value;
    return values;
}

// Lists "layer NAME" lines first, then "text CONTENT" for the TEXT entities of model space; texts
// inside blocks are left out. The output is opened as UTF-8 so that Chinese names do not depend on
// the system's locale. A read error becomes an "error:" line and exit code 0, so the run still
// counts as ended.
std::optional<std::vector<std::string>> ezdxfLayersAndTexts(const std::filesystem::path& file) {
    static const char kScript[] =
        "with open(sys.argv[1], 'w', encoding='utf-8') as out:\n"
        "    try:\n"
        "        doc = ezdxf.readfile(sys.argv[2])\n"
        "    except Exception as error:\n"
        "        out.write('error: %s\\n' % error)\n"
        "        sys.exit(0)\n"
        "    for layer in doc.layers:\n"
        "        out.write('layer %s\\n' % layer.dxf.name)\n"
        "    for text in doc.modelspace().query('TEXT'):\n"
        "        out.write('text %s\\n' % text.dxf.text)\n";
    const EzdxfRun run = runEzdxfScript(kScript, {file});
    if (!run.installed) return std::nullopt;
    std::vector<std::string> lines;
    if (!run.ended) lines.push_back("ezdxf did not run to its end");
    std::istringstream text(run.result);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::optional<std::vector<EzdxfEntityPoints>> ezdxfWorldPoints(const std::vector<std::filesystem::path>& files) {
    // Points are brought into world coordinates, so entities with different extrusion directions
    // can be compared. An arc's ends are sorted because a flipped direction swaps start and end.
    // An aligned text is placed by its alignment point. An insert gives its origin and unit x and
    // y points after the transform, which shows position, rotation and scale together. Other kinds
    // give their name only.
    static const char kScript[] =
        "from ezdxf.math import Vec3\n"
        "out = open(sys.argv[1], 'w')\n"
        "for path in sys.argv[2:]:\n"
        "    out.write('FILE\\n')\n"
        "    for e in ezdxf.readfile(path).modelspace():\n"
        "        kind = e.dxftype()\n"
        "        points, numbers = [], []\n"
        "        if kind == 'LINE':\n"
        "            points = [e.dxf.start, e.dxf.end]\n"
        "        elif kind in ('CIRCLE', 'ARC'):\n"
        "            points = [e.ocs().to_wcs(e.dxf.center)]\n"
        "            numbers = [e.dxf.radius]\n"
        "            if kind == 'ARC':\n"
        "                ends = sorted([e.start_point, e.end_point], key=lambda p: (round(p.x, 3), round(p.y, 3)))\n"
        "                numbers += [c for p in ends for c in p]\n"
        "        elif kind == 'TEXT':\n"
        "            h, v = e.dxf.get('halign', 0), e.dxf.get('valign', 0)\n"
        "            at = e.dxf.align_point if (h or v) and e.dxf.hasattr('align_point') else e.dxf.insert\n"
        "            points = [e.ocs().to_wcs(at)]\n"
        "            numbers = [h, v]\n"
        "        elif kind == 'POLYLINE':\n"
        "            if e.is_2d_polyline:\n"
        "                z = e.dxf.elevation.z if e.dxf.hasattr('elevation') else 0.0\n"
        "                points = [e.ocs().to_wcs(Vec3(v.dxf.location.x, v.dxf.location.y, z)) for v in e.vertices]\n"
        "            else:\n"
        "                points = [v.dxf.location for v in e.vertices]\n"
        "        elif kind == 'LWPOLYLINE':\n"
        "            points = list(e.vertices_in_wcs())\n"
        "        elif kind == 'INSERT':\n"
        "            m = e.matrix44()\n"
        "            points = [m.transform(Vec3(p)) for p in ((0, 0, 0), (1, 0, 0), (0, 1, 0))]\n"
        "        values = [c for p in points for c in p] + numbers\n"
        "        out.write(' '.join([kind] + [repr(float(v)) for v in values]) + '\\n')\n"
        "out.close()\n";
    const EzdxfRun run = runEzdxfScript(kScript, files);
    if (!run.installed || !run.ended) return std::nullopt;
    std::vector<EzdxfEntityPoints> lists;
    std::istringstream lines(run.result);
    for (std::string line; std::getline(lines, line);) {
        // The marker opens a list even for a file with an empty model space, so list i belongs to
        // files[i].
        if (line == "FILE") {
            lists.emplace_back();
            continue;
        }
        if (lists.empty()) return std::nullopt;
        std::istringstream fields(line);
        auto& entity = lists.back().emplace_back();
        fields >> entity.first;
        for (double value = 0.0; fields >> value;) entity.second.push_back(value);
    }
    if (lists.size() != files.size()) return std::nullopt;
    return lists;
}

std::string lf(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Reads the hex number that follows the first place where marker occurs: after "  2\nVPORT\n
// 5\n", the line "1F4" gives 500. The marker has to end right before the number, and the text
// needs plain line feeds, so call lf() first. 0 means the marker was not found; a line without a
// hex number makes stoul throw.
uint32_t handleAfter(const std::string& text, const std::string& marker) {
    std::size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    at += marker.size();
    return uint32_t(std::stoul(text.substr(at, text.find('\n', at) - at), nullptr, 16));
}

// Without the environment variable the folder is "data" under the current directory.
std::string dataFile(const char* name) {
    const char* folder = std::getenv("STRATA_TEST_DATA");
    return std::string(folder != nullptr ? folder : "data") + "/" + name;
}

std::filesystem::path dxfFixtureFolder() {
    const std::filesystem::path folder = sharedFixture("dxf");
    return std::filesystem::is_directory(folder) ? folder : std::filesystem::path();
}

std::vector<std::filesystem::path> dxfFixtureFiles() {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = dxfFixtureFolder();
    if (folder.empty()) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".dxf" || extension == ".DXF") files.push_back(entry.path());
    }
    // A directory is listed in no fixed order, so sorting gives tests the same sequence on each
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::map<std::string, std::map<std::string, int>>> ezdxfEntityCounts(
    const std::vector<std::filesystem::path>& files) {
    // Three ways to read a file, each tried when the one before fails: the normal reader, ezdxf's
    // recovery, and a count over the bare tags. The first two count model space and the active
    // layout. The tag count covers the ENTITIES section and books a record when the next group 0
    // arrives, since only then is its text known. Texts that are empty or all blanks are left out
    // in each way.
    static const char kScript[] =
        "import collections\n"
        "from ezdxf.lldxf.tagger import ascii_tags_loader\n"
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
    const EzdxfRun run = runEzdxfScript(kScript, files);
    if (!run.installed) return std::nullopt;
    // A run that fails gives fewer counts or none, which the caller sees.
    std::istringstream lines(run.result);
    std::string line;
    while (std::getline(lines, line)) {
        // "a.dxf\tLINE\t3" has its tabs at 5 and 10, which gives the path "a.dxf", the kind "LINE"
        // and the count 3. A line cut short has fewer tabs and is passed over.
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        counts[line.substr(0, first)][line.substr(first + 1, second - first - 1)] = std::stoi(line.substr(second + 1));
    }
    return counts;
}
