/*
 * Checks MD5 digests and the MAC address text against known answers. Digest tests pass whole
 * strings to GetMD5String or feed pieces to CMD5::Update, then finish through DigestHex and
 * compare lower-case hex. The adapter tests go through SetNetAdapterLister, whose setting outlasts
 * the call, so a test that installs its own list has to put the system's back.
 */
#include "collab/common/CMD5.h"
#include "collab/common/MacAddressText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Calls Final, so it ends the current message: a second call without an Update in between gives
// the digest of empty input. The %02x keeps leading zeros, so byte 0x0c becomes "0c" and the text
// stays 32 digits long.
std::string DigestHex(CMD5& md5) {
    unsigned char digest[16];
    md5.Final(digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Restores the system's adapter lister when a test ends.
struct AdapterListerGuard {
    // An empty function selects the system's lister. Doing this in a destructor covers every way
    // out of the test body.
    ~AdapterListerGuard() { SetNetAdapterLister({}); }
};

NetAdapterStatus Adapter(const char* name, bool read, std::array<unsigned char, 6> address) {
    NetAdapterStatus adapter;
    adapter.name = name;
    adapter.bStatusRead = read;
    adapter.address = address;
    return adapter;
}

}  // namespace

TEST(Md5, MatchesTheRfc1321TestSuite) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // Padding adds one marker byte and an 8-byte length. With 55 bytes that makes 55 + 1 + 8 = 64,
    // exactly one block; 56 bytes need 65 and spill over; 64 bytes fill a block and leave the
    // padding one of its own.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Final pads that stay in one block or spill into a second one.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {"12345", "827ccb0eea8a706c4c34a16891f84e7b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetMD5String(c.text.c_str()), c.digest);
    }
    // A null pointer counts as empty text, so the digest equals that of "".
    EXPECT_EQ(GetMD5String(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, AnObjectIsReusableAfterFinalAndTakesInputInPieces) {
    CMD5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(DigestHex(md5), "900150983cd24fb0d6963f7d28e17f72");
    const std::string text = "message digest";
    for (char c : text) md5.Update(reinterpret_cast<const unsigned char*>(&c), 1);
    EXPECT_EQ(DigestHex(md5), "f96b697d7cb7938d525a2f31aaf161d0");
    // Nothing was added since the last Final, so the empty digest proves that no earlier state is
    // left over.
    EXPECT_EQ(DigestHex(md5), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, AgreesWithMd5sumOnAFile) {
    // The process id keeps test runs going on at the same time from sharing a file.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("collab-md5-test-" + std::to_string(getpid()) + ".bin");
    std::vector<unsigned char> data(200003);
    // A fixed seed gives the same bytes on every run. The loop takes bits 16 to 23 because the low
    // bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    {
        // The stream lives in its own scope so that it is flushed and closed before md5sum opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    CMD5 md5;
    // Uneven pieces cross the 64-byte blocks in every way.
    std::size_t at = 0, piece = 1;
    // Piece sizes run 1, 4, 13, 40, 121, 364, 93 and so on. The remainder plus one stays within 1
    // to 1000, so each pass makes progress.
    while (at < data.size()) {
        std::size_t n = std::min(piece, data.size() - at);
        md5.Update(data.data() + at, static_cast<uint32_t>(n));
        at += n;
        piece = piece * 3 % 1000 + 1;
    }
    std::string ours = DigestHex(md5);

    std::string command = "md5sum '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    std::filesystem::remove(path);
    // md5sum prints the 32 digits first and the file name after them, so only the start of the
    // line is compared.
    EXPECT_EQ(ours, std::string(line, 32));
}

TEST(MacAddressText, TakesTheLastAdapterWhoseStatusWasRead) {
    AdapterListerGuard guard;
    struct Case {
        const char* what;
        std::optional<std::vector<NetAdapterStatus>> adapters;
        const char* text;
    };
    // The silent wlan0 carries address bytes on purpose: they must be ignored because its status
    // was not read. A failed enumeration (nullopt) and an empty list both give empty text.
    const Case cases[] = {
        {"two answer: the second wins",
         std::vector<NetAdapterStatus>{Adapter("eth0", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
                                       Adapter("eth1", true, {0xF0, 0xDE, 0xF1, 0x00, 0x00, 0x01})},
         "f0def1000001"},
        {"a silent last adapter keeps the earlier text",
         std::vector<NetAdapterStatus>{Adapter("eth0", true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}),
                                       Adapter("wlan0", false, {1, 2, 3, 4, 5, 6})},
         "aabbccddeeff"},
        {"none answers", std::vector<NetAdapterStatus>{Adapter("eth0", false, {})}, ""},
        {"no adapters", std::vector<NetAdapterStatus>{}, ""},
        {"enumeration fails", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda captures a copy, so the lister owns its data and does not depend on the
        // table.
        auto adapters = c.adapters;
        SetNetAdapterLister([adapters] { return adapters; });
        EXPECT_EQ(GetMacAddressText(), c.text);
    }
}

TEST(MacAddressText, SystemListGivesTwelveHexDigitsOrNothing) {
    SetNetAdapterLister({});
    std::string text = GetMacAddressText();
    // The result depends on the machine, so empty text is accepted and only the form is checked.
    if (!text.empty()) {
        ASSERT_EQ(text.size(), 12u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(Md5, OnlyThirtyTwoLowerCaseHexDigitsPassAsADigest) {
    EXPECT_TRUE(IsMd5HexDigest("900150983cd24fb0d6963f7d28e17f72"));
    // In order: upper case, 31 digits, 33 digits, a "g", 32 characters that are not hex, and
    // nothing.
    for (const char* text : {"900150983CD24FB0D6963F7D28E17F72", "900150983cd24fb0d6963f7d28e17f7", "900150983cd24fb0d6963f7d28e17f72a",
                             "902697354mk08on4i5498v8c13x41s87", "a long typed password of 32 chs!", ""}) {
        EXPECT_FALSE(IsMd5HexDigest(text)) << text;
    }
}
