#include "graphics/gs_osg/ImportedMeshFiles.h"

#include "geometry/RkGeContext.h"
#include "graphics/gs_osg/SceneFileGate.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace importedmesh {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSeparator(char c) { return c == ' ' || c == ','; }

// Advances over digits; answers how many there were.
size_t skipDigits(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return at - start;
}

// Opens a mesh file for reading; false when it is not a regular file that
// opens or is larger than a model file may be.
bool openMeshFile(const std::filesystem::path& file, std::ifstream& in) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > scenefiles::kMaxModelFileBytes) return false;
    in.open(file, std::ios::in | std::ios::binary);
    return in.is_open();
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Collects triangles and the rows of the placement being read, and turns
// the pending triangles into a group when a placement row or the end comes.
class TriangleGroupCollector {
public:
    explicit TriangleGroupCollector(std::vector<TriangleGroup>& groups) : mGroups(groups) {}

    void triangle(const std::vector<double>& n) {
        for (size_t corner = 0; corner < 3; ++corner)
            mPending.emplace_back(n[3 * corner], n[3 * corner + 1], n[3 * corner + 2]);
    }
    void matrixRow(const std::vector<double>& n) {
        flush();
        for (size_t i = 0; i < 4; ++i) mRows[mRowValues++] = n[i];
        if (mRowValues < 16) return;
        mPlacement = RkGeMatrix(mRows, 4, RkGeContext::gMatrixForm);
        mRowValues = 0;
    }
    void flush() {
        if (mPending.empty()) return;
        mGroups.push_back(TriangleGroup{std::move(mPending), mPlacement});
        mPending.clear();
    }

private:
    std::vector<TriangleGroup>& mGroups;
    std::vector<RkGePoint> mPending;
    RkGeMatrix mPlacement;
    double mRows[16] = {};
    size_t mRowValues = 0;
};

}  // namespace

bool parseNumber(std::string_view field, double& value) {
    if (field.empty() || field.size() > kMaxFieldLength) return false;
    size_t at = 0;
    if (field[at] == '-') ++at;
    size_t digits = skipDigits(field, at);
    if (at < field.size() && field[at] == '.') {
        ++at;
        digits += skipDigits(field, at);
    }
    if (digits == 0) return false;
    if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
        ++at;
        if (at < field.size() && field[at] == '-') ++at;
        if (skipDigits(field, at) == 0) return false;
    }
    if (at != field.size()) return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double's range: a huge magnitude or an underflow to zero.
        value = 0.0;
        return false;
    }
    // The scene draws in single precision: a magnitude beyond a float's range
    // would put a corner at infinity.
    return result.ec == std::errc() && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

MeshLine parseLine(std::string_view line) {
    MeshLine parsed;
    bool first = true;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSeparator(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !isSeparator(line[at])) ++at;
        if (at == start) break;
        const std::string_view field = line.substr(start, at - start);
        if (first) {
            parsed.kind = std::string(field);
            first = false;
            continue;
        }
        double value = 0.0;
        if (parsed.numbers.size() < kMaxNumbers && parseNumber(field, value)) parsed.numbers.push_back(value);
    }
    return parsed;
}

bool readLine(std::istream& in, std::string& line) {
    line.clear();
    std::istream::int_type c = in.get();
    if (c == std::istream::traits_type::eof()) return false;
    while (c != std::istream::traits_type::eof() && c != '\n') {
        line.push_back(static_cast<char>(c));
        // One character beyond the limit (a "\r" may still end the line).
        if (line.size() > kMaxLineLength + 1) return false;
        c = in.get();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() <= kMaxLineLength;
}

bool readTriangleGroupFile(const std::filesystem::path& file, std::vector<TriangleGroup>& groups) {
    groups.clear();
    std::ifstream in;
    if (!openMeshFile(file, in)) return false;
    TriangleGroupCollector collector(groups);
    std::string text;
    while (readLine(in, text)) {
        const MeshLine line = parseLine(text);
        if (startsWith(line.kind, "tr")) {
            if (line.numbers.size() >= 9) collector.triangle(line.numbers);
        } else if (startsWith(line.kind, "m")) {
            if (line.numbers.size() >= 4) collector.matrixRow(line.numbers);
        }
    }
    collector.flush();
    return true;
}

bool readVertexFaceFile(const std::filesystem::path& file, VertexFaceMesh& mesh) {
    mesh.points.clear();
    mesh.indices.clear();
    std::ifstream in;
    if (!openMeshFile(file, in)) return false;
    std::string text;
    while (readLine(in, text)) {
        if (text.empty() || (text[0] != 'v' && text[0] != 'f')) continue;
        const MeshLine line = parseLine(text);
        if (line.numbers.size() < 3) continue;
        if (text[0] == 'v') {
            mesh.points.emplace_back(line.numbers[0], line.numbers[1], line.numbers[2]);
            continue;
        }
        for (size_t i = 0; i < 3; ++i) {
            const double number = std::trunc(line.numbers[i]);
            // Numbers beyond the 32-bit range can name no vertex.
            mesh.indices.push_back(std::fabs(number) < 2147483647.0 ? static_cast<int32_t>(number) : 0);
        }
    }
    return true;
}

}  // namespace importedmesh
