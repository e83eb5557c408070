#pragma once

#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The sky-box chooser (template 372, "选择"): lists "无" and the folders
// below the program folder's "Lib/SkyBox"; after OK the choice is the chosen
// folder with a trailing separator, or empty for "无", for no selection and
// for a folder that has gone.
class CrkSkyBoxSetDlg : public platform::ui::Dialog {
public:
    explicit CrkSkyBoxSetDlg(QWidget* parent = nullptr);

    static constexpr int kTemplateId = 372;
    static constexpr int kListId = 1066;

    // The choice; read after OK.
    const std::wstring& choice() const { return m_strChoice; }
    // Entry 0 "无", then the full path of each sky-box folder, by name.
    const std::vector<std::wstring>& folders() const { return m_folders; }
    QTreeWidget* list() const { return m_list; }

    // A double click on a list row: OK for that row (nothing for empty space).
    void OnListDoubleClick(QTreeWidgetItem* item);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    void Choose(QTreeWidgetItem* item);

    std::wstring m_strChoice;
    std::vector<std::wstring> m_folders;
    QTreeWidget* m_list = nullptr;
};
