// The domain import: the domain form, the listing through the test
// directory controllers, the accounts dialog with its filters and both
// imports, and the failures the user is told of.

#include "DomainImportFixture.h"

#include "collab/admin/CADController2.h"
#include "collab/admin/pages/CDlgADU.h"
#include "collab/admin/pages/CDlgUser.h"

#include "platform/draw/QtText.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with Alice stored under the login CORP\Alice. The tests type the domain as
// corp, so her listed account meets a used login that differs from it in case alone.
class CDlgADUTest : public DomainImportFixture {
protected:
    void SetUp() override {
        DomainImportFixture::SetUp();
        StoreUser("SU2", "Alice", "CORP\\Alice");
    }
    void TearDown() override {
        // Takes back the folder set by UseController, so that the next test does not look for its
        // library in this test's temporary folder.
        teamadmin::SetControllerFolder({});
        DomainImportFixture::TearDown();
    }

    // The controller library is the test controller `module` (empty: none).
    void UseController(const std::string& module) {
        // The test module is linked under the file name the controller looks for. An empty name
        // leaves the folder without a library, yet the folder is still set, which gives the load
        // failure.
        if (!module.empty()) LinkTestModule(m_controllerFolder.path(), module, CADController2::LibraryFileName());
        teamadmin::SetControllerFolder(m_controllerFolder.path());
    }

    // The users page, loaded.
    TestFolder m_controllerFolder;
};

TEST_F(CDlgADUTest, ImportAllAddsEveryUnusedAccountOnceWhateverTheFilterShows) {
    UseController("TestAdControllerListing");
    CDlgUser& page = Page();
    // The form's answer is queued before the click on the page, because the form and the accounts
    // dialog both run inside that click.
    AnswerForm({{"请输入域名", "corp"}});
    std::vector<std::string> numbers, shown, hidden, afterImport, afterSecond;
    int progress = -1;
    // This body runs during the click on kImportDomainUsers further down. It copies what it sees
    // into the locals above, which are checked once the dialog has closed.
    InDialog([&](CDlgADU& dialog) {
        EXPECT_EQ(platform::draw::gbkFromQString(dialog.windowTitle()), "corp 内用户帐号");
        numbers = Rows(dialog, 0);
        shown = Rows(dialog, 1);
        dialog.checkButton(CDlgADU::kHideUsed, 1);
        EXPECT_EQ(Rows(dialog, 1).size(), 3u) << "ticking alone does not filter";
        // checkButton has set the tick without telling the dialog, so one click clears it and a
        // second sets it again, this time with the list refilled.
        platform::ui::clickItem(dialog, CDlgADU::kHideUsed);  // untick
        platform::ui::clickItem(dialog, CDlgADU::kHideUsed);  // tick: the list is filled again
        hidden = Rows(dialog, 1);
        dialog.setItemText(CDlgADU::kAccountFilter, "B");
        platform::ui::clickItem(dialog, CDlgADU::kFilter);
        EXPECT_THAT(Rows(dialog, 1), IsEmpty()) << "the filters' case counts";
        dialog.setItemText(CDlgADU::kAccountFilter, "b");
        platform::ui::clickItem(dialog, CDlgADU::kFilter);
        EXPECT_THAT(Rows(dialog, 1), ElementsAre("bob"));
        m_responder->queueAnswer(platform::IDYES);
        platform::ui::clickItem(dialog, CDlgADU::kImportAll);
        // The filter "b" shows bob alone, so the range ends at 1 although this import also stores
        // carol, whom the filter hides.
        progress = static_cast<QProgressBar*>(dialog.item(CDlgADU::kProgress))->maximum();
        afterImport = Rows(dialog, 1);
        // The second import must find nothing left to add; a login stored twice would show in
        // Logins() below.
        m_responder->queueAnswer(platform::IDYES);
        platform::ui::clickItem(dialog, CDlgADU::kImportAll);
        // With the filter emptied, carol would be listed again had the import passed over the
        // hidden accounts.
        dialog.setItemText(CDlgADU::kAccountFilter, "");
        platform::ui::clickItem(dialog, CDlgADU::kFilter);
        afterSecond = Rows(dialog, 1);
    });
    page.show();
    ASSERT_TRUE(platform::ui::clickItem(page, CDlgUser::kImportDomainUsers));

    EXPECT_THAT(numbers, ElementsAre("1", "2", "3"));
    EXPECT_THAT(shown, ElementsAre("alice", "bob", "carol"));
    EXPECT_THAT(hidden, ElementsAre("bob", "carol")) << "CORP\\Alice is used, whatever the case";
    EXPECT_EQ(progress, 1) << "the range counts only the accounts shown";
    EXPECT_THAT(afterImport, IsEmpty()) << "imported accounts count as used";
    EXPECT_THAT(afterSecond, IsEmpty());
    EXPECT_THAT(Logins(), ElementsAre("CORP\\Alice=Alice", "corp\\bob=", "corp\\carol=Carol"))
        << "bob and carol once each, the domain as typed";
    EXPECT_THAT(Boxes(), ElementsAre("是否导入所有项 ?", "是否导入所有项 ?"));
    // The three logins checked above and one user that Logins() does not list.
    EXPECT_EQ(page.UserCount(), 4) << "the page reloaded its users";
}

TEST_F(CDlgADUTest, ImportSelectedAddsTheChosenRowsAndReportsLoginsTooLongForTheRecord) {
    UseController("TestAdControllerListing");
    CDlgADU dialog(nullptr, nullptr, 0);
    // The domain is set directly and the accounts are loaded before the dialog runs, so no domain
    // form takes part here.
    dialog.m_strDomain = "many";
    ASSERT_EQ(dialog.LoadDomainUsers(), 1);
    ASSERT_EQ(dialog.Accounts().size(), 2u);
    InDialog([this](CDlgADU& shown) {
        auto& list = *static_cast<QTreeWidget*>(shown.item(CDlgADU::kList));
        list.topLevelItem(0)->setSelected(true);
        list.topLevelItem(1)->setSelected(true);
        m_responder->queueAnswer(platform::IDYES);
        platform::ui::clickItem(shown, CDlgADU::kImportSelected);
    });
    platform::ui::runModal(dialog);
    // "many\" and 60 letters make 65 characters, over the limit of 50, while "many\alice" has 10.
    // Both rows are chosen, so the question speaks of 2 accounts but one is stored.
    const std::string longLogin = "many\\" + std::string(60, 'x');
    EXPECT_THAT(Boxes(), ElementsAre("是否导入选中的 2 个项 ?", "以下帐号的登录名超过50个字符，未导入：\n" + longLogin));
    EXPECT_THAT(Logins(), ElementsAre("CORP\\Alice=Alice", "many\\alice=Alice Li"))
        << "a cut login name would never match again";
    EXPECT_EQ(dialog.Imported(), 1);
}

TEST_F(CDlgADUTest, FailuresAreShownAndTheImportAnswersZero) {
    const struct {
        const char* module;
        std::string box;
    } cases[] = {
        {"", CADController2::LibraryFileName() + "加载失败 !\r\nErrorCode: 126"},
        {"TestAdControllerWithoutList", CADController2::LibraryFileName() + "中没有函数ListADUser !"},
        {"TestAdControllerFailing", "指定的域不存在，或无法联系。(-2147023541)"},
    };
    // Both responders are cleared for each case, since the boxes and the dialogs shown are counted
    // per case. The one dialog expected is the domain form.
    for (const auto& c : cases) {
        TestFolder folder;
        if (*c.module) LinkTestModule(folder.path(), c.module, CADController2::LibraryFileName());
        teamadmin::SetControllerFolder(folder.path());
        m_responder->clear();
        m_dialogs->clear();
        AnswerForm({{"请输入域名", "corp"}});
        EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0) << c.module;
        EXPECT_THAT(Boxes(), ElementsAre(c.box)) << c.module;
        EXPECT_EQ(m_dialogs->shown().size(), 1u) << "the accounts dialog is not shown";
    }
    m_dialogs->clear();
    AnswerForm({}, platform::IDCANCEL);
    EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0) << "cancelled";
}

TEST_F(CDlgADUTest, TheDomainFormOffersTheSettingAndEnterDoesNothing) {
    UseController("TestAdControllerListing");
    ASSERT_TRUE(platform::SettingsStore::user().setString(L"Teamadmin", L"DefaultDomain", L"corp"));
    // An answer without values accepts the form as it stands, so the domain seen in the dialog
    // must come from the setting stored just before.
    AnswerForm({});
    InDialog([this](CDlgADU& dialog) {
        EXPECT_EQ(dialog.m_strDomain, "corp");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &enter);
        EXPECT_TRUE(dialog.isVisible()) << "Enter neither closes nor imports";
        EXPECT_THAT(Boxes(), IsEmpty());
    });
    EXPECT_EQ(ImportDomainUsers(nullptr, nullptr, 0), 0) << "nothing imported";
    EXPECT_EQ(m_forms->at(0).at(0).second, "corp");
    // The setting is removed again, so that a later test does not find corp already filled in.
    platform::SettingsStore::user().deleteValue(L"Teamadmin", L"DefaultDomain");
    EXPECT_THAT(Logins(), ElementsAre("CORP\\Alice=Alice"));
}

}  // namespace
}  // namespace teamadmintest
