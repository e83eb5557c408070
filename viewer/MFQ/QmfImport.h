#pragma once

// The import of a `.qmf`/`.qmfx` package into the working drawing: every
// element of the geometry metadata becomes one multi-mesh placed by the
// program-wide insert matrix, coloured and textured from the package's
// materials and tagged with the element's GUID; then the package's element
// tree, viewpoints and property database go to the panes through the frame.
// User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class EntityGuidIndex;
class FrameMessages;
class RkGeMatrix;

// Imports the package at `path`; `frame` (may be null) receives, in order,
// the progress start (the element count) and end, the element tree (1624,
// flags 17), the viewpoint exchange XML (1627, when there is a viewpoint),
// the status texts and the property database (1626). 1 when the import ran,
// also when the file does not exist (then only the progress end is sent).
// 0, with no entity and a message naming the file and the damage, when the
// package does not load (CrkPublishQMF::Load: it does not unpack whole, its
// metadata, materials or a geometry file are missing or damaged). A part
// that the metadata names wrongly (a mesh position beyond its file, a bad
// placement, a texture name that would leave the package) costs only that
// part, with a log line.
int ImportQmfFile(const std::wstring& path, FrameMessages* frame);

// Rewrites the element ids of the package database at `database` from each
// old GUID of `replaced` to its new one, in one transaction: stdProperty's
// ElementID, ElementProperty's ElementID and its "自定义属性"/"构件ID" value.
// Each row changes at most once, by the pair of the id it had. The import
// passes the pairs that it made itself, never those of earlier imports.
// Nothing for an empty map; "读取QMF数据库失败" when the database does not
// open; a failed update leaves the database as it was (logged).
void RewritePackageElementIds(const std::map<std::wstring, std::wstring>& replaced,
                              const std::filesystem::path& database);

// Appends the "EntType" value of each stdProperty row to the "类型代码"
// extended data of the entity that `index` holds under the row's element id.
// Nothing for an empty index; "读取QMF数据库失败" when the database does not open.
void ApplyPackageTypeCodes(const EntityGuidIndex& index, const std::filesystem::path& database);

// A member name of "Subcid", "<file>-<position>-<kind>", split into its
// parts; false for any other form.
bool SplitGeometryMemberName(std::string_view name, std::string& fileName, int32_t& position, int32_t& kind);

// A placement text of exactly 16 comma-separated numbers, column by column,
// as a matrix; false (matrix unchanged) for any other text.
bool ParseTransformText(std::string_view text, RkGeMatrix& matrix);

// The transparency of a material opacity: (1 - opacity) * 100 in single
// precision, truncated towards zero, held to 0..100.
uint16_t TransparencyOfOpacity(float opacity);
