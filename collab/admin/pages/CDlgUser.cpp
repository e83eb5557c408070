/*
 * Shows the users in a filtered list and carries out the administrator's work on them: add,
 * delete, modify, suspend, network card binding, passwords, import and export. LoadUsers fetches
 * the records, keeps them in m_pUsers and makes a row for those that pass the filter. The commands
 * that work on selected rows take the user id from the row's text, send a request to the user
 * service and, where a shown value changed, update the row themselves instead of loading again.
 * Imports and the filter button do reload. Plain passwords are replaced by their MD5 text before a
 * request and wiped after use.
 */
#include "collab/admin/pages/CDlgUser.h"

#include "collab/admin/CLoadUserInfoToDbFormXLS.h"
#include "collab/admin/ManagerRights.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/admin/pages/CDlgADU.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/client/userservice/SqlText.h"
#include "collab/common/CMD5.h"
#include "tablekit/easytable/CEasyCell.h"
#include "tablekit/easytable/CEasyInput.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <sys/random.h>

#include <cstdio>

namespace {

using teamadmin::PageMessage;

// The widths of the record's texts the form cuts to, in bytes.
constexpr std::size_t kUserTextBytes = 50;

// Serves as a stored flag as well as a text: AddUserRow writes it into the bound and suspended
// columns, and OnModifyUser compares the cells with it to get the flags back. Every writer and
// reader must therefore use this one constant.
constexpr char kYes[] = "是";
constexpr char kUserNameTip[] = "注意:\n    用户名最长不超过50个字符";
constexpr char kLoginNameTip[] = "注意:\n    登录名最长不超过50个字符";
constexpr char kBindTip[] = "注意：\n    选择是,则该用户将被绑定在\n当前非空网卡所对应的计算机上。";
constexpr char kSuspendTip[] = "注意:\n    选择是,则该用户将被挂起,\n挂起后该用户将不能再登录系统。";
constexpr char kDescripTip[] = "注意:\n    用户描述最长不超过50个字符";
// The 20 is written out here and in kPasswordTooLong, while the check itself uses kMaxPassword, so
// a new limit has to be changed in all of these places.
constexpr char kPasswordTip[] = "注意:\n    密码最长不超过20个字符";
constexpr char kPasswordMismatch[] = "密码和确认密码不吻合!";
constexpr char kPasswordTooLong[] = "密码最长不超过20个字符";
constexpr char kSelectOne[] = "请选择一个用户修改 !";

// Every field but the password (2 code, 4 name, 8 login, 32 description, 64
// suspension), and the password alone.
constexpr int32_t kModifyMask = 2 | 4 | 8 | 32 | 64;
// This bit is absent from kModifyMask, whose bits add up to 110. OnModifyUser can thus send a
// record with an empty password, and OnChangePassword one with empty names, without naming those
// fields for storage.
constexpr int32_t kPasswordMask = 16;

// The list's columns.
enum UserColumn { kColId, kColCode, kColName, kColLogin, kColMac, kColBound, kColDescrip, kColSuspended };

// A uniformly drawn number below `range` from the system's random source.
unsigned UserPageRandomBelow(unsigned range) {
    // Bytes at or above the largest multiple of the range are drawn again, since a plain remainder
    // would favour the low numbers. For 26 the limit is 256 - 22 = 234, so each letter has exactly
    // 9 byte values; for 10 it is 250. The range must be 1 to 256: zero would divide by zero, and
    // a larger one makes the limit 0 and the loop endless.
    const unsigned limit = 256 - 256 % range;
    for (;;) {
        unsigned char byte = 0;
        // A failed or interrupted read returns something other than 1 and is simply tried again.
        if (getrandom(&byte, 1, 0) == 1 && byte < limit) return byte % range;
    }
}

// Takes spaces and tabs off both ends. Text of blanks alone gives an empty string, and that case
// must leave first because there is no first character to count from.
std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes off trailing spaces only; leading blanks and tabs stay. AddUserRow uses it for the user
// code.
std::string RightTrimBlanks(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The format must hold exactly one %d, as the count is the only argument. The result is cut to 255
// bytes.
std::string FormatCount(const char* format, int count) {
    char text[256];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

// Puts the name in place of the first %s by plain replacement, so a percent sign inside a user
// name is not read as a format. A format without %s comes back unchanged.
std::string FormatName(const char* format, const std::string& name) {
    std::string text(format);
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, name);
}

}  // namespace

CDlgUser::CDlgUser() : platform::ui::Dialog(nullptr, kTemplateId) {
    setWindowStyle(0);
    setBaseUnits(kSimSun10BaseUnits);
    const platform::draw::Rect client = TemplateRect(*this, 0, 0, 428, 321);
    resize(client.width(), client.height());
    CreateControls();
}

CDlgUser::~CDlgUser() = default;

// Places the controls in template units. These places are final for the filter row, but OnSize
// later moves the list and the button column to fit the window.
void CDlgUser::CreateControls() {
    auto label = [this](const char* text, const platform::draw::Rect& r) {
        placeControl(new QLabel(platform::draw::qStringFromGbk(text)), 0, r);
    };
    label("用户名称", TemplateRect(*this, 7, 5, 34, 9));
    addControl<QLineEdit>(kUserNameFilter, TemplateRect(*this, 42, 3, 54, 12));
    label("登录名称", TemplateRect(*this, 106, 5, 34, 9));
    addControl<QLineEdit>(kLoginNameFilter, TemplateRect(*this, 140, 3, 54, 12));
    addButton(kFilter, platform::draw::qStringFromGbk("过滤查询"), TemplateRect(*this, 214, 2, 44, 16));
    m_pList = addControl<QTreeWidget>(kList, TemplateRect(*this, 9, 28, 345, 281));
    const struct {
        int id;
        const char* text;
        int x, y;
    } buttons[] = {
        {kNewUser, "新增用户", 362, 42},      {kDeleteUsers, "删除用户", 362, 66},
        {kSuspend, "挂起用户", 362, 90},      {kModifyUser, "修改用户", 362, 114},
        {kChangePassword, "修改密码", 362, 138}, {kBindNic, "绑定网卡", 362, 162},
        {kClearMac, "清MAC地址", 362, 186},   {kImportUsers, "导入用户", 365, 237},
        {kExportUsers, "导出用户", 365, 258}, {kImportDomainUsers, "导入域用户", 365, 283},
    };
    for (const auto& b : buttons)
        addButton(b.id, platform::draw::qStringFromGbk(b.text), TemplateRect(*this, b.x, b.y, 56, 16));
}

// Only prepares the page and returns 1 in every case; the list stays empty until LoadUsers is
// called.
int CDlgUser::Create() {
    initialize();
    return 1;
}

bool CDlgUser::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    InitColumns();
    EnableByUserType();
    return true;
}

// The eight columns must stand in the order of UserColumn, and AddUserRow must give its texts in
// that same order, because the rows are later read back by column number.
void CDlgUser::InitColumns() {
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamadmin::SetReportColumns(*m_pList, {{"用户ID", 140},
                                           {"用户代码", 110},
                                           {"用户名称", 110},
                                           {"登录名称", 110},
                                           {"MAC地址", 110},
                                           {"网卡绑定", 90},
                                           {"用户描述", 140},
                                           {"是否挂起", 80}});
    // Passing the page as context object ends the connection when the page is destroyed.
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnListDblClk(); });
}

// User type 0 keeps every command. For other types the buttons that change users are disabled,
// leaving the filter and the export. A double click does not go through a button, so OnListDblClk
// tests the type again.
void CDlgUser::EnableByUserType() {
    if (teamadmin::LoginContext().m_nUserType == 0) return;
    for (const int id : {kNewUser, kDeleteUsers, kModifyUser, kChangePassword, kBindNic, kClearMac, kSuspend,
                         kImportUsers, kImportDomainUsers})
        enableItem(id, false);
}

// Copies the two filter fields into the members or back. PassesFilter reads the members, so text
// typed into the fields has no effect until OnFilter saves it.
bool CDlgUser::doDataExchange(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strUserNameFilter = platform::draw::gbkFromQString(itemText(kUserNameFilter));
        m_strLoginNameFilter = platform::draw::gbkFromQString(itemText(kLoginNameFilter));
    } else {
        setItemText(kUserNameFilter, platform::draw::qStringFromGbk(m_strUserNameFilter));
        setItemText(kLoginNameFilter, platform::draw::qStringFromGbk(m_strLoginNameFilter));
    }
    return true;
}

bool CDlgUser::onCommand(int id, int notifyCode) {
    switch (id) {
    case kNewUser: OnNewUser(); return true;
    case kDeleteUsers: OnDeleteUsers(); return true;
    case kModifyUser: OnModifyUser(); return true;
    case kChangePassword: OnChangePassword(); return true;
    case kBindNic: OnBindNic(); return true;
    case kClearMac: OnClearMac(); return true;
    case kSuspend: OnSuspend(); return true;
    case kImportUsers: OnImportUsers(); return true;
    case kExportUsers: OnExportUsers(); return true;
    case kImportDomainUsers: OnImportDomainUsers(); return true;
    case kFilter: OnFilter(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

void CDlgUser::resizeEvent(QResizeEvent* event) {
    platform::ui::Dialog::resizeEvent(event);
    OnSize();
}

// Gives the list the space left of a button column at the right edge. At 96 dpi and a width of
// 528, the list is 428 wide and ends at 429, and the buttons run from 438 to 528.
void CDlgUser::OnSize() {
    // A resize may arrive before CreateControls has made the list.
    if (m_pList == nullptr) return;
    const double d = logicalDpiX() / 96.0;
    const int w = width();
    const int h = height();
    m_pList->setGeometry(int(1 * d), int(30 * d), w - int(100 * d), h - int(30 * d));
    const int x = w - int(90 * d);
    const int buttonWidth = int(90 * d);
    const struct {
        int id;
        int y;
    } column[] = {{kNewUser, int(30 * d)}, {kDeleteUsers, 70},  {kSuspend, 110},  {kModifyUser, 150},
                  {kChangePassword, 190},  {kBindNic, 230},      {kClearMac, 270}, {kImportUsers, 310},
                  {kExportUsers, 350},     {kImportDomainUsers, 390}};
    for (const auto& c : column) {
        if (QWidget* button = item(c.id)) button->setGeometry(x, c.y, buttonWidth, 25);
    }
}

// Empties the list and the kept records before asking, so a failed or empty answer leaves both
// empty and returns 0. It returns 1 once records were received, even when the filter hides all of
// them.
int CDlgUser::LoadUsers() {
    m_pList->clear();
    m_pUsers.reset();
    m_nUserCount = 0;
    int32_t count = 0;
    auto users = userrequest::GetUsersByCondition(count, "1 = 1 order by SU_UserName");
    if (!users || count <= 0) return 0;
    // All received users are kept, not only the ones shown, and OnImportDomainUsers hands over
    // this whole array.
    m_pUsers = std::move(users);
    m_nUserCount = count;
    for (int32_t i = 0; i < m_nUserCount; ++i) {
        if (PassesFilter(m_pUsers[i])) AddUserRow(m_pUsers[i]);
    }
    return 1;
}

// Both filters must match, and an empty one lets everything through. Both sides are put in lower
// case for ASCII letters first, so the filter "li" finds "ALICE". The filtering is done here on
// the loaded records, not in the query.
bool CDlgUser::PassesFilter(const CTeamadminInfo& user) const {
    using platform::lowerAsciiGbk;
    if (!m_strUserNameFilter.empty() &&
        !teamadmin::ContainsGbk(lowerAsciiGbk(GetInfoText(user.UserName)), lowerAsciiGbk(m_strUserNameFilter)))
        return false;
    return m_strLoginNameFilter.empty() ||
           teamadmin::ContainsGbk(lowerAsciiGbk(GetInfoText(user.LoginName)), lowerAsciiGbk(m_strLoginNameFilter));
}

// Makes one row in the order of UserColumn. The two flags become kYes or an empty cell, which is
// the form OnModifyUser reads back.
void CDlgUser::AddUserRow(const CTeamadminInfo& user) {
    teamadmin::AppendReportRow(*m_pList,
                               {GetInfoText(user.UserID), RightTrimBlanks(GetInfoText(user.UserCode)),
                                GetInfoText(user.UserName), GetInfoText(user.LoginName), GetInfoText(user.MAC),
                                user.LockState != 0 ? kYes : "", GetInfoText(user.UserDescrip),
                                user.IsDel != 0 ? kYes : ""},
                               0);
}

// Gives eight characters, a lower case letter at even places and a digit at odd ones, such as
// "k3m0x7b2".
std::string CDlgUser::MakeRandomPassword() {
    std::string password(8, '\0');
    for (std::size_t i = 0; i < password.size(); ++i)
        password[i] = i % 2 == 0 ? char('a' + UserPageRandomBelow(26)) : char('0' + UserPageRandomBelow(10));
    return password;
}

// Looks for a record with this login name. The excluded id leaves out the user being modified, who
// would otherwise be refused for keeping his own name; for a new user it is empty and no record is
// left out.
bool CDlgUser::LoginNameUsed(const std::string& login, const std::string& exceptUserId) {
    std::string condition = "SU_LoginName = " + userservice::SqlQuote(login);
    if (!exceptUserId.empty()) condition += " and SU_UserID <> " + userservice::SqlQuote(exceptUserId);
    int32_t count = 0;
    const auto users = userrequest::GetUsersByCondition(count, condition);
    return users != nullptr && count > 0;
}

// Shows the form until the input is accepted (1) or the form is left (0). The texts are edited in
// local copies and reach the record only on acceptance, but the two flags are bound to the record
// itself. For an existing user the password rows are not shown and UserPwd is not touched.
int CDlgUser::EditUser(CTeamadminInfo& user, bool isNew) {
    std::string name = GetInfoText(user.UserName);
    std::string login = GetInfoText(user.LoginName);
    std::string descrip = GetInfoText(user.UserDescrip);
    // A new user offered again after a refused add keeps the password typed.
    std::string password = isNew && user.UserPwd[0] != 0 ? GetInfoText(user.UserPwd) : MakeRandomPassword();
    std::string confirmation = password;
    // Wipes both passwords on every way out of the function. It is declared after the strings, so
    // it is destroyed before them, while their memory is still theirs.
    struct Wipe {
        std::string& a;
        std::string& b;
        ~Wipe() {
            userservice::WipeSecret(a);
            userservice::WipeSecret(b);
        }
    } wipe{password, confirmation};

    // Each round builds a new form on the same variables, so a refused entry shows again as it was
    // typed.
    for (;;) {
        tablekit::CEasyInput form(120, 180);
        form.AddTextRow("用户名", &name)->SetTipText(kUserNameTip);
        form.AddTextRow("登录名", &login)->SetTipText(kLoginNameTip);
        form.AddCheckRow("是否绑定网卡", &user.LockState)->SetTipText(kBindTip);
        form.AddCheckRow("是否挂起用户", &user.IsDel)->SetTipText(kSuspendTip);
        form.AddTextRow("用户描述", &descrip)->SetTipText(kDescripTip);
        if (isNew) {
            // The passwords show as dots; the creator sees the generated one
            // by holding the eye button of the cell's editor.
            form.AddMaskedRow("密码", &password)->SetTipText(kPasswordTip);
            form.AddMaskedRow("确认密码", &confirmation)->SetTipText(kPasswordTip);
        }
        if (form.ShowDialog("请输入", 1, 1, 0) != 1) return 0;
        if (isNew && password != confirmation) {
            PageMessage(this, kPasswordMismatch);
            continue;
        }
        // A longer password would be stored cut and could never be typed to log in.
        if (isNew && password.size() > kMaxPassword) {
            PageMessage(this, kPasswordTooLong);
            continue;
        }
        // The texts are cut before they are checked, so the login name tested for duplicates is
        // the very one that will be stored. The limit counts bytes: 50 bytes hold 25 Chinese
        // characters in GBK.
        name = platform::cutGbk(name, kUserTextBytes);
        login = platform::cutGbk(login, kUserTextBytes);
        descrip = platform::cutGbk(descrip, kUserTextBytes);
        if (name.empty()) {
            PageMessage(this, "用户名不能为空!");
            continue;
        }
        if (login.empty()) {
            PageMessage(this, "登录名不能为空!");
            continue;
        }
        // A modified user may not take another user's login name either.
        if (LoginNameUsed(login, isNew ? std::string() : GetInfoText(user.UserID))) {
            PageMessage(this, "登陆名称已存在，请重新输入！", platform::MB_ICONERROR);
            continue;
        }
        SetInfoText(user.UserName, name);
        SetInfoText(user.LoginName, login);
        SetInfoText(user.UserDescrip, descrip);
        if (isNew) SetInfoText(user.UserPwd, password);
        return 1;
    }
}

// Carries the password through the record in turns: EditUser leaves it there in plain, the digest
// replaces it for the request, and after a refusal the plain text goes back for the next round of
// the form.
void CDlgUser::OnNewUser() {
    CTeamadminInfo user{};
    // A refused add is told and the form shows again with what was typed,
    // until the user is added or the form is left.
    for (;;) {
        if (EditUser(user, true) != 1) {
            userservice::WipeBytes(user.UserPwd, sizeof user.UserPwd);
            return;
        }
        // The plain password is copied out because the digest is about to overwrite the field, and
        // a refused add needs it again.
        std::string password = GetInfoText(user.UserPwd);
        std::string digest = GetMD5String(password.c_str());
        SetInfoText(user.UserPwd, digest);
        userservice::WipeSecret(digest);
        const int added = userrequest::AddUser(user);
        // Wiped whatever the answer, so the digest does not stay in the record while a message or
        // the form is open.
        userservice::WipeBytes(user.UserPwd, sizeof user.UserPwd);
        if (added == 1) {
            userservice::WipeSecret(password);
            break;
        }
        PageMessage(this, "新增用户失败!");
        // A filled password field tells EditUser to offer this password instead of making a new
        // one.
        SetInfoText(user.UserPwd, password);
        userservice::WipeSecret(password);
    }
    // The id is read only after the add, since neither the empty record nor EditUser supplies one.
    const std::string userId = GetInfoText(user.UserID);
    userrequest::SetUserMacBinding(userId, user.LockState, " ");
    userrequest::SetUserDeleted(userId, user.IsDel);
    // The row is added directly, without PassesFilter, so the new user shows even when the present
    // filter would hide him.
    AddUserRow(user);
}

// Compares without regard to case. Deleting, modifying and suspending use it to keep the logged-in
// user from removing or locking out himself.
bool CDlgUser::IsCurrentUser(const std::string& userId) const {
    return platform::equalsNoCaseGbk(userId, teamadmin::LoginContext().m_strCurUserId);
}

void CDlgUser::OnDeleteUsers() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) return;
    if (PageMessage(this, FormatCount("是否删除选中的 %d 个用户 ?", int(rows.size())), platform::MB_YESNOCANCEL) !=
        platform::IDYES)
        return;
    // Goes from the back because taking a row out moves up the ones behind it. With rows 2 and 5
    // selected, removing 5 first leaves 2 in place; the other way round, the old row 5 would have
    // become row 4.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const std::string userId = platform::cutGbk(teamadmin::RowText(*m_pList->topLevelItem(*row), kColId), 14);
        // Only this row is passed over, with a message; the other selected users are still
        // handled.
        if (IsCurrentUser(userId)) {
            PageMessage(this, FormatName("[%s]删除失败！请确认不能删除登录者本身！",
                                         teamadmin::LoginContext().m_strCurUserName));
            continue;
        }
        // The user's administrator rows go with the user; their rights must
        // not pass to a later administrator given the same manager id, so a
        // user whose rights could not be emptied stays.
        if (teamadmin::ClearUserManagerRights(userId) != 1) continue;
        // The row goes only after the service has deleted the user. Taking it out of the list
        // hands over its ownership, so it must be deleted here.
        if (userrequest::DeleteUser(userId) == 1) delete m_pList->takeTopLevelItem(*row);
    }
}

// Rebuilds the record from the texts of the one selected row, lets EditUser change it and sends
// it. The user code has no row in the form and goes back as it was read.
void CDlgUser::OnModifyUser() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.size() != 1) {
        PageMessage(this, kSelectOne);
        return;
    }
    QTreeWidgetItem& row = *m_pList->topLevelItem(rows[0]);
    CTeamadminInfo user{};
    SetInfoText(user.UserID, teamadmin::RowText(row, kColId));
    SetInfoText(user.UserCode, teamadmin::RowText(row, kColCode));
    SetInfoText(user.UserName, teamadmin::RowText(row, kColName));
    SetInfoText(user.LoginName, teamadmin::RowText(row, kColLogin));
    SetInfoText(user.UserDescrip, teamadmin::RowText(row, kColDescrip));
    user.LockState = teamadmin::RowText(row, kColBound) == kYes ? 1 : 0;
    user.IsDel = teamadmin::RowText(row, kColSuspended) == kYes ? 1 : 0;
    // Kept before the form can change the flag, because for the logged-in user the old value is
    // put back after each round.
    const int32_t wasSuspended = user.IsDel;
    const std::string userId = GetInfoText(user.UserID);
    // A refused change is told and the form shows again with what was typed.
    for (;;) {
        if (EditUser(user, false) != 1) return;
        // The logged-in user cannot suspend himself here, as on 挂起用户.
        if (IsCurrentUser(userId)) user.IsDel = wasSuspended;
        const int updated = userrequest::ModifyUser(user, kModifyMask);
        // Binding has no bit in kModifyMask, so it travels by a request of its own.
        userrequest::SetUserMacBinding(userId, user.LockState, " ");
        userrequest::SetUserDeleted(userId, user.IsDel);
        if (updated == 1) break;
        PageMessage(this, "修改用户失败!");
    }
    // The cells are filled from the record rather than from the form, so the row shows the texts
    // as they were cut.
    teamadmin::SetRowText(row, kColId, userId);
    teamadmin::SetRowText(row, kColCode, GetInfoText(user.UserCode));
    teamadmin::SetRowText(row, kColName, GetInfoText(user.UserName));
    teamadmin::SetRowText(row, kColLogin, GetInfoText(user.LoginName));
    teamadmin::SetRowText(row, kColDescrip, GetInfoText(user.UserDescrip));
    teamadmin::SetRowText(row, kColBound, user.LockState != 0 ? kYes : "");
    teamadmin::SetRowText(row, kColSuspended, user.IsDel != 0 ? kYes : "");
}

void CDlgUser::OnListDblClk() {
    if (teamadmin::LoginContext().m_nUserType == 0) OnModifyUser();
}

// Returns 1 with the accepted password in the caller's string, or 0 when the form is left. The
// string may hold typed text in either case, so the caller has to wipe it.
int CDlgUser::AskPassword(std::string& password) {
    std::string confirmation;
    for (;;) {
        tablekit::CEasyInput form(120, 180);
        form.AddMaskedRow("密码", &password)->SetTipText(kPasswordTip);
        form.AddMaskedRow("确认密码", &confirmation)->SetTipText(kPasswordTip);
        const int shown = form.ShowDialog("请输入", 1, 1, 0);
        // The comparison must come before the wipe, which empties one side of it. Wiping at once
        // covers both the accepted and the abandoned form.
        const bool same = password == confirmation;
        userservice::WipeSecret(confirmation);
        if (shown != 1) return 0;
        if (same && password.size() <= kMaxPassword) return 1;
        PageMessage(this, same ? kPasswordTooLong : kPasswordMismatch);
        // The form comes back empty: a refused password is not shown again.
        userservice::WipeSecret(password);
    }
}

// Sends a record holding just the id and the MD5 text of the password, with the mask limited to
// the password. The plain text is wiped before the request is made.
void CDlgUser::OnChangePassword() {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.size() != 1) {
        PageMessage(this, kSelectOne);
        return;
    }
    const std::string userId = teamadmin::RowText(*m_pList->topLevelItem(rows[0]), kColId);
    std::string password;
    const int asked = AskPassword(password);
    if (asked != 1) {
        userservice::WipeSecret(password);
        return;
    }
    CTeamadminInfo user{};
    SetInfoText(user.UserID, userId);
    SetInfoText(user.UserPwd, GetMD5String(password.c_str()));
    userservice::WipeSecret(password);
    const int updated = userrequest::ModifyUser(user, kPasswordMask);
    userservice::WipeBytes(user.UserPwd, sizeof user.UserPwd);
    PageMessage(this, updated == 1 ? "修改密码成功!" : "修改密码失败!");
}

// Asks for one yes or no value, starting from what the caller put into the flag. The value counts
// only when 1 is returned; 0 means the form was left.
int CDlgUser::AskFlag(const std::string& label, const std::string& tip, int& flag) {
    tablekit::CEasyInput form(120, 180);
    tablekit::CEasyCell* cell = form.AddCheckRow(label, &flag);
    if (!tip.empty()) cell->SetTipText(tip);
    return form.ShowDialog("请选择", 1, 1, 0) == 1 ? 1 : 0;
}

// Returns the selected rows once the question is answered with yes. No selection and a refusal
// both give an empty vector, so the callers' loops then do nothing and need no test. One row is
// asked about by name, several by their number.
std::vector<int> CDlgUser::ConfirmSelection(const char* manyFormat, const char* oneFormat) {
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) return {};
    const std::string question =
        rows.size() > 1 ? FormatCount(manyFormat, int(rows.size()))
                        : FormatName(oneFormat, teamadmin::RowText(*m_pList->topLevelItem(rows[0]), kColName));
    if (PageMessage(this, question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return {};
    return rows;
}

// Asks for the new state first and for the confirmation second, then applies the one state to all
// selected users. A cell changes only when the service accepted that user, so after a partial
// failure the list still shows the state of each.
void CDlgUser::OnBindNic() {
    int flag = 0;
    if (AskFlag("是否绑定网卡", "", flag) != 1) return;
    const std::vector<int> rows =
        ConfirmSelection("是否更改选中的%d个用户的网卡绑定状态？", "是否更改用户[%s]的网卡绑定状态？");
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QTreeWidgetItem& item = *m_pList->topLevelItem(*row);
        if (userrequest::SetUserMacBinding(TrimBlanks(teamadmin::RowText(item, kColId)), flag, " ") == 1)
            teamadmin::SetRowText(item, kColBound, flag == 1 ? kYes : "");
    }
}

// Empties the stored address only; the binding flag and its column stay as they are.
void CDlgUser::OnClearMac() {
    const std::vector<int> rows =
        ConfirmSelection("是否清空选中的%d个用户的网卡地址？", "是否清空用户[%s]的网卡地址？");
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QTreeWidgetItem& item = *m_pList->topLevelItem(*row);
        if (userrequest::ClearUserMac(teamadmin::RowText(item, kColId)) == 1) teamadmin::SetRowText(item, kColMac, "");
    }
}

// Both suspends and releases, depending on the flag.
void CDlgUser::OnSuspend() {
    int flag = 0;
    if (AskFlag("是否挂起用户", kSuspendTip, flag) != 1) return;
    const std::vector<int> rows =
        ConfirmSelection("是否更改选中的%d个用户的挂起状态？", "是否更改用户[%s]的挂起状态？");
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QTreeWidgetItem& item = *m_pList->topLevelItem(*row);
        const std::string userId = TrimBlanks(teamadmin::RowText(item, kColId));
        // The logged-in user is passed over without a message, whichever way the flag is set.
        if (IsCurrentUser(userId)) continue;
        if (userrequest::SetUserDeleted(userId, flag) == 1)
            teamadmin::SetRowText(item, kColSuspended, flag == 1 ? kYes : "");
    }
}

// Builds the text shown after an import. It speaks of success only when no user was skipped and no
// row refused; otherwise it says that the import is finished and lists the exceptions.
std::string CDlgUser::ImportSummary(const CLoadUserInfoToDbFormXLS& xls) {
    const auto& skipped = xls.GetSkippedUsers();
    const auto& refused = xls.GetRefusedRows();
    std::string message = skipped.empty() && refused.empty() ? "导入用户信息成功!" : "导入用户信息完成!";
    if (!skipped.empty()) {
        message += "\n\n以下用户由于登录名称已存在，导入时被跳过：\n";
        for (std::size_t i = 0; i < skipped.size(); ++i)
            message += (i > 0 ? ", " : "") + GetInfoText(skipped[i].UserName);
    }
    // The rows refused for their texts, those whose department would be
    // moved under itself, those whose login name could not be checked and
    // those the user service did not store, each listed apart.
    using Reason = CLoadUserInfoToDbFormXLS::RefusalReason;
    // Gives the index into the headings below, so the two must stay in step. A reason not named
    // here falls to 0, the heading for invalid names. A new kind needs a case, a heading and a
    // higher loop limit.
    const auto kindOf = [](Reason reason) {
        switch (reason) {
        case Reason::DepartmentLoop: return 1;
        case Reason::LoginCheckFailed: return 2;
        case Reason::NotStored: return 3;
        default: return 0;
        }
    };
    const char* const headings[] = {"\n\n以下行由于登录名称或用户名无效，未导入：\n",
                                    "\n\n以下行由于父部门是该部门本身或其下级部门，未导入：\n",
                                    "\n\n以下行由于无法确认登录名称是否已存在，未导入：\n",
                                    "\n\n以下行由于用户服务未能保存，未导入：\n"};
    // Collects the row numbers of one kind at a time and leaves out headings without rows. If rows
    // 3 and 7 failed the login check, kind 2 gives its heading followed by "第3行, 第7行".
    for (int kind = 0; kind < 4; ++kind) {
        std::string rows;
        for (const auto& row : refused) {
            if (kindOf(row.reason) == kind) rows += (rows.empty() ? "" : ", ") + FormatCount("第%d行", int(row.row));
        }
        if (!rows.empty()) message += headings[kind] + rows;
    }
    return message;
}

// Imports users from a sheet, on request clearing the existing ones. The clearing needs two
// confirmations, and the second question is asked only after a yes to the first. Declining either
// one still imports, but without clearing.
void CDlgUser::OnImportUsers() {
    CLoadUserInfoToDbFormXLS xls;
    // The users are cleared only once a sheet that can be read was chosen.
    const bool clear = PageMessage(this, "导入信息前需要先清空所有已存在信息吗？",
                                   platform::MB_YESNO | platform::MB_ICONINFORMATION) == platform::IDYES &&
                       PageMessage(this, "所有用户信息将被清空，确定要继续吗？",
                                   platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) == platform::IDOK;
    // The id of the logged-in user goes along with a clearing import. A null pointer in its place
    // means that nothing is to be cleared.
    const std::string keptUserId = teamadmin::LoginContext().m_strCurUserId;
    int result = 0;
    {
        // The block ends the wait cursor before a message box opens. The import object lives
        // outside it because ImportSummary still reads its lists.
        const teamadmin::WaitCursor wait;
        result = xls.Import({}, "Sheet1", clear ? &keptUserId : nullptr);
    }
    // Result 1 is reported and the list loaded again, 0 is reported as a failure, and any other
    // value ends without a message.
    if (result == 1) {
        PageMessage(this, ImportSummary(xls), platform::MB_ICONINFORMATION);
        LoadUsers();
    } else if (result == 0) {
        PageMessage(this, "导入用户信息失败!", platform::MB_ICONERROR);
    }
}

// Treats the result as OnImportUsers does: 1 and 0 are told, other values pass silently. The list
// needs no reload, since an export changes no user.
void CDlgUser::OnExportUsers() {
    int result = 0;
    {
        const teamadmin::WaitCursor wait;
        CLoadUserInfoToDbFormXLS xls;
        result = xls.Export({}, "Sheet1");
    }
    if (result == 1) PageMessage(this, "导出用户信息成功!", platform::MB_ICONINFORMATION);
    if (result == 0) PageMessage(this, "导出用户信息失败!", platform::MB_ICONERROR);
}

// Hands over the users of the last load, including those the filter hides. LoadUsers replaces that
// array, so it may run only after the call has returned.
void CDlgUser::OnImportDomainUsers() {
    if (ImportDomainUsers(this, m_pUsers.get(), m_nUserCount) == 1) LoadUsers();
}

// The fields must be saved into the members before loading, or LoadUsers would filter by the
// previous texts. The users are fetched anew, so changes made elsewhere appear as well.
void CDlgUser::OnFilter() {
    updateData(true);
    LoadUsers();
}
