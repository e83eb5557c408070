// Damaged replies on the wire: a sound reply (packet headers, the message
// image, a file the server names, the END packet) with bits flipped, packet
// IDs, packet lengths and message lengths changed, bytes put in or taken out
// and the bytes cut off. Each exchange is answered whole, with the fields its
// reply holds, or fails with its slot closed and no file of the reply left
// in the download folder; the next request is answered. The damage is
// seeded, so a failure repeats. Sound replies delivered in pieces down to a
// byte at a time, packet headers split anywhere, are taken whole.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/TransferFiles.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

using collabtest::PeerReply;
using collabtest::ReplyImage;

namespace {

// A sound reply as it goes on the wire, and where its numbers are.
struct Wire {
    std::string bytes;
    std::vector<size_t> ids;      // the 16-bit packet IDs
    std::vector<size_t> lengths;  // the 32-bit packet and message lengths

    void packet(uint16_t id, std::string_view info) {
        const size_t at = bytes.size();
        bytes.append(10, '\0');
        putLe(bytes, at, 0x30000, 4);
        putLe(bytes, at + 4, id, 2);
        putLe(bytes, at + 6, static_cast<uint32_t>(info.size()), 4);
        ids.push_back(at + 4);
        lengths.push_back(at + 6);
        bytes.append(info);
    }
};

// The reply in packets from `firstId`: the message image cut in `imageParts`
// packets, then the file in packets of 700 bytes, then END.
Wire soundWire(uint16_t firstId, const std::string& image, const std::string& file, int imageParts) {
    Wire wire;
    uint16_t id = firstId;
    const size_t part = image.size() / static_cast<size_t>(imageParts) + 1;
    for (size_t at = 0; at < image.size(); at += part) {
        const size_t start = wire.bytes.size() + 10;
        if (at == 0) {
            // The image's total and message lengths.
            wire.lengths.push_back(start + 4);
            wire.lengths.push_back(start + 8);
        }
        wire.packet(id++, std::string_view(image).substr(at, part));
    }
    for (size_t at = 0; at < file.size(); at += 700) wire.packet(id++, std::string_view(file).substr(at, 700));
    wire.packet(id, std::string_view("END_end_END", 11));
    return wire;
}

uint32_t edge(std::mt19937& random, uint32_t near) {
    const uint32_t values[] = {0, 1, 11, 12, 13, 255, 256, 257, 269, 1098294, 1098295, 0x7FFFFFFF, 0xFFFFFFFF,
                               near + 1, near - 1, near * 2};
    return values[random() % std::size(values)];
}

std::string damaged(Wire wire, std::mt19937& random) {
    std::string& bytes = wire.bytes;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random() % 7) {
        case 0: {
            const size_t at = wire.ids[random() % wire.ids.size()];
            if (at + 2 <= bytes.size()) putLe(bytes, at, edge(random, readLe(bytes, at, 2)), 2);
            break;
        }
        case 1: {
            const size_t at = wire.lengths[random() % wire.lengths.size()];
            if (at + 4 <= bytes.size()) putLe(bytes, at, edge(random, readLe(bytes, at, 4)), 4);
            break;
        }
        case 2: bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8)); break;
        case 3: bytes[random() % bytes.size()] = static_cast<char>(random()); break;
        case 4: bytes.insert(random() % (bytes.size() + 1), std::string(1 + random() % 8, static_cast<char>(random()))); break;
        case 5: {
            const size_t at = random() % bytes.size();
            bytes.erase(at, 1 + random() % 8);
            break;
        }
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

bool anySlotConnected() {
    for (int slot = 0; slot < CClientThread::kSlotCount; ++slot)
        if (IsSlotConnected(slot)) return true;
    return false;
}

// The names in the download folder that begin with `stem`.
std::vector<std::string> downloadsNamed(const std::string& stem) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sockrelay::PathOfText(sockrelay::DownloadFolder()), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(stem)) names.push_back(name);
    }
    return names;
}

class ReplyWireFuzz : public SockrelayTest {};

TEST_F(ReplyWireFuzz, DamagedRepliesAreTakenWholeOrFailWithTheSlotClosed) {
    // A name of this process alone in the shared download folder; the damage
    // is the same whatever its digits.
    const std::string stem = UniqueName("wirefuzz");
    const std::string named = stem + ".dat";
    std::string file(1500, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    const std::string inMemory = ReplyImage(21).Text("alpha").Int(42).Text(std::string(900, 'b')).Image();
    const std::string withFile = ReplyImage(21).Name(named).Text("meta").Image(static_cast<uint32_t>(file.size()));

    // Thousands of exchanges: the peer keeps none of their bytes.
    m_peer.SetRecording(false);
    std::mt19937 random(fuzzSeed(20261223u));
    int whole = 0, failed = 0;
    const int rounds = fuzzRounds(300);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ResetTransport();
        // A stalled exchange shows within seconds instead of the half minute.
        sockrelay::Options().timeoutSec = 3;
        const bool toFile = round % 2 == 1;
        const int imageParts = 1 + round % 3;
        const uint32_t damageSeed = random();
        m_peer.SetHandler([&](const collabtest::PeerRequest&) {
            PeerReply reply;
            reply.wire = [&, damageSeed](uint16_t firstId) {
                std::mt19937 damage(damageSeed);
                return damaged(soundWire(firstId, toFile ? withFile : inMemory, toFile ? file : std::string(), imageParts),
                               damage);
            };
            return reply;
        });
        CAutoBuf requestBlock(1024), replyBlock(4096);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(21);
        const int result = Send(request, reply);
        ASSERT_TRUE(result == 0 || result == -1) << result;
        if (result == 0) {
            ++whole;
            EXPECT_LE(TextFields(reply).size(), 4u);
            if (reply.GetLocalFile() && *reply.GetLocalFile()) {
                // The reply names its file in the GBK text of the transport.
                const std::filesystem::path local = sockrelay::PathOfText(reply.GetLocalFile());
                EXPECT_EQ(local.parent_path(), sockrelay::PathOfText(sockrelay::DownloadFolder()));
                std::error_code ignored;
                std::filesystem::remove(local, ignored);
            }
        } else {
            ++failed;
            EXPECT_FALSE(anySlotConnected());
        }
        EXPECT_TRUE(downloadsNamed(stem).empty()) << "no file of a failed reply is left";


        // The transport answers the next request.
        ResetTransport();
        m_peer.SetHandler([](const collabtest::PeerRequest&) { return collabtest::MakeReply(ReplyImage(22).Image()); });
        CMsgContent next(requestBlock);
        next.SetMsgId(22);
        ASSERT_EQ(Send(next, reply), 0);
        EXPECT_EQ(reply.GetMsgId(), 22);
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(failed, rounds / 2);
}

TEST_F(ReplyWireFuzz, SoundRepliesDeliveredInPiecesDownToAByteAreTakenWhole) {
    const std::string stem = UniqueName("wirepieces");
    const std::string named = stem + ".dat";
    std::string file(150, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 37 + 3) & 0xFF);
    const std::string inMemory = ReplyImage(21).Text("alpha").Text("beta").Image();
    const std::string withFile = ReplyImage(21).Name(named).Text("meta").Image(static_cast<uint32_t>(file.size()));
    struct Case {
        const char* name;
        bool toFile;
        int imageParts;
        uint32_t pieceBytes;
    };
    const Case cases[] = {
        {"one packet a byte at a time", false, 1, 1},
        {"three packets a byte at a time", false, 3, 1},
        // A reply with a file has its image in the first packet alone.
        {"a reply with its file, a byte at a time", true, 1, 1},
        {"a reply with its file, in pieces of seven bytes", true, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTransport();
        m_peer.SetHandler([&](const collabtest::PeerRequest&) {
            PeerReply reply;
            reply.wire = [&](uint16_t firstId) {
                return soundWire(firstId, c.toFile ? withFile : inMemory, c.toFile ? file : std::string(), c.imageParts)
                    .bytes;
            };
            reply.wirePieceBytes = c.pieceBytes;
            return reply;
        });
        CAutoBuf requestBlock(1024), replyBlock(4096);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(21);
        ASSERT_EQ(Send(request, reply), 0);
        EXPECT_EQ(reply.GetMsgId(), 21);
        if (!c.toFile) {
            EXPECT_EQ(TextFields(reply), (std::vector<std::string>{"alpha", "beta"}));
            continue;
        }
        EXPECT_EQ(TextFields(reply), std::vector<std::string>{"meta"});
        ASSERT_TRUE(reply.GetLocalFile() && *reply.GetLocalFile());
        const std::filesystem::path local = sockrelay::PathOfText(reply.GetLocalFile());
        std::ifstream in(local, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
        in.close();
        std::error_code ignored;
        std::filesystem::remove(local, ignored);
    }
    EXPECT_TRUE(downloadsNamed(stem).empty());
}

}  // namespace
