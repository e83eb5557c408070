/*
 * Lets the user choose which properties of exported elements belong to an entity type of the
 * drawing, and stores the choice as one ini section per type code. The type list comes from XML
 * text kept in the drawing; a change of the folder text scans that folder and adds newly met
 * classes to m_samples. Selecting a class row fills the property tree from its sample's lines, and
 * applying parses the ticked lines into numbered tag and name pairs. m_strTypeCode, set by
 * selecting a type row, names the section read and written, so applying has no effect before a
 * type is selected.
 */
#include "viewer/panes/CEntTypeAttributeDlg.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// The largest export file read; larger ones are passed over.
constexpr std::uintmax_t kMaxExportBytes = 64u << 20;
// Longest stored name shown in list 1016, counted in wchar_t units; FillTypeAttributeList cuts
// longer ones.
constexpr size_t kMaxIniText = 260;
// An export line's own index role (Qt::UserRole) in the property tree.
constexpr int kLineRole = Qt::UserRole;

// Strips blanks, tabs and line ends from both ends; a text of nothing else gives an empty one. The
// backward search needs no check of its own, because the forward search has already found a
// character to keep.
std::wstring trimTypeText(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// The text after the first occurrence of `marker`; the whole text without one.
std::wstring afterFirst(const std::wstring& text, const std::wstring& marker) {
    const size_t at = text.find(marker);
    return at == std::wstring::npos ? text : text.substr(at + marker.size());
}

// The text up to the first blank, or the whole text when there is none.
std::wstring firstTypeWord(const std::wstring& text) { return text.substr(0, text.find(L' ')); }

// Builds a flat, single-selection table with no parent; the constructor hands it to placeControl
// straight after. A column without an entry in `widths` keeps Qt's default width.
QTreeWidget* makeReportList(const QStringList& columns, const std::vector<int>& widths) {
    auto* list = new QTreeWidget();
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(columns);
    for (size_t i = 0; i < widths.size(); ++i) list->setColumnWidth(int(i), widths[i]);
    return list;
}

}  // namespace

// Creates the controls before connecting any signal, so a handler can rely on the other widgets
// being there. The type and class lists are filled later, by onInitDialog and by the folder scan.
CEntTypeAttributeDlg::CEntTypeAttributeDlg(CClassView* classView, std::wstring typeAttribIni, QWidget* parent)
    : Dialog(parent, IDD), m_pClassView(classView), m_strTypeAttribIni(std::move(typeAttribIni)) {
    setObjectName(QStringLiteral("CEntTypeAttributeDlg"));
    setWindowTitle(QStringLiteral("实体类型扩展属性定义"));
    resize(mapDialogRect({0, 0, 569, 293}).width(), mapDialogRect({0, 0, 569, 293}).height());
    addControl<QGroupBox>(0, mapDialogRect({7, 7, 200, 268}), QStringLiteral("实体类型和属性"));
    m_pTypeList = makeReportList({QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("编号")}, {60, 80, 80});
    placeControl(m_pTypeList, IDC_TYPE_LIST, mapDialogRect({14, 19, 193, 160}));
    m_pTypeNames = addControl<QListWidget>(IDC_TYPE_NAMES, mapDialogRect({14, 166, 193, 262}));
    addControl<QGroupBox>(0, mapDialogRect({207, 7, 562, 250}), QStringLiteral("属性数据"));
    m_pDataFolder = addControl<QLineEdit>(IDC_DATA_FOLDER, mapDialogRect({214, 19, 540, 33}));
    auto* browse = addControl<QToolButton>(IDC_BROWSE, mapDialogRect({541, 19, 555, 33}));
    browse->setText(QStringLiteral("..."));
    m_pClassList = makeReportList({QStringLiteral("序号"), QStringLiteral("名称")}, {60, 180});
    // With sorting on, a row's position says nothing about its sample, which is why FillClassList
    // stores the sample's index in the item.
    m_pClassList->setSortingEnabled(true);
    m_pClassList->sortByColumn(0, Qt::AscendingOrder);
    placeControl(m_pClassList, IDC_CLASS_LIST, mapDialogRect({214, 38, 380, 244}));
    m_pPropertyTree = addControl<QTreeWidget>(IDC_PROPERTY_TREE, mapDialogRect({386, 38, 555, 244}));
    m_pPropertyTree->setHeaderHidden(true);
    addButton(IDC_APPLY, QStringLiteral("应用"), mapDialogRect({207, 254, 257, 268}));
    m_pProgress = addControl<QProgressBar>(IDC_PROGRESS, mapDialogRect({7, 274, 562, 286}));
    addButton(IDC_IMPORT, QStringLiteral("导入"), mapDialogRect({262, 254, 312, 268}));
    addButton(IDC_EXPORT, QStringLiteral("导出"), mapDialogRect({317, 254, 367, 268}));
    addButton(IDC_GENERATE, QStringLiteral("生成属性文件"), mapDialogRect({372, 254, 442, 268}));
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({450, 254, 500, 268}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({505, 254, 555, 268}));

    // textChanged fires for typed text and for setText alike, so BrowseDataFolder starts a scan
    // just by setting the text.
    connect(m_pDataFolder, &QLineEdit::textChanged, this, [this] { OnChangeDataFolder(); });
    connect(browse, &QToolButton::clicked, this, [this] { BrowseDataFolder(); });
    // Clearing a list reports a null current item; the test for one keeps that from being taken as
    // a selection.
    connect(m_pTypeList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem* old) {
        if (item && item != old) OnTypeItemChanged(m_pTypeList->indexOfTopLevelItem(item));
    });
    connect(m_pClassList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem* old) {
        if (item && item != old) OnClassItemChanged(m_pClassList->indexOfTopLevelItem(item));
    });
}

CEntTypeAttributeDlg::~CEntTypeAttributeDlg() = default;

// Reads the type XML from the drawing's dictionary before FillTypeList parses it. The progress
// range of 2000 is provisional: OnChangeDataFolder replaces it with the number of files found.
bool CEntTypeAttributeDlg::onInitDialog() {
    Dialog::onInitDialog();
    m_strTypeList = ReadXrecordText(kViewerDictionary, L"EntTypeCode");
    FillTypeList();
    m_pProgress->setRange(1, 2000);
    return true;
}

// Answers true for the dialog's own buttons; other ids, OK and Cancel among them, go on to the
// base class.
bool CEntTypeAttributeDlg::onCommand(int id, int notifyCode) {
    if (notifyCode == platform::ui::BN_CLICKED) {
        switch (id) {
        case IDC_APPLY: OnApply(); return true;
        case IDC_GENERATE: OnGenerateAttributeFiles(); return true;
        case IDC_IMPORT:
        case IDC_EXPORT: OnNotAvailable(); return true;
        default: break;
        }
    }
    return Dialog::onCommand(id, notifyCode);
}

// Text that is missing or does not parse leaves the list empty. The type code must stay in column
// 2, because OnTypeItemChanged reads it back from there.
void CEntTypeAttributeDlg::FillTypeList() {
    m_pTypeList->clear();
    platform::XmlDocument document;
    if (m_strTypeList.empty() || !document.loadXml(m_strTypeList)) return;
    int number = 0;
    for (const platform::XmlElement& item : document.selectNodes(L"/ItemGroup/Item")) {
        auto* row = new QTreeWidgetItem(m_pTypeList);
        row->setText(0, QString::number(++number));
        row->setText(1, QString::fromStdWString(item.attributeText(L"EntTypeName")));
        row->setText(2, QString::fromStdWString(item.attributeText(L"EntTypeCode")));
    }
}

void CEntTypeAttributeDlg::OnTypeItemChanged(int row) {
    QTreeWidgetItem* item = m_pTypeList->topLevelItem(row);
    if (!item) return;
    m_strTypeCode = item->text(2).toStdWString();
    FillTypeAttributeList();
}

void CEntTypeAttributeDlg::FillTypeAttributeList() {
    m_pTypeNames->clear();
    const std::filesystem::path ini = PathOfText(m_strTypeAttribIni);
    const int32_t count = platform::iniGetInt(m_strTypeCode, L"Count", 0, ini);
    // A missing section gives a count of 0 and a negative count skips the loop. The limit of 4096
    // keeps a damaged Count from filling the list with endless empty names. Names are read as
    // Name0 up to Name(count-1), the numbering SaveCheckedEntries writes.
    for (int32_t n = 0; n < count && n < 4096; ++n) {
        const std::wstring name = platform::iniGetString(m_strTypeCode, L"Name" + std::to_wstring(n), L"", ini);
        m_pTypeNames->addItem(QString::fromStdWString(name.substr(0, kMaxIniText)));
    }
}

void CEntTypeAttributeDlg::BrowseDataFolder() {
    platform::FileDialogRequest request;
    request.title = L"请选择数据目录";
    request.pickFolder = true;
    request.folder = m_pDataFolder->text().toStdWString();
    request.owner = this;
    // A cancelled dialog gives no value and changes nothing. Picking the folder already shown
    // leaves the text equal, so no new scan starts.
    if (std::optional<std::wstring> folder = platform::askFileName(request)) m_pDataFolder->setText(QString::fromStdWString(*folder));
}

// m_nFileCount does double duty: ScanDataFolder counts files in it, then the count becomes the
// bar's maximum, and it is zeroed again. OnGenerateAttributeFiles later hands over the bar with
// that range.
void CEntTypeAttributeDlg::OnChangeDataFolder() {
    m_strDataFolder = m_pDataFolder->text().toStdWString();
    m_nFileCount = 0;
    m_pProgress->reset();
    if (!m_strDataFolder.empty()) ScanDataFolder();
    // The lower bound of 1 keeps the range valid when the folder text is empty or the folder holds
    // no text file.
    m_pProgress->setRange(1, std::max(1, m_nFileCount));
    m_nFileCount = 0;
    m_pProgress->reset();
}

void CEntTypeAttributeDlg::ScanDataFolder() {
    // Listed in name order, so that the first file of a class is always the same one.
    std::vector<std::filesystem::path> files;
    // With the error code the iterator reports failure instead of throwing. A half-typed or
    // unreadable path therefore yields no files, and an error on the way ends the listing with
    // those found so far.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(PathOfText(m_strDataFolder), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Files directly in the folder count, not those in subfolders, and the extension
        // comparison is case-sensitive: "a.TXT" is passed over.
        if (it->path().extension() == ".txt" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        // Counted before the file is read, so the total includes files that turn out to be
        // unreadable or unusable.
        m_pProgress->setValue(++m_nFileCount);
        std::vector<std::wstring> lines;
        if (!ReadGbkTextLines(file, lines, kMaxExportBytes) || !IsUsableExport(lines)) continue;
        std::wstring className = ExportClassName(lines);
        // Must run before className is moved into the new sample, since the comparison refers to
        // it. With two files of class "A", the lines of the first by path are kept and the second
        // is dropped.
        const bool known = std::any_of(m_samples.begin(), m_samples.end(),
                                       [&](const ClassSample& sample) { return sample.className == className; });
        if (!known) m_samples.push_back({std::move(className), std::move(lines)});
    }
    FillClassList();
}

void CEntTypeAttributeDlg::FillClassList() {
    m_pClassList->clear();
    for (size_t i = 0; i < m_samples.size(); ++i) {
        // The item is filled while detached: in a sorted list, setting text on a row already
        // inserted could move it at once.
        auto* row = new QTreeWidgetItem();
        row->setText(0, QString::number(m_pClassList->topLevelItemCount() + 1));
        row->setText(1, QString::fromStdWString(m_samples[i].className));
        // The index stays valid while the row exists, because m_samples is only appended to.
        row->setData(0, Qt::UserRole, qulonglong(i));
        m_pClassList->addTopLevelItem(row);
    }
}

// Rebuilds the tree from the stored sample without reading the file again. Ticks made for the
// class shown before are lost with the old rows.
void CEntTypeAttributeDlg::OnClassItemChanged(int row) {
    QTreeWidgetItem* item = m_pClassList->topLevelItem(row);
    if (!item) return;
    const size_t index = size_t(item->data(0, Qt::UserRole).toULongLong());
    if (index >= m_samples.size()) return;
    m_pPropertyTree->clear();
    const std::vector<std::wstring>& lines = m_samples[index].lines;
    QTreeWidgetItem* group = nullptr;
    // The first five lines are the export's head; IsUsableExport and ExportClassName read theirs
    // from it. A sample of four or five lines gives an empty tree.
    for (size_t i = 5; i < lines.size(); ++i) {
        const bool isGroup = IsGroupLine(lines[i]);
        // Group lines go to the top level and the lines after one become its children. A property
        // line met before the first group has no parent to go under and also stands at the top
        // level.
        QTreeWidgetItem* entry = isGroup || !group ? new QTreeWidgetItem(m_pPropertyTree) : new QTreeWidgetItem(group);
        entry->setText(0, QString::fromStdWString(GetLineCaption(lines[i])));
        // The whole line is kept because the caption drops the tag, which SaveCheckedEntries needs
        // when it parses the line again.
        entry->setData(0, kLineRole, QString::fromStdWString(lines[i]));
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(0, Qt::Unchecked);
        if (isGroup) group = entry;
    }
    m_pPropertyTree->expandAll();
}

// The section is removed first so that no entries of a longer earlier choice stay behind: going
// from five properties to two would otherwise leave Tag2 to Tag4. Count is written last, when the
// walk has found the number. With nothing ticked the section holds just a count of 0.
void CEntTypeAttributeDlg::OnApply() {
    if (m_strTypeCode.empty()) return;
    const std::filesystem::path ini = PathOfText(m_strTypeAttribIni);
    platform::iniWriteString(m_strTypeCode, std::nullopt, std::nullopt, ini);
    int count = 0;
    for (int i = 0; i < m_pPropertyTree->topLevelItemCount(); ++i) SaveCheckedEntries(m_pPropertyTree->topLevelItem(i), count);
    platform::iniWriteString(m_strTypeCode, L"Count", std::to_wstring(count), ini);
}

// Walks an item and its children, writing the ticked property lines. `count` is shared by the
// whole walk, so the numbers run on across groups without gaps.
void CEntTypeAttributeDlg::SaveCheckedEntries(QTreeWidgetItem* item, int& count) {
    const std::wstring line = item->data(0, kLineRole).toString().toStdWString();
    // A ticked group line is not stored itself, and its tick does not extend to its children: they
    // are visited either way and judged by their own.
    if (item->checkState(0) == Qt::Checked && !line.empty() && !IsGroupLine(line)) {
        // For "P: Width 宽度 300" the text after the marker is "Width 宽度 300"; the first word
        // "Width" becomes the tag, the remainder is "宽度 300", and its first word "宽度" becomes the
        // name.
        std::wstring text = trimTypeText(afterFirst(trimTypeText(line), L"P:"));
        const std::wstring tag = firstTypeWord(text);
        text = trimTypeText(text.substr(tag.size()));
        const std::wstring name = firstTypeWord(text);
        const std::filesystem::path ini = PathOfText(m_strTypeAttribIni);
        platform::iniWriteString(m_strTypeCode, L"Tag" + std::to_wstring(count), tag, ini);
        platform::iniWriteString(m_strTypeCode, L"Name" + std::to_wstring(count), name, ini);
        ++count;
    }
    for (int i = 0; i < item->childCount(); ++i) SaveCheckedEntries(item->child(i), count);
}

void CEntTypeAttributeDlg::OnGenerateAttributeFiles() {
    m_nFileCount = 0;
    m_pProgress->reset();
    if (m_pClassView) m_pClassView->ApplyTypeAttributes(m_strDataFolder, m_pProgress);
    m_nFileCount = 0;
    m_pProgress->reset();
}

void CEntTypeAttributeDlg::OnNotAvailable() {
    platform::messageBox(L"功能暂未开通", QCoreApplication::applicationName().toStdWString(), platform::MB_OK, this);
}

// The size test comes first because it guards lines[1]; asking for four lines also covers the
// fourth, which ExportClassName reads.
bool CEntTypeAttributeDlg::IsUsableExport(const std::vector<std::wstring>& lines) {
    return lines.size() >= 4 && lines[1].find(L"nwOaGeometry") != std::wstring::npos;
}

// Removes the fixed label and keeps what stands before the colon: "P: ClassUserName   用户分类名称 墙: 1"
// becomes " 墙: 1", then " 墙", then "墙". A colon in first position cuts nothing, as the name would
// be lost.
std::wstring CEntTypeAttributeDlg::ExportClassName(const std::vector<std::wstring>& lines) {
    if (lines.size() < 4) return {};
    std::wstring name = RemoveSubstring(lines[3], L"P: ClassUserName   用户分类名称");
    const size_t colon = name.find(L':');
    if (colon != std::wstring::npos && colon > 0) name = name.substr(0, colon);
    return trimTypeText(name);
}

bool CEntTypeAttributeDlg::IsGroupLine(const std::wstring& line) {
    return line.find(L"Attribute CN=") != std::wstring::npos;
}

// A property line shows its second word after "P:", so "P: Width 宽度 300" shows "宽度". The word has
// to be followed by a blank; without one the caption is empty.
std::wstring CEntTypeAttributeDlg::GetLineCaption(const std::wstring& line) {
    if (!IsGroupLine(line)) {
        std::wstring text = trimTypeText(afterFirst(trimTypeText(line), L"P:"));
        const size_t blank = text.find(L' ');
        text = blank == std::wstring::npos ? std::wstring() : trimTypeText(text.substr(blank + 1));
        const size_t end = text.find(L' ');
        return end == std::wstring::npos ? std::wstring() : text.substr(0, end);
    }
    std::wstring text = line;
    // The markers are cut in this order, and a missing one leaves the text as it is. "A-1: [2]
    // Attribute CN=Dim CUN=尺寸 UN=几何" ends as "尺寸 UN=几何". "CUN=" has to go before the search below,
    // because it contains "UN=" itself.
    for (const wchar_t* marker : {L"-", L":", L"[", L"]", L"CUN="}) text = afterFirst(text, marker);
    const size_t split = text.find(L"UN=");
    if (split == std::wstring::npos) return trimTypeText(text);
    const std::wstring after = trimTypeText(text.substr(split + 3));
    // The text after "UN=" is preferred, "几何" in the example; when it is blank the text before it,
    // "尺寸", is shown.
    return after.empty() ? trimTypeText(text.substr(0, split)) : after;
}
