#pragma once

#include "collab/admin/pages/CTabRight.h"

#include "tablekit/widgets/CRkBcgDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class FuncCatalog;
class SysRegTable;
class QComboBox;

// The rights dialog (dialog 135, "子系统管理员及权限设置"): the subsystem,
// the users and, in the rights table, the functions granted. Mode 0 adds
// administrators (every function of the shown subsystem starts granted);
// mode 1 modifies one administrator, whose subsystem cannot be changed
// here. The granted flags are those of the borrowed catalogue and stay
// there after the dialog closes. Texts are GBK.
class CDlgRight : public tablekit::CRkBcgDialog {
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kSelectAll = 3;
    static constexpr int kDeleteAll = 4;
    static constexpr int kTablePlace = 1012;
    static constexpr int kUsers = 1032;
    static constexpr int kPickUsers = 1033;
    static constexpr int kSubsystem = 7033;

    // `sysReg` and `catalog` are borrowed for the dialog's life.
    CDlgRight(SysRegTable& sysReg, FuncCatalog& catalog, QWidget* parent = nullptr);
    ~CDlgRight() override;

    int m_nMode = 0;          // 0 new administrators, 1 modify one
    int32_t m_nSubsystemId = 1;  // the current subsystem; 0: none chosen
    std::vector<std::string> m_arUserIds;  // the chosen users

    CTabRight& Table() { return m_table; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;

private:
    void CreateControls();
    void OnSelectAll() { m_table.SetAllGranted(1); }
    void OnDeleteAll() { m_table.SetAllGranted(0); }
    void OnSubsystemChanged();
    void OnPickUsers();
    void ShowUserNames();

    SysRegTable& m_sysReg;
    FuncCatalog& m_catalog;
    CTabRight m_table;
    QComboBox* m_pSubsystem = nullptr;
};
