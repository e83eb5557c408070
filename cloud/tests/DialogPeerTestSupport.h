#pragma once

#include "CloudDbTestSupport.h"
#include "TransferTestSupport.h"

#include "cloud/dialogs/RegisterManagementDialogs.h"
#include "cloud/session/Session.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"

#include <memory>

// A dialog of the library against the collaboration server with its file
// store (TransferPeerFixture), with the dialogs registered in the table, the
// modal and menu responders recording what shows, local times in UTC and
// the current project "1" again after each test.
class DialogPeerFixture : public TransferPeerFixture {
protected:
    void SetUp() override {
        TransferPeerFixture::SetUp();
        RegisterManagementDialogs();
        m_modal = std::make_shared<platform::ui::ModalResponder>();
        m_modalScope = std::make_unique<platform::ui::ScopedModalResponder>(m_modal);
        m_menus = std::make_shared<platform::ui::PopupMenuResponder>();
        m_menuScope = std::make_unique<platform::ui::ScopedPopupMenuResponder>(m_menus);
    }
    void TearDown() override {
        m_menuScope.reset();
        m_modalScope.reset();
        g_strProjectId = "1";
        TransferPeerFixture::TearDown();
    }

    ScopedTimeZone m_zone{"UTC"};
    std::shared_ptr<platform::ui::ModalResponder> m_modal;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_modalScope;
    std::shared_ptr<platform::ui::PopupMenuResponder> m_menus;
    std::unique_ptr<platform::ui::ScopedPopupMenuResponder> m_menuScope;
};
