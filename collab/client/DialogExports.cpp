// The exports that show the selection and password dialogs.

#include "collab/client/CServerListFile.h"
#include "collab/client/InteractiveLogin.h"
#include "collab/client/Teamlogin.h"

#include "collab/client/dialogs/CDlgPwd.h"
#include "collab/client/dialogs/CDlgSelDepart.h"
#include "collab/client/dialogs/CDlgSelUser.h"
#include "collab/client/dialogs/CDlgUserLists.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/common/CMD5.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <cstring>

namespace {

// Leaves one byte of the callers' 15-byte buffers for the terminator.
constexpr std::size_t kDialogIdChars = 14;

// Copies a chosen id into a caller's 15-byte buffer; false for an empty id.
bool CopyChosenId(char* buffer, const std::string& id) {
    if (id.empty()) return false;
    CopyTextToField(buffer, id, kDialogIdChars);
    return true;
}

}  // namespace

extern "C" {

// Asks again for as long as the old password is wrong. Cancel ends the loop with 0; once the old
// password matches, the result of ChangeStoredPassword is returned, even a failure, without
// another round.
int _ChangeCurUserPwd(QWidget* parent) {
    if (!platform::ui::ensureApplication()) return 0;
    for (;;) {
        CDlgPwd dialog(parent);
        if (dialog.doModal() != platform::IDOK) return 0;
        std::string oldField = GetMD5String(dialog.m_strOldPassword.c_str());
        std::string newField = GetMD5String(dialog.m_strNewPassword.c_str());
        // The old password is checked here against the digest of the current login, so a mistyped
        // one is never sent on to ChangeStoredPassword.
        const bool oldMatches = oldField == userservice::CurrentLoginState().passwordField;
        int result = 0;
        if (oldMatches) result = userrequest::ChangeStoredPassword(oldField, newField);
        if (result == 1) {
            // The remembered login's verifier is what an offline login checks;
            // the saved parameters' password is what an automatic login sends.
            const LoginState& state = userservice::CurrentLoginState();
            // Both local copies are renewed only after the change succeeded; otherwise they would
            // hold a password that the server does not know.
            CServerListFile(CServerListFile::DefaultFolder())
                .ReplacePasswordVerifier(state.serverName, state.loginName, newField, state.loginNo);
            teamlogin::ReplaceSavedPassword(state.loginNo, state.serverName, state.loginName, newField);
        }
        // Wiped before the return and before the next round, so neither digest outlives its pass
        // of the loop.
        userservice::WipeSecret(oldField);
        userservice::WipeSecret(newField);
        if (oldMatches) return result;
        platform::messageBoxGbk("旧密码不正确 !", "Teamlogin", platform::MB_OK | platform::MB_ICONEXCLAMATION, parent);
    }
}

// The dialog works on the caller's vector through a pointer, so the vector must live until doModal
// returns. The pointer is tested first, and a null one yields 0 without a dialog.
int _SelUser(QWidget* parent, std::vector<std::string>* userIds) {
    if (!userIds || !platform::ui::ensureApplication()) return 0;
    CDlgSelUser dialog(parent);
    dialog.m_pChosenIds = userIds;
    return dialog.doModal() == platform::IDOK ? 1 : 0;
}

int _SelDepart(QWidget* parent, std::vector<std::string>* departIds) {
    if (!departIds || !platform::ui::ensureApplication()) return 0;
    CDlgSelDepart dialog(parent);
    dialog.m_pChosenIds = departIds;
    return dialog.doModal() == platform::IDOK ? 1 : 0;
}

// `departId` may be null, and m_bListRoot is set to 1 just in that case. On cancel or an empty
// choice both buffers stay untouched. The department is copied only after a user was accepted, and
// it does not affect the result.
int _SelOneUser(QWidget* parent, char* userId, char* departId) {
    if (!userId || !platform::ui::ensureApplication()) return 0;
    CDlgSelUser dialog(parent);
    dialog.m_bSingle = 1;
    dialog.m_bListRoot = departId ? 0 : 1;
    if (dialog.doModal() != platform::IDOK || !CopyChosenId(userId, dialog.m_strChosenUser)) return 0;
    if (departId) CopyTextToField(departId, dialog.m_strShownDepart, kDialogIdChars);
    return 1;
}

// An accepted dialog without a chosen department also counts as 0 and leaves the buffer as it was.
int _SelOneDepart(QWidget* parent, char* departId) {
    if (!departId || !platform::ui::ensureApplication()) return 0;
    CDlgSelDepart dialog(parent);
    dialog.m_bSingle = 1;
    return dialog.doModal() == platform::IDOK && CopyChosenId(departId, dialog.m_strChosenDepart) ? 1 : 0;
}

// Unlike in _SelOneUser, `departId` is an input here and must not be null; it tells the dialog
// which department to use.
int _SelOneDepartUser(QWidget* parent, const char* departId, char* userId) {
    if (!departId || !userId || !platform::ui::ensureApplication()) return 0;
    CDlgDepUser dialog(parent);
    dialog.m_strDepartId = departId;
    return dialog.doModal() == platform::IDOK && CopyChosenId(userId, dialog.m_strChosenUser) ? 1 : 0;
}

int _SelOneManager(QWidget* parent, int rightType, char* userId) {
    if (!userId || !platform::ui::ensureApplication()) return 0;
    CDlgSelManager dialog(parent);
    dialog.m_nRightType = rightType;
    return dialog.doModal() == platform::IDOK && CopyChosenId(userId, dialog.m_strChosenUser) ? 1 : 0;
}

// Joins the chosen ids with a comma after each, the last included: "A01" and "A02" become
// "A01,A02,", 8 bytes. `maxLength` is the size of the whole buffer, so 9 holds this text with its
// terminator, and a smaller value cuts the end off. Cancel or an empty choice returns 0 and writes
// nothing.
int _SelManager(QWidget* parent, int rightType, char* userIds, int maxLength) {
    if (!userIds || maxLength < 1 || !platform::ui::ensureApplication()) return 0;
    CDlgSelManager dialog(parent);
    dialog.m_nRightType = rightType;
    if (dialog.doModal() != platform::IDOK || dialog.m_arChosenIds.empty()) return 0;
    std::string joined;
    for (const std::string& id : dialog.m_arChosenIds) joined += id + ",";
    const std::string cut = platform::cutGbk(joined, static_cast<std::size_t>(maxLength) - 1);
    // Copies the terminator too; with the cut above, at most `maxLength` bytes are written.
    std::memcpy(userIds, cut.c_str(), cut.size() + 1);
    return 1;
}

}  // extern "C"
