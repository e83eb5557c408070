/*
 * Sets up the world in which the page tests run and scripts what the pages meet there: database
 * failures, input forms and the test user client. SetUp redirects the settings folder, starts the
 * database and logs in a user; TearDown undoes this. Form answers are queued beforehand and run
 * when a dialog shows. TestUserClient steers its module through functions that the module exports,
 * so its scripts are state of the module and not of the object.
 */
#include "AdminPagesFixture.h"

#include "collab/admin/TeamadminContext.h"
#include "tablekit/easytable/CDlgTabInput.h"
#include "tablekit/easytable/CEasyInput.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiApplication.h"

#include <QDialog>

#include <cstdlib>

namespace teamadmintest {

// The link lies in `folder` and points at the module in the program's folder; create_symlink
// throws when `fileName` already exists there.
void LinkTestModule(const std::filesystem::path& folder, const std::string& module, const std::string& fileName) {
    std::filesystem::create_symlink(platform::programFolder() / (module + platform::kModuleSuffix), folder / fileName);
}

void AdminPagesFixture::SetUp() {
    // Stored only when the variable was set, so that TearDown can tell an empty value from none
    // and unset it again in the second case.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) m_savedConfigHome = home;
    ::setenv("XDG_CONFIG_HOME", (m_folder.path() / "config").c_str(), 1);
    // Runs after the redirection, so whatever the base fixture and the pages read from the
    // settings folder already comes from the test's own one.
    userservicetest::SqliteFixture::SetUp();
    ASSERT_TRUE(platform::ui::ensureApplication());
    teamadmin::ResetContext();
    CTeamadminLoginContext& context = teamadmin::LoginContext();
    context.m_strCurUserId = "SU1";
    context.m_strCurUserName = "张三";
    context.m_nUserType = 0;
    StoreUser("SU1", "张三", "zhang");
}

void AdminPagesFixture::TearDown() {
    teamadmin::ResetContext();
    platform::ui::pinCursorPos(std::nullopt);
    userservicetest::SqliteFixture::TearDown();
    if (m_savedConfigHome) {
        ::setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// The user code is derived from the id: "SU1" gets the code "CSU1".
void AdminPagesFixture::StoreUser(const std::string& id, const std::string& name, const std::string& login,
                                  int suspended) {
    Run("INSERT INTO CoUser (SU_UserID, SU_UserCode, SU_UserName, SU_LoginName, SU_UserPwd, SU_UserDescrip, SU_IsDel) "
        "VALUES ('" + id + "', 'C" + id + "', '" + name + "', '" + login + "', 'digest', '', " +
        std::to_string(suspended) + ")");
}

void AdminPagesFixture::StoreDepart(const std::string& id, const std::string& name, const std::string& parent) {
    Run("INSERT INTO CoDepart (UG_UserGrpID, UG_UserGrpCode, UG_UserGrpName, UG_IsDel) VALUES ('" + id + "', 'K" + id +
        "', '" + name + "', 0)");
    // The relation row holds the parent first, then the child; a department without parent gets no
    // row at all.
    if (!parent.empty()) Run("INSERT INTO CoDepartRelation VALUES ('" + parent + "', '" + id + "')");
}

void AdminPagesFixture::StoreMember(const std::string& depart, const std::string& user) {
    Run("INSERT INTO CoDepartUser (UG_UserGrpID, SU_UserID) VALUES ('" + depart + "', '" + user + "')");
}

std::vector<std::string> AdminPagesFixture::Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : m_db->Rows(sql)) values.push_back(row.at(0));
    return values;
}

// Searches the record kept by m_db. Statements that FailingSql refuses never reach m_db and so
// cannot be found here.
std::vector<std::string> AdminPagesFixture::StatementsWith(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const std::string& statement : m_db->sql) {
        if (statement.find(fragment) != std::string::npos) found.push_back(statement);
    }
    return found;
}

namespace {

// The test database, but for the queries and statements that hold a
// fragment: the first so many of them fail.
class FailingSql : public userservice::ServiceDatabase {
public:
    FailingSql(std::shared_ptr<userservice::ServiceDatabase> database, std::string fragment, int times, int passing)
        : m_database(std::move(database)), m_fragment(std::move(fragment)), m_left(times), m_passing(passing) {}
    int SelectSQL(const std::string& sql, CBqsDbRes& res, const std::string& dbName) override {
        // Answers 1 as the failure without touching the database, so `res` stays as the caller
        // passed it.
        return Fails(sql) ? 1 : m_database->SelectSQL(sql, res, dbName);
    }
    int ExecuteSQL(const std::string& sql, const std::string& dbName) override {
        return Fails(sql) ? 1 : m_database->ExecuteSQL(sql, dbName);
    }

private:
    // Only statements holding the fragment use up the counters, and the passing ones go first.
    // With times 1 and passing 1, the first match runs, the second fails, and from the third on
    // everything runs, as m_left is 0.
    bool Fails(const std::string& sql) {
        if (m_left == 0 || sql.find(m_fragment) == std::string::npos) return false;
        if (m_passing > 0) {
            --m_passing;
            return false;
        }
        // A negative count is never lowered, so it never reaches 0 and the failures do not end.
        if (m_left > 0) --m_left;
        return true;
    }

    std::shared_ptr<userservice::ServiceDatabase> m_database;
    std::string m_fragment;
    int m_left;
    int m_passing;
};

}  // namespace

void AdminPagesFixture::FailSqlHolding(const std::string& fragment, int times, int passing) {
    if (fragment.empty()) {
        userservice::SetServiceDatabase(m_db);
    } else {
        // Wraps m_db itself and not the database now in place, so a new call replaces the earlier
        // failure rule instead of adding to it.
        userservice::SetServiceDatabase(std::make_shared<FailingSql>(m_db, fragment, times, passing));
    }
}

void AdminPagesFixture::AnswerForm(FormRows values, int code) {
    // The action owns its values and shares the form list, as it runs only later, when the page
    // under test opens its dialog.
    m_dialogs->queueAction([values = std::move(values), code, forms = m_forms](QDialog& dialog) {
        auto* input = dynamic_cast<tablekit::CDlgTabInput*>(&dialog);
        ASSERT_NE(input, nullptr) << "an input form shows";
        auto* form = dynamic_cast<tablekit::CEasyInput*>(input->m_pTable);
        ASSERT_NE(form, nullptr);
        FormRows shown;
        // Rows count from 1, with the label in column 1 and the text in column 2. The form is
        // recorded before any answer changes it, so m_forms shows what the page had prefilled.
        for (int row = 1; row <= form->m_nRowCount; ++row)
            shown.emplace_back(form->FindCell(row, 1)->m_strCaption, form->GetItemText(row, 2));
        forms->push_back(shown);
        for (const auto& [label, text] : values) {
            // Stops at the first row with the label; if there is none, row ends at m_nRowCount + 1
            // and the assertion below reports it.
            int row = 1;
            while (row <= form->m_nRowCount && form->FindCell(row, 1)->m_strCaption != label) ++row;
            ASSERT_LE(row, form->m_nRowCount) << "no row " << label;
            if (form->IsCheckCell(row, 2)) {
                // A check cell is toggled, not written, so it must be left alone when it already
                // shows the wanted symbol; a toggle would turn "√" into its opposite.
                if (form->GetItemText(row, 2) != text) form->ToggleCheckCell(row, 2);
            } else {
                form->SetItemText(row, 2, text);
            }
        }
        input->endDialog(code);
    });
}

void AdminPagesFixture::AnswerForms(int count, const FormRows& values) {
    // AnswerForm takes its rows by value, so each queued answer has a copy of its own.
    for (int i = 0; i < count; ++i) AnswerForm(values);
}

TestUserClient::TestUserClient(const std::filesystem::path& folder) {
    // The link must exist before the loader is made over the folder, since the loader finds the
    // client there under its expected name.
    LinkTestModule(folder, "TestTeamloginComplete", std::string("Teamlogin") + platform::kModuleSuffix);
    m_api = std::make_unique<CTeamadminAPI>(folder, 2009990000, " ");
    teamadmin::SetUserClient(m_api.get());
}

TestUserClient::~TestUserClient() {
    // The scripts live in the module and would carry over into the next test of the same process,
    // so each is put back to its default. The library's pointer to the client is cleared last,
    // while m_api still exists, because the member is destroyed only after this body.
    ScriptPicker({}, -1);
    ScriptLogIn(1, nullptr, nullptr);
    ScriptFuncRight(-1);
    teamadmin::SetUserClient(nullptr);
}

void TestUserClient::ScriptPicker(const std::vector<std::string>& ids, int result) {
    // Opens the module by its own path, not through the link. Both lead to the same file, and the
    // scripting relies on the loader keeping one copy of it, so that the state set here is the
    // state the pages see.
    const auto library = platform::DynamicLibrary::open(platform::programFolder() /
                                                        (std::string("TestTeamloginComplete") + platform::kModuleSuffix));
    const auto script =
        library->function<void (*)(const std::vector<std::string>*, int)>("TestTeamlogin_ScriptSelUser");
    // A null list stands for the module's own picker; an empty list with a result of 0 or more is
    // still a script.
    script(result < 0 ? nullptr : &ids, result);
}

void TestUserClient::ScriptLogIn(int result, const char* userId, const char* userName) {
    const auto library = platform::DynamicLibrary::open(platform::programFolder() /
                                                        (std::string("TestTeamloginComplete") + platform::kModuleSuffix));
    library->function<void (*)(int, const char*, const char*)>("TestTeamlogin_ScriptLogIn")(result, userId, userName);
}

void TestUserClient::ScriptFuncRight(int answer) {
    const auto library = platform::DynamicLibrary::open(platform::programFolder() /
                                                        (std::string("TestTeamloginComplete") + platform::kModuleSuffix));
    library->function<void (*)(int)>("TestTeamlogin_ScriptFuncRight")(answer);
}

std::string TestUserClient::LastCall() const {
    const auto library = platform::DynamicLibrary::open(platform::programFolder() /
                                                        (std::string("TestTeamloginComplete") + platform::kModuleSuffix));
    // The returned text is copied into the string before the library handle goes out of scope.
    return library->function<const char* (*)()>("TestTeamlogin_LastCall")();
}

}  // namespace teamadmintest
