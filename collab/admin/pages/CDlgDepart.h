#pragma once

#include "collab/client/userservice/RequestComposites.h"
#include "collab/client/userservice/UserServiceRecords.h"

#include "platform/ui/Dialog.h"

#include <string>

class QLabel;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

// The departments page (dialog 131, a child page without caption): the
// departments of the user service as a tree under the page's own root
// "协同组织机构管理" (id "XTROOT"), and the members of the chosen department
// (every user for the root). The tree's menu makes, deletes (with every
// department below) and edits departments; buttons add members through the
// user client's picker and remove the selected members. With a user type
// other than 0 the page only shows. Texts are GBK.
class CDlgDepart : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kTree = 1021;
    static constexpr int kList = 1022;
    static constexpr int kAddMembers = 1023;
    static constexpr int kRemoveMembers = 1024;
    static constexpr int kRefresh = 1025;
    static constexpr int kStatus = 1039;
    // Commands of the department menu.
    static constexpr int kNewDepart = 32775;
    static constexpr int kDeleteDepart = 57635;
    static constexpr int kDepartProperties = 32771;
    static constexpr int kMoveDepart = 32776;

    // The root's id and name.
    static constexpr char kRootId[] = "XTROOT";
    static constexpr char kRootName[] = "协同组织机构管理";
    // The id the member list asks for when the root is chosen: every user.
    static constexpr char kAllUsersId[] = "XTROOT0";

    CDlgDepart();
    ~CDlgDepart() override;

    // Makes the page: modeless, without parent, initialised; filled at its
    // first show. 1.
    int Create();
    // Rebuilds the tree from the user service; the root is selected and
    // expanded when there is any department.
    void Refresh();
    // Lists the members of the selected department.
    void LoadMembers();
    // The input form of a department (name, code, description): 1 with the
    // record filled when confirmed (name and description cut to 49 bytes,
    // code to 24, never inside a character), 0 with it unchanged.
    int EditDepart(DepartInfo& depart);

    // The node a tree item shows (null for null).
    static userrequest::DepartTreeNode* NodeOf(const QTreeWidgetItem* item);

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(int id, int notifyCode) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void OnSize();
    QTreeWidgetItem* InsertDepartItem(QTreeWidgetItem* parent, userrequest::DepartTreeNode& node);
    void OnSelChanged(QTreeWidgetItem* item);
    void OnTreeContextMenu(const QPoint& position);
    void OnNewDepart();
    void OnDeleteDepart();
    void OnDepartProperties();
    void OnAddMembers();
    void OnRemoveMembers();
    bool CanEdit() const;

    userrequest::DepartTreeNode m_root;
    QTreeWidget* m_pTree = nullptr;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    bool m_bNotFilled = true;
};
