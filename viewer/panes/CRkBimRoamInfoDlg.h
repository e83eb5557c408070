#pragma once

#include "platform/ui/Dialog.h"

#include <string>

// "漫游信息修改" (template 376): the name (edit 1067) and remarks (edit
// 1068) of a roam. OK takes the edits into the two texts; Cancel leaves them.
class CRkBimRoamInfoDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 376;
    static constexpr int kNameId = 1067;
    static constexpr int kRemarksId = 1068;

    CRkBimRoamInfoDlg(std::wstring name, std::wstring remarks, QWidget* parent = nullptr);

    std::wstring m_strName;
    std::wstring m_strRemarks;

protected:
    bool doDataExchange(bool saveAndValidate) override;
};
