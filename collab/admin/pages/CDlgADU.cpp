/*
 * Lists the accounts of a Windows domain and adds chosen ones as users. ImportDomainUsers drives
 * it: it asks for a domain, has LoadDomainUsers fill m_accounts and then runs the dialog, whose
 * onInitDialog collects the login names already taken and shows the accounts. m_accounts keeps its
 * order while the dialog runs and each list row carries the index of its account there, so
 * filtering can rebuild the rows freely. Both import commands go through ImportAccount, which
 * notes each added login name in m_usedLogins so that the same account is skipped next time.
 */
#include "collab/admin/pages/CDlgADU.h"

#include "collab/admin/CADController2.h"
#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "tablekit/easytable/CEasyInput.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using teamadmin::PageMessage;

// The login name a user record holds, in bytes.
constexpr std::size_t kDomainLoginBytes = 50;
// The account texts a listed account keeps, in bytes.
constexpr std::size_t kAccountTextBytes = 127;

// The cut to 127 bytes leaves the last of the 128 bytes zero, so the field ends in a null however
// long `text` is.
void CopyAccountText(char (&field)[128], const std::string& text) {
    const std::string cut = platform::cutGbk(text, kAccountTextBytes);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
}

// strnlen stops after 128 bytes, so the read stays inside the field even when it holds no null.
std::string AccountText(const char (&field)[128]) { return std::string(field, strnlen(field, sizeof field)); }

}  // namespace

// Keeps a pointer to the caller's records, not a copy, so they must live until onInitDialog has
// read them. A null `users` forces the count to 0, which keeps that loop from touching the
// pointer.
CDlgADU::CDlgADU(QWidget* parent, const CTeamadminInfo* users, int32_t userCount)
    : platform::ui::Dialog(parent, kTemplateId), m_pUsers(users), m_nUserCount(users ? userCount : 0) {
    setWindowStyle(platform::ui::WS_POPUP | platform::ui::WS_CAPTION | platform::ui::WS_SYSMENU |
                   platform::ui::DS_MODALFRAME);
    setWindowTitle(platform::draw::qStringFromGbk("Windows域用户导入"));
    setBaseUnits(kSimSun10BaseUnits);
    const platform::draw::Rect client = TemplateRect(*this, 0, 0, 394, 292);
    setFixedSize(client.width(), client.height());
    CreateControls();
}

CDlgADU::~CDlgADU() = default;

// Places the controls once for good: the constructor fixes the window size, so no later layout is
// needed.
void CDlgADU::CreateControls() {
    auto text = [](const char* gbk) { return platform::draw::qStringFromGbk(gbk); };
    placeControl(new QLabel(text("登录名")), 0, TemplateRect(*this, 7, 6, 31, 10));
    addControl<QLineEdit>(kAccountFilter, TemplateRect(*this, 43, 4, 55, 13));
    placeControl(new QLabel(text("显示名")), 0, TemplateRect(*this, 112, 6, 31, 10));
    addControl<QLineEdit>(kDisplayFilter, TemplateRect(*this, 148, 4, 55, 13));
    addButton(kFilter, text("过滤显示"), TemplateRect(*this, 221, 4, 44, 14));
    addControl<QCheckBox>(kHideUsed, TemplateRect(*this, 273, 6, 88, 10), text("不显示已用过的帐号"));
    m_pList = addControl<QTreeWidget>(kList, TemplateRect(*this, 6, 20, 382, 234));
    m_pProgress = addControl<QProgressBar>(kProgress, TemplateRect(*this, 6, 259, 381, 10));
    addButton(kImportAll, text("导入全部"), TemplateRect(*this, 109, 273, 50, 15));
    addButton(kImportSelected, text("导入选中"), TemplateRect(*this, 171, 273, 50, 15));
    addButton(platform::IDCANCEL, text("返回"), TemplateRect(*this, 233, 273, 50, 15));
    // The hidden default button takes Enter, which then does nothing.
    QPushButton* confirm = addButton(platform::IDOK, text("确认"), TemplateRect(*this, 32, 227, 50, 15), true);
    confirm->setEnabled(false);
    confirm->setVisible(false);
}

int CDlgADU::LoadDomainUsers() {
    const teamadmin::WaitCursor wait;
    // Emptied before the checks, so a failure below leaves no accounts of an earlier listing.
    m_accounts.clear();
    CADController2 controller;
    const std::string file = CADController2::LibraryFileName();
    if (!controller.IsLoaded()) {
        const int code = LibraryLoadErrorCode(controller.Folder() / file, controller.LoadError());
        PageMessage(this, file + "加载失败 !\r\nErrorCode: " + std::to_string(code));
        return 0;
    }
    if (!controller.HasListADUser()) {
        PageMessage(this, file + "中没有函数ListADUser !");
        return 0;
    }
    std::vector<std::string> accounts;
    std::vector<std::string> displayNames;
    const int result = controller.ListDomainUsers(m_strDomain, "*", accounts, displayNames);
    if (result < 0) {
        PageMessage(this, FormatNetError(result));
        return 0;
    }
    m_accounts.resize(accounts.size(), ADAccountRec{});
    // Both lists are read with the same index, so this relies on ListDomainUsers giving one
    // display name per account, empty where there is none.
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        CopyAccountText(m_accounts[i].account, accounts[i]);
        CopyAccountText(m_accounts[i].displayName, displayNames[i]);
    }
    return 1;
}

// Needs LoadDomainUsers to have run, as FillList shows what it stored. The login names are lowered
// once here because IsAccountUsed compares lower-case text on both sides.
bool CDlgADU::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    setWindowTitle(platform::draw::qStringFromGbk(m_strDomain + " 内用户帐号"));
    for (int32_t i = 0; i < m_nUserCount; ++i)
        m_usedLogins.push_back(platform::lowerAsciiGbk(GetInfoText(m_pUsers[i].LoginName)));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    teamadmin::SetReportColumns(*m_pList, {{"序号", 60}, {"用户帐号", 120}, {"显示名", 120}});
    FillList();
    return true;
}

bool CDlgADU::onCommand(int id, int notifyCode) {
    switch (id) {
    case kFilter:
    // Ticking the box filters just as the button does, so it also takes over what stands in the
    // two filter fields by then.
    case kHideUsed: OnFilter(); return true;
    case kImportAll: OnImportAll(); return true;
    case kImportSelected: OnImportSelected(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

std::string CDlgADU::LoginNameOf(const ADAccountRec& account) const {
    return m_strDomain + "\\" + AccountText(account.account);
}

// Compares the login name with its domain: for the domain CORP, the account Li matches a stored
// corp\li but not a plain li.
bool CDlgADU::IsAccountUsed(const ADAccountRec& account) const {
    const std::string login = platform::lowerAsciiGbk(LoginNameOf(account));
    return std::find(m_usedLogins.begin(), m_usedLogins.end(), login) != m_usedLogins.end();
}

// An empty filter text lets every account through. The two texts are those OnFilter last took
// over, while the tick box is read at the moment of the call.
bool CDlgADU::PassesFilter(const ADAccountRec& account) const {
    if (!teamadmin::ContainsGbk(AccountText(account.account), m_strAccountFilter)) return false;
    if (!teamadmin::ContainsGbk(AccountText(account.displayName), m_strDisplayFilter)) return false;
    return !(isButtonChecked(kHideUsed) == 1 && IsAccountUsed(account));
}

void CDlgADU::FillList() {
    m_pList->clear();
    for (ADAccountRec& account : m_accounts) {
        if (PassesFilter(account)) AddAccountRow(account);
    }
}

void CDlgADU::AddAccountRow(ADAccountRec& account) {
    // The count is read before the row is appended, hence the + 1.
    account.number = m_pList->topLevelItemCount() + 1;
    QTreeWidgetItem* row = teamadmin::AppendReportRow(
        *m_pList, {std::to_string(account.number), AccountText(account.account), AccountText(account.displayName)},
        0);
    // The index in m_accounts, not the row number, ties a row to its account: if the filter hides
    // the first two accounts, the first row shows 1 but holds index 2. `account` must therefore be
    // an element of m_accounts itself, not a copy.
    row->setData(0, Qt::UserRole, qulonglong(&account - m_accounts.data()));
}

void CDlgADU::OnFilter() {
    m_strAccountFilter = platform::draw::gbkFromQString(itemText(kAccountFilter));
    m_strDisplayFilter = platform::draw::gbkFromQString(itemText(kDisplayFilter));
    FillList();
}

// The checks come first, so a used or overlong login name costs no request. A failed AddUser
// answers 0 and leaves the account unused, so a later import tries it again.
int CDlgADU::ImportAccount(const ADAccountRec& account) {
    if (IsAccountUsed(account)) return 0;
    // The domain counts towards the limit: with CORP, 5 of the 50 bytes go to the domain and the
    // backslash, which leaves 45 for the account name.
    const std::string login = LoginNameOf(account);
    // A cut login name would never match the account again and would be
    // imported anew each time: such an account is left out and reported.
    if (login.size() > kDomainLoginBytes) {
        if (std::find(m_longLogins.begin(), m_longLogins.end(), login) == m_longLogins.end())
            m_longLogins.push_back(login);
        return 0;
    }
    CTeamadminInfo user{};
    SetInfoText(user.LoginName, login);
    SetInfoText(user.UserName, AccountText(account.displayName));
    if (userrequest::AddUser(user) != 1) return 0;
    // From here on IsAccountUsed finds the account, so a repeat in the same run is skipped and
    // FillList can hide it.
    m_usedLogins.push_back(platform::lowerAsciiGbk(GetInfoText(user.LoginName)));
    m_bImported = 1;
    return 1;
}

void CDlgADU::ReportLongLogins() {
    if (m_longLogins.empty()) return;
    std::string message = "以下帐号的登录名超过50个字符，未导入：\n";
    for (std::size_t i = 0; i < m_longLogins.size(); ++i) message += (i > 0 ? ", " : "") + m_longLogins[i];
    // Emptied after the report, so the next import starts with no names of this one.
    m_longLogins.clear();
    PageMessage(this, message, platform::MB_ICONWARNING);
}

void CDlgADU::OnImportAll() {
    if (PageMessage(this, "是否导入所有项 ?", platform::MB_YESNOCANCEL) != platform::IDYES) return;
    const auto shown = std::count_if(m_accounts.begin(), m_accounts.end(),
                                     [this](const ADAccountRec& account) { return PassesFilter(account); });
    m_pProgress->setRange(0, int(shown));
    int handled = 0;
    for (const ADAccountRec& account : m_accounts) {
        if (IsAccountUsed(account)) continue;
        // The loop also covers unused accounts that the filter hides, so `handled` can pass a
        // maximum counted from the shown ones. With 3 shown and 5 unused the bar goes 1, 2, 3, 3,
        // 3.
        m_pProgress->setValue(std::min(++handled, m_pProgress->maximum()));
        ImportAccount(account);
    }
    FillList();
    ReportLongLogins();
}

void CDlgADU::OnImportSelected() {
    // These row numbers stay good through the loop because FillList runs after it.
    const std::vector<int> rows = teamadmin::SelectedRows(*m_pList);
    if (rows.empty()) return;
    char question[64];
    std::snprintf(question, sizeof question, "是否导入选中的 %d 个项 ?", int(rows.size()));
    if (PageMessage(this, question, platform::MB_YESNOCANCEL) != platform::IDYES) return;
    m_pProgress->setRange(0, int(rows.size()));
    int handled = 0;
    for (const int row : rows) {
        const std::size_t index = m_pList->topLevelItem(row)->data(0, Qt::UserRole).toULongLong();
        if (index >= m_accounts.size()) continue;
        m_pProgress->setValue(++handled);
        ImportAccount(m_accounts[index]);
    }
    FillList();
    ReportLongLogins();
}

int ImportDomainUsers(QWidget* parent, const CTeamadminInfo* users, int32_t userCount) {
    std::string domain = platform::wideToGbk(
        platform::SettingsStore::user().getString(L"Teamadmin", L"DefaultDomain").value_or(std::wstring()));
    tablekit::CEasyInput form(100, 100);
    form.AddTextRow("请输入域名", &domain);
    if (form.ShowDialog("请输入", 1, 1, 0) != 1) return 0;

    // The order matters: the listing needs the domain, and the dialog opens after a successful
    // listing, so a failure shows its message and no empty window.
    CDlgADU dialog(parent, users, userCount);
    dialog.m_strDomain = domain;
    if (dialog.LoadDomainUsers() == 0) return 0;
    platform::ui::runModal(dialog);
    return dialog.Imported() == 1 ? 1 : 0;
}
