// The classification pane and files: attribute documents from parameter
// listings, and the classification export and import.
#include "viewer/panes/CClassView.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include <QProgressBar>

#include <filesystem>

namespace {

// The largest parameter listing read; a larger one counts as missing.
constexpr std::uintmax_t kMaxParameterListingBytes = 64u << 20;
// Tags are texts of at most 260 characters.
constexpr size_t kMaxTagLength = 260;
constexpr const wchar_t* kAppFilePathSection = L"AppFilePath";
constexpr const wchar_t* kClassificationFilter = L"HVP分类信息(*.xml)|*.xml||";

// Text made only of blanks gives an empty result. The early return is needed because substr with a
// start of npos would throw.
std::wstring trimListingText(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// Splits off the text up to the first blank (empty when there is none) and
// leaves the trimmed rest in `text`.
std::wstring takeListingWord(std::wstring& text) {
    // Only a space ends a word, not a tab. Without a space the text stays whole and the empty word
    // tells the caller that too few words were left.
    const size_t blank = text.find(L' ');
    std::wstring word;
    if (blank != std::wstring::npos) {
        word = text.substr(0, blank);
        text = text.substr(blank + 1);
    }
    text = trimListingText(text);
    return word;
}

// Appends one Item per tag the line holds: "P:" then a first word, the
// attribute name and the value.
void appendTaggedItems(platform::XmlElement& root, const std::wstring& line, const std::vector<std::wstring>& tags) {
    for (const std::wstring& tag : tags) {
        // An empty tag is skipped because find would match it in every line. The tag may stand
        // anywhere in the line, even before "P:", and a line holding two of the tags yields two
        // Items.
        if (tag.empty() || line.find(tag) == std::wstring::npos) continue;
        std::wstring text = trimListingText(line);
        const size_t marker = text.find(L"P:");
        // Without "P:" only the first character is dropped. The min keeps substr from throwing
        // when trimming has left nothing, as with a tag made of blanks.
        text = trimListingText(marker == std::wstring::npos ? text.substr(std::min<size_t>(1, text.size()))
                                                            : text.substr(marker + 2));
        // For "P: 12 Height 3.5 m" this drops "12", the next call takes "Height" as the name, and
        // "3.5 m" remains as the value, inner blanks included. "P: 12 Height" ends with an empty
        // name and is skipped.
        takeListingWord(text);
        const std::wstring name = takeListingWord(text);
        if (name.empty() || text.empty()) continue;
        platform::XmlElement item = root.appendElement(L"Item");
        item.setAttribute(L"AttName", name);
        item.setAttribute(L"AttValue", text);
    }
}

std::filesystem::path listingPath(const std::wstring& folder, const wchar_t* prefix, const std::wstring& guid) {
    return PathOfText(folder) / (prefix + guid + L".txt");
}

}  // namespace

void CClassView::SetSettingsFiles(const std::wstring& configIni, const std::wstring& typeAttribIni) {
    m_configIni = configIni;
    m_typeAttribIni = typeAttribIni;
}

void CClassView::ApplyTypeAttributes(const std::wstring& folder, QProgressBar* progress) {
    if (QTreeWidgetItem* first = m_pClassTree->topLevelItem(0)) ApplyTypeAttributesTo(first, folder, progress);
}

void CClassView::ApplyTypeAttributesTo(QTreeWidgetItem* item, const std::wstring& folder, QProgressBar* progress) {
    const TreeItemRecord* record = RecordOfItem(item);
    if (!record) return;
    std::vector<std::wstring> tags;
    // With no settings file, or no tags for the type code, the walk still runs and each entity
    // with a GUID text gets an empty document.
    if (!m_typeAttribIni.empty()) {
        const std::filesystem::path ini = PathOfText(m_typeAttribIni);
        const int32_t count = platform::iniGetInt(record->typeCode, L"Count", 0, ini);
        // A Count of 3 reads Tag0 to Tag2, and zero or a negative number reads none. The cap of
        // 4096 bounds the loop whatever number the file holds.
        for (int32_t i = 0; i < count && i < 4096; ++i) {
            std::wstring tag = platform::iniGetString(record->typeCode, L"Tag" + std::to_wstring(i), L"", ini);
            tags.push_back(tag.substr(0, kMaxTagLength));
        }
    }
    for (const DbObjectId& id : record->entities) {
        if (id.isNull()) continue;
        // Advances before the GUID check, so entities that get no document still count, while null
        // ids do not. The value is held at the maximum because QProgressBar ignores a larger one.
        if (progress) progress->setValue(std::min(progress->value() + 1, progress->maximum()));
        std::wstring guid;
        GetEntityXDataText(id, kGuidApplication, guid);
        // Only a GUID text may become part of a file name.
        if (!IsGuidText(guid, true)) continue;
        // A fresh document for each entity keeps Items of one entity out of the next one's file.
        platform::XmlDocument document;
        document.loadXml(kEmptyAttribExXml);
        platform::XmlElement root = document.documentElement();
        std::vector<std::wstring> lines;
        if (ReadGbkTextLines(listingPath(folder, L"para_", guid), lines, kMaxParameterListingBytes)) {
            for (const std::wstring& line : lines) appendTaggedItems(root, line, tags);
        }
        document.save(listingPath(folder, L"paraEx_", guid));
    }
    // Each sub-class reads the tags of its own type code; none are inherited from the parent.
    for (int i = 0; i < item->childCount(); ++i) ApplyTypeAttributesTo(item->child(i), folder, progress);
}

bool CClassView::ExportClassification() {
    const std::filesystem::path ini = PathOfText(m_configIni);
    platform::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = L"txt";
    request.filter = kClassificationFilter;
    request.fileName = m_configIni.empty() ? L"" : platform::iniGetString(kAppFilePathSection, L"EXPORT", L"", ini);
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen) return false;
    // Stored before the document is built and saved, so the folder is remembered even if the save
    // fails. Cancelling the dialog leaves it as it was.
    if (!m_configIni.empty()) platform::iniWriteString(kAppFilePathSection, L"EXPORT", GetFolderPart(*chosen), ini);
    std::wstring text;
    BuildProjectXml(text);
    platform::XmlDocument document;
    // The text must parse before anything is written, so a failed parse leaves the chosen file
    // untouched.
    return document.loadXml(text) && document.save(PathOfText(*chosen));
}

void CClassView::ImportClassification() {
    const std::filesystem::path ini = PathOfText(m_configIni);
    platform::FileDialogRequest request;
    request.defaultExtension = L"txt";
    request.filter = kClassificationFilter;
    request.fileName = m_configIni.empty() ? L"" : platform::iniGetString(kAppFilePathSection, L"IMPORT", L"", ini);
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    if (!chosen) return;
    if (!m_configIni.empty()) platform::iniWriteString(kAppFilePathSection, L"IMPORT", GetFolderPart(*chosen), ini);
    std::error_code ec;
    // ReloadProjectTree falls back to the drawing's stored XML when the file holds no project.
    // This check keeps a path that is no regular file from replacing the tree that way, and the
    // error code form reports failure as false instead of throwing.
    if (std::filesystem::is_regular_file(PathOfText(*chosen), ec)) ReloadProjectTree(*chosen);
}
