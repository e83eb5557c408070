#pragma once

// Shared helpers of the drawing-model tests: a fixture that records the
// library's prompts, and writers of records and entities into texts.

#include "drawing/model/Dxf.h"
#include "drawing/model/DxfLineIo.h"
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Records every prompt: boxes (codes 101-400) through the message-box sink,
// notes (codes 0-100) through the prompt window.
class DxfTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts (GBK) of the error boxes shown so far.
    std::vector<std::string> Errors() const;
    // The text (GBK) of the prompt window: the notes shown so far.
    std::string Notes() const;

    std::shared_ptr<platform::ScriptedPromptResponder> m_boxes = std::make_shared<platform::ScriptedPromptResponder>();
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

// The R12 (or R2000) form that a writer produces, with LF line ends.
template <class T>
std::string R12Of(T& item) {
    std::string text;
    drawing::DxfWriter out(&text);
    item.WriteR12(out);
    return text;
}

template <class T>
std::string R2000Of(T& item) {
    std::string text;
    drawing::DxfWriter out(&text);
    item.WriteR2000(out);
    return text;
}

// Reads `text` as a DXF file into `drawing`; answers what the reader answers.
inline int readDxfText(drawing::DXF& drawing, const std::string& text) {
    drawing::DxfReader reader(text);
    return drawing.ReadDxfStream(&reader);
}

// The entity at `index` of the drawing as a `T`; throws when it is of another class.
template <class T>
T& entityAs(drawing::DXF& drawing, std::size_t index) {
    auto* entity = dynamic_cast<T*>(drawing.entities.at(index).get());
    if (entity == nullptr) throw std::runtime_error("entity of another class");
    return *entity;
}

// Lines joined with LF, each ending with LF.
std::string Lines(std::initializer_list<const char*> lines);

// True when `text` contains `part`.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fills a drawing with one entity of every kind the building interface
// makes (a new drawing with a few records, a block and an insert).
void buildSample(drawing::DXF& drawing);

// The geometry of a polyline as text: its flags and mesh counts, then one
// line per vertex (x, y, z, widths, bulge, flags, face corners), reals as
// the DXF forms write them ("%.6f").
std::string polylineGeometry(const drawing::ACAD_POLYLINE& polyline);

// polylineGeometry of every polyline of a list, in order.
std::vector<std::string> polylineGeometries(const std::vector<std::unique_ptr<drawing::ACAD_ENTITY>>& entities);

// Runs ezdxf's reader and audit on the file: 0 passed, 1 failed, 77 when
// ezdxf is not installed (or python3 is missing).
int ezdxfCheck(const std::filesystem::path& file);

// Runs ezdxf's reader and audit on each file in one run: the files ezdxf
// rejects, each with its first error; nothing when ezdxf is not installed.
// With `resave`, ezdxf also writes each drawing it read (to memory), which
// refuses what its reader lets pass, such as a style naming a missing block.
std::optional<std::vector<std::string>> ezdxfRejected(const std::vector<std::filesystem::path>& files,
                                                      bool resave = false);

// What ezdxf reads of each radius (4) and diameter (3) dimension of each
// file, one line per dimension in file order: "kind x10 y10 x15 y15 x11 y11"
// ("%.2f"), then each override of the dimension's extended data as
// " name=value" in name order; a line "file: error" when a file cannot be
// read. Nothing when ezdxf is not installed.
std::optional<std::vector<std::string>> ezdxfRadialDimensions(const std::vector<std::filesystem::path>& files);

// The values ezdxf gives the variables `names` (its attribute names,
// "dimtxt") of the dimension style `style` of `file`, those the record leaves
// out included; a name ezdxf gives no value is missing. Nothing when ezdxf
// is not installed or cannot read the file.
std::optional<std::map<std::string, double>> ezdxfDimStyleValues(const std::filesystem::path& file,
                                                                 const std::string& style,
                                                                 const std::vector<std::string>& names);

// What ezdxf reads of the names and texts of a file, as UTF-8, one line
// each: "layer NAME" for each layer, then "text TEXT" for each TEXT of the
// model space, in file order; "error: ..." when ezdxf cannot read it.
// Nothing when ezdxf is not installed.
std::optional<std::vector<std::string>> ezdxfLayersAndTexts(const std::filesystem::path& file);

// Where ezdxf places the entities of the model space of a file, in the
// world's coordinates, one entry per entity in file order: its kind and its
// numbers. LINE: both ends; CIRCLE: centre, radius; ARC: centre, radius and
// its two end points (the lower one, by x then y, first); TEXT: the point
// it stands by (a justified text's alignment point, another's insertion
// point) and its justifications 72 and 73; POLYLINE: each vertex (a 2-D polyline's at its
// elevation, as DXF places them), LWPOLYLINE likewise; INSERT: where the reference puts its
// block's points (0, 0, 0), (1, 0, 0) and (0, 1, 0). Other kinds give no
// numbers. One list per file, in the order given, read in one run of ezdxf.
// Nothing when ezdxf is not installed or cannot read one of the files.
using EzdxfEntityPoints = std::vector<std::pair<std::string, std::vector<double>>>;
std::optional<std::vector<EzdxfEntityPoints>> ezdxfWorldPoints(const std::vector<std::filesystem::path>& files);

// The text with its carriage returns removed.
std::string lf(std::string text);

// The hexadecimal handle on the line after the first `marker` in `text`; 0
// when the marker is missing.
uint32_t handleAfter(const std::string& text, const std::string& marker);

// The path of a committed test data file.
std::string dataFile(const char* name);

// The shared DXF fixtures ("shared/fixtures/dxf" beside the source tree or
// beside one of its parents); empty when there are none.
std::filesystem::path dxfFixtureFolder();

// The DXF files of the fixture folder, sorted by name.
std::vector<std::filesystem::path> dxfFixtureFiles();

// What ezdxf reads from each file: per file, the number of entities of each
// kind in its ENTITIES section (model space and the active paper space),
// TEXT entities whose text is empty or blank left out. A file ezdxf cannot
// load as a document is counted from its tags. Nothing when ezdxf is not
// installed. Keyed by the paths as given.
std::optional<std::map<std::string, std::map<std::string, int>>> ezdxfEntityCounts(const std::vector<std::filesystem::path>& files);
