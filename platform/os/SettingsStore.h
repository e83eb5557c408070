#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The settings store that stands in for the Windows registry: key paths such
// as "Tarnel\\RkStratahub\\Strataview\\Data" hold named text and number values.
// It is kept in an ini file (a section per key path, compared without regard
// to case); texts are stored as UTF-8 with their line breaks escaped, so any
// text reads back as it was written.
class PLATFORM_OS_API SettingsStore {
public:
    // The store of the current user: "settings.ini" in the folder "Strata" of
    // the user's config folder.
    static SettingsStore user();

    // A store kept in `file` (tests and tools).
    explicit SettingsStore(std::filesystem::path file);

    // The text value `name` under `keyPath`; nullopt when missing or a number.
    std::optional<std::wstring> getString(std::wstring_view keyPath, std::wstring_view name) const;

    // The number value `name` under `keyPath`; nullopt when missing or a text.
    std::optional<uint32_t> getNumber(std::wstring_view keyPath, std::wstring_view name) const;

    // Stores a value, creating the key path; false when the file cannot be written.
    bool setString(std::wstring_view keyPath, std::wstring_view name, std::wstring_view value);
    bool setNumber(std::wstring_view keyPath, std::wstring_view name, uint32_t value);

    // Removes one value, or a whole key path with its values.
    bool deleteValue(std::wstring_view keyPath, std::wstring_view name);
    bool deleteKey(std::wstring_view keyPath);

    // The file that holds the store.
    const std::filesystem::path& file() const { return m_file; }

private:
    std::optional<std::string> rawValue(std::wstring_view keyPath, std::wstring_view name) const;
    bool setRaw(std::wstring_view keyPath, std::wstring_view name, const std::string& raw);

    std::filesystem::path m_file;
};

}  // namespace platform
