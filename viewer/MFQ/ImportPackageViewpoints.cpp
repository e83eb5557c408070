#include "viewer/MFQ/ImportPackageViewpoints.h"

#include "viewer/MFQ/QmfFormat.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/panes/CRkViewPointData.h"

#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using platform::XmlDocument;
using platform::XmlElement;

namespace {

constexpr char kViewpointImportSource[] = "MFQ/ImportPackageViewpoints.cpp";
constexpr char kViewpointQuery[] =
    "SELECT ID, Name, JsonfileName, ParentId, IsFolder, SnapImage,IsOriginExport ,IsDefault,Override, Creator, "
    "CreateTime, MarkUp, MarkUpBy, MarkUpTime FROM Viewpoint;";
enum ViewpointColumn { kColumnId = 0, kColumnName = 1, kColumnParentId = 3, kColumnIsFolder = 4, kColumnIsDefault = 7 };

// A column as text; NULL reads as the empty text. A text ends at the first
// NUL character it holds, as the NUL-ended texts it becomes end there: a
// folder's id and the parent id of a viewpoint inside it are compared as the
// view elements' attributes hold them, and a name names its camera file.
std::string viewpointColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    return std::string(bytes.substr(0, bytes.find('\0')));
}

// The records of the rows to import, in row order; nothing when the
// database cannot be opened.
std::optional<std::vector<CRkViewPointData>> readViewpointRows(const fs::path& databasePath) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        platform::messageBox(L"读取QMF数据库失败", L"", platform::MB_OK);
        return std::nullopt;
    }
    qmf::DatabaseStepBudget budget;
    qmf::BoundPackageDatabase(db, databasePath, budget);
    std::vector<CRkViewPointData> records;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kViewpointQuery, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (viewpointColumnText(statement, kColumnIsDefault) != "0") continue;
            CRkViewPointData& record = records.emplace_back();
            record.SetId(platform::utf8ToWide(viewpointColumnText(statement, kColumnId)));
            record.SetName(platform::utf8ToWide(viewpointColumnText(statement, kColumnName)));
            record.SetParentId(platform::utf8ToWide(viewpointColumnText(statement, kColumnParentId)));
            if (viewpointColumnText(statement, kColumnIsFolder) == "1") record.type = 1;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return records;
}

// The first folder element anywhere in the document whose id is `id`; the
// list of viewpoints when there is none.
XmlElement parentElementOf(const XmlDocument& document, const std::wstring& id) {
    if (!id.empty()) {
        for (const XmlElement& view : document.selectNodes(L"//view")) {
            if (view.attribute(L"type") == L"1" && view.attribute(L"id") == id) return view;
        }
    }
    return document.selectSingleNode(kViewpointExchangeListPath);
}

}  // namespace

std::wstring ImportPackageViewpoints(const fs::path& databasePath, const fs::path& cameraFolder) {
    std::optional<std::vector<CRkViewPointData>> records = readViewpointRows(databasePath);
    if (!records || records->empty()) return {};
    XmlDocument document;
    if (!document.loadXml(kViewpointExchangeXml)) return std::wstring(kViewpointExchangeXml);
    for (CRkViewPointData& record : *records) {
        const XmlElement parent = parentElementOf(document, record.GetParentId());
        if (record.type != 1) {
            if (qmf::IsPlainFileName(record.GetName(), qmf::kCameraFileExtension)) {
                record.ReadJsonFile(cameraFolder /
                                    (platform::wideToUtf8(record.GetName()) + std::string(qmf::kCameraFileExtension)));
            } else {
                WritePropertyImportLog(kViewpointImportSource, __LINE__, kLogWarning,
                                       L"视点名称不能用作文件名：" + record.GetName());
            }
        }
        if (!AppendViewElement(parent, record)) return std::wstring(kViewpointExchangeXml);
    }
    return document.xml();
}
