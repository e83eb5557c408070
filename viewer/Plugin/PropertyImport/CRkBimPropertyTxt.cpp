/*
 * Turns a folder of GBK text exports into one component information document per file. Import
 * takes the files in name order, and readExportFile decodes each one and hands its trimmed lines
 * to a TxtElementDocument. That object keeps state between lines: a NodeInfo line sets the
 * element's Number and opens the group Project, an Attribute line opens a further group, and a P:
 * line goes into the group opened last. The order of the lines therefore decides where a property
 * lands. A file that yields no Number gives no entry, and the import goes on with the next.
 */
#include "viewer/Plugin/PropertyImport/CRkBimPropertyTxt.h"

#include "viewer/Plugin/PropertyImport/ExportLinePattern.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/panes/ComponentInfo.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"

#include <algorithm>
#include <filesystem>

using platform::XmlDocument;
using platform::XmlElement;

namespace fs = std::filesystem;

namespace {

constexpr char kTxtImporterSource[] = "Plugin/PropertyImport/CRkBimPropertyTxt.cpp";

// Material values of the exporting program: such lines never reach the document.
constexpr std::wstring_view kMaterialTexts[] = {
    L"LcOaMaterialAmbient0",  L"LcOaMaterialAmbient1",  L"LcOaMaterialAmbient2",  L"LcOaMaterialDiffuse0",
    L"LcOaMaterialDiffuse1",  L"LcOaMaterialDiffuse2",  L"LcOaMaterialSpecular0", L"LcOaMaterialSpecular1",
    L"LcOaMaterialSpecular2", L"LcOaMaterialEmissive0", L"LcOaMaterialEmissive1", L"LcOaMaterialEmissive2",
    L"LcOaMaterialShininess", L"LcOaMaterialTransparency",
};

// Texts that turn a property line into an attribute of the root, in the
// order they are looked for.
struct RootAttributeText {
    // Looked for anywhere in the line, so a match in the value counts as much as one in the name.
    std::wstring_view text;
    std::wstring_view attribute;
};
// The first match wins: a line holding both revit_Color and revit_Glow sets only Color.
constexpr RootAttributeText kRootAttributeTexts[] = {
    {L"revit_Color", L"Color"},           {L"revit_Glow", L"Glow"},
    {L"revit_Shininess", L"Shininess"},   {L"revit_Smoothness", L"Smoothness"},
    {L"revit_Transparency", L"Transparency"}, {L"桩号", L"BH"},
};

bool holds(std::wstring_view line, std::wstring_view text) { return line.find(text) != std::wstring_view::npos; }

// The line without its leading and trailing blanks (U+0020 only).
std::wstring_view trimBlanks(std::wstring_view line) {
    const std::size_t first = line.find_first_not_of(L' ');
    // A line of blanks only has no first character to keep; passing npos on to substr would throw.
    if (first == std::wstring_view::npos) return {};
    return line.substr(first, line.find_last_not_of(L' ') - first + 1);
}

// Drops brackets and slashes, which an XML attribute name cannot hold: "v(m/s)" becomes "vms".
// Other unfit characters stay in, and ReadProperty refuses the name for them.
std::wstring displayNameOf(std::wstring_view name) {
    std::wstring cleaned;
    for (wchar_t c : name) {
        if (c != L'(' && c != L')' && c != L'/') cleaned.push_back(c);
    }
    return cleaned;
}

// The export files of `folder`: regular files named "*.txt" (any case of
// the extension), sorted by name so that the order does not depend on the
// file system.
std::vector<fs::path> exportFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, and an error while stepping on ends the
    // loop with the files found so far; neither throws.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = it->path().extension().string();
        // The file type is checked too, so a folder named "a.txt" is left out.
        if (platform::lowerAsciiGbk(extension) == ".txt" && it->is_regular_file(error)) files.push_back(it->path());
    }
    // Names are compared as text, not as numbers: "10.txt" comes before "2.txt".
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

// The document of one export file while its lines are read.
class TxtElementDocument {
public:
    TxtElementDocument() { m_document.loadXml(kImportedNodeInfoText); }

    // Expects a trimmed line, since an indented one would match none of the prefixes. A line with
    // a known prefix that its pattern does not match is passed over and leaves the current group
    // as it was.
    void ReadLine(std::wstring_view line) {
        if (line.starts_with(L"NodeInfo")) {
            if (auto groups = ExportLinePattern::ElementLine().Search(line)) {
                Root().setAttribute(L"Number", (*groups)[2]);
                m_group = AddGroup(L"Project");
            }
        } else if (line.starts_with(L"Attribute")) {
            if (auto groups = ExportLinePattern::GroupLine().Search(line)) m_group = AddGroup((*groups)[3]);
        } else if (line.starts_with(L"P:")) {
            if (auto groups = ExportLinePattern::PropertyLine().Search(line)) ReadProperty(line, *groups);
        }
    }

    // The entry of the file; nothing when no line named the element.
    std::optional<PropertyXmlEntry> Entry() const {
        std::optional<std::wstring> key = m_document.documentElement().attribute(L"Number");
        if (!key) return std::nullopt;
        return PropertyXmlEntry{*key, m_document.xml()};
    }

private:
    XmlElement Root() const { return m_document.documentElement(); }

    XmlElement AddGroup(const std::wstring& name) {
        // Appends a new group each time, so two Attribute lines with one name give two groups; the
        // SQLite importer joins such groups.
        XmlElement group = Root().appendElement(L"Attribute");
        group.setAttribute(L"CUN", name);
        return group;
    }

    void ReadProperty(std::wstring_view line, const std::vector<std::wstring>& groups) {
        const std::wstring& value = groups[2];
        // Checked before the root attributes, so a line that holds texts of both kinds is dropped.
        for (std::wstring_view material : kMaterialTexts) {
            if (holds(line, material)) return;
        }
        for (const RootAttributeText& special : kRootAttributeTexts) {
            if (holds(line, special.text)) {
                Root().setAttribute(special.attribute, value);
                return;
            }
        }
        const std::wstring name = displayNameOf(groups[1]);
        // Only ordinary properties need a group. The root attributes above are taken even when no
        // group is open yet.
        if (!m_group) {
            WritePropertyImportLog(kTxtImporterSource, __LINE__, kLogError, L"属性写入失败 属性前没有分组: " + name);
            return;
        }
        // A name left empty by the cleaning, or one that starts with a digit such as "2F", is no
        // XML name. Only this property is lost; the file is read on.
        if (!platform::isXmlName(name)) {
            WritePropertyImportLog(kTxtImporterSource, __LINE__, kLogError, L"属性写入失败 存在非法字符");
            return;
        }
        // Each property gets a Param of its own, so a name that occurs twice in a group keeps both
        // values.
        m_group.appendElement(L"Param").setAttribute(name, value);
    }

    XmlDocument m_document;
    XmlElement m_group;  // the group added last; null before the first
};

// Reads one export file into its entry; nothing when the file cannot be read
// or names no element.
std::optional<PropertyXmlEntry> readExportFile(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // The error is tested first because a failed file_size returns the largest possible number,
    // which would be logged as a file too large.
    if (!error && size > CRkBimPropertyTxt::kMaxFileBytes) {
        WritePropertyImportLog(kTxtImporterSource, __LINE__, kLogWarning,
                               L"属性文件过大，已跳过: " + platform::utf8ToWide(file.string()));
        return std::nullopt;
    }
    std::string bytes;
    // The limit is passed again because the file can grow between the size check and the reading.
    if (error || !platform::readFileBytes(file, bytes, CRkBimPropertyTxt::kMaxFileBytes)) return std::nullopt;

    TxtElementDocument document;
    std::size_t lineNumber = 0;
    for (const std::wstring& line : SplitTextLines(DecodeGbkTextFile(bytes))) {
        // Counted before the length check, so skipped lines count too and the number in the log
        // matches the file, starting at 1.
        ++lineNumber;
        // The length is taken before trimming, so leading and trailing blanks count towards the
        // limit.
        if (line.size() > CRkBimPropertyTxt::kMaxLineCharacters) {
            WritePropertyImportLog(kTxtImporterSource, __LINE__, kLogWarning,
                                   L"属性行过长，已跳过: " + platform::utf8ToWide(file.string()) + L" 第" +
                                       std::to_wstring(lineNumber) + L"行");
            continue;
        }
        document.ReadLine(trimBlanks(line));
    }
    return document.Entry();
}

}  // namespace

void CRkBimPropertyTxt::Import() {
    m_entries.clear();
    for (const fs::path& file : exportFiles(platform::pathFromText(platform::wideToUtf8(m_path)))) {
        // Files that name the same element each add an entry, in the order of the file names; they
        // are not merged.
        if (std::optional<PropertyXmlEntry> entry = readExportFile(file)) m_entries.push_back(std::move(*entry));
    }
}
