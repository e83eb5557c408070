#include "modules/plugins/SkinprobeFiles.h"

#include "platform/os/Folders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace skinprobe {

namespace {

// Files larger than this are not read as point or index lists.
constexpr std::uintmax_t kMaxListFileBytes = 1ull << 30;
// The characters of a world-file line that count.
constexpr size_t kWorldLineChars = 199;

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool matchesMask(std::string_view name, std::string_view mask) {
    if (mask.empty()) return name.empty();
    if (mask.front() == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (matchesMask(name.substr(skip), mask.substr(1))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (mask.front() != '?' && foldAscii(mask.front()) != foldAscii(name.front())) return false;
    return matchesMask(name.substr(1), mask.substr(1));
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), foldAscii);
    return text;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The leading decimal number of a line (blanks skipped, the rest ignored); 0 when there is none,
// and for an infinity or a value that is no number, which no image can be placed by.
double leadingNumber(std::string_view line) {
    line = line.substr(0, kWorldLineChars);
    size_t start = line.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return 0.0;
    if (line[start] == '+') ++start;
    double value = 0.0;
    const auto [end, error] = std::from_chars(line.data() + start, line.data() + line.size(), value);
    (void)end;
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

// The white-space separated words of a file, read whole; none when it cannot be opened or is too large.
std::vector<std::string> fileWords(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kMaxListFileBytes) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    // A list saved by a text editor as UTF-8 may begin with the byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

template <class T>
bool parseWhole(const std::string& word, T& value) {
    const char* first = word.data();
    if (!word.empty() && word.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// Consecutive records of `count` values of type T, up to the first incomplete or malformed one.
template <class T, size_t count>
std::vector<std::array<T, count>> readRecords(const fs::path& file) {
    const std::vector<std::string> words = fileWords(file);
    std::vector<std::array<T, count>> records;
    for (size_t at = 0; at + count <= words.size(); at += count) {
        std::array<T, count> record{};
        for (size_t i = 0; i < count; ++i)
            if (!parseWhole(words[at + i], record[i])) return records;
        records.push_back(record);
    }
    return records;
}

}  // namespace

std::vector<fs::path> listPatternFiles(const fs::path& pattern) {
    const std::string mask = pattern.filename().string();
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(pattern.parent_path(), error);
    if (error) return files;
    for (const fs::directory_entry& entry : entries) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || typeError) continue;
        if (matchesMask(entry.path().filename().string(), mask)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> worldFileCandidates(const fs::path& image) {
    std::vector<fs::path> candidates;
    const std::string extension = lowerAscii(image.extension().string());
    if (extension == ".jpg" || extension == ".tif") {
        fs::path beside = image;
        beside.replace_extension(extension == ".jpg" ? ".jgw" : ".tfw");
        candidates.push_back(beside);
    }
    // Only the file's name is lower-cased: the folders are named as they
    // are on disk, where letter case counts.
    std::string lowered = lowerAscii(image.filename().string());
    replaceAll(lowered, ".jpg", ".jgw");
    replaceAll(lowered, ".tif", ".tfw");
    const fs::path lowerCased = image.parent_path() / lowered;
    if (candidates.empty() || lowerCased != candidates.front()) candidates.push_back(lowerCased);
    return candidates;
}

bool readWorldFile(const fs::path& image, double pixelsWide, double pixelsHigh, RkGePoint& corner, double& width,
                   double& height) {
    for (const fs::path& candidate : worldFileCandidates(image)) {
        // Found whatever the ASCII case of its name, as Windows finds it ("IMG_01.JGW" beside "IMG_01.JPG").
        std::ifstream in(platform::existingPathIgnoringCase(candidate), std::ios::binary);
        if (!in) continue;
        double lines[6] = {};
        std::string line;
        for (double& value : lines) {
            if (!std::getline(in, line)) break;
            // A world file saved by a text editor as UTF-8 may begin with the byte-order mark.
            if (&value == lines && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
            value = leadingNumber(line);
        }
        width = std::fabs(std::fabs(lines[0]) * pixelsWide);
        height = std::fabs(std::fabs(lines[3]) * pixelsHigh);
        corner.x = lines[4];
        corner.y = lines[5] - height;
        return true;
    }
    return false;
}

std::vector<RkGePoint> readSurveyPoints(const fs::path& file) {
    const std::vector<std::string> words = fileWords(file);
    std::vector<RkGePoint> points;
    for (size_t at = 0; at + 4 <= words.size(); at += 4) {
        int64_t number = 0;
        double y = 0.0;
        double x = 0.0;
        double z = 0.0;
        if (!parseWhole(words[at], number) || !parseWhole(words[at + 1], y) || !parseWhole(words[at + 2], x) ||
            !parseWhole(words[at + 3], z))
            break;
        points.emplace_back(x, y, z);
    }
    return points;
}

std::vector<std::array<double, 3>> readPointTriples(const fs::path& file) { return readRecords<double, 3>(file); }

std::vector<std::array<int32_t, 3>> readIndexTriples(const fs::path& file) { return readRecords<int32_t, 3>(file); }

}  // namespace skinprobe
