#pragma once

// The entries through which the document's publish commands hand the
// project's exchange texts to an exporter: a package, and the IFC export
// (which is not built: it says so and answers kPublishNotAvailable, never
// success). Both first empty the
// GUID index's map of replaced GUIDs, so that the exporter resolves entity
// GUIDs without stale replacements, and answer 0 when any of the three texts
// is empty. The path is not used by either (the package exporter asks for
// its file itself). User-interface thread only.

#include <string>

class FrameMessages;

// What an entry answers when its export does not exist in this program; it
// has told the user so itself, and the caller reports neither success nor
// failure.
inline constexpr int kPublishNotAvailable = -1;

int PublishPackageEntry(std::wstring path, std::wstring projectXml, std::wstring viewpointXml,
                        std::wstring roamXml, FrameMessages* frame);
int PublishIfcEntry(std::wstring path, std::wstring projectXml, std::wstring viewpointXml, std::wstring roamXml);
