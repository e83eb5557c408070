#pragma once

// One recorded roam for the roam pane: its identity, the name and remarks the
// user gives it and the whole text of its camera-path file. The record has
// its own XML form, a `roam` element, which the roam pane nests into
// kRoamExchangeXml, and it writes its path text back into a file of the roam
// folder when the roam is played. The record never interprets the path text.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

// The exchange XML that holds no roam; the `roam` elements of a drawing go
// into its element "/exchange/Roams".
inline constexpr std::wstring_view kRoamExchangeXml =
    L"<?xml version='1.0' encoding='UTF-8'?><exchange><Roams/></exchange>";

class RoamPathData {
public:
    // A new GUID id, name "default", no data and no remarks.
    RoamPathData();
    // A new GUID id and the given texts.
    RoamPathData(std::wstring name, std::wstring data, std::wstring remarks);

    const std::wstring& GetId() const { return m_id; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetPathData() const { return m_data; }
    const std::wstring& GetRemarks() const { return m_remarks; }
    void SetName(std::wstring name) { m_name = std::move(name); }
    void SetRemarks(std::wstring remarks) { m_remarks = std::move(remarks); }

    // Reads the attributes name, id, data and remarks of a `roam` element
    // into the fields; an attribute that is absent leaves its field, a text
    // that does not parse changes nothing. The record's own roam XML stays.
    void ReadXml(std::wstring_view text);
    // The roam XML of the current fields, or the record's roam XML unchanged
    // when it does not parse.
    std::wstring ToXml() const;

    // Writes the data, unchanged and with no line end, into the file named by
    // the id in `roamFolder` and answers the file's path. Empty, and nothing
    // written, when the id or the data is empty, when the id is not a GUID
    // text (it names a file, so nothing else is accepted) or when the file
    // cannot be created. A failed write shows "写入漫游数据错误。", removes
    // the file and answers empty.
    std::filesystem::path WritePathFile(const std::filesystem::path& roamFolder) const;
    // Takes the camera-path file at `path` into the data: every line, with a
    // blank before it, joined into one line (" a b" for the lines a and b).
    // A missing file, one that cannot be opened and an empty one leave the
    // data; a read failure (or a file of more than kMaxPathFileBytes) shows
    // "读取漫游数据错误。" and leaves it.
    void ReadPathFile(const std::filesystem::path& path);
    static constexpr std::uintmax_t kMaxPathFileBytes = 256u << 20;

private:
    std::wstring m_id;
    std::wstring m_name;
    std::wstring m_data;
    std::wstring m_remarks;
    std::wstring m_roamXml;
};
