/*
 * Builds a one-column list of sky-box folders and turns the picked row into a folder path.
 * onInitDialog fills m_folders and gives each row its index there; OK and a double click both end
 * in Choose, which looks the path up by that index, sets the choice and closes the dialog. The row
 * text is for display only.
 */
#include "viewer/libraries/CrkSkyBoxSetDlg.h"

#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/LibraryFolders.h"

#include "platform/os/Prompt.h"
#include "platform/ui/DialogFrame.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kSkyBoxIndexRole = Qt::UserRole + 1;

// The text after the last separator; the whole text when there is none.
std::wstring skyBoxLabel(const std::wstring& entry) {
    const size_t separator = entry.find_last_of(L"/\\");
    return separator == std::wstring::npos ? entry : entry.substr(separator + 1);
}

}  // namespace

CrkSkyBoxSetDlg::CrkSkyBoxSetDlg(QWidget* parent) : Dialog(parent, kTemplateId) {
    setObjectName(QStringLiteral("CrkSkyBoxSetDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("选择"), platform::ui::kModalFrameStyle, {149, 164});
    m_list = addControl<QTreeWidget>(kListId, mapDialogRect({7, 7, 7 + 135, 7 + 121}));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("名称")});
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem* item) { OnListDoubleClick(item); });
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect({24, 143, 24 + 50, 143 + 14}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect({92, 143, 92 + 50, 143 + 14}));
}

bool CrkSkyBoxSetDlg::onInitDialog() {
    Dialog::onInitDialog();
    m_list->setColumnWidth(0, 300);
    m_list->clear();
    m_folders.assign(1, L"无");
    const std::filesystem::path root = PathOfText(GetLibraryFolders().programFolder + L"Lib/SkyBox");
    std::vector<std::wstring> found;
    std::error_code ec;
    // A missing or unreadable root sets ec, so the loop does not run and only entry 0 is listed.
    // increment sets ec afresh, so an entry whose type cannot be read is passed over without
    // ending the scan.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) found.push_back(TextOfPath(it->path()));
    }
    // Directory listings come in no order here; the list shows them by name.
    std::sort(found.begin(), found.end());
    m_folders.insert(m_folders.end(), found.begin(), found.end());
    for (size_t i = 0; i < m_folders.size(); ++i) {
        const std::wstring label = skyBoxLabel(m_folders[i]);
        if (label.empty()) continue;
        auto* item = new QTreeWidgetItem(m_list, {QString::fromStdWString(label)});
        // The row keeps its index into m_folders rather than relying on its position, so an entry
        // skipped for an empty label does not shift the ones after it.
        item->setData(0, kSkyBoxIndexRole, int(i));
    }
    return true;
}

void CrkSkyBoxSetDlg::Choose(QTreeWidgetItem* item) {
    // Cleared first, so that each path below that finds no usable folder leaves an empty choice;
    // the dialog closes with OK all the same.
    m_strChoice.clear();
    if (item) {
        const int index = item->data(0, kSkyBoxIndexRole).toInt();
        // Index 0 is "无" and leaves the choice empty. With m_folders holding "无" and
        // "D:/Lib/SkyBox/Dawn", index 1 gives "D:/Lib/SkyBox/Dawn/", provided the folder is still
        // there.
        if (index > 0 && size_t(index) < m_folders.size()) {
            std::error_code ec;
            if (std::filesystem::is_directory(PathOfText(m_folders[size_t(index)]), ec)) {
                m_strChoice = m_folders[size_t(index)] + L"/";
            }
        }
    }
    endDialog(platform::IDOK);
}

void CrkSkyBoxSetDlg::onOK() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    Choose(selected.isEmpty() ? nullptr : selected.first());
}

void CrkSkyBoxSetDlg::OnListDoubleClick(QTreeWidgetItem* item) {
    if (item) Choose(item);
}
