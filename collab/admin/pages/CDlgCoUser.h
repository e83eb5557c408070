#pragma once

#include "platform/ui/Dialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDlgDepart;
class CDlgManager;
class CDlgUser;
class QAction;
class QMenuBar;
class QTabBar;

// The administration window (dialog 102): the users, departments and
// administrators pages as the tabs of tab control 1019, under menu 129 with
// the login parameters, the spreadsheet import and export of users (greyed
// for a user type other than 0), help and exit. It opens maximised, its
// caption naming the logged-in user. Texts are GBK.
class CDlgCoUser : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kMenuId = 129;
    static constexpr int kTab = 1019;
    static constexpr int kLoginParameters = 32772;
    static constexpr int kImportUsers = 32777;
    static constexpr int kExportUsers = 32778;
    static constexpr int kHelp = 57670;

    explicit CDlgCoUser(QWidget* parent = nullptr);
    ~CDlgCoUser() override;

    CDlgUser& UserPage() { return *m_pUserPage; }
    CDlgDepart& DepartPage() { return *m_pDepartPage; }
    CDlgManager& ManagerPage() { return *m_pManagerPage; }
    // The tab control (its pages are its children) and its tab bar.
    QWidget* TabControl() const { return m_pTab; }
    QTabBar* TabBar() const { return m_pTabBar; }
    // The menu command of an id, or null.
    QAction* MenuCommand(int id) const;

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PageEntry {
        std::string m_strText;  // at most 49 bytes
        QWidget* m_pPage = nullptr;
    };

    void CreateMenu();
    void AddPage(const std::string& text, QWidget* page);
    void OnTabChanged(int index);
    void OnImportUsers();
    void OnExportUsers();
    void OnSize();

    std::unique_ptr<CDlgUser> m_pUserPage;
    std::unique_ptr<CDlgDepart> m_pDepartPage;
    std::unique_ptr<CDlgManager> m_pManagerPage;
    std::vector<PageEntry> m_pages;
    QMenuBar* m_pMenuBar = nullptr;
    QWidget* m_pClient = nullptr;  // the client area under the menu bar
    QWidget* m_pTab = nullptr;
    QTabBar* m_pTabBar = nullptr;
    std::map<int, QAction*> m_commands;
};
