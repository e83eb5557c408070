#pragma once

#include "AdminPagesFixture.h"

#include "collab/admin/pages/CDlgADU.h"
#include "collab/admin/pages/CDlgUser.h"

#include "platform/draw/QtText.h"

#include <QDialog>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace teamadmintest {

// The domain import's world: the pages' fixture with the users page, the
// accounts dialog scripted by the modal responder and the users it adds.
class DomainImportFixture : public AdminPagesFixture {
protected:
    // The users page, loaded.
    CDlgUser& Page() {
        m_page = std::make_unique<CDlgUser>();
        m_page->Create();
        m_page->LoadUsers();
        return *m_page;
    }

    // Queues an action for the accounts dialog, which then closes.
    void InDialog(std::function<void(CDlgADU&)> action) {
        m_dialogs->queueAction([action = std::move(action)](QDialog& dialog) {
            auto* accounts = dynamic_cast<CDlgADU*>(&dialog);
            ASSERT_NE(accounts, nullptr);
            action(*accounts);
            accounts->endDialog(platform::IDCANCEL);
        });
    }

    // One column of the accounts list, row by row (GBK).
    static std::vector<std::string> Rows(CDlgADU& dialog, int column) {
        auto& list = *static_cast<QTreeWidget*>(dialog.item(CDlgADU::kList));
        std::vector<std::string> texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts.push_back(platform::draw::gbkFromQString(list.topLevelItem(i)->text(column)));
        return texts;
    }

    // "<login name>=<user name>" of every user but the logged-in one.
    std::vector<std::string> Logins() {
        return Column("SELECT SU_LoginName || '=' || SU_UserName FROM CoUser WHERE SU_UserID <> 'SU1' "
                      "ORDER BY SU_LoginName");
    }

    std::unique_ptr<CDlgUser> m_page;
};

}  // namespace teamadmintest
