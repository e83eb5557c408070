/*
 * Makes a randomly named folder under the system's temporary directory, and reads and writes whole
 * files in binary so that line ends and zero bytes stay as they are.
 */
#include "TestFiles.h"

#include "platform/os/TextCodec.h"

#include <fstream>
#include <iterator>
#include <random>

TestFolder::TestFolder() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() / ("drawingkit-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TestFolder::~TestFolder() {
    // With an error code, remove_all does not throw on a file-system error, which would terminate
    // the program from a destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::string TestFolder::text() const { return platform::utf8ToGbk(m_path.string()) + "/"; }

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
