/*
 * Checks a message that is built in, and read back from, one memory block by comparing bytes at
 * fixed offsets and the read and write positions. The block starts with a 269-byte header; behind
 * it lies a queue of fields, each a 4-byte little-endian length, the data and a zero byte. Writes
 * append to the queue and reads take from its front. A field that does not fit moves the unread
 * part of the body into an overflow file, which then supplies the image to send. Lengths enter the
 * header only when PrepareForSend or the length setters run, so fields must be written first.
 */
#include "collab/common/CMsgContent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const unsigned char* data, std::size_t size) {
    return std::vector<unsigned char>(data, data + size);
}

// Spells out a stored length low byte first, independent of the machine's byte order: 750 is 0x2EE
// and gives EE 02 00 00.
std::vector<unsigned char> Le32(uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

bool AllZero(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) return false;
    }
    return true;
}

}  // namespace

// The text takes 4 + 3 + 1 = 8 bytes and the number 4 + 4 + 1 = 9, so the body is 17 bytes long
// and ends at 269 + 17 = 286.
TEST(MsgContent, WorkedRequestIsByteExact) {
    CAutoBuf block(1024);
    std::memset(block.GetBuffer(), 0xCC, 1024);  // attaching must clear the block
    CMsgContent msg(block);
    int err = 0;
    ASSERT_EQ(msg.SetMsgId(1025), 0);
    ASSERT_EQ(msg.WriteString("abc", &err), 0);
    uint32_t seven = 7;
    ASSERT_EQ(msg.WriteBytes(&seven, 4, &err), 0);
    EXPECT_EQ(err, 0);

    const unsigned char* image = block.GetBuffer();
    // 1025 is 0x0401, stored low byte first.
    EXPECT_EQ(Bytes(image, 4), (std::vector<unsigned char>{0x01, 0x04, 0x00, 0x00}));
    EXPECT_TRUE(AllZero(image + 4, 265)) << "lengths, flag and name stay zero until sent";
    // The number is copied from memory as it stands, so its expected bytes 07 00 00 00 hold on a
    // little-endian machine.
    const std::vector<unsigned char> body = {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00,
                                             0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(image + 269, body.size()), body);
    EXPECT_TRUE(AllZero(image + 286, 1024 - 286));
    EXPECT_EQ(msg.GetFifo().GetWritePosition(), 17u);

    // The transport fills the lengths at send time: 256 + body.
    ASSERT_EQ(msg.SetMsgLength(256 + 17), 0);
    ASSERT_EQ(msg.SetTotalLength(256 + 17), 0);
    // 273 is 0x111. Both lengths count only 256 of the 269 header bytes, so the wire size is 273 +
    // 13 = 286.
    EXPECT_EQ(Bytes(image + 4, 8), (std::vector<unsigned char>{0x11, 0x01, 0x00, 0x00, 0x11, 0x01, 0x00, 0x00}));
    EXPECT_EQ(msg.GetWireSize(), 286u);
    EXPECT_EQ(msg.GetMsgId(), 1025);
}

// The text field lies at 269 to 276, the number's length at 277 and its data at 281. Taking a text
// wipes its length too, while taking a byte field wipes only the data.
TEST(MsgContent, FieldsReadBackInOrderAndAreWipedWhenTaken) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    uint32_t seven = 7;
    msg.WriteString("abc");
    msg.WriteBytes(&seven, 4);
    msg.WriteString("\xD6\xD0\xCE\xC4");  // GBK text passes as bytes

    int err = 0;
    EXPECT_EQ(msg.ReadString(&err), "abc");
    EXPECT_TRUE(AllZero(block.GetBuffer() + 269, 7)) << "length and text of a taken text are wiped";
    EXPECT_EQ(block.GetBuffer()[269 + 7], 0);
    uint32_t value = 0;
    EXPECT_EQ(msg.ReadBytes(&value, 4, &err), 0);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Bytes(block.GetBuffer() + 277, 4), Le32(4)) << "a byte field keeps its length";
    EXPECT_TRUE(AllZero(block.GetBuffer() + 281, 4)) << "a byte field's data is wiped";
    std::string text;
    EXPECT_EQ(msg.ReadStringTo(text, &err), 0);
    EXPECT_EQ(text, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(err, 0);

    // Nothing left to read.
    EXPECT_EQ(msg.ReadBytes(&value, 4, &err), -1);
    EXPECT_EQ(err, -1);
    // A fresh variable is needed: err already holds -1 and would stop the call before it looked at
    // the body.
    int err2 = 0;
    EXPECT_EQ(msg.ReadString(&err2), "");
    EXPECT_EQ(err2, -1);
}

TEST(MsgContent, BlocksTooSmallForAHeaderLeaveAMessageThatRefusesEverything) {
    // 269 bytes would hold the header but leave no room for a body, so a message built over such a
    // block is refused as well.
    for (uint32_t size : {0u, 100u, 269u}) {
        SCOPED_TRACE(size);
        CAutoBuf block(size);
        CMsgContent msg(block);
        EXPECT_EQ(msg.GetHeader(), nullptr);
        EXPECT_EQ(msg.SetMsgId(5), -1);
        EXPECT_EQ(msg.GetMsgId(), -1);
        EXPECT_EQ(msg.GetWireSize(), 0u);
        int err = 0;
        EXPECT_EQ(msg.WriteString("a", &err), -1);
        EXPECT_EQ(err, -1);
        uint32_t v = 1;
        int err2 = 0;
        EXPECT_EQ(msg.WriteBytes(&v, 4, &err2), -1);
        EXPECT_EQ(err2, -1);
        EXPECT_EQ(msg.ReadBytes(&v, 4), -1);
        // A failed read must leave the caller's text as it was, which a non-empty start value
        // makes visible.
        std::string s = "keep";
        EXPECT_EQ(msg.ReadStringTo(s), -1);
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(msg.GetOverflowFile().GetLength(), 0u);
    }
}

TEST(MsgContent, RefusesEmptyAndMissingFields) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    uint32_t v = 0;
    // Each call gets its own variable, because an error left by one call would make the next fail
    // for that reason alone.
    int errEmpty = 0, errNull = 0, errZero = 0, errNeg = 0, errNullBytes = 0;
    EXPECT_EQ(msg.WriteString("", &errEmpty), -1);
    EXPECT_EQ(msg.WriteString(nullptr, &errNull), -1);
    EXPECT_EQ(msg.WriteBytes(&v, 0, &errZero), -1);
    // 0x80000000 is negative as a signed 32-bit number. The source holds just 4 bytes, so the size
    // has to be refused before anything is copied.
    EXPECT_EQ(msg.WriteBytes(&v, 0x80000000u, &errNeg), -1);
    EXPECT_EQ(msg.WriteBytes(nullptr, 4, &errNullBytes), -1);
    for (int e : {errEmpty, errNull, errZero, errNeg, errNullBytes}) EXPECT_EQ(e, -1);
    EXPECT_EQ(msg.GetFifo().GetWritePosition(), 0u);
    EXPECT_EQ(msg.ReadBytes(nullptr, 4), -1);
    EXPECT_EQ(msg.ReadBytes(&v, 0), -1);
}

TEST(MsgContent, A1024ByteBlockHolds754BodyBytes) {
    {
        CAutoBuf block(1024);
        CMsgContent msg(block);
        EXPECT_EQ(msg.GetBodyCapacity(), 755u);
        // The field takes 4 + 749 + 1 = 754 bytes, the most a body capacity of 755 accepts.
        std::string text(749, 'x');
        EXPECT_EQ(msg.WriteString(text.c_str()), 0);
        EXPECT_EQ(msg.GetFifo().GetWritePosition(), 754u);
        EXPECT_FALSE(msg.IsOverflowed());
        EXPECT_EQ(block.GetBuffer()[1023], 0) << "the last byte of the block is never filled";
    }
    {
        CAutoBuf block(1024);
        CMsgContent msg(block);
        // One character more needs 755 bytes. That equals the capacity, yet it overflows because
        // the last byte stays free. The write still succeeds, as the field goes to the overflow
        // file.
        std::string text(750, 'y');
        int err = 0;
        EXPECT_EQ(msg.WriteString(text.c_str(), &err), 0);
        EXPECT_EQ(err, 0);
        ASSERT_TRUE(msg.IsOverflowed());
        const CRkMemFile& file = msg.GetOverflowFile();
        // 279 is a 10-byte packet header plus the 269-byte header copy; the field follows with its
        // 755 bytes.
        ASSERT_EQ(file.GetLength(), 279u + 755u);
        const unsigned char* image = file.GetBufferData();
        EXPECT_TRUE(AllZero(image, 279)) << "packet header and header copy are reserved";
        EXPECT_EQ(Bytes(image + 279, 4), Le32(750));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 283), 750), text);
        EXPECT_EQ(image[283 + 750], 0);
        EXPECT_TRUE(msg.GetFifo().IsDetached());

        // The message takes no field after the one that overflowed.
        EXPECT_EQ(msg.WriteString("more", &err), -1);
        EXPECT_EQ(err, -1);
        EXPECT_EQ(file.GetLength(), 279u + 755u);
        uint32_t v = 0;
        EXPECT_EQ(msg.ReadBytes(&v, 4), -1) << "an overflowed body is not read from the block";
    }
}

// "read" and "unread" fill 20 of the 30 usable bytes, so the 45-byte field overflows. The field
// already read is dropped: "unread" starts at 279 and the new field at 279 + 11 = 290, with its
// data at 294 and its closing zero at 334.
TEST(MsgContent, OverflowMovesOnlyTheUnreadFieldsBeforeTheNewOne) {
    CAutoBuf block(300);  // 31 body bytes
    CMsgContent msg(block);
    ASSERT_EQ(msg.WriteString("read"), 0);     // 9 bytes
    ASSERT_EQ(msg.WriteString("unread"), 0);   // 11 bytes
    EXPECT_EQ(msg.ReadString(), "read");
    std::vector<unsigned char> big(40, 0xAB);
    ASSERT_EQ(msg.WriteBytes(big.data(), 40), 0);

    const CRkMemFile& file = msg.GetOverflowFile();
    ASSERT_EQ(file.GetLength(), 279u + 11u + 45u);
    const unsigned char* image = file.GetBufferData();
    EXPECT_EQ(Bytes(image + 279, 4), Le32(6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 283), 6), "unread");
    EXPECT_EQ(Bytes(image + 290, 4), Le32(40));
    EXPECT_EQ(Bytes(image + 294, 40), big);
    EXPECT_EQ(image[334], 0);
}

// A read must match the stored length and kind of the field. A refusal leaves the output and the
// read position alone, so the caller can try again with the right size.
TEST(MsgContent, AFailedReadMovesNothing) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    const unsigned char three[3] = {1, 2, 0};  // holds a zero byte
    msg.WriteBytes(three, 3);

    uint32_t four = 0xFFFFFFFF;
    int err = 0;
    EXPECT_EQ(msg.ReadBytes(&four, 4, &err), -1);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(four, 0xFFFFFFFFu);
    std::string text = "unchanged";
    EXPECT_EQ(msg.ReadStringTo(text), -1) << "a byte field with a zero byte is no text";
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(msg.GetFifo().GetReadPosition(), 0u);

    // The same field is still there after two refused reads and comes out whole when 3 bytes are
    // asked for.
    unsigned char got[3] = {};
    EXPECT_EQ(msg.ReadBytes(got, 3), 0);
    EXPECT_EQ(Bytes(got, 3), Bytes(three, 3));
}

// A non-zero error variable turns a call into a no-op. Callers can therefore chain reads and
// writes and look at the variable once at the end.
TEST(MsgContent, APendingErrorStopsEveryOperation) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    msg.WriteString("abc");

    int err = -1;
    EXPECT_EQ(msg.WriteString("x", &err), -1);
    EXPECT_EQ(msg.GetFifo().GetWritePosition(), 8u) << "nothing appended";
    EXPECT_EQ(msg.ReadString(&err), "");
    EXPECT_EQ(msg.GetFifo().GetReadPosition(), 0u) << "nothing consumed";

    // The value 7 shows that the caller's own error code is handed back, not replaced by -1.
    int other = 7;
    uint32_t v = 0;
    EXPECT_EQ(msg.WriteBytes(&v, 4, &other), 7);
    EXPECT_EQ(msg.ReadBytes(&v, 4, &other), 7);
    std::string s;
    EXPECT_EQ(msg.ReadStringTo(s, &other), 7);
    EXPECT_EQ(other, 7);

    // A series keeps its first failure.
    int series = 0;
    // The empty text sets series to -1, so the valid write after it is skipped and the position
    // stays at the 8 bytes of "abc".
    msg.WriteString("", &series);
    msg.WriteString("fine", &series);
    EXPECT_EQ(series, -1);
    EXPECT_EQ(msg.GetFifo().GetWritePosition(), 8u);
}

TEST(MsgContent, DamagedFieldLengthsAreRefusedWithoutReadingPastTheBody) {
    CAutoBuf block(400);
    CMsgContent msg(block);
    msg.WriteString("abcdef");
    unsigned char* length = block.GetBuffer() + 269;
    // The real length is 6 and the body holds 11 bytes. A length of 7 needs 12 bytes, 200 reaches
    // far past the body, 0xFFFFFFF0 would wrap around in 32 bits once a large enough offset is
    // added, and 0 stands for an empty field, which is refused.
    for (uint32_t bad : {7u, 200u, 0xFFFFFFF0u, 0u}) {
        SCOPED_TRACE(bad);
        length[0] = static_cast<unsigned char>(bad);
        length[1] = static_cast<unsigned char>(bad >> 8);
        length[2] = static_cast<unsigned char>(bad >> 16);
        length[3] = static_cast<unsigned char>(bad >> 24);
        std::string text;
        EXPECT_EQ(msg.ReadStringTo(text), -1);
        std::vector<unsigned char> dest(8);
        // Asks for the damaged length itself where dest can hold it, and for at most 8 bytes
        // otherwise. 0 becomes 1 because a request for no bytes is refused for its own reason.
        EXPECT_EQ(msg.ReadBytes(dest.data(), bad == 0 ? 1 : (bad > 8 ? 8 : bad)), -1);
        EXPECT_EQ(msg.GetFifo().GetReadPosition(), 0u);
    }
    // A shorter stored length than the text is no text either.
    length[0] = 3;
    // With length 3 the byte behind "abc" is 'd', not the zero that has to close a field.
    length[1] = length[2] = length[3] = 0;
    std::string text;
    EXPECT_EQ(msg.ReadStringTo(text), -1);
}

TEST(MsgContent, FileAttributesStartSetAndAreStored) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    EXPECT_EQ(msg.GetFirstFileFlag(), 1);
    EXPECT_EQ(msg.GetSecondFileFlag(), 1);
    EXPECT_STREQ(msg.GetLocalFile(), "");
    EXPECT_EQ(msg.SetLocalFile(nullptr, 0), -1);
    // The stored path is cut at 1024 characters without an error, so a caller cannot tell from the
    // return value that it was shortened.
    std::string longName(2000, 'p');
    EXPECT_EQ(msg.SetLocalFile(longName.c_str(), 0), 0);
    EXPECT_EQ(std::strlen(msg.GetLocalFile()), 1024u);
    EXPECT_EQ(msg.GetSecondFileFlag(), 0);
    EXPECT_EQ(msg.SetLocalFile("/tmp/a.dat", 1), 0);
    EXPECT_STREQ(msg.GetLocalFile(), "/tmp/a.dat");
    msg.SetFirstFileFlag(0);
    EXPECT_EQ(msg.GetFirstFileFlag(), 0);
}

TEST(MsgContentTransport, PrepareForSendFillsTheLengths) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    msg.SetMsgId(1025);
    msg.WriteString("abc");
    uint32_t seven = 7;
    msg.WriteBytes(&seven, 4);
    ASSERT_EQ(msg.PrepareForSend(0), 0);
    EXPECT_EQ(Bytes(block.GetBuffer() + 4, 8), (std::vector<unsigned char>{0x11, 0x01, 0x00, 0x00, 0x11, 0x01, 0x00, 0x00}));
    EXPECT_EQ(msg.GetWireSize(), 286u);
    EXPECT_EQ(msg.GetInBufferSize(), 286u);
    // Preparing again works the lengths out afresh from the 17-byte body: 256 + 17 = 273, plus
    // 1000 for the file gives 1273. The message length leaves the file out.
    ASSERT_EQ(msg.PrepareForSend(1000), 0);
    EXPECT_EQ(msg.GetTotalLength(), 1273u) << "a file sent after the body counts in the total";
    EXPECT_EQ(msg.GetMsgLength(), 273u);
    // 0xFFFFFFF0 + 273 does not fit in 32 bits.
    EXPECT_EQ(msg.PrepareForSend(0xFFFFFFF0u), -1) << "a total past 4 GiB is refused";

    CAutoBuf small(100);
    CMsgContent none(small);
    EXPECT_EQ(none.PrepareForSend(0), -1);
}

TEST(MsgContentTransport, OverflowedMessageIsLaidOutInItsOverflowFile) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    msg.SetMsgId(9);
    msg.WriteString("first");
    const std::string big(800, 'q');
    ASSERT_EQ(msg.WriteString(big.c_str()), 0);
    ASSERT_TRUE(msg.IsOverflowed());
    ASSERT_EQ(msg.PrepareForSend(0), 0);
    const CRkMemFile& file = msg.GetOverflowFile();
    // 23 is the 10-byte packet header plus the 13 header bytes that the message length does not
    // count.
    const uint32_t msgLength = file.GetLength() - 23;
    EXPECT_EQ(msg.GetMsgLength(), msgLength);
    // "first" takes 4 + 5 + 1 = 10 bytes and the long text 4 + 800 + 1 = 805.
    EXPECT_EQ(msgLength, 256u + 10 + 805);
    EXPECT_TRUE(AllZero(file.GetBufferData(), 10));
    EXPECT_EQ(std::memcmp(file.GetBufferData() + 10, block.GetBuffer(), 269), 0) << "the header is copied after 10 bytes";
    EXPECT_EQ(file.GetPosition(), file.GetLength());

    // The image reads from the overflow file, never past what it holds.
    std::vector<unsigned char> image(2000);
    uint32_t copied = 0;
    ASSERT_EQ(msg.ReadImage(0, image.data(), 2000, &copied), 0);
    EXPECT_EQ(copied, msg.GetWireSize());
    // The long text's data starts behind the header, the 10 bytes of "first" and its own 4-byte
    // length.
    EXPECT_EQ(std::memcmp(image.data() + 269 + 14, big.data(), 800), 0);
    EXPECT_EQ(msg.ReadImage(msg.GetWireSize() + 1, image.data(), 10, &copied), -1);
}

TEST(MsgContentTransport, ReadImageCopiesFromAnOffset) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    msg.SetMsgId(3);
    msg.WriteString("abcdef");
    msg.PrepareForSend(0);
    unsigned char out[16] = {};
    uint32_t copied = 0;
    // Offset 273 skips the header and the length. The wire size is 269 + 11 = 280, so 7 bytes
    // remain: the text and its closing zero.
    ASSERT_EQ(msg.ReadImage(273, out, 16, &copied), 0);
    EXPECT_EQ(copied, 7u) << "up to the wire size";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "abcdef");
    // An offset equal to the wire size is valid and copies nothing, so a sender can loop until
    // copied is 0; an offset beyond it is an error.
    ASSERT_EQ(msg.ReadImage(msg.GetWireSize(), out, 16, &copied), 0);
    EXPECT_EQ(copied, 0u);
    EXPECT_EQ(msg.ReadImage(0, nullptr, 16, &copied), -1);
}

TEST(MsgContentTransport, MessageOverAReceivedImageReadsItsFields) {
    CAutoBuf source(1024);
    CMsgContent built(source);
    built.SetMsgId(77);
    built.WriteString("SUCCESS");
    uint32_t id = 5;
    built.WriteBytes(&id, 4);
    built.PrepareForSend(0);
    std::vector<unsigned char> copy(source.GetBuffer(), source.GetBuffer() + built.GetWireSize());

    // This constructor takes the block as already filled: it keeps the contents and sets the write
    // position from the lengths in the header, where the one over a CAutoBuf clears the block.
    CMsgContent image(copy.data(), static_cast<uint32_t>(copy.size()));
    EXPECT_EQ(image.GetMsgId(), 77);
    EXPECT_EQ(image.ReadString(), "SUCCESS");
    uint32_t read = 0;
    EXPECT_EQ(image.ReadBytes(&read, 4), 0);
    EXPECT_EQ(read, 5u);

    // Message length exactly 256: the total length gives the body.
    std::vector<unsigned char> odd(copy);
    // Bytes 8 and 9 are the low half of the message length, here 0x0100 = 256. The total length is
    // 256 + 12 + 9 = 277, which leaves a body of 21 bytes.
    odd[8] = 0x00;
    odd[9] = 0x01;
    CMsgContent byTotal(odd.data(), static_cast<uint32_t>(odd.size()));
    EXPECT_EQ(byTotal.GetFifo().GetWritePosition(), built.GetTotalLength() - 256);

    // Lengths that do not fit the block leave the body empty.
    std::vector<unsigned char> lying(copy);
    // 0xFFFF announces 65535 bytes in a block of 290.
    lying[8] = 0xFF;
    lying[9] = 0xFF;
    CMsgContent bad(lying.data(), static_cast<uint32_t>(lying.size()));
    EXPECT_EQ(bad.ReadString(), "");

    unsigned char tiny[268] = {};
    CMsgContent refused(tiny, sizeof tiny);
    EXPECT_EQ(refused.GetMsgId(), -1);
    // A received image of exactly 269 bytes is a valid message without a body, although a message
    // built over a CAutoBuf of that size is refused.
    unsigned char exact[269] = {};
    CMsgContent headerOnly(exact, sizeof exact);
    EXPECT_EQ(headerOnly.GetMsgId(), 0);
}

TEST(MsgContentTransport, SetBodyAndClearBuffer) {
    // 300 - 269 gives a body capacity of 31, so 30 bytes is the longest body accepted and 31 is
    // one too many.
    CAutoBuf block(300);
    CMsgContent msg(block);
    const unsigned char body[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(msg.SetBody(body, 5), 0);
    // SetBody stores the bare body length as the total length, without the 256 that PrepareForSend
    // adds.
    EXPECT_EQ(msg.GetTotalLength(), 5u);
    EXPECT_EQ(Bytes(block.GetBuffer() + 269, 5), Bytes(body, 5));
    EXPECT_EQ(msg.SetBody(body, 0), -1);
    EXPECT_EQ(msg.SetBody(nullptr, 5), -1);
    std::vector<unsigned char> tooBig(31, 9);
    EXPECT_EQ(msg.SetBody(tooBig.data(), 31), -1) << "the length must stay below the body capacity";
    EXPECT_EQ(msg.SetBody(tooBig.data(), 30), 0);
    EXPECT_EQ(msg.ClearBuffer(), 0);
    EXPECT_TRUE(AllZero(block.GetBuffer(), 300));

    CAutoBuf none(10);
    CMsgContent detached(none);
    EXPECT_EQ(detached.ClearBuffer(), -1);
}

TEST(MsgContentTransport, ResetForReplyRemovesAPreviousTemporaryFile) {
    // The process id keeps test runs at the same time from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("reply_" + std::to_string(::getpid()) + ".tmp");
    std::ofstream(path) << "old";
    CAutoBuf block(1024);
    CMsgContent reply(block);
    reply.WriteString("stale");
    // The second argument decides what ResetForReply does with the file on disk: 1 keeps it, 0
    // deletes it. The path is forgotten either way.
    reply.SetLocalFile(path.c_str(), 1);
    ASSERT_EQ(reply.ResetForReply(), 0);
    EXPECT_TRUE(std::filesystem::exists(path)) << "a kept file stays";
    EXPECT_STREQ(reply.GetLocalFile(), "");
    EXPECT_EQ(reply.GetSecondFileFlag(), 1);
    EXPECT_EQ(reply.GetFifo().GetWritePosition(), 0u);
    EXPECT_EQ(reply.GetFifo().GetCapacity(), 1024u - 269 - 1);

    reply.SetLocalFile(path.c_str(), 0);
    ASSERT_EQ(reply.ResetForReply(), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a temporary file goes";
    EXPECT_EQ(reply.ResetForReply(), 0) << "a missing file is no error";
}

// The name field has 256 bytes, so 255 characters and a zero fit. A longer name is cut and still
// reported as stored.
TEST(MsgContentNetCall, SetNameCutsAt255BytesAndZeroFills) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    ASSERT_EQ(msg.SetName(std::string(300, 'n').c_str()), 0);
    const unsigned char* name = block.GetBuffer() + CMsgContentBase::kNameOffset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name)), std::string(255, 'n'));
    EXPECT_EQ(name[255], 0);
    ASSERT_EQ(msg.SetName("a.txt"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name)), "a.txt");
    EXPECT_TRUE(AllZero(name + 5, 251)) << "the longer name before is wiped";
    EXPECT_EQ(msg.SetName(nullptr), -1);

    CMsgContent detached(nullptr, 0);
    EXPECT_EQ(detached.SetName("x"), -1);
    EXPECT_EQ(detached.SetIdName("x", 1), -1);
}

TEST(MsgContentNetCall, SetIdNameStoresNameAndLittleEndianId) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    // The same 256 bytes are shared here: 251 characters, a zero at 251 and the id in the last
    // four.
    ASSERT_EQ(msg.SetIdName(std::string(260, 's').c_str(), 0x01020304), 0);
    const unsigned char* name = block.GetBuffer() + CMsgContentBase::kNameOffset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name)), std::string(251, 's'));
    EXPECT_EQ(name[251], 0);
    EXPECT_EQ(Bytes(name + 252, 4), Le32(0x01020304));
    // The call still returns 0 for a negative id, and the name is not stored either.
    ASSERT_EQ(msg.SetIdName("store", -5), 0);
    EXPECT_TRUE(AllZero(name, 256)) << "a negative id leaves the name field zero";
}

TEST(MsgContentNetCall, TransferFlagIsTheFirstFileFlag) {
    CAutoBuf block(1024);
    CMsgContent msg(block);
    EXPECT_EQ(msg.GetFirstFileFlag(), 1);
    EXPECT_EQ(msg.SetTransferFlag(0), 0);
    EXPECT_EQ(msg.GetFirstFileFlag(), 0);
}

TEST(MsgContentNetCall, ReadFieldToFileWritesTheNextFieldAndAdvances) {
    CAutoBuf block(4096);
    CMsgContent msg(block);
    // The explicit size keeps the zero byte inside the data; without it the string would end after
    // "x".
    const std::string data("x\0y<z>", 6);
    ASSERT_EQ(msg.WriteBytes(data.data(), static_cast<uint32_t>(data.size())), 0);
    ASSERT_EQ(msg.WriteString("after"), 0);

    const std::string path = std::filesystem::temp_directory_path() / ("fieldfile_" + std::to_string(getpid()));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(msg.ReadFieldToFile(file), 0);
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, data);
    std::filesystem::remove(path);

    EXPECT_EQ(msg.ReadString(), "after") << "the read moved past the written field";
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(msg.ReadFieldToFile(sink), -1) << "no field left";
    // Position 0 shows that a refused read writes nothing to the file.
    EXPECT_EQ(std::ftell(sink), 0);
    std::fclose(sink);
    EXPECT_EQ(msg.ReadFieldToFile(nullptr), -1);
}
