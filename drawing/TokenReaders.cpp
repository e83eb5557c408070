/*
 * Reads lines, tokens and fields one per call. The file readers advance the FILE's own position;
 * the text readers work from the caller's pos, which is checked on entry and handed back for the
 * next call. The format and field readers report the end with pos -1, whereas the text token
 * reader leaves pos on the terminator and returns an empty token.
 */
#include "drawing/TokenReaders.h"

#include "drawing/FileUtils.h"

#include <cstring>

namespace drawing {

namespace {

bool isRemark(const char* line) {
    return (line[0] == '#' && line[1] == '#') || (line[0] == '/' && line[1] == '/');
}

bool isTokenSeparator(int c) { return c == ' ' || c == ',' || c == '\n'; }

// pos as an index into text, or -1 when it lies outside it.
int checkedPosition(const char* text, int pos) {
    if (text == nullptr || pos < 0) return -1;
    // The length itself is accepted, as it indexes the terminator and the scans stop there at
    // once. A pos of -1 is refused, so calling again after the end reports the end again.
    return static_cast<std::size_t>(pos) <= std::strlen(text) ? pos : -1;
}

}  // namespace

void ReadDataLine(char* buf, int size, FILE* file) {
    if (buf == nullptr || size < 1) return;
    buf[0] = '\0';
    if (file == nullptr) return;
    for (;;) {
        if (std::feof(file) || std::fgets(buf, size, file) == nullptr) {
            // After skipped remarks buf still holds the last of them, which must not pass for
            // data.
            buf[0] = '\0';
            return;
        }
        if (isRemark(buf)) {
            // End of file is already set here only when the remark has no closing newline.
            if (std::feof(file)) return;
            continue;
        }
        if (buf[0] == '\n') buf[0] = '\0';
        return;
    }
}

void ReadFileToken(std::string& out, FILE* file) {
    out.clear();
    if (file == nullptr) return;
    int c;
    do {
        c = std::fgetc(file);
    } while (c != EOF && isTokenSeparator(c));
    if (c == EOF) return;
    out.push_back(static_cast<char>(c));
    for (;;) {
        // The position is taken before each byte so that a separator can be given back. On a
        // stream that cannot seek, ftell gives -1 and the separator stays consumed.
        long before = std::ftell(file);
        // Checked before reading, so no byte is lost: a 150-byte word comes out as 100 and then
        // 50.
        if (out.size() >= static_cast<std::size_t>(kMaxTokenBytes)) return;
        c = std::fgetc(file);
        if (c == EOF) return;
        if (isTokenSeparator(c)) {
            // The separator is read again by the next call.
            if (before >= 0) std::fseek(file, before, SEEK_SET);
            return;
        }
        out.push_back(static_cast<char>(c));
    }
}

void NextTextToken(std::string& out, const char* text, int& pos) {
    out.clear();
    int at = checkedPosition(text, pos);
    if (at < 0) return;
    while (text[at] == ' ' || text[at] == ',') ++at;
    while (text[at] != '\0') {
        char c = text[at];
        if (c == ' ' || c == ',') {
            // Just one separator is passed here; further ones are skipped at the start of the next
            // call.
            ++at;
            break;
        }
        if (out.size() >= static_cast<std::size_t>(kMaxTokenBytes)) {
            ++at;  // the byte after a full token is dropped
            break;
        }
        out.push_back(c);
        ++at;
    }
    pos = at;
}

// Later letters override earlier ones: "%ld,%s" gives 2 with pos 4, then 1 with pos 6, then 0 with
// pos -1. A directive without a known letter before a comma also gives 0, but with a valid pos, so
// the end must be told by pos.
int NextFormatLetter(const char* format, int& pos) {
    int at = checkedPosition(format, pos);
    if (at < 0) {
        pos = -1;
        return 0;
    }
    int code = 0;
    for (;;) {
        char c = format[at];
        if (c == '\0' || c == '\n') {
            pos = code != 0 ? at : -1;
            return code;
        }
        ++at;
        switch (c) {
            case 's': code = 1; break;
            case 'd': code = 2; break;
            case 'l': code = 3; break;
            case 'f': code = 4; break;
            case '*': code = 5; break;
            case 'g': code = 8; break;
            case ',': pos = at; return code;
            default: break;
        }
    }
}

// A blank ends a field by itself, so "a ,b" yields "a", an empty field and "b".
int NextTextField(std::string& out, const char* text, int& pos) {
    out.clear();
    int at = checkedPosition(text, pos);
    if (at < 0) {
        pos = -1;
        return 0;
    }
    while (text[at] == ' ' || text[at] == '\t') ++at;
    if (text[at] == '\n' || text[at] == '\0') {
        pos = -1;
        return 0;
    }
    for (;;) {
        char c = text[at];
        if (c == ',' || c == ' ' || c == '\t') {
            pos = at + 1;
            return 1;
        }
        if (c == '\n' || c == '\0') {
            // The last field comes back as 1 together with pos -1, so a caller must use the field
            // before testing pos.
            pos = -1;
            return out.empty() ? 0 : 1;
        }
        out.push_back(c);
        ++at;
    }
}

std::string WorkFilePath(const char* name) { return GetWorkFolder() + (name ? name : ""); }

}  // namespace drawing
