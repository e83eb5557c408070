#pragma once

#include "CloudDbTestSupport.h"

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/dialogs/RegisterManagementDialogs.h"
#include "cloud/session/Session.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/UiApplication.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::ui::ModalResponder;
using platform::ui::ScopedModalResponder;

// The information page in a running input form (the kit's tables carry no
// meta-object of their own, so they are told apart by their C++ type).
inline tablekit::CEasyTableWnd* recordFormPage(QDialog& form) {
    for (QWidget* child : form.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<tablekit::CEasyTableWnd*>(child)) return page;
    return nullptr;
}

// The value cell of a row of that page.
inline tablekit::CEasyCell* recordFormCell(QDialog& form, int row) {
    tablekit::CEasyTableWnd* page = recordFormPage(form);
    return page ? page->FindCell(row, 3) : nullptr;
}

// Filters a shown management dialog as a user does: the filter box and its
// label lie wholly inside the dialog, the text is typed into the box found
// under the pointer at its centre, then Refresh is clicked.
inline void typeFilterAndRefresh(QDialog& dialog, const QString& text) {
    QWidget* filter = platform::ui::findControl(&dialog, recordmgr::kFilter);
    ASSERT_NE(filter, nullptr);
    auto* label = dialog.findChild<QWidget*>(QStringLiteral("filterLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(dialog.rect().contains(label->geometry())) << "label cut off by the dialog's edge";
    EXPECT_TRUE(dialog.rect().contains(filter->geometry())) << "filter box cut off by the dialog's edge";
    ASSERT_EQ(dialog.childAt(filter->geometry().center()), filter) << "no filter box under the pointer";
    QTest::mouseClick(filter, Qt::LeftButton, Qt::NoModifier, filter->rect().center());
    QTest::keyClicks(filter, text);
    QWidget* refresh = platform::ui::findControl(&dialog, recordmgr::kRefresh);
    ASSERT_NE(refresh, nullptr);
    ASSERT_EQ(dialog.childAt(refresh->geometry().center()), refresh);
    QTest::mouseClick(refresh, Qt::LeftButton, Qt::NoModifier, refresh->rect().center());
}

// A management dialog against the TCP test peer answering from SQLite, with
// the modal, message-box and menu responders recording what shows.
class RecordMgrFixture : public CloudPeerFixture {
protected:
    void SetUp() override {
        CloudPeerFixture::SetUp();
        ASSERT_TRUE(platform::ui::ensureApplication());
        RegisterManagementDialogs();
        m_boxes = std::make_shared<platform::ScriptedPromptResponder>();
        m_boxSink = std::make_unique<platform::ScopedPromptSink>(m_boxes);
        m_modal = std::make_shared<ModalResponder>();
        m_modalScope = std::make_unique<ScopedModalResponder>(m_modal);
        m_menus = std::make_shared<platform::ui::PopupMenuResponder>();
        m_menuScope = std::make_unique<platform::ui::ScopedPopupMenuResponder>(m_menus);
        platform::LocalTime fixed;
        fixed.year = 2024;
        fixed.month = 3;
        fixed.day = 5;
        fixed.hour = 9;
        RecordMgrClock() = [fixed] { return fixed; };
        g_strServerName = "192.168.1.9";
        g_nServerPort = 8123;
    }
    void TearDown() override {
        m_menuScope.reset();
        m_modalScope.reset();
        m_boxSink.reset();
        RecordMgrClock() = [] { return platform::localTime(); };
        g_strServerName.clear();
        g_nServerPort = 0;
        g_bSystemAdmin = 0;
        CloudPeerFixture::TearDown();
    }

    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        m_boxes->clear();
        return texts;
    }
    // From now on the server refuses every `operation` ("INSERT" or
    // "UPDATE") on `table` (only the rows where the SQL condition `when`
    // holds, when one is given), as a server that refuses the statement
    // does; allowWrites takes the refusal back.
    void refuseWrites(const std::string& table, const std::string& operation, const std::string& when = "") {
        ASSERT_GE(m_engine->Execute("CREATE TRIGGER " + refusalName(table, operation) + " BEFORE " + operation +
                                    " ON " + table + (when.empty() ? "" : " WHEN " + when) +
                                    " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
    }
    void allowWrites(const std::string& table, const std::string& operation) {
        ASSERT_GE(m_engine->Execute("DROP TRIGGER " + refusalName(table, operation)), 0);
    }
    static std::string refusalName(const std::string& table, const std::string& operation) {
        return "refuse_" + operation + "_" + table;
    }
    // Modify on the dialog's selected record: the text of the form's `row`
    // typed as `typed` and confirmed; the form that shows again once the
    // save is refused is left with Cancel. What that form showed in `row`.
    std::string modifyAndLeaveTheFormShownAgain(CRecordMgrDialogBase& dialog, int row, const std::string& typed) {
        m_modal->queueAction([row, typed](QDialog& form) {
            recordFormCell(form, row)->SetText(typed);
            platform::ui::clickItem(form, platform::IDOK);
        });
        std::string shownAgain;
        m_modal->queueAction([&shownAgain, row](QDialog& form) {
            shownAgain = recordFormCell(form, row)->GetText();
            platform::ui::clickItem(form, platform::IDCANCEL);
        });
        dialog.OnModifyRecord();
        return shownAgain;
    }
    // Column texts of the dialog's list in row order.
    static std::vector<std::string> column(CRecordMgrDialogBase& dialog, int col) {
        std::vector<std::string> texts;
        for (int row = 0; row < dialog.List()->rowTotal(); ++row)
            texts.push_back(platform::wideToGbk(dialog.List()->cellText(row, col)));
        return texts;
    }

    ScopedTimeZone m_zone{"UTC"};
    std::shared_ptr<platform::ScriptedPromptResponder> m_boxes;
    std::unique_ptr<platform::ScopedPromptSink> m_boxSink;
    std::shared_ptr<ModalResponder> m_modal;
    std::unique_ptr<ScopedModalResponder> m_modalScope;
    std::shared_ptr<platform::ui::PopupMenuResponder> m_menus;
    std::unique_ptr<platform::ui::ScopedPopupMenuResponder> m_menuScope;
};
