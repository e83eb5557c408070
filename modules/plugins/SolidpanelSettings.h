#pragma once

#include <filesystem>
#include <string>

// Where the test commands of Solidpanel write: settings of the user's
// settings store under "Tarnel\RkStratahub\Solidpanel", each defaulting to a
// place in the per-user data folder.
namespace solidpanel {

inline constexpr const wchar_t* kSettingsKey = L"Tarnel\\RkStratahub\\Solidpanel";

// "SnapshotPattern": the JPEG file of OffScreen, "%d" standing for the frame
// number (default <data>/Solidpanel/snapshot%d.jpg).
std::wstring snapshotPattern();
// The pattern with its first "%d" replaced by `frame` (no other expansion).
std::wstring snapshotFile(const std::wstring& pattern, int frame);
// "SliceFolder": the folder FileClice writes into, ending with "/" (default
// <data>/Solidpanel/slices/).
std::wstring sliceFolder();
// "SliceIndexName": the name of FileClice's index file (default "SliceIndex").
std::wstring sliceIndexName();

}  // namespace solidpanel
