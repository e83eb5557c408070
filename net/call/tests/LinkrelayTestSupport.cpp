#include "LinkrelayTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "linkrelay-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
    if (const char* old = std::getenv("TMPDIR")) {
        m_oldTmpDir = old;
        m_hadTmpDir = true;
    }
    setenv("TMPDIR", (m_path / "tmp").c_str(), 1);
    std::filesystem::create_directory(m_path / "tmp");
}

ScratchFolder::~ScratchFolder() {
    if (m_hadTmpDir) setenv("TMPDIR", m_oldTmpDir.c_str(), 1); else unsetenv("TMPDIR");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path testDataFile(const std::string& name) {
    if (const char* folder = std::getenv("STRATA_TEST_DATA")) return std::filesystem::path(folder) / name;
    // Under CTest only the first variable of the test environment arrives.
    if (const char* source = std::getenv("STRATA_SOURCE_DIR"))
        return std::filesystem::path(source) / "net/call/tests/data" / name;
    return std::filesystem::path("data") / name;
}
