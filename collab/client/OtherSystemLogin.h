#pragma once

#include <filesystem>
#include <optional>

// The login library of another system ("Crossgate"), which lies outside this
// system and is optional: when it lies in the user client's folder, the
// login asks it whether the other system vouches for the user. It is loaded
// only by its absolute path in that folder and never unloaded.
namespace teamlogin {

// The entry points of the library; either may be missing.
struct CrossgateEntries {
    // 2: every user logs in through the other system and the user's name
    // there comes from the user table.
    int (*getType)() = nullptr;
    // (login name, password, other-system name): 1 vouched for, -2 the other
    // system does not apply, -1 its client is not installed, other: refused.
    int (*crossgate)(const char*, const char*, const char*) = nullptr;
};

// The entries of the library in `folder`, or nothing when it is not there or
// cannot be loaded.
std::optional<CrossgateEntries> LoadCrossgate(const std::filesystem::path& folder);

// True when the library's file lies in `folder`.
bool CrossgateFileExists(const std::filesystem::path& folder);

}  // namespace teamlogin
