#pragma once

#include "collab/client/dialogs/DepartTree.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QTreeWidget;

// Picks departments (template 7011, "选择部门"): one selected department
// (single choice; the root "组织机构" is refused), or the ticked ones,
// children before their parent ("XTROOT" for a ticked root). Texts are GBK.
class CDlgSelDepart : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 7011;
    static constexpr int kTree = 7006;

    explicit CDlgSelDepart(QWidget* pParent = nullptr);

    int32_t m_bSingle = 0;
    std::string m_strChosenDepart;  // out, single choice
    // In: the departments ticked at the start; out (several): the ticked ones.
    std::vector<std::string>* m_pChosenIds = nullptr;

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    QTreeWidget* m_pTree = nullptr;
    DepartTree m_tree;
};
