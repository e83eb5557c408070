#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh temporary folder for one test, removed with everything in it when
// the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The bytes of a file, "" when it cannot be read. Plain streams, so that tests
// of the library's own file helpers do not lean on them.
std::string readTestFile(const std::filesystem::path& file);

// Writes bytes to a file, replacing it; a test fails when it cannot.
void writeTestFile(const std::filesystem::path& file, std::string_view bytes);
