#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fresh temporary folder for one test, removed with everything in it when
// the object goes. TMPDIR, XDG_DATA_HOME and XDG_CONFIG_HOME point into it
// meanwhile, so that the private temporary folder, the error report and the
// user's settings of the code under test are inside it too.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The path of `name` inside the folder as text.
    std::string text(const std::string& name = "") const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_oldVariables;
};

// The bytes of a file ("" when it cannot be read).
std::string readFileBytes(const std::filesystem::path& path);
// Writes `bytes` to a file.
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Path of a committed test data file.
std::filesystem::path testDataFile(const std::string& name);
