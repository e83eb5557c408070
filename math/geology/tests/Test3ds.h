/*
 * Builds 3DS files in memory from nested strings and gives each test a folder to keep them in. The
 * builders work from the inside out: each takes the finished bytes of its children, so chunk can
 * compute a length that covers them all. TempFolder supplies the paths that writeBytes and
 * readBytes use.
 */
#pragma once

#include "math/mesh/RkTri3d.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Little-endian byte strings of 3DS chunks, built by hand for the tests.
namespace t3ds {

// Only the low 16 bits are kept, so a count of 65536 would be written as 0.
inline std::string u16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string u32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

inline std::string f32(float f) {
    std::uint32_t bits;
    // Copying the bytes keeps the float's bit pattern, where a cast would convert the value: 1.0f
    // becomes 00 00 80 3F.
    std::memcpy(&bits, &f, 4);
    return u32(bits);
}

// A chunk: id, length counting the 6 header bytes, then data.
inline std::string chunk(unsigned id, const std::string& data) {
    return u16(id) + u32(static_cast<std::uint32_t>(data.size() + 6)) + data;
}

struct Face {
    unsigned a, b, c;
};

inline std::string vertList(const std::vector<CRkPoint3d>& v) {
    std::string d = u16(static_cast<unsigned>(v.size()));
    for (const auto& p : v)
        d += f32(static_cast<float>(p.x)) + f32(static_cast<float>(p.y)) + f32(static_cast<float>(p.z));
    return chunk(0x4110, d);
}

// Sub-chunks follow the face records inside the same chunk and count in its length: one face alone
// gives 6 + 2 + 8 = 16.
inline std::string faceList(const std::vector<Face>& f, const std::string& subChunks = "") {
    std::string d = u16(static_cast<unsigned>(f.size()));
    for (const auto& x : f)
        d += u16(x.a) + u16(x.b) + u16(x.c) + u16(0);
    return chunk(0x4120, d + subChunks);
}

inline std::string object(const std::string& name, const std::string& subChunks) {
    // The terminator is built by count, since a "\0" literal would append nothing.
    return chunk(0x4000, name + std::string(1, '\0') + subChunks);
}

inline std::string mesh(const std::vector<CRkPoint3d>& v, const std::vector<Face>& f) {
    return chunk(0x4100, vertList(v) + faceList(f));
}

inline std::string file(const std::string& editorChunks, const std::string& afterEditor = "") {
    return chunk(0x4D4D, chunk(0x3D3D, editorChunks) + afterEditor);
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        // The test info is null outside a running test, so create the folder inside a test body or
        // fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path() /
                 ("stratabuild-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Clears what an interrupted run with the same process id may have left.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path path(const std::string& name) const { return m_path / name; }
    std::wstring wide(const std::string& name) const { return platform::utf8ToWide(path(name).string()); }

private:
    std::filesystem::path m_path;
};

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace t3ds
