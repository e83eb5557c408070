#pragma once

#include "collab/client/userservice/UserServiceRecords.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class QTreeWidget;

// The right types of the administrators page, as CoManager.RightType.
enum ManagerRightType : int32_t {
    kRightSuperAdmin = 0,   // 超级管理员
    kRightLibrary = 1,      // 图库管理
    kRightPrinting = 2,     // 打印管理
    kRightCollaboration = 3 // 协同平台管理
};

// The right types dialog (dialog 133, "选择权限类型"): four check boxes,
// read into the flags when it is confirmed.
class CDlgRightType : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 133;
    static constexpr int kLibrary = 1031;
    static constexpr int kPrinting = 1032;
    static constexpr int kSuperAdmin = 1033;
    static constexpr int kCollaboration = 1034;

    explicit CDlgRightType(QWidget* parent = nullptr);

    int32_t m_bLibrary = 0;
    int32_t m_bPrinting = 0;
    int32_t m_bSuperAdmin = 0;
    int32_t m_bCollaboration = 0;

    // The checked right types in the order 0 (超级管理员), 1, 2, 3.
    std::vector<int32_t> CheckedTypes() const;

protected:
    bool doDataExchange(bool saveAndValidate) override;
};

// The administrators page (dialog 132, a child page without caption): every
// CoManager row with the user's id, name and right, administrators added
// for users chosen through the user client with the right types chosen in
// CDlgRightType, and rows deleted (never those of the logged-in user). The
// list is loaded once, when the page is first shown. Texts are GBK.
class CDlgManager : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kList = 1028;
    static constexpr int kNewManager = 1029;
    static constexpr int kDeleteManager = 1030;

    CDlgManager();
    ~CDlgManager() override;

    // Makes the page: modeless, without parent, initialised, not yet filled. 1.
    int Create();
    // Appends every CoManager row, ordered by user id: 1 when rows were
    // received, else 0. The list is not emptied first.
    int LoadList();

    // The list text of a right type (the decimal value outside 0 to 3).
    static std::string RightTypeName(int32_t rightType);

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool onCommand(int id, int notifyCode) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void InitColumns();
    void AddRow(const ManagerInfo& manager);
    // Adds the right and its row: 1, or 0 when the user service refused it.
    int AddManagerRight(const std::string& userId, int32_t rightType);
    void OnNewManager();
    void OnDeleteManager();
    void OnSize();

    QTreeWidget* m_pList = nullptr;
    bool m_bFirstShow = true;
};
