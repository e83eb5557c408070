#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts of the collaboration web service's requests and replies: the
// compact JSON bodies, the reply headers and the numbers in replies.
namespace webrelay {

// One member of a JSON request body: a text or a whole number.
struct JsonMember {
    std::string name;
    std::string text;
    bool isNumber = false;
    long long number = 0;
};

// Writes the members as one compact JSON object, members ordered by the bytes
// of their names, followed by a line feed. Texts are escaped as JSON requires
// (quote, backslash, control characters); bytes outside ASCII pass unchanged,
// so a GBK text keeps its bytes.
std::string WriteJsonObject(std::vector<JsonMember> members);

// A JSON string literal of `text` with the escapes of WriteJsonObject.
std::string JsonQuoted(std::string_view text);

// The values of the wanted headers in a collected header text. The text is
// split into lines at CR LF, CR or LF; a line's name (before its first ":")
// and value are trimmed of white space. A line that starts with a blank
// continues the header before it (a folded value: its trimmed pieces joined
// by one space) and is no header itself. The first line whose name equals a
// wanted name, compared without regard to case, gives that header's value; a
// header the reply lacks answers its own name.
std::vector<std::string> ReadReplyHeaders(std::string_view headerText, const std::vector<std::string>& names);

// False when a reply's header block (read as ReadReplyHeaders reads it)
// frames its body by a Content-Length that HTTP calls invalid: a value that
// is not a decimal number, or fields or list elements of different values.
// Such a reply cannot be read (its body may be cut short, or run into what
// follows); a reply whose Transfer-Encoding frames the body is sound whatever
// its Content-Length, which is then not used.
bool HasSoundContentLength(std::string_view headerText);

// True when `a` and `b` are equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The login reply body: AccessToken, UserId and Password. A member that is
// missing or not a string gives an empty text; false when the body is not a
// JSON object, or nests values deeper than kMaxLoginReplyDepth.
constexpr int kMaxLoginReplyDepth = 64;
struct LoginReplyBody {
    std::string accessToken;
    std::string userId;
    std::string password;
};
bool ParseLoginReply(const std::string& body, LoginReplyBody& out);

}  // namespace webrelay
