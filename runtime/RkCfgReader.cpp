#include "runtime/RkCfgReader.h"

#include "runtime/TyperegInternal.h"

#include "platform/os/TextCodec.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A line is read in pieces of at most this many characters.
constexpr std::size_t kPieceLength = 509;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A list longer than this is not read: a module list names a few modules,
// and a larger (or endless) file would only fill memory with records.
constexpr std::size_t kMaxListBytes = 1024 * 1024;

// A list saved with a UTF-8 byte-order mark: the mark is no part of the first line.

// Longest run of bytes taken as one line; a longer line (no list has one) is
// handled in runs of this size.
constexpr std::size_t kMaxRawLine = 64 * 1024;

// Reads at most `maxBytes` bytes of `file` into `bytes`; false when the file
// holds more or a read fails. Reads a stream that is no regular file (a pipe,
// a device) the same way, so an endless one is bounded too.
bool readBounded(std::FILE* file, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    char chunk[16 * 1024];
    while (true) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got > maxBytes - bytes.size()) return false;
        bytes.append(chunk, got);
        if (got < sizeof chunk) return !std::ferror(file);
    }
}

// Takes one line (up to and including its line feed) from the front of
// `text`, with CR LF turned into LF, as a text-mode stream does; false at the end.
bool takeRawLine(std::string_view& text, std::string& line) {
    line.clear();
    std::size_t at = 0;
    while (line.size() < kMaxRawLine && at < text.size()) {
        const char c = text[at++];
        if (c == '\r' && at < text.size() && text[at] == '\n') {
            ++at;
            line.push_back('\n');
            break;
        }
        line.push_back(c);
        if (c == '\n') break;
    }
    text.remove_prefix(at);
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
    std::string bytes;
    if (!readBounded(file.get(), kMaxListBytes, bytes)) {
        typereg::debugOutput(L"List \"" + platform::utf8ToWide(path.string()) +
                             L"\" is longer than 1 MiB or cannot be read; nothing of it is taken");
        return false;
    }
    file.reset();
    std::string_view text = platform::withoutUtf8ByteOrderMark(bytes);
    std::string raw;
    while (takeRawLine(text, raw)) {
        std::wstring line = platform::gbkToWide(raw);
        for (std::size_t offset = 0; offset < line.size(); offset += kPieceLength) {
            std::wstring piece = line.substr(offset, kPieceLength);
            if (!cleanLine(piece)) continue;
            if (!handleLine(piece.c_str())) return true;
        }
    }
    return true;
}
