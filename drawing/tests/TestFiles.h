#pragma once

#include <filesystem>
#include <string>

// A fresh temporary folder for one test, removed with everything in it when
// the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as a GBK text with a trailing separator.
    std::string text() const;

private:
    std::filesystem::path m_path;
};

// Writes `bytes` to `path`, creating the file.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The bytes of the file at `path` ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& path);
