/*
 * Shows the department tree in one of two modes and hands the result back through members. In
 * single choice the current item becomes the chosen id; otherwise the caller's id vector sets the
 * ticks at the start and is rewritten from them on OK.
 */
#include "collab/client/dialogs/CDlgSelDepart.h"

#include "collab/client/dialogs/TemplateRect.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"

#include <QTreeWidget>

#include <algorithm>

namespace {

using platform::draw::qStringFromGbk;

void TellDepartChoice(QWidget* owner, const char* text) {
    platform::messageBoxGbk(text, "Teamlogin", platform::MB_OK | platform::MB_ICONINFORMATION, owner);
}

}  // namespace

CDlgSelDepart::CDlgSelDepart(QWidget* pParent) : Dialog(pParent, kTemplateId) {
    setObjectName("CDlgSelDepart");
    platform::ui::applyTemplateFrame(*this, qStringFromGbk("选择部门"), platform::ui::kModalFrameStyle, {194, 266},
                                     kSimSun10BaseUnits);
    m_pTree = addControl<QTreeWidget>(kTree, TemplateRect(*this, 8, 11, 172, 220));
    m_pTree->setHeaderHidden(true);
    addButton(platform::IDOK, qStringFromGbk("确认"), TemplateRect(*this, 40, 242, 50, 14), true);
    addButton(platform::IDCANCEL, qStringFromGbk("取消"), TemplateRect(*this, 104, 242, 50, 14));
}

bool CDlgSelDepart::onInitDialog() {
    m_tree.Build(*m_pTree, !m_bSingle);
    if (!m_bSingle && m_pChosenIds) {
        // The tree has to be built first, since the visit starts at its top item. An id that
        // matches no item ticks nothing and is therefore gone from the vector after OK.
        DepartTree::VisitChildrenFirst(m_pTree->topLevelItem(0), [this](QTreeWidgetItem& item) {
            const std::string id = DepartTree::IdOf(&item);
            if (std::find(m_pChosenIds->begin(), m_pChosenIds->end(), id) != m_pChosenIds->end())
                item.setCheckState(0, Qt::Checked);
        });
    }
    return true;
}

void CDlgSelDepart::onOK() {
    if (m_bSingle) {
        QTreeWidgetItem* selected = m_pTree->currentItem();
        if (!selected) {
            TellDepartChoice(this, "请选一个部门 !");
            return;
        }
        const std::string id = DepartTree::IdOf(selected);
        // The root can be the current item but is no valid answer, so the dialog stays open.
        if (id == userrequest::kRootDepartId) {
            TellDepartChoice(this, "不能选择根节点,请选一个部门 !");
            return;
        }
        m_strChosenDepart = id;
    } else if (m_pChosenIds) {
        // The vector is both input and output; without clearing, the ids ticked at the start would
        // appear twice.
        m_pChosenIds->clear();
        DepartTree::VisitChildrenFirst(m_pTree->topLevelItem(0), [this](QTreeWidgetItem& item) {
            if (item.checkState(0) == Qt::Checked) m_pChosenIds->push_back(DepartTree::IdOf(&item));
        });
    }
    endDialog(platform::IDOK);
}
