// Damaged and hostile replies: structured mutations of real replies (nesting
// deepened, members repeated, header lines folded, split or cut, status lines
// and lengths changed) go to the reply parsers and, as whole replies from a
// loopback server, through the transport. Whatever the bytes, the parsers
// answer within their rules, the transport answers with one of its codes,
// leaves no result file after a failure and serves the next request. The
// mutations are seeded, so a failure repeats.
#include "net/http/HttpMessageText.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include "platform/os/tests/FuzzRounds.h"

#include <filesystem>
#include <random>

using webrelaytest::ScriptedReply;

namespace {

const std::string kLoginBody = R"({"AccessToken":"eyJhbGciOi.J9","UserId":"U1","Password":"p","Roles":[1,[2,{"a":null}]],"Ok":true})";

const std::string kHeaderText =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nOpStatus: SUCCESS\r\nOpResult: 17\r\n"
    "Content-Encoding: gzip\r\nSet-Cookie: a=b; Domain=127.0.0.1\r\nContent-Length: 12\r\n\r\n";

// One random edit of a JSON text: a run of brackets around the whole or a
// member, a repeated or removed piece, a cut, a flipped or odd byte.
std::string mutatedJson(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 7) {
        case 0: {
            const std::size_t depth = random() % 3 == 0 ? 200 + random() % 2000 : random() % 80;
            const bool objects = random() % 2 == 0;
            std::string open, close;
            for (std::size_t i = 0; i < depth; ++i) {
                open += objects ? "{\"k\":" : "[";
                close += objects ? "}" : "]";
            }
            text.insert(at, open + "1" + close);
            break;
        }
        case 1: text.insert(at, text.substr(at, 1 + random() % 32)); break;
        case 2: text.erase(at, 1 + random() % 16); break;
        case 3: text.resize(at); break;
        case 4: text[at] = static_cast<char>(text[at] ^ (1u << (random() % 8))); break;
        case 5: {
            const char* odd[] = {"\\u0000", "\\ud800", "\xff\xfe", "1e999999", "-", "\"", "\\", "/*", "\x81\x40"};
            text.insert(at, odd[random() % std::size(odd)]);
            break;
        }
        default: text[at] = static_cast<char>(random()); break;
        }
    }
    return text;
}

// One random edit of a reply's header block: a line folded, split, repeated
// or cut, a NUL or a lone CR put in, a name or value made long.
std::string mutatedHeaders(std::string text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 7) {
        case 0: {
            const std::size_t line = text.find("\r\n", at);
            if (line != std::string::npos) text.insert(line + 2, random() % 2 ? " " : "\t");
            break;
        }
        case 1: text.insert(at, random() % 2 ? "\r\n" : "\n"); break;
        case 2: text.insert(at, text.substr(at, 1 + random() % 64)); break;
        case 3: text.erase(at, 1 + random() % 16); break;
        case 4: text.insert(at, 1, random() % 2 ? '\0' : '\r'); break;
        case 5: text.insert(at, std::string(random() % 3000, random() % 2 ? 'x' : ' ')); break;
        default: text[at] = static_cast<char>(random()); break;
        }
    }
    return text;
}

// The deepest nesting of brackets in the first value of a text (the reader
// passes over what follows it), counting only outside strings.
int nesting(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            if (--depth == 0) break;
        }
    }
    return deepest;
}

TEST(ReplyFuzz, LoginReplyBodiesParseOrAreRefusedWithoutThrowing) {
    webrelay::LoginReplyBody reply;
    ASSERT_TRUE(webrelay::ParseLoginReply(kLoginBody, reply));
    EXPECT_EQ(reply.accessToken, "eyJhbGciOi.J9");
    std::mt19937 random(fuzzSeed(20261218u));
    int parsed = 0, tooDeep = 0;
    const int rounds = fuzzRounds(5000);
    for (int round = 0; round < rounds; ++round) {
        const std::string body = mutatedJson(kLoginBody, random);
        SCOPED_TRACE(round);
        bool ok = false;
        ASSERT_NO_THROW(ok = webrelay::ParseLoginReply(body, reply));
        if (!ok) {
            EXPECT_TRUE(reply.accessToken.empty() && reply.userId.empty() && reply.password.empty());
            if (nesting(body) > webrelay::kMaxLoginReplyDepth) ++tooDeep;
            continue;
        }
        ++parsed;
        // Nothing deeper than the limit is ever read.
        ASSERT_LE(nesting(body), webrelay::kMaxLoginReplyDepth + 1);
    }
    // Both ways are taken often: each in about one round in twenty, so in
    // over one in thirty of any run of a thousand rounds or more.
    EXPECT_GT(parsed, rounds / 30);
    EXPECT_GT(tooDeep, rounds / 30);
}

TEST(ReplyFuzz, ReplyHeadersAreTheirNamesOrTrimmedPiecesOfTheText) {
    const std::vector<std::string> names = {"OpStatus", "OpResult", "Content-Encoding"};
    ASSERT_EQ(webrelay::ReadReplyHeaders(kHeaderText, names),
              (std::vector<std::string>{"SUCCESS", "17", "gzip"}));
    std::mt19937 random(fuzzSeed(20261219u));
    for (int round = 0, rounds = fuzzRounds(5000); round < rounds; ++round) {
        const std::string text = mutatedHeaders(kHeaderText, random);
        SCOPED_TRACE(round);
        const auto values = webrelay::ReadReplyHeaders(text, names);
        ASSERT_EQ(values.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (values[i] == names[i]) continue;
            // A value is trimmed pieces of the text's lines, joined by one
            // space where a value was folded.
            for (std::size_t at = 0; at < values[i].size();) {
                std::size_t gap = values[i].find(' ', at);
                if (gap == std::string::npos) gap = values[i].size();
                ASSERT_NE(text.find(values[i].substr(at, gap - at)), std::string::npos);
                at = gap + 1;
            }
            ASSERT_EQ(values[i].find_first_of("\r\n"), std::string::npos);
            if (!values[i].empty()) {
                ASSERT_NE(values[i].front(), ' ');
                ASSERT_NE(values[i].back(), ' ');
            }
        }
    }
}

TEST(ReplyHeaders, FoldedValuesAndOddSpacingReadAsHttpDefinesThem) {
    const std::vector<std::string> names = {"OpStatus", "OpResult", "X-Note"};
    const struct {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        // A folded value is one value; the folded piece is no header of its own.
        {"HTTP/1.1 200 OK\r\nX-Note: first\r\n OpStatus: FAKE\r\nOpStatus: SUCCESS\r\n\r\n",
         {"SUCCESS", "OpResult", "first OpStatus: FAKE"}},
        {"HTTP/1.1 200 OK\r\nOPRESULT:\r\n\t 42\r\nopstatus:   SUCCESS  \r\n\r\n", {"SUCCESS", "42", "X-Note"}},
        {"HTTP/1.1 200 OK\r\nOpResult: 4\r\n  2 \r\n\t\r\nX-Note:a\r\n\r\n", {"OpStatus", "4 2", "a"}},
        // Nothing continues past the end of a header block or a status line.
        {"HTTP/1.1 100 Continue\r\n OpStatus: X\r\n\r\n OpResult: 9\r\nHTTP/1.1 200 OK\r\nOpResult: 1\r\n\r\n",
         {"OpStatus", "1", "X-Note"}},
        // Lines end at a lone LF or CR as well.
        {"HTTP/1.1 200 OK\nOpStatus: A\rOpResult: 3\n\n", {"A", "3", "X-Note"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(webrelay::ReadReplyHeaders(c.text, names), c.values);
    }
}

// Real replies of the three requests, as a server sends them.
std::string wholeReply(const std::string& statusLine, const std::vector<std::string>& headers,
                       const std::string& body) {
    std::string text = statusLine + "\r\n";
    for (const std::string& header : headers) text += header + "\r\n";
    return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Edits of a whole reply: its header block as above, its status line, its
// length, or its body.
std::string mutatedReply(const std::string& reply, std::mt19937& random) {
    const std::size_t headEnd = reply.find("\r\n\r\n");
    std::string head = reply.substr(0, headEnd + 4);
    std::string body = reply.substr(headEnd + 4);
    switch (random() % 5) {
    case 0: head = mutatedHeaders(head, random); break;
    case 1: {
        const char* lines[] = {"HTTP/1.1 301 Moved", "HTTP/1.0 200 OK", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK",
                               "HTTP/1.1 999 X", "HTTP/2 200", "ICY 200 OK", "HTTP/1.1 200"};
        head.replace(0, head.find("\r\n"), lines[random() % std::size(lines)]);
        break;
    }
    case 2: {
        const std::size_t length = head.find("Content-Length: ");
        const char* values[] = {"0", "99999999999", "-1", "18446744073709551616", "1", "4294967295"};
        if (length != std::string::npos)
            head.replace(length + 16, head.find("\r\n", length) - length - 16, values[random() % std::size(values)]);
        break;
    }
    case 3: body = mutatedJson(body.empty() ? "1" : body, random); break;
    default:
        head = mutatedHeaders(head, random);
        body = mutatedJson(body.empty() ? "1" : body, random);
        break;
    }
    return head + body;
}

// The results a request of the transport gives: 0, -1 or -2.
bool isTransportAnswer(int res) { return res == 0 || res == -1 || res == -2; }

class ReplyFuzzTest : public WebrelayTest {};

TEST_F(ReplyFuzzTest, MutatedRepliesGetTheTransportsAnswersAndLeaveNothingBehind) {
    const std::string login = wholeReply("HTTP/1.1 200 OK", {"OpStatus: SUCCESS", "Set-Cookie: a=b"}, kLoginBody);
    const std::string rows = wholeReply("HTTP/1.1 200 OK", {"OpStatus: SUCCESS", "OpResult: 3", "Content-Encoding: gzip"},
                                        webrelaytest::Gzip("<NewDataSet><Table><a>1</a></Table></NewDataSet>"));
    const std::string type = wholeReply("HTTP/1.1 200 OK", {"Content-Type: text/plain"}, "2");
    std::mt19937 random(fuzzSeed(20261220u));
    const std::string result = TempPath("rows.txt");
    for (int round = 0, rounds = fuzzRounds(600); round < rounds; ++round) {
        SCOPED_TRACE(round);
        ScriptedReply reply;
        Message answer;
        switch (round % 3) {
        case 0:
            reply.raw = mutatedReply(login, random);
            m_server.QueueReply(reply);
            ASSERT_TRUE(isTransportAnswer(Login(answer.msg)));
            break;
        case 1: {
            reply.raw = mutatedReply(rows, random);
            m_server.QueueReply(reply);
            const int res = Database(200, "select 1", result, answer.msg, 1);
            ASSERT_TRUE(isTransportAnswer(res)) << res;
            if (res != 0) {
                ASSERT_FALSE(std::filesystem::exists(result)) << res;
            }
            std::filesystem::remove(result);
            break;
        }
        default:
            reply.raw = mutatedReply(type, random);
            m_server.QueueReply(reply);
            ASSERT_TRUE(isTransportAnswer(UserType(answer.msg)));
            break;
        }
    }
    // The transport still serves a sound server, and nothing is left behind.
    m_server.SetDefaultReply({200, "OK", {"OpStatus: SUCCESS"}, "5"});
    Message again;
    EXPECT_EQ(UserType(again.msg), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder));
}

}  // namespace
