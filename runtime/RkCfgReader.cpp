#include "runtime/RkCfgReader.h"

#include "platform/os/TextCodec.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A line is read in pieces of at most this many characters.
constexpr std::size_t kPieceLength = 509;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Longest run of bytes taken as one line; a longer line (no list has one) is
// handled in runs of this size, so a file without line ends cannot make the
// reader hold it all.
constexpr std::size_t kMaxRawLine = 64 * 1024;

// Reads one line (up to and including its line feed) with CR LF turned into
// LF, as a text-mode stream does; false at the end of the file.
bool readRawLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while (line.size() < kMaxRawLine && (c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            int next = std::fgetc(file);
            if (next == '\n') {
                line.push_back('\n');
                return true;
            }
            if (next != EOF) std::ungetc(next, file);
            line.push_back('\r');
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') return true;
    }
    return !line.empty();
}

}  // namespace

RkCfgReader::~RkCfgReader() = default;

bool RkCfgReader::cleanLine(std::wstring& piece) {
    if (piece.size() < 3) return false;
    std::size_t start = 0;
    while (start < piece.size() && isBlank(piece[start])) ++start;
    piece.erase(0, start);
    if (piece.size() > 2) {
        if (piece.compare(0, 2, L"//") == 0) return false;
        std::size_t comment = piece.find(L"//");
        if (comment != std::wstring::npos) piece.erase(comment);
    }
    while (!piece.empty() && (piece.back() == L'\n' || piece.back() == L'\r' || isBlank(piece.back()))) {
        piece.pop_back();
    }
    return true;
}

bool RkCfgReader::isSectionLine(const wchar_t* line) {
    if (!line) return false;
    std::wstring_view text(line);
    if (text.size() <= 2) return false;
    std::size_t close = text.rfind(L']');
    if (close == std::wstring_view::npos) return false;
    std::size_t open = text.find(L'[');
    return open != std::wstring_view::npos && open < close;
}

bool RkCfgReader::readFile(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    std::string raw;
    while (readRawLine(file.get(), raw)) {
        std::wstring line = platform::gbkToWide(raw);
        for (std::size_t offset = 0; offset < line.size(); offset += kPieceLength) {
            std::wstring piece = line.substr(offset, kPieceLength);
            if (!cleanLine(piece)) continue;
            if (!handleLine(piece.c_str())) return true;
        }
    }
    return true;
}
