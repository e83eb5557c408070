/*
 * Frames the three administration pages as tabs of one window and routes its menu commands. The
 * constructor builds the menu, the tab control and the tab bar; onInitDialog then creates each
 * page, hangs it under the tab control through AddPage and shows the first. Tab changes reach
 * OnTabChanged, which keeps one page visible, and size changes reach OnSize, which lays out menu,
 * tabs and pages by hand. A user import affects two pages, so both the user list and the
 * department tree are loaded again after it.
 */
#include "collab/admin/pages/CDlgCoUser.h"

#include "collab/admin/CLoadUserInfoToDbFormXLS.h"
#include "collab/admin/CTeamadminApp.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/admin/pages/CDlgDepart.h"
#include "collab/admin/pages/CDlgManager.h"
#include "collab/admin/pages/CDlgUser.h"
#include "collab/common/CTeamadminInfo.h"

#include "platform/draw/QtText.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTreeWidget>

namespace {

using teamadmin::PageMessage;

// The title the caption starts with.
constexpr char kCoUserTitle[] = "协同用户管理";
// Limits the text AddPage keeps, and the tab shows that cut text, not the one passed in.
constexpr std::size_t kTabTextBytes = 49;

QString CoUserText(const std::string& gbk) { return platform::draw::qStringFromGbk(gbk); }

}  // namespace

CDlgCoUser::CDlgCoUser(QWidget* parent) : platform::ui::Dialog(parent, kTemplateId) {
    setWindowStyle(platform::ui::WS_POPUP | platform::ui::WS_CAPTION | platform::ui::WS_SYSMENU);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    m_pUserPage = std::make_unique<CDlgUser>();
    m_pDepartPage = std::make_unique<CDlgDepart>();
    m_pManagerPage = std::make_unique<CDlgManager>();
    CreateMenu();
    m_pClient = new QWidget(this);
    m_pTab = new QWidget(m_pClient);
    m_pTab->setObjectName("tab1019");
    m_pTabBar = new QTabBar(m_pTab);
    m_pTabBar->setStyleSheet("QTabBar::tab { min-width: 10px; }");
    // Connected before a tab exists, so adding the first one already calls OnTabChanged.
    QObject::connect(m_pTabBar, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
    resize(800, 600);
}

CDlgCoUser::~CDlgCoUser() {
    // The pages are owned here, not by the tab control they sit in.
    for (PageEntry& entry : m_pages) entry.m_pPage->setParent(nullptr);
}

void CDlgCoUser::CreateMenu() {
    m_pMenuBar = new QMenuBar(this);
    // Each action ends in onCommand with its id, so menu choices take the same path as other
    // dialog commands. The action is also kept by id, for MenuCommand and for the greying in
    // onInitDialog.
    auto command = [this](QMenu* menu, int id, const char* text) {
        QAction* action = menu->addAction(CoUserText(text));
        QObject::connect(action, &QAction::triggered, this, [this, id] { onCommand(id, 0); });
        m_commands[id] = action;
    };
    QMenu* functions = m_pMenuBar->addMenu(CoUserText("功能"));
    command(functions, kLoginParameters, "登录参数设置");
    functions->addSeparator();
    command(functions, kImportUsers, "导入用户信息");
    command(functions, kExportUsers, "导出用户信息");
    functions->addSeparator();
    command(functions, platform::IDCANCEL, "退出");
    QMenu* help = m_pMenuBar->addMenu(CoUserText("帮助"));
    command(help, kHelp, "帮助");
}

// Uses find because operator[] would add a null entry for an unknown id.
QAction* CDlgCoUser::MenuCommand(int id) const {
    const auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second;
}

bool CDlgCoUser::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    m_pUserPage->Create();
    AddPage(" 用户管理", m_pUserPage.get());
    m_pDepartPage->Create();
    AddPage(" 组织机构管理", m_pDepartPage.get());
    m_pManagerPage->Create();
    AddPage(" 子系统管理员设置", m_pManagerPage.get());
    m_pTabBar->setCurrentIndex(0);
    // Called directly because the first tab is current since it was added, so setCurrentIndex(0)
    // sends no signal, and setParent in AddPage has left the pages hidden.
    OnTabChanged(0);
    m_pUserPage->LoadUsers();

    const CTeamadminLoginContext& context = teamadmin::LoginContext();
    setWindowTitle(CoUserText(std::string(kCoUserTitle) + "  [当前用户: " + context.m_strCurUserName + "]"));
    setWindowState(windowState() | Qt::WindowMaximized);
    // The lookups below rely on CreateMenu having registered both ids; for a missing one
    // operator[] would give a null action.
    if (context.m_nUserType != 0) {
        m_commands[kImportUsers]->setEnabled(false);
        m_commands[kExportUsers]->setEnabled(false);
    }
    OnSize();
    return true;
}

void CDlgCoUser::AddPage(const std::string& text, QWidget* page) {
    // The entry goes in before addTab: the first tab added becomes current at once, and
    // OnTabChanged then looks its page up in m_pages.
    m_pages.push_back({platform::cutGbk(text, kTabTextBytes), page});
    m_pTabBar->addTab(CoUserText(m_pages.back().m_strText));
    page->setParent(m_pTab, Qt::Widget);
    // A provisional size; the OnSize call that ends onInitDialog replaces it.
    page->setGeometry(2, 23, m_pTab->width() - 4, m_pTab->height() - 34);
}

void CDlgCoUser::OnTabChanged(int index) {
    for (PageEntry& entry : m_pages) entry.m_pPage->hide();
    // Qt sends -1 when no tab is current; the pages then all stay hidden.
    if (index < 0 || index >= int(m_pages.size())) return;
    m_pages[std::size_t(index)].m_pPage->show();
    m_pages[std::size_t(index)].m_pPage->setFocus();
}

bool CDlgCoUser::onCommand(int id, int notifyCode) {
    switch (id) {
    case platform::IDOK: endDialog(1); return true;
    case kLoginParameters: CTeamadminApp::OnLoginParameters(); return true;
    case kImportUsers: OnImportUsers(); return true;
    case kExportUsers: OnExportUsers(); return true;
    case kHelp: CTeamadminApp::OnHelp(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

void CDlgCoUser::OnImportUsers() {
    CLoadUserInfoToDbFormXLS loader;
    // The users are cleared only once a sheet that can be read was chosen.
    const bool clear =
        PageMessage(this, "导入信息前需要先清空所有已存在信息吗？", platform::MB_YESNO | platform::MB_ICONINFORMATION) ==
            platform::IDYES &&
        PageMessage(this, "所有用户信息将被清空，确定要继续吗？", platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) ==
            platform::IDOK;
    // A non-null pointer asks Import to clear the users, and null leaves that out. `clear` needs
    // both confirmations, the second asked after a Yes to the first; otherwise the import runs
    // without clearing.
    const std::string keptUserId = teamadmin::LoginContext().m_strCurUserId;
    const int result = loader.Import({}, "Sheet1", clear ? &keptUserId : nullptr);
    if (result == 0) {
        PageMessage(this, "导入用户信息失败!", platform::MB_ICONERROR);
        return;
    }
    // Any result other than 0 and 1 ends without a message or a reload.
    if (result != 1) return;
    PageMessage(this, CDlgUser::ImportSummary(loader), platform::MB_ICONINFORMATION);
    static_cast<QTreeWidget*>(m_pUserPage->item(CDlgUser::kList))->clear();
    m_pUserPage->LoadUsers();
    m_pDepartPage->Refresh();
}

// Reports 1 as success and 0 as failure; any other result stays silent, as in the import.
void CDlgCoUser::OnExportUsers() {
    CLoadUserInfoToDbFormXLS loader;
    const int result = loader.Export({}, "Sheet1");
    if (result == 1)
        PageMessage(this, "导出用户信息成功!", platform::MB_ICONINFORMATION);
    else if (result == 0)
        PageMessage(this, "导出用户信息失败!", platform::MB_ICONERROR);
}

void CDlgCoUser::resizeEvent(QResizeEvent* event) {
    platform::ui::Dialog::resizeEvent(event);
    OnSize();
}

void CDlgCoUser::OnSize() {
    // The menu bar and the client area are made before m_pTab, so a null here means that the
    // window is not built yet.
    if (m_pTab == nullptr) return;
    const int menuHeight = m_pMenuBar->sizeHint().height();
    m_pMenuBar->setGeometry(0, 0, width(), menuHeight);
    m_pClient->setGeometry(0, menuHeight, width(), height() - menuHeight);
    const int w = m_pClient->width();
    const int h = m_pClient->height();
    m_pTab->setGeometry(1, 0, w - 2, h - 20);
    m_pTabBar->setGeometry(0, 0, m_pTab->width(), 21);
    // The page starts 2 pixels below the 21-pixel tab bar. For an 800 by 580 client area the tab
    // control is 798 by 560 and a page 795 by 534, so it ends at 557, 3 pixels above the control's
    // lower edge.
    for (PageEntry& entry : m_pages) entry.m_pPage->setGeometry(2, 23, w - 5, h - 46);
}
