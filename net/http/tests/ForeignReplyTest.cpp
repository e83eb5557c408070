// Replies of shapes HTTP allows, or that a server not ours may send, written
// byte for byte by a loopback server: bodies in the deflate coding the
// database request offers (as a zlib stream or as bare deflate data, whole,
// chunked or a byte at a time), and lengths that HTTP calls invalid.
#include "net/http/CRkHttpCurl.h"
#include "net/http/Webrelay.h"
#include "net/http/tests/WebrelayTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

using webrelaytest::Deflate;
using webrelaytest::ScriptedReply;

namespace {

constexpr std::string_view kReplyStart = "HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nOpResult: 6\r\n";

// A reply of `headers` (each line with its CR LF) and `body`, with its length.
std::string WithLength(std::string_view headers, const std::string& body) {
    return std::string(kReplyStart) + std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// `body` as one chunk with an extension, then the last chunk and a trailer.
std::string Chunked(std::string_view headers, const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(kReplyStart) + std::string(headers) + "Transfer-Encoding: chunked\r\n\r\n" + size +
           ";part=1\r\n" + body + "\r\n0\r\nX-Rows: all\r\n\r\n";
}

// Rows of a query result: `count` rows of a few columns.
std::string Rows(int count) {
    std::string rows = "<NewDataSet>";
    for (int i = 0; i < count; ++i) rows += "<Table><id>" + std::to_string(i) + "</id><name>row</name></Table>";
    return rows + "</NewDataSet>";
}

// A zlib stream of `count` zero bytes, compressed a megabyte at a time: a
// small body that decodes to far more.
std::string DeflatedZeros(std::size_t count) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return "";
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char piece[64 * 1024];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        const std::size_t now = std::min(count, zeros.size());
        count -= now;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            result = deflate(&stream, count == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(piece, sizeof piece - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

ScriptedReply RawReply(std::string bytes, int pieceBytes = 0) {
    ScriptedReply reply;
    reply.raw = std::move(bytes);
    reply.rawPieceBytes = pieceBytes;
    return reply;
}

}  // namespace

TEST_F(WebrelayTest, ADeflatedResultIsWrittenDecodedInEitherFormServersSend) {
    const std::string few = Rows(2);
    const std::string many = Rows(20000);  // decodes to many output pieces
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string rows;
    };
    const std::string coded = "Content-Encoding: deflate\r\n";
    const Case cases[] = {
        {"zlib stream", RawReply(WithLength(coded, Deflate(many, true))), many},
        {"bare deflate data", RawReply(WithLength(coded, Deflate(many, false))), many},
        {"coding in capitals, chunked", RawReply(Chunked("Content-Encoding: DEFLATE\r\n", Deflate(many, true))), many},
        {"zlib stream a byte at a time", RawReply(WithLength(coded, Deflate(few, true)), 1), few},
        {"bare data a byte at a time", RawReply(WithLength(coded, Deflate(few, false)), 1), few},
        {"empty body", RawReply(WithLength(coded, "")), ""},
    };
    LoginWithToken("t");
    const std::string resultFile = TempPath("r.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(resultFile) << "an older result";
        m_server.QueueReply(c.reply);
        Message reply;
        ASSERT_EQ(Database(200, "select 1", resultFile, reply.msg, 1), 0);
        const DbReply fields = ReadDbReply(reply.msg);
        // The rows are plain: the caller reads them as they are.
        EXPECT_EQ(fields.status, "SUCCESS");
        EXPECT_EQ(fields.result, Le32(6));
        EXPECT_EQ(fields.file, "FILE");
        EXPECT_TRUE(ReadFile(resultFile) == c.rows) << ReadFile(resultFile).size() << " bytes";
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WebrelayTest, ADeflatedResultThatCannotBeDecodedIsAFailureAndLeavesNoFile) {
    const std::string zlib = Deflate(Rows(50), true);
    const std::string bare = Deflate(Rows(50), false);
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"zlib stream cut short", zlib.substr(0, zlib.size() / 2)},
        {"zlib stream without its check", zlib.substr(0, zlib.size() - 4)},
        {"bare data cut short", bare.substr(0, bare.size() - 3)},
        {"bytes after the stream", zlib + "<Table/>"},
        {"a damaged stream", zlib.substr(0, 2) + std::string(40, '\xFF')},
        {"plain rows under the coding's name", Rows(3)},
        {"one byte", "x"},
        {"a stream that decodes past the result file cap", DeflatedZeros(CRkHttpCurl::kMaxResultFileBytes + 1)},
    };
    LoginWithToken("t");
    const std::string resultFile = TempPath("r.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(resultFile) << "an older result";
        m_server.QueueReply(RawReply(WithLength("Content-Encoding: deflate\r\n", c.body)));
        Message reply;
        EXPECT_EQ(Database(200, "select 1", resultFile, reply.msg, 1), -1);
        EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
        EXPECT_TRUE(std::filesystem::is_empty(TempPath(""))) << "neither the result nor a part of it is left";
    }
}

TEST_F(WebrelayTest, AReplyWhoseContentLengthIsInvalidIsAFailureAndLeavesNoFile) {
    const std::string body = "0123456789";
    struct Case {
        const char* name;
        std::string lengths;  // the header lines that give the length
        bool sound;
    };
    const Case cases[] = {
        {"two lengths, the shorter first", "Content-Length: 5\r\nContent-Length: 10\r\n", false},
        {"two lengths, the longer first", "Content-Length: 10\r\nContent-Length: 5\r\n", false},
        {"a list of two lengths", "Content-Length: 5, 10\r\n", false},
        {"a length with a letter", "Content-Length: 1x\r\n", false},
        {"a length with a sign", "Content-Length: +10\r\n", false},
        {"an empty length", "Content-Length:\r\nContent-Length: 10\r\n", false},
        {"the same length twice", "Content-Length: 10\r\ncontent-length: 10\r\n", true},
        {"a list of the same length", "Content-Length: 10, 10\r\n", true},
        {"leading zeros", "Content-Length: 010\r\nContent-Length: 10\r\n", true},
    };
    LoginWithToken("t");
    const std::string resultFile = TempPath("r.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(resultFile) << "an older result";
        m_server.QueueReply(RawReply(std::string(kReplyStart) + c.lengths + "\r\n" + body));
        Message reply;
        const int result = Database(200, "select 1", resultFile, reply.msg);
        if (c.sound) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ReadFile(resultFile), body);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(reply.msg.GetFifo().GetWritePosition(), 0u);
            EXPECT_FALSE(std::filesystem::exists(resultFile));
        }
    }
    // A chunked body is framed by its chunks: its Content-Length is not used.
    m_server.QueueReply(RawReply(Chunked("Content-Length: 3\r\nContent-Length: 4\r\n", body)));
    Message reply;
    ASSERT_EQ(Database(200, "select 1", resultFile, reply.msg), 0);
    EXPECT_EQ(ReadFile(resultFile), body);
}

TEST_F(WebrelayTest, ALoginOrUserTypeReplyWithLengthsThatDifferIsAFailure) {
    LoginWithToken("kept");
    // Read by its last length, the reply would give user type 1 instead of 12.
    m_server.QueueReply(RawReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 1\r\n\r\n12"));
    Message typeReply;
    EXPECT_EQ(UserType(typeReply.msg), -2);
    EXPECT_EQ(typeReply.msg.GetFifo().GetWritePosition(), 0u);

    // Read by its last length, the login's JSON would stop before its end.
    const std::string login = "{\"AccessToken\":\"other\",\"UserId\":\"U2\",\"Password\":\"p\"}";
    m_server.QueueReply(RawReply("HTTP/1.1 200 OK\r\nOpStatus: SUCCESS\r\nContent-Length: " +
                            std::to_string(login.size()) + "\r\nContent-Length: 20\r\n\r\n" + login));
    Message loginReply;
    EXPECT_EQ(Login(loginReply.msg), -2);
    EXPECT_EQ(loginReply.msg.GetFifo().GetWritePosition(), 0u);
}

TEST_F(WebrelayTest, RepliesWrittenAsUtf8TextWithAByteOrderMarkAreRead) {
    LoginWithToken("t");
    struct Case {
        const char* name;
        std::string body;
        const char* userType;
    };
    const Case cases[] = {
        {"a plain number", "12", "12"},
        {"a number after the mark", "\xEF\xBB\xBF" "12", "12"},
        {"a mark alone", "\xEF\xBB\xBF", "0"},
        {"a mark in the middle", "1\xEF\xBB\xBF" "2", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.QueueReply({200, "OK", {"Content-Type: text/plain; charset=utf-8"}, c.body});
        Message reply;
        ASSERT_EQ(UserType(reply.msg), 0);
        EXPECT_EQ(reply.msg.ReadString(), c.userType);
    }

    // The login's JSON after the mark gives its token.
    m_server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "Content-Type: application/json; charset=utf-8"},
                         "\xEF\xBB\xBF{\"AccessToken\":\"after-mark\",\"UserId\":\"U1\",\"Password\":\"p\"}"});
    Message loginReply;
    ASSERT_EQ(Login(loginReply.msg), 0);
    EXPECT_EQ(loginReply.msg.ReadString(), "SUCCESS");
    Message next;
    ASSERT_EQ(UserType(next.msg), 0);
    EXPECT_EQ(m_server.Requests().back().Header("Authorization"), "Bearer after-mark");
}
