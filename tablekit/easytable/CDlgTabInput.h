#pragma once

#include "platform/ui/Dialog.h"

#include <string>

namespace tablekit {

class CTableWnd;

// The kit's small modal dialog around one table window, sized to the table,
// with OK (1) and Cancel (2) under it. Made in code from the kit's input
// template (caption "测试对话框", 100 by 100 dialog units, buttons "确定" and
// "取消"); with a table the initialisation re-captions and re-texts it,
// creates the table's window in it (control id 0) and lays the buttons out
// under the table. The caller sets the members, then runs doModal (1 OK, 2
// Cancel). The table object belongs to the caller: the dialog gives its
// window back when it goes.
class CDlgTabInput : public platform::ui::Dialog {
public:
    explicit CDlgTabInput(QWidget* pParent = nullptr);
    ~CDlgTabInput() override;

    std::string m_strCaption = "请输入";
    std::string m_strOk = "确认";
    std::string m_strCancel = "取消";
    int m_nTableTop = 20;  // client pixels
    int m_nTableLeft = 15;
    int m_nTableWidth = 200;
    int m_nTableHeight = 24;
    int m_bVScroll = 0;  // the table will show a vertical bar: the dialog widens by it
    int m_bShowOk = 1;
    int m_bShowCancel = 1;
    CTableWnd* m_pTable = nullptr;  // not owned

protected:
    // Without a table: the warning "请指定对应的表格!" (code 201), and the
    // dialog keeps its template. With one: see the class comment; the
    // dialog's client area becomes table width + 2 * left + 5 (plus the
    // scroll-bar thickness with m_bVScroll) by table height + top + 70.
    bool onInitDialog() override;
};

}  // namespace tablekit
