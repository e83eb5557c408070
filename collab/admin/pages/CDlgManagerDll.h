#pragma once

#include "collab/admin/FuncCatalog.h"
#include "collab/admin/SysRegTable.h"
#include "collab/client/userservice/UserServiceRecords.h"

#include "tablekit/widgets/CRkBcgDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class CDlgRight;
class QComboBox;
class QTreeWidget;

// The subsystem administrators page (dialog 134, a child page without
// caption): every administrator record with its subsystem and the names of
// the functions granted to it, narrowed by subsystem and user name; buttons
// add administrators of a subsystem with their rights, delete and modify
// them. The rights of an administrator record are CoRight rows of role type
// 2 keyed by its manager id: function number 0 holds the mask of the
// granted functions, each function with sub-functions holds the mask of its
// granted sub-functions. Texts are GBK.
class CDlgManagerDll : public tablekit::CRkBcgDialog {
public:
    static constexpr int kTemplateId = 134;
    static constexpr int kList = 1028;
    static constexpr int kNewManager = 1029;
    static constexpr int kDeleteManager = 1030;
    static constexpr int kModifyManager = 1031;
    static constexpr int kUserName = 1032;
    static constexpr int kPickUser = 1033;
    static constexpr int kRefresh = 1034;
    static constexpr int kSubsystem = 7033;

    CDlgManagerDll();
    ~CDlgManagerDll() override;

    // Makes the page: modeless, without parent, initialised (subsystem
    // registry and function catalogue read from the program's folder), not
    // yet filled. 1.
    int Create();

    // Reloads the rights and the administrators and fills the list through
    // the filter: 1 when administrator records were received, else 0.
    int RefreshList();
    bool PassesFilter(const ManagerInfo& manager) const;
    // The first loaded right of the record's manager id and subsystem with
    // that function number (0: the function mask), or null.
    const RightInfo* FindRight(const ManagerInfo& manager, int32_t funcNo) const;
    // The names of the functions granted to the record ("" without rights).
    std::string GrantedFunctionNames(const ManagerInfo& manager) const;
    // Stores the rights of administrator `managerId` for subsystem
    // `subsystemId` from the catalogue's granted flags.
    void SaveRights(int32_t managerId, int32_t subsystemId);
    // Sets the catalogue's granted flags from the record's stored rights.
    void LoadRightsToCatalog(const ManagerInfo& manager);
    // Selects the first row of that manager id (other selections stay).
    void SelectManagerRow(int32_t managerId, bool scroll);

    SysRegTable& SysReg() { return m_sysReg; }
    FuncCatalog& Catalog() { return m_catalog; }

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(int id, int notifyCode) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void AddRow(const ManagerInfo& manager);
    const ManagerInfo* RecordOfRow(int row) const;
    void OnNewManager();
    void OnDeleteManager();
    void OnModifyManager();
    void OnPickUser();
    void OnSize();

    SysRegTable m_sysReg;
    FuncCatalog m_catalog;
    QTreeWidget* m_pList = nullptr;
    QComboBox* m_pSubsystem = nullptr;
    bool m_bFirstShow = true;
    std::unique_ptr<ManagerInfo[]> m_pManagers;
    int32_t m_nManagerCount = 0;
    std::unique_ptr<RightInfo[]> m_pRights;
    int32_t m_nRightCount = 0;
};
