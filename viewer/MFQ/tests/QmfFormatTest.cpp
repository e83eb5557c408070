// The package format's key function, material key text, file-name rule and
// the check of OpenCTM meshes before they are read.
#include "viewer/MFQ/CtmMeshScan.h"
#include "viewer/MFQ/QmfFormat.h"

#include "MfqTestSupport.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(QmfFormat, MakeTextKeyTable) {
    struct Case {
        std::string text;
        const char* key;
    };
    const Case kCases[] = {
        {"abc", "1998F2"},
        {"", "0"},
        {"\xCA", "7FFFFFCA"},          // bytes count as signed values
        {"\xCA\xD3\xB5\xE3", "78B7B23B"},  // "视点" in GBK
        {"FFFFFFtex.png100.8000001.0000000.0000001.0000000.0000000.000000", "503634F3"},
    };
    for (const Case& c : kCases) EXPECT_EQ(qmf::MakeTextKey(c.text), c.key) << c.text;
}

TEST(QmfFormat, MaterialKeyTextHasSixDecimalsWhateverTheLocale) {
    const std::string expected = "FF8000\xCA\xAF\xCD\xB7.png300.8000000.0000001.0000000.0000001.0000000.000000";
    EXPECT_EQ(qmf::MaterialKeyText("FF8000", platform::wideToGbk(L"石头.png"), 30, 0.8f, 0, 1, 0, 1, 0), expected);
    EXPECT_EQ(qmf::MakeTextKey(expected), "1D8BC0A9");
    // A process locale with a decimal comma changes nothing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(qmf::MaterialKeyText("FF8000", platform::wideToGbk(L"石头.png"), 30, 0.8f, 0, 1, 0, 1, 0), expected);
        std::setlocale(LC_NUMERIC, "C");
    }
    // Values that differ only beyond the sixth decimal give one text.
    EXPECT_EQ(qmf::MaterialKeyText("A", "", 0, 0.5f, 0, 0, 0, 0, 0.1234561),
              qmf::MaterialKeyText("A", "", 0, 0.5000001f, 0, 0, 0, 0, 0.1234564));
}

TEST(QmfFormat, PlainFileNamesTable) {
    struct Case {
        std::wstring name;
        bool plain;
    };
    const Case kCases[] = {
        {L"视点(1)", true}, {L"0", true},           {L"a.b c", true},      {L"", false},
        {L"a/b", false},    {L"a\\b", false},       {L"..", false},        {L"x..y", false},
        {L"a\tb", false},   {std::wstring(1, L'\0'), false}, {L"a\x7F", false},
    };
    for (const Case& c : kCases) EXPECT_EQ(qmf::IsPlainFileName(c.name), c.plain) << platform::wideToUtf8(c.name);
}

void appendUint(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RAW mesh header: magic, version 5, method, counts, flags, comment.
std::string rawCtmHeader(uint32_t vertices, uint32_t triangles, uint32_t uvMaps, uint32_t commentLength) {
    std::string bytes = "OCTM";
    appendUint(bytes, 5);
    bytes += std::string("RAW\0", 4);
    for (uint32_t value : {vertices, triangles, uvMaps, 0u, 0u, commentLength}) appendUint(bytes, value);
    return bytes;
}

TEST(CtmMeshScan, RealMeshesOfEveryMethodScanToTheirLength) {
    const char* kFiles[] = {"ctm/teapot_ref_raw.ctm", "ctm/teapot_ref_mg2.ctm", "ctm/squares.ctm"};
    for (const char* name : kFiles) {
        const std::string bytes = readTestFile(SharedFixture(name));
        if (bytes.empty()) GTEST_SKIP() << "no CTM fixtures";
        EXPECT_EQ(qmf::ScanCtmMesh(bytes), bytes.size()) << name;
        EXPECT_EQ(qmf::ScanCtmMesh(bytes + bytes), bytes.size()) << name;
    }
    EXPECT_FALSE(qmf::ScanCtmMesh(readTestFile(SharedFixture("ctm/minimal.ctm")))) << "no vertices";
}

TEST(CtmMeshScan, EveryCutOfAMeshIsRefused) {
    TestMesh mesh = MakeStripMesh(5, 0);
    const std::string bytes = CtmBytes(mesh);
    ASSERT_EQ(qmf::ScanCtmMesh(bytes), bytes.size());
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(qmf::ScanCtmMesh(std::string_view(bytes).substr(0, length))) << length;
}

TEST(CtmMeshScan, AMeshOfOneRepeatedValuePacksTightAndIsNoDamage) {
    TestMesh mesh;
    mesh.vertices.assign(300000 * 3, 0.0f);
    mesh.indices.assign(300000 * 3, 0);
    const std::string bytes = CtmBytes(mesh);
    EXPECT_LT(bytes.size(), 3000000u / 1000);
    EXPECT_EQ(qmf::ScanCtmMesh(bytes), bytes.size());
}

TEST(CtmMeshScan, CountsAndLengthsPastTheCapsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string body = "INDX" + std::string(12, '\0') + "VERT" + std::string(36, '\0');
    const Case kCases[] = {
        {"comment longer than the file", rawCtmHeader(3, 1, 0, 0xFFFFFFFFu) + body},
        {"too many vertices", rawCtmHeader(qmf::kMaxCtmVertices + 1, 1, 0, 0) + body},
        {"too many triangles", rawCtmHeader(3, 0xFFFFFFFFu, 0, 0) + body},
        {"no triangles", rawCtmHeader(3, 0, 0, 0) + body},
        {"too many UV maps", rawCtmHeader(3, 1, 4000000000u, 0) + body},
        {"UV map announced but missing", rawCtmHeader(3, 1, 1, 0) + body},
        {"wrong version", std::string("OCTM") + std::string("\x06\0\0\0", 4) + body},
        {"unknown method", "OCTM" + std::string("\x05\0\0\0", 4) + "XYZ" + std::string(40, '\0')},
        {"not a mesh", std::string(100, 'x')},
    };
    EXPECT_EQ(qmf::ScanCtmMesh(rawCtmHeader(3, 1, 0, 0) + body), rawCtmHeader(3, 1, 0, 0).size() + body.size());
    for (const Case& c : kCases) EXPECT_FALSE(qmf::ScanCtmMesh(c.bytes)) << c.what;
}

}  // namespace
