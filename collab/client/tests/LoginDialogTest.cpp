// The login dialog and the interactive login: offscreen, the dialog driven
// through platform/ui's modal responder, message boxes answered by the
// fixture's prompt responder, logins against the TCP test server.

#include "collab/client/CServerListFile.h"
#include "collab/client/PasswordVerifier.h"
#include "collab/client/Teamlogin.h"
#include "collab/client/TeamloginApp.h"
#include "collab/client/dialogs/CDlgLogIn.h"
#include "collab/client/dialogs/CDlgPwd.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/common/CMD5.h"
#include "collab/common/LoginParamRecord.h"
#include "platform/os/CredentialStore.h"

#include "TeamloginFixture.h"

#include "platform/draw/QtText.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include <gmock/gmock.h>

namespace teamlogintest {
namespace {

using platform::ui::clickItem;
using platform::ui::findControl;
using platform::ui::typeIntoItem;

// The login number whose saved parameters most tests use; its record file is the "~3$@2#" named
// below.
constexpr int kLoginNo = 3;

std::string TextOf(QDialog& dialog, int id) {
    // The cast is unchecked: the dialog must be a platform::ui::Dialog, as those of the client
    // are. The text comes back in GBK, the encoding the expected texts are in.
    return platform::draw::gbkFromQString(static_cast<platform::ui::Dialog&>(dialog).itemText(id));
}

class LoginDialogTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // Qt widgets need an application object, so it must exist before a test makes its first
        // dialog.
        ASSERT_TRUE(platform::ui::ensureApplication());
        // Dialogs made here read the login state compiled into this program.
        userservice::CurrentLoginState().moduleFolder = m_folder / "lib";
    }
    // Saves the login parameters of kLoginNo.
    static void SaveRecord(const std::string& server, const std::string& port, const std::string& user,
                           const std::string& password, int remember, int autoLogin = 0, int loginNo = kLoginNo) {
        LoginParamRecord record;
        // Must come before the setters, which put their values over the filling. It also gives the
        // record its login number, as SaveLoginRecord is passed nothing else.
        FillRandomBytes(record, static_cast<uint32_t>(loginNo));
        record.SetServer(server);
        record.SetPort(port);
        record.SetUserName(user);
        record.SetRememberPassword(remember);
        // Takes the password in plain text; a remembered one is read back as its digest, so tests
        // compare with Digest(password).
        record.SetPassword(password);
        record.SetAutoLogin(autoLogin);
        // A failed assertion leaves only this helper; the test itself goes on.
        ASSERT_EQ(SaveLoginRecord(record), 1);
    }
    static LoginParamRecord LoadRecord() {
        LoginParamRecord record;
        FillRandomBytes(record, kLoginNo);
        // The result is not looked at, so a failed load shows only in the values a test compares
        // afterwards.
        LoadLoginRecord(record);
        return record;
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is written before a dialog reads it.
    void WriteLoginIni(const std::string& text) { std::ofstream(m_folder / "lib" / "RkLogIn.ini") << text; }
    // Restarts the library and logs "rkupco" in again: the saved parameters
    // log in automatically (no dialog), sending `digest`, and the server's
    // user `userId` is the one logged in.
    void ExpectAutomaticLoginAfterRestart(const std::string& digest, const std::string& userId) {
        // The restart comes first, so that the login has to work from what was saved and not from
        // the library's memory.
        RestartLibrary();
        // Dialogs shown earlier in the test are forgotten, so that an empty list speaks for this
        // login alone.
        m_dialogs->clear();
        const std::size_t before = m_server.Logins().size();
        CTeamadminInfo again{};
        SetInfoText(again.UserName, "rkupco");
        ASSERT_EQ(_InputAndLogIn(kLoginNo, &again, 7, "协同平台"), 1);
        EXPECT_TRUE(m_dialogs->shown().empty()) << "automatic: no dialog";
        // Exactly one more login: the saved values were accepted at the first try.
        ASSERT_EQ(m_server.Logins().size(), before + 1);
        EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), digest);
        EXPECT_EQ(GetInfoText(again.UserID), userId);
    }
    // The payload of a record file, unscrambled.
    static std::vector<unsigned char> StoredPayload(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Works in place, so offsets into the record such as kPasswordOffset apply directly to the
        // bytes returned.
        ReadScrambled(bytes.data(), bytes.size());
        return bytes;
    }
    // The files of the user's data and config folders (the client's side;
    // the test server keeps its users beside them) that others may read and
    // that hold `text`.
    std::vector<std::filesystem::path> ReadableFilesHolding(const std::string& text) const {
        namespace fs = std::filesystem;
        std::vector<fs::path> found;
        std::vector<fs::directory_entry> entries;
        for (const char* folder : {"data", "config"}) {
            for (const auto& entry : fs::recursive_directory_iterator(m_folder / folder)) entries.push_back(entry);
        }
        for (const auto& entry : entries) {
            if (!entry.is_regular_file()) continue;
            // One of the two read bits is enough: a file of mode 0640 is searched, one of mode
            // 0600 is passed over.
            const bool shared =
                (entry.status().permissions() & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none;
            if (shared && readTestFile(entry.path()).find(text) != std::string::npos) found.push_back(entry.path());
        }
        return found;
    }
    // The inode of kLoginNo's record file: a save writes a new file.
    ino_t RecordFileInode() const {
        struct stat info {};
        // If the file is missing the check fails and the inode returned is 0, since the structure
        // starts zeroed.
        EXPECT_EQ(::stat((m_folder / "data" / "Teamdraft" / "~3$@2#").c_str(), &info), 0);
        return info.st_ino;
    }
    std::string ServerPort() const { return std::to_string(m_server.Port()); }

    // Types the login name and password and presses OK.
    static platform::ui::ModalResponder::Action TypeAndConfirm(const std::string& login, const std::string& password) {
        // Login and password are captured by value because the action runs later, when the dialog
        // opens, and the caller's strings may be gone by then.
        return [login, password](QDialog& d) {
            // A prefilled name has to go first, or the typed one would be added to it. The
            // password needs no clearing here, as typing a name empties it.
            static_cast<QLineEdit*>(findControl(&d, CDlgLogIn::kUserNameEdit))->clear();
            typeIntoItem(d, CDlgLogIn::kUserNameEdit, platform::gbkToWide(login));
            typeIntoItem(d, CDlgLogIn::kPasswordEdit, platform::gbkToWide(password));
            // Button 1 confirms in the larger layout; where it is hidden, in the small one, button
            // 4 does.
            EXPECT_TRUE(clickItem(d, findControl(&d, 1)->isVisible() ? 1 : 4));
        };
    }

    // Must be declared before m_scopedDialogs, which is initialized from it: members are made in
    // the order of their declaration and destroyed in reverse.
    std::shared_ptr<platform::ui::ModalResponder> m_dialogs = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder m_scopedDialogs{m_dialogs};
};

// The checks run inside the dialog's modal run, as a queued action. Since that action presses
// neither OK nor Cancel, the run ends with IDCANCEL.
TEST_F(LoginDialogTest, SavedRecordWithoutRememberPrefillsAllButThePasswordInTheSmallLayout) {
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "secret", 0);
    m_dialogs->queueAction([](QDialog& d) {
        EXPECT_EQ(TextOf(d, CDlgLogIn::kUserNameEdit), "zhang");
        EXPECT_EQ(TextOf(d, CDlgLogIn::kPasswordEdit), "");
        EXPECT_EQ(static_cast<platform::ui::Dialog&>(d).isButtonChecked(CDlgLogIn::kRememberCheck), 0);
        EXPECT_EQ(TextOf(d, CDlgLogIn::kServerEdit), "127.0.0.1");
        // The server is filled in although its field is hidden, so the small layout still has a
        // complete set of values.
        EXPECT_TRUE(findControl(&d, CDlgLogIn::kServerEdit)->isHidden());
        EXPECT_TRUE(findControl(&d, 1)->isHidden());
        const QWidget* ok = findControl(&d, CDlgLogIn::kOkSmall);
        EXPECT_FALSE(ok->isHidden());
        // bottom() is the last row inside the button, so 1 is added to get below it and 20 for the
        // margin: a button at 200 that is 25 high has its bottom at 224 and gives a height of 245.
        EXPECT_EQ(d.height(), ok->geometry().bottom() + 1 + 20);
        // The width in pixels depends on the screen's resolution, so the fixed number holds at 96
        // dots per inch only.
        if (d.logicalDpiX() == 96) {
            EXPECT_EQ(d.width(), 330);
        }
        // The larger layout ends below button 1.
        EXPECT_TRUE(clickItem(d, CDlgLogIn::kMoreOptions));
        EXPECT_EQ(d.height(), findControl(&d, 1)->geometry().bottom() + 1 + 20);
        EXPECT_FALSE(findControl(&d, CDlgLogIn::kServerEdit)->isHidden());
    });
    CDlgLogIn dialog;
    dialog.m_nLoginNo = kLoginNo;
    EXPECT_EQ(dialog.doModal(), platform::IDCANCEL);
}

TEST_F(LoginDialogTest, WithoutServerOrPortTheDefaultsComeFromTheNamedSettingsFile) {
    const struct {
        const char* iniPath;
        bool other;
    } cases[] = {{"LOCAL", false}, {"", false}, {"other", true}};
    // "LOCAL" and an empty IniPath both keep the settings of RkLogIn.ini itself; a path makes the
    // named file the source.
    for (const auto& c : cases) {
        const std::string other = (m_folder / "other.ini").string();
        WriteLoginIni(std::string("[ServerInfo]\nIniPath=") + (c.other ? other : c.iniPath) +
                      "\nIP=local.host\nPORT=81\nMemPass=0\nAutoLogin=1\n");
        std::ofstream(other) << "[ServerInfo]\nIP=other.host\nPORT=82\nMemPass=1\nUseAD=1\n";
        // Only the port is missing, yet the saved server "kept" is dropped too: server and port
        // are taken from the settings as a pair. The user name of the record stays.
        SaveRecord("kept", "", "zhang", "", 0);
        CDlgLogIn dialog;
        dialog.m_nLoginNo = kLoginNo;
        // Sets the dialog up without running it, so its members can be read directly and no action
        // has to be queued.
        ASSERT_FALSE(dialog.initialize().has_value());
        EXPECT_EQ(dialog.m_bExpanded, 1);
        EXPECT_EQ(dialog.m_strServer, c.other ? "other.host" : "local.host") << c.iniPath;
        EXPECT_EQ(dialog.m_strPort, c.other ? "82" : "81");
        // The other file has no AutoLogin, which gives 0: the 1 in RkLogIn.ini is not used to fill
        // the gap. In the same way UseAD is 0 where RkLogIn.ini is the source.
        EXPECT_EQ(dialog.m_bAutoLog, c.other ? 0 : 1);
        EXPECT_EQ(dialog.m_bMemPass, c.other ? 1 : 0);
        EXPECT_EQ(dialog.m_bUseAD, c.other ? 1 : 0);
        EXPECT_EQ(dialog.m_strUserName, "zhang");
        EXPECT_EQ(dialog.height(), findControl(&dialog, 1)->geometry().bottom() + 1 + 20);
    }
}

TEST_F(LoginDialogTest, ServerListOffersTheSavedServerFirstAndFillsThePortOfTheChoice) {
    WriteLoginIni("[SelectServerInfo]\ncount=2\nip1=A\nport1=1001\nip2=B\nport2=1002\n");
    // The saved port 2002 differs on purpose from the list's 1002 for the same server, so the
    // checks can tell which of the two is shown.
    SaveRecord("B", "2002", "zhang", "secret", 1);
    m_dialogs->queueAction([](QDialog& d) {
        auto* combo = static_cast<QComboBox*>(findControl(&d, CDlgLogIn::kServerCombo));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), "B");
        EXPECT_EQ(combo->itemText(1), "A");
        EXPECT_EQ(combo->currentIndex(), 0);
        // Changing the index in code does not emit textActivated, which Qt keeps for choices of
        // the user, so the signal is emitted by hand.
        const auto choose = [combo](int index) {
            combo->setCurrentIndex(index);
            emit combo->textActivated(combo->itemText(index));
        };
        choose(1);
        EXPECT_EQ(TextOf(d, CDlgLogIn::kPortEdit), "1001");
        choose(0);
        // Back on the saved server the saved port 2002 returns, not the 1002 of the list.
        EXPECT_EQ(TextOf(d, CDlgLogIn::kPortEdit), "2002");
        combo->setEditText("C");
        emit combo->textActivated("C");
        // A chosen name that is not in the list has no port to bring, so the field is emptied.
        EXPECT_EQ(TextOf(d, CDlgLogIn::kPortEdit), "");
        // A remembered password is there until a name is typed.
        EXPECT_FALSE(TextOf(d, CDlgLogIn::kPasswordEdit).empty());
        typeIntoItem(d, CDlgLogIn::kUserNameEdit, L"x");
        EXPECT_EQ(TextOf(d, CDlgLogIn::kPasswordEdit), "");
    });
    CDlgLogIn dialog;
    dialog.m_nLoginNo = kLoginNo;
    dialog.m_bExpanded = 1;
    EXPECT_EQ(dialog.doModal(), platform::IDCANCEL);
}

// The server list as a user works it: an entry picked from the open list
// with the mouse brings its port; a name typed over the list's text and
// confirmed with Enter is taken as typed, keeps the port shown and is not
// added to the list.
TEST_F(LoginDialogTest, AServerNameTypedIntoTheListAndConfirmedWithEnterKeepsThePort) {
    WriteLoginIni("[SelectServerInfo]\ncount=2\nip1=192.168.1.10\nport1=1001\nip2=B\nport2=1002\n");
    const struct {
        const char* typed;  // empty: the first list entry is picked with the mouse instead
        const char* server;
        const char* port;
    } cases[] = {
        {"", "192.168.1.10", "1001"},
        {"10.0.0.9", "10.0.0.9", "2002"},
        {"192.168.1.1", "192.168.1.1", "2002"},  // a name the list starts with another one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Saved again for each case, because confirming the dialog overwrites the record with the
        // server of the case before.
        SaveRecord("B", "2002", "zhang", "secret", 1);
        // Stays -1 if the action stops early at its assertion, which the comparison with 2 then
        // reports.
        int listed = -1;
        m_dialogs->queueAction([&c, &listed](QDialog& d) {
            d.activateWindow();
            // Key presses and the open list need an active window, so the test waits for it before
            // any input.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto* combo = static_cast<QComboBox*>(findControl(&d, CDlgLogIn::kServerCombo));
            ASSERT_NE(combo, nullptr);
            if (*c.typed == 0) {
                combo->showPopup();
                QAbstractItemView* list = combo->view();
                // Row 1 and not 0, since the saved server B stands first.
                const QRect entry = list->visualRect(list->model()->index(1, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
                EXPECT_FALSE(list->isVisible());
                EXPECT_TRUE(clickItem(d, 1));
            } else {
                QLineEdit* edit = combo->lineEdit();
                QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
                // Everything is selected first, so that the typed name replaces the shown "B" and
                // is not added to it.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, c.typed);
                // Enter is the only confirmation in this branch; no button is clicked, so IDOK
                // below proves that the key reached the dialog.
                QTest::keyClick(edit, Qt::Key_Return);
            }
            // Read after the confirmation, so an entry added by confirming would be counted as
            // well.
            listed = combo->count();
        });
        CDlgLogIn dialog;
        dialog.m_nLoginNo = kLoginNo;
        dialog.m_bExpanded = 1;
        EXPECT_EQ(dialog.doModal(), platform::IDOK) << "Enter confirms";
        EXPECT_EQ(dialog.m_strServer, c.server);
        EXPECT_EQ(dialog.m_strPort, c.port);
        EXPECT_EQ(LoadRecord().GetServer(), c.server);
        EXPECT_EQ(LoadRecord().GetPort(), c.port) << "saved with the port";
        EXPECT_EQ(listed, 2) << "the list keeps its entries";
    }
}

TEST_F(LoginDialogTest, SettingsModeSavesOnOkWithOnlyADigestAndCancelSavesNothing) {
    // Remembering is on but no password is saved, so the digest found later can come only from the
    // one typed in the dialog.
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "", 1);
    m_dialogs->queueAction([](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdWString(), L"登录参数设置");
        typeIntoItem(d, CDlgLogIn::kPasswordEdit, L"typed");
        EXPECT_TRUE(clickItem(d, 1));
    });
    EXPECT_EQ(_SetLogPara(kLoginNo), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"登录参数设置成功，\n重新登录生效！"});
    // What is read back is the digest of the typed text, not the text itself.
    EXPECT_EQ(LoadRecord().GetPassword(), Digest("typed"));

    m_dialogs->queueAction([](QDialog& d) {
        static_cast<QLineEdit*>(findControl(&d, CDlgLogIn::kUserNameEdit))->clear();
        typeIntoItem(d, CDlgLogIn::kUserNameEdit, L"other");
        // Escape leaves by way of Cancel, so _SetLogPara gives 0 and the name "other" typed just
        // before is dropped.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(_SetLogPara(kLoginNo), 0);
    EXPECT_EQ(LoadRecord().GetUserName(), "zhang");
}

TEST_F(LoginDialogTest, InteractiveLoginTellsFailuresRemembersSuccessAndCancelGivesTheRememberedIdentity) {
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "", 0);
    // Queued actions are used up in order, one for each dialog: the wrong password brings the
    // failure message and the dialog again, and the second action then answers that one.
    m_dialogs->queueAction(TypeAndConfirm("zhang", "wrong"));
    m_dialogs->queueAction(TypeAndConfirm("zhang", "secret"));
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");  // no version check
    EXPECT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"登录失败！(找不到此用户，或登录密码错误) \n\n请确认登录参数是否正确。"});
    EXPECT_EQ(GetInfoText(user.UserID), kUserId);
    // The caller gets the password as typed, while the server was sent its digest.
    EXPECT_EQ(Copied(_GetUserPassword), "secret");
    // The typed password went out digested.
    ASSERT_FALSE(m_server.Logins().empty());
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), Digest("secret"));

    // Remembered for offline logins: the account with a verifier of the digest.
    std::string name;
    std::string userId;
    std::string verifier;
    // The entry is found by login name, server and login number; name, user id and verifier are
    // filled in by the call.
    CServerListFile(CServerListFile::DefaultFolder()).LoadUserLogin("zhang", "127.0.0.1", name, userId, verifier, kLoginNo);
    EXPECT_EQ(userId, kUserId);
    // The verifier is checked against the digest, the same form in which the password is sent.
    EXPECT_TRUE(teamlogin::CheckPasswordVerifier(verifier, Digest("secret")));

    // Cancel: 2, and the record holds the remembered identity of the name shown.
    m_dialogs->queueAnswer(platform::IDCANCEL);
    CTeamadminInfo cancelled{};
    SetInfoText(cancelled.UserName, "rkupco");
    EXPECT_EQ(_InputAndLogIn(kLoginNo, &cancelled, 7, "协同平台"), 2);
    EXPECT_EQ(GetInfoText(cancelled.LoginName), "zhang");
    EXPECT_EQ(GetInfoText(cancelled.UserID), kUserId);
}

TEST_F(LoginDialogTest, TheRememberedPasswordLivesInTheCredentialStoreAndAutomaticLoginSurvivesARestart) {
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "", 0);
    // The boxes are ticked before TypeAndConfirm, because that ends by pressing OK and the dialog
    // takes its values then.
    m_dialogs->queueAction([](QDialog& d) {
        auto& dialog = static_cast<platform::ui::Dialog&>(d);
        dialog.checkButton(CDlgLogIn::kRememberCheck, 1);
        dialog.checkButton(CDlgLogIn::kAutoLoginCheck, 1);
        TypeAndConfirm("zhang", "secret")(d);
    });
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");  // no version check
    ASSERT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    ASSERT_EQ(m_dialogs->shown().size(), 1u);

    // Neither the record file nor any file others may read holds the password or its digest.
    const std::filesystem::path file = m_folder / "data" / "Teamdraft" / "~3$@2#";
    const std::vector<unsigned char> stored = StoredPayload(file);
    // A zero at the start of the slot means an empty password string.
    EXPECT_EQ(stored[LoginParamRecord::kPasswordOffset], 0);
    for (const std::string& secret : {std::string("secret"), Digest("secret")}) {
        // The whole payload is searched and not just the password slot, so a copy in another field
        // would be found too.
        EXPECT_EQ(std::search(stored.begin(), stored.end(), secret.begin(), secret.end()), stored.end()) << secret;
        EXPECT_THAT(ReadableFilesHolding(secret), ::testing::IsEmpty()) << secret;
    }
    // The store's key is "Teamdraft:" followed by the full path of the record file, so each record
    // file has a secret of its own.
    EXPECT_EQ(platform::credentials::findSecret("Teamdraft:" + file.string()), Digest("secret"));

    // After a restart the automatic login takes the password from the store.
    ExpectAutomaticLoginAfterRestart(Digest("secret"), kUserId);
}

TEST_F(LoginDialogTest, AParameterFileOfTheEarlierFormMovesItsDigestToTheStoreOnTheNextSave) {
    // Saved with an empty password, so that the credential store holds nothing for this file and
    // the digest can come only from the slot filled below.
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "", 1, 0);
    // The earlier form kept the digest in the file's password slot.
    const std::filesystem::path file = m_folder / "data" / "Teamdraft" / "~3$@2#";
    std::vector<unsigned char> payload = StoredPayload(file);
    const std::string digest = Digest("secret");
    // The terminating zero is copied along, so that what was in the slot before does not run on
    // after the digest.
    std::memcpy(payload.data() + LoginParamRecord::kPasswordOffset, digest.c_str(), digest.size() + 1);
    // The file holds scrambled bytes, so the changed payload is scrambled again in place before it
    // is written.
    WriteScrambled(payload.data(), payload.size());
    {
        // Opened for reading and writing, the file is overwritten without being truncated first.
        // The block closes the stream, so the bytes are on disk before the record is loaded.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    }
    ASSERT_EQ(LoadRecord().GetPassword(), digest) << "the earlier form still loads";
    // Loading alone moves nothing; the digest reaches the store with the next save.
    EXPECT_FALSE(platform::credentials::findSecret("Teamdraft:" + file.string()).has_value());

    ASSERT_EQ(_ChangeAutoLog(kLoginNo, 1), 1);  // loads, sets the choice, saves
    EXPECT_EQ(StoredPayload(file)[LoginParamRecord::kPasswordOffset], 0);
    EXPECT_EQ(platform::credentials::findSecret("Teamdraft:" + file.string()), digest);
    EXPECT_THAT(ReadableFilesHolding(digest), ::testing::IsEmpty());

    RestartLibrary();
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");
    ASSERT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    EXPECT_TRUE(m_dialogs->shown().empty());
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), digest);
}

TEST_F(LoginDialogTest, RememberedDigestLogsInAsItIsAndAutomaticLoginRetriesTheSavedValues) {
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "secret", 1, 1);
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");
    EXPECT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    EXPECT_TRUE(m_dialogs->shown().empty());  // automatic: no dialog
    // The remembered value is sent as it was saved. Digesting it a second time would give another
    // value, which the server would refuse.
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), Digest("secret"));

    // A saved password the server refuses: the saved values first, then the dialog.
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "stale", 1, 1);
    // The first dialog is confirmed without touching the password, so the stale digest goes out
    // again.
    m_dialogs->queueAction([](QDialog& d) {
        // The remembered digest passes as a digest.
        EXPECT_TRUE(clickItem(d, findControl(&d, 1)->isVisible() ? 1 : 4));
    });
    m_dialogs->queueAction(TypeAndConfirm("zhang", "secret"));
    const std::size_t before = m_server.Logins().size();
    EXPECT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    const std::vector<ReceivedLogin> logins = m_server.Logins();
    // Saved, dialog (the remembered digest), failure message, saved again, dialog.
    ASSERT_EQ(logins.size(), before + 4);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(GetInfoText(logins[before + i].user.UserPwd), Digest("stale"));
    EXPECT_EQ(GetInfoText(logins[before + 3].user.UserPwd), Digest("secret"));
    // Three logins are refused but one message appears: a failed automatic try leads to the dialog
    // without a word.
    EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(LoginDialogTest, DomainBoxTakesTheAccountSendsTheInstallationsMarkerAndStoresNoPassword) {
    ConfigureDomain("corp.example", "CORP");
    const std::string marker = "#0123456789abcdef0123456789abcd#";
    WriteLoginIni("[ServerInfo]\nDomainMarker=" + marker + "\n");
    // A remembered password is saved beforehand, so the empty one at the end shows that the domain
    // login clears it.
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "secret", 1);
    const std::string account = teamlogin::State().windowsAccount;
    const auto tickDomain = [account](QDialog& d) {
        // The larger layout is opened first because button 1, pressed at the end, is hidden in the
        // small one.
        EXPECT_TRUE(clickItem(d, CDlgLogIn::kMoreOptions));
        EXPECT_TRUE(clickItem(d, CDlgLogIn::kDomainCheck));
        // With a domain configured, ticking the box puts in the account and locks both fields, so
        // nothing can be typed over it.
        EXPECT_EQ(TextOf(d, CDlgLogIn::kUserNameEdit), account);
        EXPECT_FALSE(findControl(&d, CDlgLogIn::kUserNameEdit)->isEnabled());
        EXPECT_FALSE(findControl(&d, CDlgLogIn::kPasswordEdit)->isEnabled());
        EXPECT_TRUE(clickItem(d, 1));
    };
    // The first dialog sends the domain login and the second is cancelled, which gives the result
    // 2. The parameters of the first are saved all the same, as the record checked below shows.
    m_dialogs->queueAction(tickDomain);
    m_dialogs->queueAnswer(platform::IDCANCEL);
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");
    EXPECT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 2);
    ASSERT_FALSE(m_server.Logins().empty());
    const CTeamadminInfo sent = m_server.Logins().back().user;
    EXPECT_EQ(GetInfoText(sent.UserID), "@LABLOGBYAD");
    // In a domain login the password field carries the marker from RkLogIn.ini in place of a
    // digest.
    EXPECT_EQ(GetInfoText(sent.UserPwd), marker);
    const LoginParamRecord record = LoadRecord();
    EXPECT_EQ(record.bDomainLogin, 1);
    EXPECT_EQ(record.GetRememberPassword(), 1);
    EXPECT_EQ(record.GetPassword(), "");  // the marker is never stored
}

TEST_F(LoginDialogTest, TheDomainBoxLeavesARememberedDigestRememberedAsItIs) {
    // An account registered under its logon name, remembered with its digest;
    // the machine belongs to no domain, so the box only toggles the choice.
    const std::string account = teamlogin::State().windowsAccount;
    // The login name equals the account the box would fill in, so putting in the account would not
    // change the name.
    m_server.AddUser("SU261215000009", "李四", account, "secret");
    SaveRecord("127.0.0.1", ServerPort(), account, "secret", 1, 0);
    ASSERT_EQ(LoadRecord().GetPassword(), Digest("secret"));
    const auto toggleDomainAndConfirm = [account](QDialog& d) {
        auto& dialog = static_cast<platform::ui::Dialog&>(d);
        EXPECT_TRUE(clickItem(d, CDlgLogIn::kMoreOptions));
        // The box is ticked and unticked; after both clicks the name, the remembered digest and
        // the enabled password field must be as before.
        for (int ticked : {1, 0}) {
            EXPECT_TRUE(clickItem(d, CDlgLogIn::kDomainCheck));
            EXPECT_EQ(dialog.isButtonChecked(CDlgLogIn::kDomainCheck), ticked);
            EXPECT_TRUE(findControl(&d, CDlgLogIn::kPasswordEdit)->isEnabled());
            EXPECT_EQ(TextOf(d, CDlgLogIn::kUserNameEdit), account);
            // The field itself holds the digest, not the plain password. If it were taken for
            // typed text, the login would send a digest of the digest.
            EXPECT_EQ(TextOf(d, CDlgLogIn::kPasswordEdit), Digest("secret"));
        }
        // Turns the automatic login on, which the login after the restart at the end depends on.
        dialog.checkButton(CDlgLogIn::kAutoLoginCheck, 1);
        EXPECT_TRUE(clickItem(d, 1));
    };
    m_dialogs->queueAction(toggleDomainAndConfirm);
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");
    ASSERT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    EXPECT_EQ(GetInfoText(m_server.Logins().back().user.UserPwd), Digest("secret"));
    EXPECT_EQ(LoadRecord().GetPassword(), Digest("secret")) << "the remembered digest, not a digest of it";

    // The next start logs in automatically with what was remembered.
    ExpectAutomaticLoginAfterRestart(Digest("secret"), "SU261215000009");
}

// Changes the logged-in user's password from "secret" to "new1" through the
// password dialog.
void ChangePasswordToNew1(platform::ui::ModalResponder& dialogs) {
    // Queued before the call, because _ChangeCurUserPwd does not return until its dialog has been
    // answered.
    dialogs.queueAction([](QDialog& d) {
        typeIntoItem(d, CDlgPwd::kOldPassword, L"secret");
        typeIntoItem(d, CDlgPwd::kNewPassword, L"new1");
        typeIntoItem(d, CDlgPwd::kConfirmation, L"new1");
        EXPECT_TRUE(clickItem(d, platform::IDOK));
    });
    ASSERT_EQ(_ChangeCurUserPwd(nullptr), 1);
}

TEST_F(LoginDialogTest, APasswordChangeRemembersTheNewPasswordForTheNextAutomaticLogin) {
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "secret", 1, 1);
    CTeamadminInfo user{};
    SetInfoText(user.UserName, "rkupco");
    // The user has to be logged in by the saved parameters, since it is their remembered password
    // that the change must follow.
    ASSERT_EQ(_InputAndLogIn(kLoginNo, &user, 7, "协同平台"), 1);
    ASSERT_TRUE(m_dialogs->shown().empty()) << "automatic: no dialog";
    ChangePasswordToNew1(*m_dialogs);

    // Remembered as before: the digest, in the credential store only.
    const LoginParamRecord record = LoadRecord();
    // Only the password is replaced: the choices and the name in the record stay as they were
    // saved.
    EXPECT_EQ(record.GetRememberPassword(), 1);
    EXPECT_EQ(record.GetAutoLogin(), 1);
    EXPECT_EQ(record.GetUserName(), "zhang");
    EXPECT_EQ(record.GetPassword(), Digest("new1"));
    const std::filesystem::path file = m_folder / "data" / "Teamdraft" / "~3$@2#";
    EXPECT_EQ(StoredPayload(file)[LoginParamRecord::kPasswordOffset], 0);
    for (const std::string& secret : {std::string("new1"), Digest("new1")})
        EXPECT_THAT(ReadableFilesHolding(secret), ::testing::IsEmpty()) << secret;

    // The server knows just the new password by now, so this login works only if the change
    // reached the saved parameters.
    ExpectAutomaticLoginAfterRestart(Digest("new1"), kUserId);
}

TEST_F(LoginDialogTest, APasswordChangeLeavesSavedParametersThatRememberNoPasswordOfTheUser) {
    struct Case {
        const char* what;
        const char* recordUser;
        const char* recordPassword;
        int remember;
    };
    // In the first case the record has the right user but remembers nothing; in the second it
    // remembers a password, but of another user. Neither may be changed.
    for (const Case& c : {Case{"no password remembered", "zhang", "", 0},
                          Case{"another account's password", "lisi", "other", 1}}) {
        SCOPED_TRACE(c.what);
        SaveRecord("127.0.0.1", ServerPort(), c.recordUser, c.recordPassword, c.remember, 1);
        // Loaded back and not taken from the case, because the password comes back as a digest.
        const LoginParamRecord saved = LoadRecord();
        // Comparing values could not tell an untouched file from one saved again with the same
        // content; the inode can.
        const ino_t savedFile = RecordFileInode();
        // LogIn passes no login number, so the number that links the session to this record is set
        // separately.
        ASSERT_EQ(_SetLoginBianHao(kLoginNo), 1);
        ASSERT_EQ(LogIn("zhang", "secret"), 1);
        ChangePasswordToNew1(*m_dialogs);
        const LoginParamRecord after = LoadRecord();
        EXPECT_EQ(after.GetUserName(), c.recordUser);
        EXPECT_EQ(after.GetRememberPassword(), c.remember);
        EXPECT_EQ(after.GetPassword(), saved.GetPassword());
        EXPECT_EQ(RecordFileInode(), savedFile) << "the file is not written anew";
        // The old password again, for the next case.
        m_dialogs->queueAction([](QDialog& d) {
            typeIntoItem(d, CDlgPwd::kOldPassword, L"new1");
            typeIntoItem(d, CDlgPwd::kNewPassword, L"secret");
            typeIntoItem(d, CDlgPwd::kConfirmation, L"secret");
            EXPECT_TRUE(clickItem(d, platform::IDOK));
        });
        // The server keeps its users from one round to the next, so without this the login with
        // "secret" in the second case would fail.
        ASSERT_EQ(_ChangeCurUserPwd(nullptr), 1);
        // Ends the session, so that the next case starts with a login of its own.
        _UserLogOut();
    }
}

TEST_F(LoginDialogTest, LoginNumberFiveWantsASubsystemAdministrator) {
    // Saved under number 5, as the dialog reads the record of the number it is opened with.
    SaveRecord("127.0.0.1", ServerPort(), "zhang", "", 0, 0, 5);
    // Name and password are right, so the refusal comes from the administrator check alone. The
    // dialog then opens again, and cancelling it gives 2.
    m_dialogs->queueAction(TypeAndConfirm("zhang", "secret"));
    m_dialogs->queueAnswer(platform::IDCANCEL);
    CTeamadminInfo user{};
    EXPECT_EQ(_InputAndLogIn(5, &user, 7, "协同平台"), 2);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"用户[zhang]不是子系统管理员!"});
}

}  // namespace
}  // namespace teamlogintest
