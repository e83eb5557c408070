#pragma once

#include "collab/admin/CTeamadminAPI.h"
#include "collab/client/userservice/tests/UserServiceFixture.h"

#include "platform/ui/ModalRun.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace teamadmintest {

// Puts the test module `module` of the program's folder into `folder` as
// the file `fileName`.
void LinkTestModule(const std::filesystem::path& folder, const std::string& module, const std::string& fileName);

// One input form as it showed: its rows' labels and texts, in order.
using FormRows = std::vector<std::pair<std::string, std::string>>;

// The pages' world: the SQLite user tables behind the user-service
// requests, the logged-in user "SU1" (张三, user type 0), message boxes
// (m_responder) and modal dialogs (m_dialogs) answered by script. The user
// settings and credential files live in the test's own folder
// (XDG_CONFIG_HOME), so that test cases run side by side in processes of
// their own never read each other's directory settings.
class AdminPagesFixture : public userservicetest::SqliteFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    void Run(const std::string& sql) { ASSERT_TRUE(m_db->Run(sql)) << sql; }
    void StoreUser(const std::string& id, const std::string& name, const std::string& login, int suspended = 0);
    void StoreDepart(const std::string& id, const std::string& name, const std::string& parent = "");
    void StoreMember(const std::string& depart, const std::string& user);
    // One column of a query, in row order.
    std::vector<std::string> Column(const std::string& sql);
    // The statements the service ran that hold `fragment`, in order.
    std::vector<std::string> StatementsWith(const std::string& fragment) const;
    // From now on the service's queries and statements that hold `fragment`
    // fail (the first `times` of them; negative: all), as ones the server
    // refuses or does not answer do; the others run on the test database.
    // The first `passing` of them still run before the failures start. An
    // empty fragment lets everything run again.
    void FailSqlHolding(const std::string& fragment, int times = -1, int passing = 0);

    // Queues an answer to the next input form: the rows with these labels
    // take these texts (check rows: "√" or "ㄨ"), then the form ends with
    // `code`. The form as it showed is added to m_forms.
    void AnswerForm(FormRows values, int code = platform::IDOK);
    // Queues `count` forms answered with `values`.
    void AnswerForms(int count, const FormRows& values);

    std::vector<std::string> Boxes() const { return MessageTexts(); }

    std::shared_ptr<platform::ui::ModalResponder> m_dialogs = std::make_shared<platform::ui::ModalResponder>();
    platform::ui::ScopedModalResponder m_scopedDialogs{m_dialogs};
    std::shared_ptr<std::vector<FormRows>> m_forms = std::make_shared<std::vector<FormRows>>();

private:
    std::optional<std::string> m_savedConfigHome;
};

// A user-client loader over the complete test user client, whose picker a
// test scripts; the pages reach it as the library's user client.
class TestUserClient {
public:
    explicit TestUserClient(const std::filesystem::path& folder);
    ~TestUserClient();
    // The picker answers `result` and, on 1, chooses `ids`; a negative
    // result puts the test user client's own picker back.
    void ScriptPicker(const std::vector<std::string>& ids, int result);
    // The login dialog answers `result` and, on 1, logs in `userId` named
    // `userName`; a null id puts the default login (U1, 张三) back.
    void ScriptLogIn(int result, const char* userId, const char* userName);
    // Every function right check answers `answer`; negative: the default.
    void ScriptFuncRight(int answer);
    // The test user client's record of its last call.
    std::string LastCall() const;

private:
    std::unique_ptr<CTeamadminAPI> m_api;
};

}  // namespace teamadmintest
