#include "net/http/HttpMessageText.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace webrelay {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string JsonQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string WriteJsonObject(std::vector<JsonMember> members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const JsonMember& a, const JsonMember& b) { return a.name < b.name; });
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += JsonQuoted(members[i].name);
        out.push_back(':');
        out += members[i].isNumber ? std::to_string(members[i].number) : JsonQuoted(members[i].text);
    }
    out += "}\n";
    return out;
}

namespace {

// Calls `visit(name, value)` for each header line of a collected header text,
// in order. The text is split into lines at CR LF, CR or LF; a line's name
// (before its first ":") and value are trimmed of white space. A line that
// starts with a blank continues the header before it (an obsolete folded
// value, which HTTP reads as one space between the pieces) and is never a
// header of its own; a blank line ends a header block, so nothing after it
// continues a header.
template <typename Visit>
void ForEachHeader(std::string_view headerText, Visit visit) {
    bool open = false;
    std::string_view name;
    std::string value;
    auto finish = [&] {
        if (open) visit(name, value);
        open = false;
    };
    std::size_t start = 0;
    while (start < headerText.size()) {
        std::size_t end = headerText.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = headerText.size();
        std::string_view line = headerText.substr(start, end - start);
        // CR LF ends one line; a lone CR or LF ends one as well.
        start = end + (headerText.substr(end, 2) == "\r\n" ? 2 : 1);
        if (line.empty()) {
            finish();
            continue;
        }
        if (IsBlank(line.front())) {
            const std::string_view piece = Trim(line);
            if (open && !piece.empty()) value += (value.empty() ? "" : " ") + std::string(piece);
            continue;
        }
        finish();
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        name = Trim(line.substr(0, colon));
        value = std::string(Trim(line.substr(colon + 1)));
        open = true;
    }
    finish();
}

// The number a Content-Length element gives (leading zeros dropped), or ""
// when it is not one or more decimal digits.
std::string LengthDigits(std::string_view element) {
    element = Trim(element);
    if (element.empty() || element.find_first_not_of("0123456789") != std::string_view::npos) return {};
    const std::size_t first = element.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(element.substr(first));
}

}  // namespace

std::vector<std::string> ReadReplyHeaders(std::string_view headerText, const std::vector<std::string>& names) {
    std::vector<std::string> values(names);
    std::vector<bool> taken(names.size(), false);
    ForEachHeader(headerText, [&](std::string_view name, const std::string& value) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (taken[i] || !EqualsNoCase(name, names[i])) continue;
            values[i] = value;
            taken[i] = true;
        }
    });
    return values;
}

bool HasSoundContentLength(std::string_view headerText) {
    bool chunked = false;
    bool valid = true;
    std::string length;
    ForEachHeader(headerText, [&](std::string_view name, const std::string& value) {
        if (EqualsNoCase(name, "Transfer-Encoding")) chunked = true;
        if (!EqualsNoCase(name, "Content-Length")) return;
        // A field may hold a list of the same length ("10, 10"), and the
        // field may come more than once; every element must be that length.
        std::string_view rest = value;
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string digits = LengthDigits(rest.substr(0, comma));
            if (digits.empty() || (!length.empty() && digits != length)) valid = false;
            if (length.empty()) length = digits;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    });
    return chunked || valid;
}

bool ParseLoginReply(const std::string& body, LoginReplyBody& out) {
    out = LoginReplyBody{};
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The reply is a flat object; a value nested deeper than this is refused
    // (the reader throws past its limit, caught below).
    builder["stackLimit"] = kMaxLoginReplyDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return false;
    } catch (const std::exception&) {
        // A reply the reader gives up on is no login reply.
        return false;
    }
    if (!root.isObject()) return false;
    const Json::Value& object = root;
    auto text = [&object](const char* name) {
        const Json::Value& member = object[name];
        return member.isString() ? member.asString() : std::string();
    };
    out.accessToken = text("AccessToken");
    out.userId = text("UserId");
    out.password = text("Password");
    return true;
}

}  // namespace webrelay
