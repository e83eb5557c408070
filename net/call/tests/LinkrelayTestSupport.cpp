/*
 * Gives a test its own folder, points the process's temporary, data and configuration folders into
 * it, and reads and writes whole files as byte strings. The constructor saves the old variables
 * before it replaces them; the destructor restores them and then deletes the tree. The environment
 * is shared by the whole process, so objects that overlap must go in reverse order of creation.
 */
#include "LinkrelayTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "linkrelay-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so pattern must be a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
    for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"TMPDIR", "tmp"},
                                           {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}}) {
        const char* old = std::getenv(variable);
        // nullopt marks a variable that was not set, which differs from one set to an empty text.
        m_oldVariables.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
        std::filesystem::create_directory(m_path / folder);
        setenv(variable, (m_path / folder).c_str(), 1);
    }
}

ScratchFolder::~ScratchFolder() {
    for (const auto& [variable, old] : m_oldVariables) {
        if (old) {
            setenv(variable.c_str(), old->c_str(), 1);
        } else {
            unsetenv(variable.c_str());
        }
    }
    // With an error code remove_all does not throw for a file it cannot delete, which in a
    // destructor would end the program.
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
